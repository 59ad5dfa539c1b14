/* The functions of the three CD callbook libraries, as their callers bind them by name.
 *
 * Texts are zero-terminated Windows-1252. "16-bit" values are int16_t, passed and
 * returned as such. A library writes no more into a buffer than the size given here or
 * in the call; it never reads one it was handed except up to its terminating 0.
 */
#ifndef BRALTO_CALLBOOK_API_H
#define BRALTO_CALLBOOK_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(CALLBOOK_BUILDING_LIBRARY)
#define CALLBOOK_EXPORT __attribute__((visibility("default")))
#else
#define CALLBOOK_EXPORT
#endif

/* ---- libraccd32a.so: the Radio Amateur Call Book CD -------------------------------- */

/* Size of the record buffer handed to sGetCallInfo. */
#define RACCD_RECORD_SIZE 800

/* Statuses and error codes. */
#define RACCD_OK 0
#define RACCD_NOT_FOUND 1101       /* a well-formed callsign that is not in the callbook */
#define RACCD_DECODE_ERROR (-4)    /* a callsign the callbook cannot hold, such as EA6XX/P */
#define RACCD_WRONG_CD (-3)        /* the file is not a callbook of this kind */
#define RACCD_STRANGE (-2)         /* the callbook contradicts itself (entry past its end) */
#define RACCD_INTERNAL_ERROR (-5)  /* a null argument */
#define RACCD_FILE_NOT_FOUND 2
#define RACCD_PATH_NOT_FOUND 3
#define RACCD_ACCESS_DENIED 5
#define RACCD_READ_ERROR 21

/* path: the folder holding DATA, with or without its final "/".
 * *format is 0 when the callbook's format is accepted (1: a callbook of another
 * version); *error is 0 or one of the codes above. */
CALLBOOK_EXPORT void sCheckDatabaseFormat(const char* path, int16_t* format, int16_t* error);

/* Writes the callsign's record (control codes 1-26, each followed by its text, ended by
 * a 0) into record, which holds RACCD_RECORD_SIZE bytes; *status as above. The record is
 * left untouched unless the status is 0. */
CALLBOOK_EXPORT void sGetCallInfo(const char* path, const char* callsign, char* record,
                                  int16_t* status);

/* ---- libqrz32.so: the QRZ CD ------------------------------------------------------- */

/* The shared buffer's size: no field, callsign or address written into it is longer
 * than this minus one, and each is followed by a 0. */
#define QRZ_BUFFER_SIZE 256
/* The field that holds the e-mail address QRZGetEmail hands out; field 2 is "." when a
 * station has one. */
#define QRZ_FIELD_EMAIL_ADDRESS 102

/* drive: the mount point holding CALLBK. 0: no QRZ data there; -1: the callbook is being
 * updated (another process holds CALLBK/UPDATE.LCK); 1: ready. Called before every
 * search; it forgets the current record. */
CALLBOOK_EXPORT int16_t QRZInit(const char* drive);

/* kind 1 searches by callsign (name and zip are for other kinds and ignored); max is the
 * number of records wanted (1). Returns the number found (0 or 1); a found record becomes
 * the current one and its callsign is written into buffer. */
CALLBOOK_EXPORT int16_t QRZSearch(int16_t kind, const char* callsign, const char* name,
                                  const char* zip, char* buffer, int16_t max);

/* Copies field number field of the current record into buffer; *length receives its
 * length in characters (0 when the record lacks it or there is no current record). */
CALLBOOK_EXPORT void QRZField(int16_t field, char* buffer, int16_t* length);

/* Writes the callsign's e-mail address and a 0 into buffer (size bytes at most, the 0
 * included). Returns the address's length plus one, 0 when there is none. */
CALLBOOK_EXPORT int32_t QRZGetEmail(const char* callsign, char* buffer, int16_t size);

/* ---- libHAMCAL32.so: the HamCall CD ------------------------------------------------ */

#define HAMCALL_NOT_FOUND (-1)
#define HAMCALL_DB_NOT_FOUND (-2)     /* folder or file missing, or not a HamCall callbook */
#define HAMCALL_INDEX_ERROR (-3)      /* the index contradicts the file */
#define HAMCALL_INSUFFICIENT (-4)     /* the record is longer than the length given */
#define HAMCALL_BAD_ARGUMENT 0        /* a null argument or a length below 1 */

/* path: the HAM0 folder, with or without its final "/". Writes the record (markers
 * 181-255, each followed by its text) into buffer, at most length bytes, and a 0 after it
 * when there is room. Returns the record's length (above 0) or a code above. */
CALLBOOK_EXPORT int16_t LookupCallSign(const char* path, const char* callsign, int16_t length,
                                       char* buffer);

#ifdef __cplusplus
}
#endif

#endif
