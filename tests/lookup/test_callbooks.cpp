// The three callbook libraries, loaded by name from build/bin as Bralto loads them,
// against callbook folders written by callbookwriter.
#include "callbooks/callbookwriter.h"
#include "lookup/libcallbook_pruebas.h"
#include "lookup/registros.h"
#include "platform/codepage.h"
#include "shared/modulo.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <gtest/gtest.h>

using namespace callbookwriter;
using libcallbook::Llamada;
using testsupport::TempDir;

namespace {

const QString kAcentos = QString::fromUtf8("ÀÉÎõü€ñ");  // all above 127 in Windows-1252

// Overwrites bytes of a file in place.
void Parchea(const QString& fichero, qint64 en, const QByteArray& bytes) {
    // The ASSERTs return from this void helper at the first failure; a failed write goes unchecked
    // and shows up later in the test's results.
    QFile f(fichero);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(en));
    f.write(bytes);
}

// Little-endian: Le32(0x10000000) gives the bytes 00 00 00 10, which is the byte order in which
// the tests below write header words.
QByteArray Le32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// The first index entry's record length: header 32 bytes, key 16, offset 4.
constexpr qint64 kLongitudPrimera = 32 + 16 + 4;
// Header bytes 12 to 15 hold the entry count, as the large-index test below writes them after a
// 12-byte start.
constexpr qint64 kCuenta = 12;

// A function of a library called directly, to watch the bytes after its buffer.
template <typename F>
F* Directa(const char* libreria, const char* simbolo) {
    // RTLD_NOW resolves every symbol at load, so a library with missing symbols fails here with
    // the dlerror text. On a failed load the function returns null and the test asserts on it.
    void* h = dlopen((testsupport::BinDir() + "/" + libreria).toLocal8Bit().constData(), RTLD_NOW);
    EXPECT_NE(h, nullptr) << dlerror();
    return h ? reinterpret_cast<F*>(dlsym(h, simbolo)) : nullptr;
}

class Callbooks : public ::testing::Test {
protected:
    // Resetting after every test keeps a library renamed or loaded by one test from being used by
    // the next.
    void TearDown() override { libcallbook::ReiniciaEstado(); }
    TempDir dir;
};

// ---- RAC --------------------------------------------------------------------------

class CallbookArcb : public Callbooks {
protected:
    void SetUp() override {
        // DL3MBK carries bytes above 127 in two fields, to check that they are passed through
        // unchanged.
        EscribeArcb(carpeta, {{"EA4BQX", {{1, "EA4BQX"}, {3, QString::fromUtf8("Fernández")}, {25, "Jose"}}},
                              {"W3RTL", {{1, "W3RTL"}, {2, "Linda Okafor, 77 Quarry Rd, Lancaster"}, {6, "PA"}}},
                              {"DL3MBK", {{1, "DL3MBK"}, {3, kAcentos}, {17, kAcentos}}}});
    }
    qint16 Busca(const QString& path, const QString& indicativo, QString& registro) {
        // The buffer is filled with char 255, so any character the library leaves untouched can be
        // told from one it wrote.
        registro = QString(libcallbook::LongRegistroArcb, QChar(255));
        // 777 is no status the library returns, so a call that never sets it shows up as a
        // mismatch.
        qint16 status = 777;
        EXPECT_EQ(libcallbook::sGetCallInfo(path, indicativo, registro, status), Llamada::Hecha)
            << libcallbook::DescripcionFallo().toStdString();
        return status;
    }
    const QString carpeta = dir.path() + "/rac";
};

TEST_F(CallbookArcb, AFoundCallsignGivesItsRecordEndedByAZero) {
    QString registro;
    // A lower-case callsign and a path ending in '/' are both accepted.
    ASSERT_EQ(Busca(carpeta + "/", "ea4bqx", registro), 0);
    EXPECT_EQ(registro.size(), libcallbook::LongRegistroArcb);
    EXPECT_EQ(registros::ExtraeCampoArcb(registro, 3), QString::fromUtf8("Fernández"));
    EXPECT_EQ(registros::ExtraeCampoArcb(registro, 25), "Jose");
    // The record is a series of fields, each a char holding the field number followed by its text,
    // ended by a single 0.
    const QString esperado = QString(QChar(1)) + "EA4BQX" + QChar(3) + QString::fromUtf8("Fernández") + QChar(25) + "Jose";
    EXPECT_EQ(registro.left(esperado.size() + 1), esperado + QChar(0));
    EXPECT_EQ(registro.mid(esperado.size() + 1), QString(registro.size() - esperado.size() - 1, QChar(255)))
        << "nothing after the record's end is touched";
}

TEST_F(CallbookArcb, BytesAboveAsciiComeBackAsTheyWereWritten) {
    QString registro;
    ASSERT_EQ(Busca(carpeta, "DL3MBK", registro), 0);
    EXPECT_EQ(registros::ExtraeCampoArcb(registro, 3), kAcentos);
    EXPECT_EQ(registros::ExtraeCampoArcb(registro, 17), kAcentos);
}

