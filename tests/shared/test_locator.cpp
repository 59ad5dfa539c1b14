// Locators, callbook numbers and the numeric text-box filter.
#include "shared/modulo.h"

#include <QLineEdit>
#include <QLocale>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace modulo;

TEST(Locator, ChecksFourAndSixCharacterLocators) {
    // CeroBarrado and its lower-case form stand for the digit zero in a locator: "IN8" + Z + "DK"
    // is accepted in the same way as "IN80DK".
    const QString Z = QString(CeroBarrado);
    // Each row gives the text and then the expected answers of EsLocatorValido, EsLocator6Valido
    // and EsLocator4Valido, in that order. The rows show that the whole-locator check trims blanks
    // and ignores case, while the four-character check only looks at the first four characters.
    const struct { QString texto; bool valido, seis, cuatro; } casos[] = {
        // text                 EsLocatorValido  EsLocator6Valido  EsLocator4Valido
        {"JN11CJ", true, true, true},
        {"  jn11cj  ", true, true, false},  // the blanks are among the first four
        {"JN11", true, false, true},
        {"jn11", true, false, true},
        {"AA00AA", true, true, true},
        {"RR99XX", true, true, true},
        {"JS11", false, false, false},
        {"SN11CJ", false, false, false},
        {"JN1A", false, false, false},
        {"JN11CY", false, false, true},   // subsquares end at X
        {"JN11C", false, false, true},
        {"JN11CJA", false, false, true},
        {"IN8" + Z + "DK", true, true, true},
        {"IN8" + QString(CeroBarradoMinus) + "dk", true, true, true},
        {"", false, false, false},
        {"JN 11", false, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        EXPECT_EQ(EsLocatorValido(c.texto), c.valido);
        EXPECT_EQ(EsLocator6Valido(c.texto), c.seis);
        EXPECT_EQ(EsLocator4Valido(c.texto), c.cuatro);
    }
}

TEST(Locator, FromCoordinates) {
    // Worked row 41.39, 2.17: the longitude 2.17 + 180 = 182.17, and 182.17 / 20 gives 9, which is
    // J. The latitude 41.39 + 90 = 131.39, and 131.39 / 10 gives 13, which is N. The remainders
    // 2.17 / 2 and 1.39 give the digits 1 and 1. The fractions 0.17 × 12 and 0.39 × 24 give C and
    // J.
    const struct { double lat, lon; const char* out; } casos[] = {
        {0, 0, "JJ00AA"},
        {41.39, 2.17, "JN11CJ"},
        {40.4168, -3.7038, "IN80DK"},
        {-33.8688, 151.2093, "QF56OD"},
        {-90, -180, "AA00AA"},
        {90, 180, "AS00AA"},  // only the longitude wraps
        {89.99, 179.99, "RR99XX"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(LocatorDeCoordenadas(c.lat, c.lon), c.out) << c.lat << " " << c.lon;
}

TEST(ConvierteNumero, ReadsAPointWhateverTheLocale) {
    // setDefault changes the locale for the whole process, so the earlier default is saved here
    // and set again after the loop. Failed EXPECTs do not leave the test, so that line is still
    // reached.
    const QLocale antes;
    for (const QLocale& l : {QLocale(QLocale::German), QLocale(QLocale::English), QLocale::c()}) {
        QLocale::setDefault(l);
        SCOPED_TRACE(l.name().toStdString());
        EXPECT_DOUBLE_EQ(ConvierteNumero("41.39"), 41.39);
        EXPECT_DOUBLE_EQ(ConvierteNumero("-3.7038"), -3.7038);
        EXPECT_DOUBLE_EQ(ConvierteNumero(" 12 "), 12.0);
    }
    QLocale::setDefault(antes);
}

TEST(ConvierteNumero, ANonNumberThrows) {
    // The strings "nan" and "inf" must throw as well, even though a plain floating-point parser
    // would read them as numbers.
    for (const char* t : {"", "abc", "12.3.4", "12a", "nan", "inf"})
        EXPECT_THROW(ConvierteNumero(t), std::invalid_argument) << t;
}

namespace {

// A numeric box wired as the forms wire theirs: every change runs the filter.
struct CajaNumerica {
    std::unique_ptr<QLineEdit> caja = std::make_unique<QLineEdit>();
    // The object name is the key under which the filter keeps the box's last accepted text in
    // Estado().TextosNumericos.
    CajaNumerica(const QString& nombre, int enteros, int decimales) {
        caja->setObjectName(nombre);
        QLineEdit* c = caja.get();
        // Passing c as the context object ends the connection when the line edit is destroyed. The
        // limits are captured by value.
        QObject::connect(c, &QLineEdit::textChanged, c,
                         [c, enteros, decimales] { FiltraTextoNumerico(c, enteros, decimales); });
    }
    // What a user does: put the caret somewhere and type (or paste) there.
    void Escribe(int posicion, const QString& texto) {
        caja->setCursorPosition(posicion);
        caja->insert(texto);
    }
    // The text goes in at the current caret, which is the end of the text after any earlier
    // insert.
    void Escribe(const QString& texto) { caja->insert(texto); }
    QString Texto() const { return caja->text(); }
    int Cursor() const { return caja->cursorPosition(); }
};

}  // namespace

TEST(FiltraTextoNumerico, WholeNumbersKeepOnlyDigitsWithinTheLimit) {
    // Clears the filter memory that is shared across tests, so each test starts with no remembered
    // boxes.
    ReiniciaEstado();
    CajaNumerica puerto("TBPuerto", 5, 0);
    puerto.Escribe("123");
    EXPECT_EQ(puerto.Texto(), "123");

    // The edit holds "12a3" for a moment, and the filter then strips the letter.
    puerto.Escribe(2, "a");  // a letter is removed, the caret goes back with it
    EXPECT_EQ(puerto.Texto(), "123");
    EXPECT_EQ(puerto.Cursor(), 2);

    puerto.Escribe(3, "45");
    EXPECT_EQ(puerto.Texto(), "12345");
    // "126345" has six digits, so the whole text goes back to the last accepted "12345".
    puerto.Escribe(2, "6");  // a sixth digit brings back the five
    EXPECT_EQ(puerto.Texto(), "12345");
    EXPECT_EQ(puerto.Cursor(), 2);

    // With zero decimals neither a point nor a comma is kept.
    for (const char* punto : {".", ","}) {
        puerto.Escribe(1, punto);
        EXPECT_EQ(puerto.Texto(), "12345") << punto;
        EXPECT_EQ(puerto.Cursor(), 1);
    }
}

TEST(FiltraTextoNumerico, PastedTextIsCleanedAndTrimmed) {
    ReiniciaEstado();
    CajaNumerica a("TBA", 5, 0);
    a.Escribe("12a34");
    EXPECT_EQ(a.Texto(), "1234");

    CajaNumerica b("TBB", 5, 0);
    b.Escribe("  42  ");
    EXPECT_EQ(b.Texto(), "42");

    // A new box whose first text breaks the limit falls back to its empty last text.
    CajaNumerica c("TBC", 4, 0);
    c.Escribe("123456");
    EXPECT_EQ(c.Texto(), "");
}

TEST(FiltraTextoNumerico, DecimalsAllowOnePointAndACommaBecomesIt) {
    ReiniciaEstado();
    CajaNumerica f("TBFrecuencia", 5, 3);
    f.Escribe("14");
    // The comma is replaced by a point, and the caret stays just after it.
    f.Escribe(",");
    EXPECT_EQ(f.Texto(), "14.");
    EXPECT_EQ(f.Cursor(), 3);
    f.Escribe("07");
    EXPECT_EQ(f.Texto(), "14.07");

    // "1.4.07" has two points, so the point that was just typed is removed and the caret goes back
    // to 1.
    f.Escribe(1, ".");  // a second point at the caret is removed
    EXPECT_EQ(f.Texto(), "14.07");
    EXPECT_EQ(f.Cursor(), 1);
    f.Escribe(2, ",");
    EXPECT_EQ(f.Texto(), "14.07");
    EXPECT_EQ(f.Cursor(), 2);
    f.Escribe(5, ",");
    EXPECT_EQ(f.Texto(), "14.07");
    EXPECT_EQ(f.Cursor(), 5);

    f.Escribe(5, "4");
    EXPECT_EQ(f.Texto(), "14.074");
    // "14.0745" has four decimals, which is over the limit of three.
    f.Escribe(6, "5");  // more decimals than three bring back the last text
    EXPECT_EQ(f.Texto(), "14.074");

    // "999914.074" has six integer digits, which is over the limit of five.
    f.Escribe(0, "9999");  // too many integer digits
    EXPECT_EQ(f.Texto(), "14.074");
}

TEST(FiltraTextoNumerico, DeletingThePointOverTheLimitBringsItBack) {
    ReiniciaEstado();
    CajaNumerica f("TBFrecuencia", 3, 2);
    f.Escribe("123.45");
    // Caret 4 sits just after the point, so backspace would leave "12345", whose five integer
    // digits break the limit of 3.
    f.caja->setCursorPosition(4);
    f.caja->backspace();
    EXPECT_EQ(f.Texto(), "123.45");
    EXPECT_EQ(f.Cursor(), 3);

    // Below the limit the point may go.
    f.caja->setText("12.4");
    f.caja->setCursorPosition(3);
    f.caja->backspace();
    EXPECT_EQ(f.Texto(), "124");
}

TEST(FiltraTextoNumerico, APastedTextWithTwoPointsIsRefused) {
    ReiniciaEstado();
    CajaNumerica f("TBFrecuencia", 5, 3);
    f.Escribe("7");
    // The result "71.2.3" is refused as a whole rather than cleaned.
    f.Escribe("1.2.3");
    EXPECT_EQ(f.Texto(), "7");
}

TEST(FiltraTextoNumerico, EachBoxRemembersItsOwnLastText) {
    ReiniciaEstado();
    CajaNumerica puerto("TBPuerto", 5, 0);
    CajaNumerica etiquetas("TBNroEtiq", 4, 0);
    puerto.Escribe("8080");
    etiquetas.Escribe("12");
    // "12345" is over this box's limit of 4. Only this box reverts, and puerto keeps its own text.
    etiquetas.Escribe("345");
    EXPECT_EQ(etiquetas.Texto(), "12");
    EXPECT_EQ(puerto.Texto(), "8080");

    // The entries follow the order in which each name was first filtered.
    ASSERT_EQ(Estado().TextosNumericos.size(), 2u);
    EXPECT_EQ(Estado().TextosNumericos[0].Nombre, "TBPuerto");
    EXPECT_EQ(Estado().TextosNumericos[0].UltimoTexto, "8080");
    EXPECT_EQ(Estado().TextosNumericos[1].Nombre, "TBNroEtiq");
    EXPECT_EQ(Estado().TextosNumericos[1].UltimoTexto, "12");
}

TEST(FiltraTextoNumerico, ABoxReopenedUnderTheSameNameFindsItsMemory) {
    ReiniciaEstado();
    {
        // This box is destroyed at the end of the block, but its entry in Estado stays.
        CajaNumerica f("TBFrecuencia", 5, 2);
        f.Escribe("7.5");
    }
    CajaNumerica otra("TBFrecuencia", 5, 2);
    otra.Escribe("123456");  // breaks the limit: the remembered text comes back
    EXPECT_EQ(otra.Texto(), "7.5");
    ASSERT_EQ(Estado().TextosNumericos.size(), 1u);
    // For "7.5" the point is at index 1, so PosPunto counts the position from one.
    EXPECT_EQ(Estado().TextosNumericos[0].PosPunto, 2);
}
