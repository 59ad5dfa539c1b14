// The three CD callbook libraries, bound by name: each library is loaded, and each
// function resolved, at its first call (from the program folder, then the executable's
// folder, then the system's library path). Texts cross in Windows-1252. A buffer comes
// back as if it had been converted to bytes before the call and back to text after it:
// what the library wrote, and the rest of the caller's text as the code page's round trip
// leaves it; only what the library wrote is converted (the libraries never read their
// buffers, and each function says what it writes). A library that cannot be had answers
// NoCargada, and DescripcionFallo() says why.
#pragma once

#include "callbooks/callbook_api.h"

#include <QString>

namespace libcallbook {

inline constexpr int LongRegistroArcb = RACCD_RECORD_SIZE;  // 800
inline constexpr int LongRegistroBuck = 2048;                // handed over as 2047
inline constexpr int LongBufferQRZ = QRZ_BUFFER_SIZE;

enum class Libreria { Arcb, Qrz, Hamcall };

enum class Llamada {
    Hecha,
    NoCargada,  // the library, or the function in it, could not be had
};

// "libraccd32a.so", "libqrz32.so", "libHAMCAL32.so".
QString NombrePorDefecto(Libreria libreria);

// Unloads the libraries; each is looked for under its own name again.
void ReiniciaEstado();

// The file a library was loaded from; empty while it is not loaded.
QString RutaCargada(Libreria libreria);
// Names the library, the places tried and the loader's words.
QString DescripcionFallo();

// ---- The functions (arguments as the libraries take them) ---------------------------

Llamada sCheckDatabaseFormat(const QString& path, qint16& formato, qint16& error);
// registro: the record buffer, at least LongRegistroArcb characters on return.
Llamada sGetCallInfo(const QString& path, const QString& indicativo, QString& registro,
                     qint16& status);

Llamada QRZInit(const QString& drive, qint16& resultado);
// buffer: at least LongBufferQRZ characters on return, for this and the two below.
Llamada QRZSearch(qint16 tipo, const QString& indicativo, const QString& nombre,
                  const QString& zip, QString& buffer, qint16 maximo, qint16& resultado);
Llamada QRZField(qint16 campo, QString& buffer, qint16& longitud);
Llamada QRZGetEmail(const QString& indicativo, QString& buffer, qint16 tamano,
                    qint32& resultado);

// buffer: at least longitud + 1 characters on return.
Llamada LookupCallSign(const QString& path, const QString& indicativo, qint16 longitud,
                       QString& buffer, qint16& resultado);

}  // namespace libcallbook