TEST_F(CallbookArcb, StatusesOfCallsignsThatAreNotThere) {
    const struct {
        const char* indicativo;
        qint16 status;
    } casos[] = {
        {"zz9zz", RACCD_NOT_FOUND},     {"w3rtl/p", RACCD_DECODE_ERROR}, {"ea8/ea4bqx", RACCD_DECODE_ERROR},
        {"", RACCD_DECODE_ERROR},       {"w3 rtl", RACCD_DECODE_ERROR},  {"abcdefghijklmnopq", RACCD_DECODE_ERROR},
        {"w3rtl", RACCD_OK},
    };
    for (const auto& c : casos) {
        QString registro;
        EXPECT_EQ(Busca(carpeta + "/", c.indicativo, registro), c.status) << c.indicativo;
        if (c.status != 0) {
            // On any failure the buffer comes back as it went in.
            EXPECT_EQ(registro, QString(800, QChar(255))) << c.indicativo;
        }
    }
}

TEST_F(CallbookArcb, ErrorCodesOfMissingAndDamagedCallbooks) {
    QDir().mkpath(dir.path() + "/sindata");
    QDir().mkpath(dir.path() + "/vacia/DATA");
    QDir().mkpath(dir.path() + "/basura/DATA");
    testsupport::WriteFile(dir.path() + "/basura/DATA/CALLBOOK.DAT", "not a callbook at all, just text");
    // A file of the other kind, in the right place, counts as the wrong CD, the same as plain
    // text.
    EscribeCrudo(FicheroArcb(dir.path() + "/otra"), Tipo::Hamcall, {{"W3RTL", "x"}});
    EscribeCrudo(FicheroArcb(dir.path() + "/rota"), Tipo::Arcb, {{"W3RTL", "x"}});
    // Byte 52 is the first index entry's record length (header 32, key 16, offset 4); 100000
    // points past the end of the file.
    Parchea(FicheroArcb(dir.path() + "/rota"), kLongitudPrimera, Le32(100000));
    EscribeCrudo(FicheroArcb(dir.path() + "/cuenta"), Tipo::Arcb, {{"W3RTL", "x"}});
    // An entry count of 0x10000000 cannot fit in the file, so both damages give the STRANGE
    // status.
    Parchea(FicheroArcb(dir.path() + "/cuenta"), kCuenta, Le32(0x10000000));

    const struct {
        const char* carpeta;
        qint16 status;
    } casos[] = {
        {"/nada/", RACCD_PATH_NOT_FOUND},    {"/sindata/", RACCD_PATH_NOT_FOUND},
        {"/vacia/", RACCD_FILE_NOT_FOUND},   {"/basura/", RACCD_WRONG_CD},
        {"/otra/", RACCD_WRONG_CD},          {"/rota/", RACCD_STRANGE},
        {"/cuenta/", RACCD_STRANGE},
    };
    // A missing folder and a folder without DATA give path-not-found; DATA without the file gives
    // file-not-found.
    for (const auto& c : casos) {
        QString registro;
        EXPECT_EQ(Busca(dir.path() + c.carpeta, "w3rtl", registro), c.status) << c.carpeta;
    }
    QString registro;
    EXPECT_EQ(Busca("", "w3rtl", registro), RACCD_PATH_NOT_FOUND) << "an empty path is no folder";
}

TEST_F(CallbookArcb, AnUnreadableCallbookIsAccessDenied) {
    // The test is skipped as root, because root reads every file.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file, so no file is unreadable to this test";
    // The empty permission set makes the file unreadable to everyone, its owner included.
    QFile::setPermissions(FicheroArcb(carpeta), QFileDevice::Permissions());
    QString registro;
    EXPECT_EQ(Busca(carpeta + "/", "w3rtl", registro), RACCD_ACCESS_DENIED);
}

TEST_F(CallbookArcb, TheFormatCheckAcceptsOnlyItsOwnVersion) {
    EscribeCrudo(FicheroArcb(dir.path() + "/nueva"), Tipo::Arcb, {{"W3RTL", "x"}});
    // Byte 8 of the header is patched to 2, which the format check reports as format 1 with no
    // error.
    Parchea(FicheroArcb(dir.path() + "/nueva"), 8, QByteArray("\x02\x00", 2));
    const struct {
        QString carpeta;
        qint16 formato, error;
    } casos[] = {
        {carpeta, 0, 0},
        {carpeta + "/", 0, 0},
        {dir.path() + "/nueva", 1, 0},
        {dir.path() + "/nada", 0, RACCD_PATH_NOT_FOUND},
    };
    for (const auto& c : casos) {
        qint16 formato = 9, error = 9;
        // The check always returns Hecha; its result lies in the two out values, both set to 9
        // first so an unset one shows.
        ASSERT_EQ(libcallbook::sCheckDatabaseFormat(c.carpeta, formato, error), Llamada::Hecha);
        EXPECT_EQ(formato, c.formato) << c.carpeta.toStdString();
        EXPECT_EQ(error, c.error) << c.carpeta.toStdString();
    }
}

