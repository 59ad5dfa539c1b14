// The decoders of the callbook records and the reader of the RAC manager file, on
// hand-made bytes.
#include "callbooks/callbookwriter.h"
#include "lookup/libcallbook.h"
#include "lookup/registros.h"
#include "platform/codepage.h"
#include "tests/support/testsupport.h"

#include <QDir>

#include <limits>

#include <gtest/gtest.h>

using namespace registros;
using testsupport::TempDir;

namespace {

// Records are written as the code page's bytes and read back as the lookup reads them.
QString Bytes(const QByteArray& b) { return codepage::FromAnsi(b); }
QString Utf8(const char* s) { return QString::fromUtf8(s); }

// Each field is a one-byte code followed by its text, and the lookup takes the first field with
// the asked code. The field runs up to the next code byte, the 0 or the end of the buffer. Bytes
// above 127 stay text.
TEST(ExtraeCampoArcb, TakesEachFieldUpToTheNextCodeOrTheRecordsEnd) {
    // The record is built as it would sit in an 800-byte buffer. Code 2, "12 Main St", code 3,
    // "SMITH" and the 0 make 18 bytes. The stale field with code 5 after the 0 must not be found.
    QByteArray alFinal("\x02" "12 Main St" "\x03" "SMITH");
    alFinal += '\0';
    // The 6 bytes of the stale field plus 800 - 18 - 6 = 776 bytes of 0xff bring the record to
    // exactly 800 bytes.
    alFinal += QByteArray("\x05" "stale") + QByteArray(800 - alFinal.size() - 6, '\xff');
    // Code 2 and then 799 letters with no 0 anywhere, so the field can only end at the buffer's
    // end.
    const QByteArray sinFin = QByteArray("\x02") + QByteArray(799, 'x');
    const struct {
        const char* nombre;
        QByteArray registro;
        qint16 codigo;
        QString texto;
    } casos[] = {
        {"later code first", QByteArray("\x19" "JOHN" "\x03" "SMITH"), 3, "SMITH"},
        {"earlier code later", QByteArray("\x19" "JOHN" "\x03" "SMITH"), 25, "JOHN"},
        {"a code twice", QByteArray("\x03" "ONE" "\x03" "TWO"), 3, "ONE"},
        {"missing code", QByteArray("\x03" "ONE"), 4, ""},
        {"empty field", QByteArray("\x03\x04" "X"), 3, ""},
        {"not trimmed", QByteArray("\x03" " SMITH "), 3, " SMITH "},
        {"last field ends at the 0", alFinal, 3, "SMITH"},
        {"nothing after the 0", alFinal, 5, ""},
        {"a field running to the buffer's end", sinFin, 2, QString(799, 'x')},
        {"bytes above 127", QByteArray("\x11" "\xc0\xe9\x80\xff\x81"), 17, Utf8("Àé€ÿ") + QChar(0x81)},
        {"empty record", QByteArray(), 3, ""},
        {"code 0 is the end", QByteArray("\x03" "A") + QByteArray(1, '\0') + "B", 0, ""},
    };
    // Bytes turns each record into the QString the lookup is given, so the decoder runs on
    // code-page text and not on raw bytes.
    for (const auto& c : casos) EXPECT_EQ(ExtraeCampoArcb(Bytes(c.registro), c.codigo), c.texto) << c.nombre;
}

// A marker is a byte above 180, and a letter such as 0xdc counts as one too. Bytes from 128 to 180
// are text. Only bytes before the length are looked at, and blanks around the field are cut off.
TEST(ExtraeCampoBuck, TakesTheFieldUpToTheNextMarkerWithinTheLengthTrimmed) {
    // Fifteen bytes: 185 at 0, the padded name at 1 to 9, 186 at 10, A at 11, 187 at 12 and JR at
    // 13 and 14. A length of 12 stops before marker 187, so the result is empty. A length of 14
    // keeps only J.
    const QByteArray r("\xb9" "  SMITH  " "\xba" "A" "\xbb" "JR");
    const struct {
        const char* nombre;
        QByteArray registro;
        qint16 longitud, marcador;
        QString texto;
    } casos[] = {
        {"blanks around", r, 15, 185, "SMITH"},
        {"middle field", r, 15, 186, "A"},
        {"last field runs to the end", r, 15, 187, "JR"},
        {"a marker beyond the length", r, 12, 187, ""},
        {"a field cut by the length", r, 14, 187, "J"},
        {"a length beyond the record", r, 2047, 187, "JR"},
        {"a negative length", r, -1, 185, ""},
        {"missing marker", r, 15, 200, ""},
        {"a marker twice", QByteArray("\xc8" "1" "\xc8" "2"), 4, 200, "1"},
        {"a letter above 180 ends the field", QByteArray("\xb9" "M\xdcLLER"), 7, 185, "M"},
        {"the letter then counts as a marker", QByteArray("\xb9" "M\xdcLLER"), 7, 220, "LLER"},
        {"128 to 180 are text", QByteArray("\xd1" "\x80 \xa3\xb4"), 5, 209, Utf8("€ £´")},
        {"only blanks are trimmed", QByteArray("\xb9" "\tX "), 4, 185, "\tX"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ExtraeCampoBuck(Bytes(c.registro), c.longitud, c.marcador), c.texto) << c.nombre;
}

// Only digits after the trimmed field's start count, so a sign gives 0. A number too large for
// qint64 gives its maximum rather than wrapping.
TEST(NumeroManagerArcb, TheNumberAtTheStartOfTheTrimmedField) {
    const struct {
        const char* campo;
        qint64 n;
    } casos[] = {
        {"12", 12}, {"  12  ", 12}, {"12abc", 12}, {"", 0}, {"abc", 0}, {"0", 0}, {"-3", 0},
        {"99999999999999999999999", std::numeric_limits<qint64>::max()},
    };
    for (const auto& c : casos) EXPECT_EQ(NumeroManagerArcb(c.campo), c.n) << c.campo;
}

// One QRZ station is written with fields 1 and 3. After init and search fill Module1().BufferQRZ,
// each read also leaves that field's length in LongQRZ.
TEST(LeeCampoQRZ, GivesTheFieldsLengthOfTheBuffer) {
    TempDir dir;
    callbookwriter::EscribeQrz(dir.path(), {{"W3RTL", {{1, "Okafor"}, {3, Utf8("Líndá")}}}});
    // The lookup starts from reset module state, so nothing left by another test takes part.
    ReiniciaModule1();
    qint16 r = 0;
    QString buffer;
    // Init and search must each return Hecha and also set r to 1.
    ASSERT_EQ(libcallbook::QRZInit(dir.path(), r), libcallbook::Llamada::Hecha);
    ASSERT_EQ(r, 1);
    // The lower-case callsign finds the station written in capitals.
    ASSERT_EQ(libcallbook::QRZSearch(1, "w3rtl", "", "", Module1().BufferQRZ, 1, r), libcallbook::Llamada::Hecha);
    ASSERT_EQ(r, 1);
    EXPECT_EQ(LeeCampoQRZ(1), "Okafor");
    EXPECT_EQ(LeeCampoQRZ(3), Utf8("Líndá"));
    // LongQRZ holds the length of the field read last, which is 5 for the five letters of field 3,
    // not 6 for field 1.
    EXPECT_EQ(Module1().LongQRZ, 5);
    EXPECT_EQ(LeeCampoQRZ(12), "") << "length 0";
    EXPECT_EQ(Module1().LongQRZ, 0);
    // The library's state is reset so later tests in the same process do not find this callbook
    // open.
    libcallbook::ReiniciaEstado();
}

// ---- The manager file ---------------------------------------------------------------

class LeeManagersArcbTest : public ::testing::Test {
protected:
    // Record 1 is the empty one; the others follow in the order given.
    void Escribe(const QList<QByteArray>& registros) {
        // The empty record comes first, so a start number of 1 lands on the first record given and
        // 2 on the second.
        QByteArray f = callbookwriter::RegistroQslMgr({});
        for (const QByteArray& r : registros) f += r;
        // The reader looks for DATA/QSLMGR.DAT under the folder it is given, so the folder is made
        // first.
        QDir().mkpath(dir.path() + "/DATA");
        testsupport::WriteFile(dir.path() + "/DATA/QSLMGR.DAT", f);
    }
    static QByteArray R(const char* indicativo, const char* manager, const char* observaciones = "",
                        const char* fecha = "") {
        return callbookwriter::RegistroQslMgr({Utf8(indicativo), Utf8(manager), Utf8(observaciones), fecha});
    }
    TempDir dir;
};

// Starting at the second record given, three TT8XB records are read in any letter case. The
// reading stops at EA1ABC, so NOTREAD is never reached. An eight-character date is rewritten as
// 12311999 to 31/12/1999.
TEST_F(LeeManagersArcbTest, ReadsTheStationsRecordsWhileTheCallsignMatches) {
    Escribe({R("ZZ1ZZ", "W1OTH"), R("TT8XB", "F6KDX", "Direct", "12311999"), R("tt8xb", "IZ8VFR", "", "123199"),
             R("TT8XB", "K5TTX", "Bureau", "01052022"), R("EA1ABC", "EA1QSL"), R("TT8XB", "NOTREAD")});
    const ManagersArcb m = LeeManagersArcb(dir.path(), 2, "tt8xb");
    EXPECT_FALSE(m.fallo);
    ASSERT_EQ(m.filas.size(), 3);
    EXPECT_EQ(m.filas[0].TextoGrid(), "F6KDX\tDirect\t31/12/1999");
    // manager1 and manager2 hold the first two managers read.
    EXPECT_EQ(m.filas[1].TextoGrid(), "IZ8VFR\t\t123199") << "a date of six characters stays";
    EXPECT_EQ(m.filas[2].TextoGrid(), "K5TTX\tBureau\t05/01/2022");
    EXPECT_EQ(m.manager1, "F6KDX");
    EXPECT_EQ(m.manager2, "IZ8VFR");
}

// Two records are given, so a start of 3 is already past the end, and the qint64 maximum must not
// overflow. Ø in the box matches the digit 0, and blanks around the callsign are cut off but a
// blank inside is not.
TEST_F(LeeManagersArcbTest, WhereTheReadingFindsNothing) {
    Escribe({R("ZZ1ZZ", "W1OTH"), R("DL0ABC", "DL1QSL")});
    const struct {
        const char* nombre;
        QString drive;
        qint64 n;
        const char* caja;
        int filas;
    } casos[] = {
        {"field 18 at another callsign", dir.path(), 1, "TT8XB", 0},
        {"field 18 past the end of the file", dir.path(), 3, "DL0ABC", 0},
        {"field 18 far past the end", dir.path(), std::numeric_limits<qint64>::max(), "DL0ABC", 0},
        {"the box's slashed zero matches the digit", dir.path() + "/", 2, "dlØabc", 1},
        {"blanks around the callsign in the box", dir.path(), 2, " DL0ABC ", 1},
        {"a blank inside the callsign", dir.path(), 2, "DL0 ABC", 0},
    };
    for (const auto& c : casos) {
        const ManagersArcb m = LeeManagersArcb(c.drive, c.n, Utf8(c.caja));
        EXPECT_FALSE(m.fallo) << c.nombre;
        EXPECT_EQ(m.filas.size(), c.filas) << c.nombre;
        // At most one row can match, so manager2 stays empty and manager1 is filled only when that
        // row was read.
        EXPECT_EQ(m.manager1, c.filas ? "DL1QSL" : "") << c.nombre;
        EXPECT_EQ(m.manager2, "") << c.nombre;
    }
}

// Only a folder with no file is a failure, and nothing is returned from it.
TEST_F(LeeManagersArcbTest, AMissingFileIsAFailureWithNothingRead) {
    const ManagersArcb m = LeeManagersArcb(dir.path() + "/nada", 1, "TT8XB");
    EXPECT_TRUE(m.fallo);
    EXPECT_TRUE(m.filas.isEmpty());
    EXPECT_EQ(m.manager1, "");
}

// The second record is cut to 30 bytes, so it is dropped without a failure and only the first one
// counts.
TEST_F(LeeManagersArcbTest, AFileCutInARecordEndsTheReadingThere) {
    Escribe({R("TT8XB", "F6KDX"), R("TT8XB", "IZ8VFR").left(30)});
    const ManagersArcb m = LeeManagersArcb(dir.path(), 1, "TT8XB");
    EXPECT_FALSE(m.fallo);
    ASSERT_EQ(m.filas.size(), 1);
    EXPECT_EQ(m.manager1, "F6KDX");
}

// Each length byte is capped at its slot: the manager has 13 bytes (15 to 27), the remark 15 (29
// to 43) and the date 8 (45 to 52). The next record starts where it always does.
TEST_F(LeeManagersArcbTest, LengthBytesBeyondTheirSlotsAndBytesAbove127) {
    QByteArray r = R("TT8XB", "", "", "");
    r[14] = char(200);  // the manager's length
    // Bytes 0xCF to 0xDB must come back unchanged through the code page.
    for (int i = 15; i < 28; ++i) r[i] = char(0xC0 + i);
    r[28] = char(255);  // the remark's
    // Bytes 0x9D to 0xAB fill the remark.
    for (int i = 29; i < 44; ++i) r[i] = char(0x80 + i);
    r[44] = char(9);    // the date's, one more than its slot
    for (int i = 45; i < 53; ++i) r[i] = '1';
    Escribe({r, R("TT8XB", "K5TTX")});
    const ManagersArcb m = LeeManagersArcb(dir.path(), 1, "TT8XB");
    ASSERT_EQ(m.filas.size(), 2) << "a slot's length is capped, the next record is read as usual";
    EXPECT_EQ(codepage::ToAnsi(m.filas[0].manager), QByteArray(r.constData() + 15, 13));
    EXPECT_EQ(codepage::ToAnsi(m.filas[0].observaciones), QByteArray(r.constData() + 29, 15));
    // A length of 9 is capped to 8, so the date reads 11111111 and is shown as 11/11/1111.
    EXPECT_EQ(m.filas[0].fecha, "11/11/1111");
    EXPECT_EQ(m.filas[1].manager, "K5TTX");
}

}  // namespace
