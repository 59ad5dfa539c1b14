// The pure pieces of the spot request: the kHz text, the remark's encoding, the other
// values' percent-encoding and the check of the service's host.
#include "spot/url_helper.h"

#include "tests/spot/locale_coma.h"
#include "tests/support/testsupport.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>

using namespace url_helper;

TEST(TextoFrecuencia, GivesKilohertzWithOneDecimalRoundingWhatWasTypedHalfAwayFromZero) {
    // Negative values round away from zero, so -3.50005 gives -3500.1, and a value that rounds to
    // zero, such as -0.00001, shows as an unsigned "0.0".
    struct Caso { double mhz; const char* khz; } casos[] = {
        {14.025, "14025.0"},
        {144.3, "144300.0"},
        {0.1375, "137.5"},
        {1296.2, "1296200.0"},
        {7.0741, "7074.1"},
        // The second decimal of the kHz value decides; 3.50005 is 3500.0499999... in
        // binary, yet what was typed is 3500.05.
        {3.50005, "3500.1"},
        {3.5000499, "3500.0"},
        {7.00025, "7000.3"},
        {28.00015, "28000.2"},
        {0.00005, "0.1"},
        {0.00004, "0.0"},
        {0, "0.0"},
        {10489.5505, "10489550.5"},
        {24048.00005, "24048000.1"},
        {-3.50005, "-3500.1"},
        {-0.00001, "0.0"},
    };
    for (const Caso& c : casos) EXPECT_EQ(TextoFrecuencia(c.mhz).value_or("none"), c.khz) << c.mhz;
    // NaN and infinity give no text; a huge finite value gives all its fixed-point digits, with no
    // exponent.
    EXPECT_FALSE(TextoFrecuencia(std::nan("")).has_value());
    EXPECT_FALSE(TextoFrecuencia(INFINITY).has_value());
    const QString enorme = TextoFrecuencia(1e300).value_or("none");
    EXPECT_TRUE(enorme.endsWith(".0") && !enorme.contains('e') && enorme.size() > 300) << enorme.toStdString();
}

TEST(TextoFrecuencia, KeepsThePointUnderACommaLocale) {
    // The temporary directory holds a locale built for this test; LOCPATH points the C library at
    // it and is put back at the end.
    testsupport::TempDir dir;
    const QByteArray antes = qgetenv("LOCPATH");
    qputenv("LOCPATH", LocaleComa(dir).toUtf8());
    const std::string previo = std::setlocale(LC_NUMERIC, nullptr);
    // Without the comma locale the test cannot show anything, so FALTA is called with what it
    // needs.
    if (!std::setlocale(LC_NUMERIC, "coma_XX")) FALTA("a comma locale made by localedef (libc-bin)");
    char prueba[16];
    std::snprintf(prueba, sizeof prueba, "%.1f", 1.5);
    // Confirms that the C library now formats with a comma, so the checks below are meaningful.
    EXPECT_STREQ(prueba, "1,5");  // the locale is in force
    EXPECT_EQ(TextoFrecuencia(14.025).value_or(""), "14025.0");
    EXPECT_EQ(TextoFrecuencia(1e300).value_or("").count(','), 0);
    // Parsing ignores the locale as well and reads the point.
    EXPECT_EQ(NumeroDeCampo(QVariant(QString("14.025"))).value_or(0), 14.025);
    // Restoring the numeric locale and LOCPATH keeps later tests in the same process unaffected;
    // failed EXPECTs do not return, so these lines still run.
    std::setlocale(LC_NUMERIC, previo.c_str());
    if (antes.isNull()) qunsetenv("LOCPATH"); else qputenv("LOCPATH", antes);
}