TEST_F(CallbookArcb, ARecordLongerThanTheBufferIsCutAndStillEnded) {
    // The record is 2001 bytes, longer than RACCD_RECORD_SIZE, so the library has to cut it.
    EscribeCrudo(FicheroArcb(carpeta), Tipo::Arcb, {{"W3RTL", QByteArray("\x02") + QByteArray(2000, 'A')}});
    auto* f = Directa<decltype(::sGetCallInfo)>("libraccd32a.so", "sGetCallInfo");
    ASSERT_NE(f, nullptr);
    // The raw function is called with 64 guard bytes after a buffer of exactly RACCD_RECORD_SIZE,
    // so any write past the buffer shows in them.
    char memoria[RACCD_RECORD_SIZE + 64];
    std::memset(memoria, 0x5A, sizeof memoria);
    int16_t status = 1;
    f((carpeta + "/").toLocal8Bit().constData(), "W3RTL", memoria, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(memoria[RACCD_RECORD_SIZE - 1], '\0');
    EXPECT_EQ(QByteArray(memoria + RACCD_RECORD_SIZE, 64), QByteArray(64, 0x5A)) << "written past the buffer";
}

TEST_F(CallbookArcb, ARewrittenCallbookIsReadAfresh) {
    QString registro;
    ASSERT_EQ(Busca(carpeta, "w3rtl", registro), 0);
    // A callbook written anew in the same folder replaces what the library found there.
    EscribeArcb(carpeta, {{"K1NEW", {{1, "K1NEW"}}}});
    EXPECT_EQ(Busca(carpeta, "w3rtl", registro), RACCD_NOT_FOUND);
    EXPECT_EQ(Busca(carpeta, "k1new", registro), 0);

    // Rewritten where it lies (the same file, not a new one put in its place): the index
    // the library holds is the old file's.
    const QString otra = dir.path() + "/otra";
    EscribeArcb(otra, {{"AA1AA", {{1, "AA1AA"}}}, {"K1NEW", {{1, "K1NEW"}, {3, "Rewritten"}}}});
    QFile f(FicheroArcb(carpeta));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(testsupport::ReadFile(FicheroArcb(otra)));
    f.close();
    // After an in-place overwrite both new callsigns are found with their new fields, so no stale
    // index is used.
    ASSERT_EQ(Busca(carpeta, "k1new", registro), 0);
    EXPECT_EQ(registros::ExtraeCampoArcb(registro, 3), "Rewritten");
    EXPECT_EQ(Busca(carpeta, "aa1aa", registro), 0);
}

// An index too large to hold in memory is searched in the file. The file is sparse: its
// index is all zero keys, which sort first, but for the station's entry at its end.
TEST_F(CallbookArcb, AnIndexTooLargeToHoldIsSearchedInTheFile) {
    // 67108864 / 24 = 2796202, plus 1 gives 2796203 entries, whose index of 2796203 * 24 =
    // 67108872 bytes is just over 64 MiB.
    constexpr quint32 n = (64u << 20) / 24 + 1;
    const QByteArray registro = QByteArray("\x01" "W3RTL\x03" "Okafor");
    // After the count come 32, where the index starts, then 32 + n*24, where the record written
    // after the last entry lies, then the record length and a zero word.
    QByteArray cabecera = QByteArray("BRCALLBK\x01\x00R\x00", 12) + Le32(n) + Le32(32) + Le32(32 + n * 24) +
                          Le32(quint32(registro.size())) + Le32(0);
    // An entry is the key padded to 16 bytes with zeros, then the offset of its record from the
    // data start (0 here) and its length: 24 bytes in all.
    const QByteArray entrada = QByteArray("W3RTL").leftJustified(16, '\0') + Le32(0) + Le32(quint32(registro.size()));
    QFile f(FicheroArcb(carpeta));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(cabecera);
    // Seeking past the end leaves a hole that reads as zero bytes, so every entry but the last has
    // an all-zero key.
    ASSERT_TRUE(f.seek(32 + qint64(n - 1) * 24));
    f.write(entrada + registro);
    f.close();
    QString leido;
    ASSERT_EQ(Busca(carpeta, "w3rtl", leido), 0);
    EXPECT_EQ(registros::ExtraeCampoArcb(leido, 3), "Okafor");
    // A callsign absent from the index is still reported as not-found when the index is searched
    // in the file.
    EXPECT_EQ(Busca(carpeta, "k1abc", leido), RACCD_NOT_FOUND);
}

// ---- QRZ --------------------------------------------------------------------------

class CallbookQrz : public Callbooks {
protected:
    void SetUp() override {
        EscribeQrz(montaje, {{"W3RTL", {{0, "W3RTL"}, {1, "Okafor"}, {2, "."}, {3, "Linda"}, {100, "Linda Okafor"},
                                        {QRZ_FIELD_EMAIL_ADDRESS, "w3rtl@example.org"}}},
                             {"KD6PLM", {{0, "KD6PLM"}, {1, kAcentos}, {8, kAcentos}}},
                             {"N8QFX", {{0, "N8QFX"}, {1, QString(400, 'L')}}}});
    }
    // Tests here show 1 for an opened callbook, 0 for none or a damaged one, and -1 while another
    // program is updating it; 99 is left only if the call never sets it.
    qint16 Init(const QString& drive) {
        qint16 r = 99;
        EXPECT_EQ(libcallbook::QRZInit(drive, r), Llamada::Hecha) << libcallbook::DescripcionFallo().toStdString();
        return r;
    }
    // Returns 1 when the callsign is found and 0 otherwise.
    qint16 Search(const QString& indicativo) {
        qint16 r = 99;
        EXPECT_EQ(libcallbook::QRZSearch(1, indicativo, "", "", buffer, 1, r), Llamada::Hecha);
        return r;
    }
    QString Field(qint16 campo) {
        qint16 lon = 99;
        EXPECT_EQ(libcallbook::QRZField(campo, buffer, lon), Llamada::Hecha);
        // Only the length reported by the library is kept from the buffer.
        return buffer.left(lon);
    }
    const QString montaje = dir.path() + "/cdrom";
    // The buffer is sized to the library's buffer length once and reused by Search and Field.
    QString buffer = QString(libcallbook::LongBufferQRZ, QChar(0));
};

TEST_F(CallbookQrz, AFoundCallsignHandsOutItsFieldsByNumber) {
    ASSERT_EQ(Init(montaje), 1);
    ASSERT_EQ(Search("w3rtl"), 1);
    // After a search the buffer starts with the callsign as stored, upper-case and ended by 0.
    EXPECT_EQ(buffer.left(6), QString("W3RTL") + QChar(0));
    EXPECT_EQ(Field(1), "Okafor");
    EXPECT_EQ(Field(3), "Linda");
    EXPECT_EQ(Field(100), "Linda Okafor");
    EXPECT_EQ(Field(2), ".");
    EXPECT_EQ(Field(12), "") << "a field the record lacks has length 0";
    qint32 r = 0;
    ASSERT_EQ(libcallbook::QRZGetEmail("w3rtl", buffer, 128, r), Llamada::Hecha);
    // 18 is the address's 17 characters plus its ending 0.
    EXPECT_EQ(r, 18);
    EXPECT_EQ(buffer.left(r), QString("w3rtl@example.org") + QChar(0));
}

TEST_F(CallbookQrz, NotFoundLeavesNoCurrentRecord) {
    ASSERT_EQ(Init(montaje + "/"), 1);
    ASSERT_EQ(Search("w3rtl"), 1);
    // A failed search drops the record found before it, so field 1 reads as empty.
    EXPECT_EQ(Search("zz9zz"), 0);
    EXPECT_EQ(Field(1), "");
    EXPECT_EQ(Search("w3rtl/p"), 0);
    qint32 r = 5;
    ASSERT_EQ(libcallbook::QRZGetEmail("kd6plm", buffer, 128, r), Llamada::Hecha);
    // The address lookup takes a callsign of its own and needs no current record; a station with
    // no address gives 0.
    EXPECT_EQ(r, 0) << "a station without an address";
    ASSERT_EQ(Search("w3rtl"), 1);
    // A second Init on the same folder also clears the current record.
    ASSERT_EQ(Init(montaje), 1);
    EXPECT_EQ(Field(1), "") << "QRZInit forgets the current record";
}

TEST_F(CallbookQrz, InitStatuses) {
    QDir().mkpath(dir.path() + "/sincallbk");
    QDir().mkpath(dir.path() + "/basura/CALLBK");
    testsupport::WriteFile(FicheroQrz(dir.path() + "/basura"), "junk");
    EscribeCrudo(FicheroQrz(dir.path() + "/cuenta"), Tipo::Qrz, {{"W3RTL", "x"}});
    Parchea(FicheroQrz(dir.path() + "/cuenta"), kCuenta, Le32(0x10000000));
    EXPECT_EQ(Init(dir.path() + "/nada"), 0);
    EXPECT_EQ(Init(dir.path() + "/sincallbk"), 0);
    // A file of junk and a count too large for the file give 0, the same as a missing folder or a
    // missing CALLBK folder.
    EXPECT_EQ(Init(dir.path() + "/basura"), 0);
    EXPECT_EQ(Init(dir.path() + "/cuenta"), 0);
    EXPECT_EQ(Init(""), 0);
    EXPECT_EQ(Search("w3rtl"), 0) << "no search without a callbook";
    {
        ActualizacionQrz actualizando(montaje);
        // While the update object exists the library reports -1; once it is gone, the same folder
        // opens again.
        EXPECT_EQ(Init(montaje), -1);
    }
    EXPECT_EQ(Init(montaje), 1);
}

TEST_F(CallbookQrz, LongFieldsAndAddressesStayInsideTheirBuffers) {
    ASSERT_EQ(Init(montaje), 1);
    auto* search = Directa<decltype(::QRZSearch)>("libqrz32.so", "QRZSearch");
    auto* field = Directa<decltype(::QRZField)>("libqrz32.so", "QRZField");
    auto* email = Directa<decltype(::QRZGetEmail)>("libqrz32.so", "QRZGetEmail");
    ASSERT_TRUE(search && field && email);
    char memoria[QRZ_BUFFER_SIZE + 64];
    std::memset(memoria, 0x5A, sizeof memoria);
    ASSERT_EQ(search(1, "n8qfx", "", "", memoria, 1), 1);
    int16_t lon = 0;
    field(1, memoria, &lon);
    // A field too long for the buffer is cut to one byte less than it, and the 64 guard bytes
    // after the buffer stay untouched.
    EXPECT_EQ(lon, QRZ_BUFFER_SIZE - 1);
    EXPECT_EQ(QByteArray(memoria, lon), QByteArray(lon, 'L'));
    EXPECT_EQ(QByteArray(memoria + QRZ_BUFFER_SIZE, 64), QByteArray(64, 0x5A));

    std::memset(memoria, 0x5A, sizeof memoria);
    // With a size of 6 the library writes five characters and the 0, returns 6 and leaves the
    // bytes after them alone; a size of 0 writes nothing and returns 0.
    EXPECT_EQ(email("W3RTL", memoria, 6), 6) << "the address cut to the size given, its 0 included";
    EXPECT_EQ(QByteArray(memoria, 6), QByteArray("w3rtl\0", 6));
    EXPECT_EQ(QByteArray(memoria + 6, 16), QByteArray(16, 0x5A));
    EXPECT_EQ(email("W3RTL", memoria, 0), 0);
}

TEST_F(CallbookQrz, BytesAboveAsciiAndDamagedRecords) {
    // A field claiming more bytes than the record holds ends the record there.
    QByteArray roto;
    // Each field is a 2-byte number and a 2-byte length: field 1 with length 3, then "Ann".
    roto += QByteArray("\x01\x00\x03\x00" "Ann", 7);
    // Field 3 claims 255 bytes where only two follow, so the record ends before it and field 3
    // reads as empty.
    roto += QByteArray("\x03\x00\xff\x00" "Bo", 6);
    // K1COR's record is a single byte, less than one field header, so every field reads as empty.
    EscribeCrudo(FicheroQrz(dir.path() + "/rota"), Tipo::Qrz, {{"K1ROT", roto}, {"K1COR", QByteArray("\x01", 1)}});
    ASSERT_EQ(Init(montaje), 1);
    ASSERT_EQ(Search("kd6plm"), 1);
    EXPECT_EQ(Field(1), kAcentos);
    EXPECT_EQ(Field(8), kAcentos);

    ASSERT_EQ(Init(dir.path() + "/rota"), 1);
    ASSERT_EQ(Search("k1rot"), 1);
    EXPECT_EQ(Field(1), "Ann");
    EXPECT_EQ(Field(3), "");
    ASSERT_EQ(Search("k1cor"), 1) << "a record shorter than one field header";
    EXPECT_EQ(Field(1), "");
}

// ---- HamCall ----------------------------------------------------------------------

class CallbookHamcall : public Callbooks {
protected:
    void SetUp() override {
        // The accented letters test how the library converts bytes above 180.
        EscribeHamcall(ham0, {{"DL3MBK", {{181, "DL3MBK"}, {184, QString::fromUtf8("Jürgen")}, {185, QString::fromUtf8("Müller")},
                                          {191, QString::fromUtf8("München")}, {209, QString::fromUtf8("€ £")}}},
                              {"K4ZBQ", {{181, "K4ZBQ"}, {185, "Whitfield"}, {187, "JR"}}},
                              {"EA4BQX", {{181, "EA4BQX"}, {188, QString::fromUtf8("Calle del Olmo 14, 3º B, 1ª ¹")}}}});
    }
    qint16 Busca(const QString& path, const QString& indicativo, qint16 longitud = 2047) {
        // The buffer is filled with char 255 so that the length returned can be checked against
        // what was written.
        buffer = QString(libcallbook::LongRegistroBuck, QChar(255));
        qint16 r = 99;
        EXPECT_EQ(libcallbook::LookupCallSign(path, indicativo, longitud, buffer, r), Llamada::Hecha)
            << libcallbook::DescripcionFallo().toStdString();
        return r;
    }
    const QString ham0 = dir.path() + "/HAM0";
    QString buffer;
};

TEST_F(CallbookHamcall, AFoundCallsignGivesItsRecordAndLength) {
    const qint16 r = Busca(ham0 + "/", "DL3MBK");
    // ü (252) becomes u, while € (128 in Windows-1252) and £ (163) stay as they are.
    const QString esperado = QString(QChar(181)) + "DL3MBK" + QChar(184) + "Jurgen" + QChar(185) + "Muller" +
                             QChar(191) + "Munchen" + QChar(209) + QString::fromUtf8("€ £");
    ASSERT_EQ(r, esperado.size());
    EXPECT_EQ(buffer.left(r), esperado) << "letters above 180 lose their accent, the rest stays";
    EXPECT_EQ(registros::ExtraeCampoBuck(buffer, r, 185), "Muller");
    EXPECT_EQ(registros::ExtraeCampoBuck(buffer, r, 209), QString::fromUtf8("€ £"));
    // 19 is the length of K4ZBQ's record: three field-number chars plus 5, 9 and 2 characters of
    // text.
    EXPECT_EQ(Busca(ham0, "k4zbq"), 19) << "with or without the final /, in either case";
    // Signs above 180 that stand for a letter or a digit keep it.
    const qint16 n = Busca(ham0, "EA4BQX");
    // º (186) becomes o and ¹ (185) becomes 1, while ª (170), below 180, stays.
    EXPECT_EQ(registros::ExtraeCampoBuck(buffer, n, 188), QString::fromUtf8("Calle del Olmo 14, 3o B, 1ª 1"));
}

TEST_F(CallbookHamcall, StatusesAndErrorCodes) {
    QDir().mkpath(dir.path() + "/vacia/HAM0");
    QDir().mkpath(dir.path() + "/basura/HAM0");
    testsupport::WriteFile(FicheroHamcall(dir.path() + "/basura/HAM0"), QByteArray(40, 'x'));
    EscribeCrudo(FicheroHamcall(dir.path() + "/rota/HAM0"), Tipo::Hamcall, {{"K4ZBQ", "x"}});
    Parchea(FicheroHamcall(dir.path() + "/rota/HAM0"), kLongitudPrimera, Le32(100000));
    // A file of the other kind at the HamCall path counts as a missing database, like an empty
    // folder or one holding junk.
    EscribeCrudo(FicheroHamcall(dir.path() + "/otra/HAM0"), Tipo::Arcb, {{"K4ZBQ", "x"}});

    const struct {
        QString path;
        const char* indicativo;
        qint16 longitud;
        qint16 r;
    } casos[] = {
        {ham0, "ZZ9ZZ", 2047, HAMCALL_NOT_FOUND},
        {ham0, "EA8/DL3MBK", 2047, HAMCALL_NOT_FOUND},
        {ham0, "", 2047, HAMCALL_NOT_FOUND},
        {dir.path() + "/nada/HAM0/", "K4ZBQ", 2047, HAMCALL_DB_NOT_FOUND},
        {dir.path() + "/vacia/HAM0/", "K4ZBQ", 2047, HAMCALL_DB_NOT_FOUND},
        {dir.path() + "/basura/HAM0/", "K4ZBQ", 2047, HAMCALL_DB_NOT_FOUND},
        {dir.path() + "/otra/HAM0/", "K4ZBQ", 2047, HAMCALL_DB_NOT_FOUND},
        {"", "K4ZBQ", 2047, HAMCALL_DB_NOT_FOUND},
        {dir.path() + "/rota/HAM0/", "K4ZBQ", 2047, HAMCALL_INDEX_ERROR},
        {ham0, "K4ZBQ", 10, HAMCALL_INSUFFICIENT},
        {ham0, "K4ZBQ", 0, HAMCALL_BAD_ARGUMENT},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Busca(c.path, c.indicativo, c.longitud), c.r) << c.path.toStdString() << " " << c.indicativo;
    }
}

TEST_F(CallbookHamcall, ARecordThatFillsTheLengthGetsNoEndAndNothingAfterIt) {
    auto* f = Directa<decltype(::LookupCallSign)>("libHAMCAL32.so", "LookupCallSign");
    ASSERT_NE(f, nullptr);
    char memoria[64];
    std::memset(memoria, 0x5A, sizeof memoria);
    // With a length of exactly 19 the record fills it: no ending 0 is written and the 45 guard
    // bytes stay as they were.
    ASSERT_EQ(f(ham0.toLocal8Bit().constData(), "K4ZBQ", 19, memoria), 19);
    EXPECT_EQ(QByteArray(memoria + 19, 45), QByteArray(45, 0x5A));
    // With one byte more, a 0 goes at index 19 and byte 20 stays untouched.
    ASSERT_EQ(f(ham0.toLocal8Bit().constData(), "K4ZBQ", 20, memoria), 19);
    EXPECT_EQ(memoria[19], '\0');
    EXPECT_EQ(memoria[20], 0x5A);
}

TEST(CallbookWriter, RefusesWhatTheCallbookCannotHold) {
    TempDir dir;
    // Each of three faults makes the writer throw: a field of 3000 characters, a callsign repeated
    // in another case, and a key of 17 characters.
    EXPECT_THROW(EscribeHamcall(dir.path(), {{"K1ABC", {{185, QString(3000, 'x')}}}}), Error);
    EXPECT_THROW(EscribeArcb(dir.path(), {{"K1ABC", {}}, {"k1abc", {}}}), Error) << "the same callsign twice";
    EXPECT_THROW(EscribeQrz(dir.path(), {{QString(17, 'K'), {}}}), Error) << "longer than a key";
    // The refused QRZ callbook leaves no file behind.
    EXPECT_FALSE(QFile::exists(FicheroQrz(dir.path())));
}