// Numbers and numeric texts, even with surrounding blanks, are accepted; a Null, an empty text, a
// comma decimal and letters give no value.
TEST(NumeroDeCampo, TakesNumbersAndNumericTextsInTheCLocaleOnly) {
    EXPECT_EQ(NumeroDeCampo(QVariant(14.025)), 14.025);
    EXPECT_EQ(NumeroDeCampo(QVariant(7)), 7.0);
    EXPECT_EQ(NumeroDeCampo(QVariant(QString(" 3.5 "))), 3.5);
    EXPECT_FALSE(NumeroDeCampo(QVariant()).has_value());
    EXPECT_FALSE(NumeroDeCampo(QVariant(QString())).has_value());
    EXPECT_FALSE(NumeroDeCampo(QVariant(QString("14,025"))).has_value());
    EXPECT_FALSE(NumeroDeCampo(QVariant(QString("abc"))).has_value());
}

TEST(CodificaURL, KeepsLettersAndDigitsTurnsBlanksToPlusAndEncodesTheRestInWindows1252) {
    // Only ASCII letters and digits pass unchanged, so "-", "_", "." and "~" are encoded too. A
    // character outside Windows-1252 becomes "?", which is then encoded; a character beyond the
    // BMP, two UTF-16 units, still gives a single "?".
    struct Caso { QString texto; const char* codificado; } casos[] = {
        {"CQ ñ/1", "CQ+%F1%2F1"},
        {"\t", "%09"},
        {"", ""},
        {"a&b=c#d+e%", "a%26b%3Dc%23d%2Be%25"},
        {"tnx-fer_QSO.~", "tnx%2Dfer%5FQSO%2E%7E"},
        {QString::fromUtf8("5€"), "5%80"},
        {QString::fromUtf8("中"), "%3F"},            // not in the code page: "?"
        {QString::fromUtf8("😀"), "%3F"},           // one character beyond the BMP, one "?"
    };
    for (const Caso& c : casos) EXPECT_EQ(CodificaURL(c.texto), c.codificado) << c.texto.toStdString();
}

TEST(CodificaValor, LeavesOnlyUnreservedCharactersAsTheyAre) {
    // Unlike CodificaURL, "-", ".", "_" and "~" stay as they are, a blank becomes "%20" rather
    // than "+", and "Ñ" gives the single byte "%D1".
    struct Caso { QString texto; const char* codificado; } casos[] = {
        {"EA3BRL", "EA3BRL"},
        {"EA8/DL1XYZ", "EA8%2FDL1XYZ"},
        {"YOMISMO@", "YOMISMO%40"},
        {"JN11cj", "JN11cj"},
        {"A&dxcall=X#", "A%26dxcall%3DX%23"},
        {"F2 E", "F2%20E"},
        {"a+b", "a%2Bb"},
        {"-._~", "-._~"},
        {QString::fromUtf8("Ñ"), "%D1"},
        {"", ""},
    };
    for (const Caso& c : casos) EXPECT_EQ(CodificaValor(c.texto), c.codificado) << c.texto.toStdString();
}

TEST(EsServidorValido, TakesAHostWithAnOptionalPortAndNothingElse) {
    // Accepted: a host name, an IPv4 address or a bracketed IPv6 address, with an optional port
    // from 1 to 65535; letter case does not matter.
    for (const char* bueno : {"spots.example.net", "localhost", "127.0.0.1", "127.0.0.1:8443", "[::1]",
                              "[::1]:443", "my-host.example.org:65535", "EXAMPLE.NET"})
        EXPECT_TRUE(EsServidorValido(bueno)) << bueno;
    // Rejected: paths, user info, queries, fragments and schemes. Also: empty ports, port 0 or
    // above 65535 and text after the port. Also: empty or hyphen-led labels, a trailing dot and
    // blanks. Also: unclosed or invalid brackets, percent escapes and non-ASCII letters.
    for (const char* malo : {"", "spots.example.net/evil", "user@spots.example.net", "spots.example.net?x=1",
                             "spots.example.net#x", "https://spots.example.net", "spots.example.net:",
                             "spots.example.net:0", "spots.example.net:65536", "spots.example.net:80x",
                             "spots..example.net", "-spots.example.net", "spots.example.net.", "spo ts.net",
                             "[::1", "[zz::1]", "[::1]x", "sp%6fts.net", "spöts.net"})
        EXPECT_FALSE(EsServidorValido(malo)) << malo;
}