// ---- Buffers ----------------------------------------------------------------------

// What the caller's buffer becomes when it is converted to bytes before the call and back
// to text after it, the library having written `escrito` at its start.
QString IdaYVuelta(const QString& antes, const QByteArray& escrito, int minimo) {
    // The text is converted to Windows-1252 bytes and padded with zeros up to the library's
    // minimum length.
    QByteArray b = codepage::ToAnsi(antes);
    if (b.size() < minimo) b.append(minimo - b.size(), '\0');
    // The library's bytes overwrite the start; a longer text keeps its tail, and the result goes
    // back through the code page.
    b.replace(0, escrito.size(), escrito);
    return codepage::FromAnsi(b);
}

TEST_F(Callbooks, ABufferComesBackAsThroughTheCodePageBothWays) {
    const QString rac = dir.path() + "/rac", ham0 = dir.path() + "/HAM0", cd = dir.path() + "/cd";
    EscribeArcb(rac, {{"W3RTL", {{1, "W3RTL"}, {3, kAcentos}}}});
    EscribeHamcall(ham0, {{"K4ZBQ", {{181, "K4ZBQ"}, {185, "Zb"}}}});
    EscribeQrz(cd, {{"W3RTL", {{0, "W3RTL"}, {1, kAcentos}, {QRZ_FIELD_EMAIL_ADDRESS, "w3rtl@example.org"}}}});
    const QByteArray arcb = codepage::ToAnsi(QChar(1) + QString("W3RTL") + QChar(3) + kAcentos) + '\0';
    const QByteArray hamcall = codepage::ToAnsi(QChar(181) + QString("K4ZBQ") + QChar(185) + "Zb") + '\0';
    const QByteArray campo = codepage::ToAnsi(kAcentos) + '\0';
    // Characters 1252 lacks (one beyond the BMP) among ones it has; texts shorter than the
    // buffer and longer than it.
    const QString fuera = QString::fromUtf8("x\u0100\U0001F600\u0080\u20AC\u0081y");
    // Inputs: longer than the record, shorter, empty, with characters 1252 lacks, and with those
    // followed by 3000 more.
    const QString antes[] = {QString(900, QChar(255)), "abc", QString(), fuera, fuera + QString(3000, 'z')};
    for (const QString& a : antes) {
        const std::string caso = a.left(12).toStdString() + "... of " + std::to_string(a.size());
        // A callsign that is not found writes nothing, so the buffer only goes through the code
        // page both ways.
        for (const auto& [indicativo, escrito] : {std::pair{"w3rtl", arcb}, std::pair{"zz9zz", QByteArray()}}) {
            QString registro = a;
            qint16 status = 9;
            ASSERT_EQ(libcallbook::sGetCallInfo(rac, indicativo, registro, status), Llamada::Hecha);
            EXPECT_EQ(registro, IdaYVuelta(a, escrito, libcallbook::LongRegistroArcb)) << caso << " " << indicativo;
        }
        // A record that fills the length given gets no 0 after it.
        const struct {
            const char* indicativo;
            qint16 longitud;
            QByteArray escrito;
        } ham[] = {{"k4zbq", 2047, hamcall}, {"k4zbq", 9, hamcall.left(9)}, {"zz9zz", 2047, {}}};
        for (const auto& c : ham) {
            QString buffer = a;
            qint16 r = 0;
            ASSERT_EQ(libcallbook::LookupCallSign(ham0, c.indicativo, c.longitud, buffer, r), Llamada::Hecha);
            EXPECT_EQ(buffer, IdaYVuelta(a, c.escrito, c.longitud + 1)) << caso << " " << c.indicativo << " " << c.longitud;
        }
        qint16 r = 0;
        ASSERT_EQ(libcallbook::QRZInit(cd, r), Llamada::Hecha);
        // A found search writes the callsign and its 0, six bytes.
        for (const auto& [indicativo, escrito] : {std::pair{"zz9zz", QByteArray()}, std::pair{"w3rtl", QByteArray("W3RTL", 6)}}) {
            QString buffer = a;
            ASSERT_EQ(libcallbook::QRZSearch(1, indicativo, "", "", buffer, 1, r), Llamada::Hecha);
            EXPECT_EQ(buffer, IdaYVuelta(a, escrito, libcallbook::LongBufferQRZ)) << caso << " " << indicativo;
        }
        QString buffer = a;
        qint16 lon = 0;
        // The last search found w3rtl, so field 1 comes from its record.
        ASSERT_EQ(libcallbook::QRZField(1, buffer, lon), Llamada::Hecha);
        EXPECT_EQ(buffer, IdaYVuelta(a, campo, libcallbook::LongBufferQRZ)) << caso;
        for (const auto& [indicativo, escrito] : {std::pair{"zz9zz", QByteArray()}, std::pair{"w3rtl", QByteArray("w3rtl@example.org", 18)}}) {
            buffer = a;
            qint32 n = 0;
            ASSERT_EQ(libcallbook::QRZGetEmail(indicativo, buffer, 64, n), Llamada::Hecha);
            EXPECT_EQ(buffer, IdaYVuelta(a, escrito, 64)) << caso << " " << indicativo;
        }
    }
}

// ---- Loading ----------------------------------------------------------------------

TEST_F(Callbooks, ALibraryThatCannotBeLoadedSaysWhy) {
    // With the library renamed to a file that does not exist, every call returns NoCargada, leaves
    // its out values alone and names the file in the failure text.
    libcallbook::PonNombre(libcallbook::Libreria::Qrz, "libnoexiste.so");
    qint16 r = 99;
    EXPECT_EQ(libcallbook::QRZInit(dir.path(), r), Llamada::NoCargada);
    EXPECT_EQ(r, 99);
    EXPECT_TRUE(libcallbook::DescripcionFallo().contains("libnoexiste.so")) << libcallbook::DescripcionFallo().toStdString();
    QString b = QString(10, QChar(0));
    qint16 lon = 0;
    EXPECT_EQ(libcallbook::QRZField(1, b, lon), Llamada::NoCargada);
    // Reading a field through the loader gives an empty text when the library cannot be loaded.
    EXPECT_EQ(registros::LeeCampoQRZ(1), "");
}

TEST_F(Callbooks, TheProgramFolderComesBeforeTheExecutablesFolder) {
    const QString bin = testsupport::BinDir() + "/libHAMCAL32.so";
    ASSERT_TRUE(QFile::copy(bin, dir.file("libHAMCAL32.so")));
    const QByteArray antes = qgetenv("DORUNA_DIR");
    // The folder named by DORUNA_DIR is searched before the tests' bin folder, so the copy placed
    // there is the one loaded.
    qputenv("DORUNA_DIR", dir.path().toLocal8Bit());
    QString buffer;
    qint16 r = 0;
    EXPECT_EQ(libcallbook::LookupCallSign(dir.path(), "K1ABC", 2047, buffer, r), Llamada::Hecha);
    EXPECT_EQ(libcallbook::RutaCargada(libcallbook::Libreria::Hamcall), dir.file("libHAMCAL32.so"));
    // Resetting makes the next call load the library again rather than reuse the handle it holds.
    libcallbook::ReiniciaEstado();
    // A folder without the library falls back to the bin folder's copy.
    qputenv("DORUNA_DIR", dir.path().toLocal8Bit() + "/sinlibrerias");
    EXPECT_EQ(libcallbook::LookupCallSign(dir.path(), "K1ABC", 2047, buffer, r), Llamada::Hecha);
    EXPECT_EQ(libcallbook::RutaCargada(libcallbook::Libreria::Hamcall), bin);
    // The variable is restored or removed so later tests see the environment they started with.
    if (antes.isNull()) qunsetenv("DORUNA_DIR");
    else qputenv("DORUNA_DIR", antes);
}

// ---- The demo ---------------------------------------------------------------------

TEST_F(Callbooks, TheDemoCallbooksFindTheirStationsAndTheBasesOfPortableForms) {
    const CarpetasDemo demo = EscribeDemos(dir.path());
    EXPECT_EQ(demo.arcb, dir.path() + "/callbooks/rac");
    for (const Estacion& e : EstacionesDemo()) {
        QString registro(800, QChar(255));
        qint16 status = 1;
        // Every demo station is found under its lower-case callsign, and field 3 holds its
        // surname.
        libcallbook::sGetCallInfo(demo.arcb + "/", e.indicativo.toLower(), registro, status);
        EXPECT_EQ(status, 0) << e.indicativo.toStdString();
        EXPECT_EQ(registros::ExtraeCampoArcb(registro, 3), e.apellido);
    }
    qint16 r = 0;
    libcallbook::QRZInit(demo.qrz, r);
    ASSERT_EQ(r, 1);
    for (const QString& portable : PortablesDemo()) {
        const QString base = modulo::ExtraeSoloIndicativo(portable);
        QString registro(800, QChar(255)), buffer;
        qint16 status = 0;
        libcallbook::sGetCallInfo(demo.arcb + "/", portable.toLower(), registro, status);
        // The full portable form fails in each library (a decode error, not-found, 0), while its
        // base callsign is found.
        EXPECT_EQ(status, RACCD_DECODE_ERROR) << portable.toStdString();
        libcallbook::sGetCallInfo(demo.arcb + "/", base.toLower(), registro, status);
        EXPECT_EQ(status, 0) << base.toStdString();
        libcallbook::LookupCallSign(demo.hamcall + "/", portable, 2047, buffer, r);
        EXPECT_EQ(r, HAMCALL_NOT_FOUND) << portable.toStdString();
        libcallbook::LookupCallSign(demo.hamcall + "/", base, 2047, buffer, r);
        EXPECT_GT(r, 0) << base.toStdString();
        libcallbook::QRZSearch(1, portable.toLower(), "", "", buffer, 1, r);
        EXPECT_EQ(r, 0) << portable.toStdString();
        libcallbook::QRZSearch(1, base.toLower(), "", "", buffer, 1, r);
        EXPECT_EQ(r, 1) << base.toStdString();
    }

    // A station with three managers points at them from its field 18.
    QString registro(800, QChar(255));
    qint16 status = 1;
    libcallbook::sGetCallInfo(demo.arcb + "/", "tt8xb", registro, status);
    ASSERT_EQ(status, 0);
    // Field 18 of the station holds a reference that gives a manager number above 0.
    const qint64 n = registros::NumeroManagerArcb(registros::ExtraeCampoArcb(registro, 18));
    EXPECT_GT(n, 0);
    // LeeManagersArcb reads three rows for that number; the first two give manager1 and manager2,
    // and the third row's grid text is tab-separated.
    const registros::ManagersArcb m = registros::LeeManagersArcb(demo.arcb + "/", n, "tt8xb");
    ASSERT_EQ(m.filas.size(), 3);
    EXPECT_EQ(m.manager1, "F6KDX");
    EXPECT_EQ(m.manager2, "IZ8VFR");
    EXPECT_EQ(m.filas[2].TextoGrid(), "K5TTX\tUSA only\t05/01/2022");
}

}  // namespace
