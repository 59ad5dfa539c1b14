// Small text, path, date and callsign helpers.
#include "tests/support/promptscript.h"
#include "platform/shell_pruebas.h"
#include "shared/etiquetas_xml.h"
#include "shared/modulo.h"
#include "tests/shared/fixture_modulo.h"

#include <gtest/gtest.h>

using namespace modulo;

namespace {

// Z and z hold the module's capital and small barred-zero characters, used to build the expected
// texts.
const QString Z = QString(CeroBarrado);
const QString z = QString(CeroBarradoMinus);

}  // namespace

TEST(CeroBarrado, IsShownOnlyWhenTheOptionIsOnAndNullShowsNothing) {
    ReiniciaEstado();
    // After ReiniciaEstado, BarrarCero is off and the text passes through unchanged.
    EXPECT_EQ(MuestraCeroBarrado(QString("EA0ABC/10")), "EA0ABC/10");
    // A null QVariant gives an empty text whether or not the option is on.
    EXPECT_EQ(MuestraCeroBarrado(QVariant()), "");
    Estado().BarrarCero = true;
    EXPECT_EQ(MuestraCeroBarrado(QString("EA0ABC/10")), "EA" + Z + "ABC/1" + Z);
    // A number is turned to its text first: 100 becomes "1" followed by two barred zeros.
    EXPECT_EQ(MuestraCeroBarrado(QVariant(100)), "1" + Z + Z);
    EXPECT_EQ(MuestraCeroBarrado(QVariant()), "");
}

TEST(CeroBarrado, BothFormsTurnBackIntoTheDigitZero) {
    ReiniciaEstado();
    Estado().BarrarCero = true;
    EXPECT_EQ(QuitaCeroBarrado(MuestraCeroBarrado(QString("EA0ABC"))), "EA0ABC");
    // Either barred form turns back into "0": "T", small, "1", capital gives "T010".
    EXPECT_EQ(QuitaCeroBarrado("T" + z + "1" + Z), "T010");
    EXPECT_EQ(QuitaCeroBarrado("OE1XYZ"), "OE1XYZ");
}

TEST(ExtraeSoloIndicativo, TheLongerSideOfAPortableCallsignIsTheBase) {
    const struct { QString in, out; } casos[] = {
        {"EA4XYZ", "EA4XYZ"},
        {"EA4XYZ/P", "EA4XYZ"},
        {"EA8/EA4XYZ", "EA4XYZ"},
        {"EA8/EA4XYZ/P", "EA4XYZ"},
        {"EA4XYZ/", "EA4XYZ"},
        {"/EA4XYZ", "EA4XYZ"},
        {"AB/CD", "CD"},         // "/" in the very middle: the right side
        {"ABC/DE", "ABC"},
        {"AB/CDE", "CDE"},
        {"AB/CD/EF/GH", "CD"},   // between the first two "/"
        {"EH4XYZ/P", "EA4XYZ"},
        {"F/EH4XYZ", "EA4XYZ"},
        {"eh4xyz", "eh4xyz"},    // case matters
        {"EA" + Z + "XYZ/P", "EA0XYZ"},
        {"EH" + z + "XYZ", "EA0XYZ"},
        {"", ""},
    };
    // With one "/" the longer side wins, and the right side wins a tie. With two or more, the part
    // between the first two is taken. A leading "EH" becomes "EA" only in capitals, and barred
    // zeros come back as "0" first.
    for (const auto& c : casos) EXPECT_EQ(ExtraeSoloIndicativo(c.in), c.out) << c.in.toStdString();
}

TEST(TextoSencillo, LettersAndFirstDigit) {
    // Only ASCII letters and spaces pass, and the empty text passes too. A digit, an apostrophe or
    // "ñ" makes it fail.
    EXPECT_TRUE(EsTextoLetras("John Smith"));
    EXPECT_TRUE(EsTextoLetras("john"));
    EXPECT_TRUE(EsTextoLetras(""));
    EXPECT_FALSE(EsTextoLetras("EA4XYZ"));
    EXPECT_FALSE(EsTextoLetras("O'Neil"));
    EXPECT_FALSE(EsTextoLetras(QString::fromUtf8("Peña")));

    // The first digit is found wherever it stands, even at the start as in "3DA0XY". With no
    // digit, the result is empty.
    EXPECT_EQ(PrimerDigito("EA4XYZ"), "4");
    EXPECT_EQ(PrimerDigito("3DA0XY"), "3");
    EXPECT_EQ(PrimerDigito("ABC"), "");
    EXPECT_EQ(PrimerDigito(""), "");
}

TEST(ExtraeLinea, GivesTheNthSegmentOrTheLastOne) {
    const struct { QString texto; int n; QString out; } casos[] = {
        {"a,b,c", 1, "a"},
        {"a,b,c", 2, "b"},
        {"a,b,c", 3, "c"},
        {"a,b,c", 5, "c"},
        {"a,b,c", 0, "c"},
        {"a,b,c", -1, "c"},
        {"a,b,", 3, ""},
        {"a,,c", 2, ""},
        {"", 1, ""},
        {"one\r\nline,two", 1, "oneline"},
        {"x,tw\no\r", 2, "two"},
    };
    // An n of zero, a negative n or one past the count gives the last segment. Empty segments stay
    // empty. CR and LF are dropped from the result, so "tw\no\r" gives "two".
    for (const auto& c : casos)
        EXPECT_EQ(ExtraeLinea(c.texto, c.n, ','), c.out) << c.texto.toStdString() << " n " << c.n;
}

TEST(ValorEtiquetaXML, TakesTheValueOfTheFirstElementInItsOwnCase) {
    const struct { QString texto, out; } casos[] = {
        {"<Callsign><call>EA4xyz</call></Callsign>", "EA4xyz"},
        {"<CALL>EA4XYZ</call>", "EA4XYZ"},
        {"<Call> a &amp; b </CALL>", " a &amp; b "},       // neither trimmed nor decoded
        {"<call>EA4XYZ<fname>John</fname>", "EA4XYZ<fname>John</fname>"},  // runs to the end
        {"<fname>John</fname>", ""},
        {"<call></call>", ""},
        {"<call>A</call><call>B</call>", "A"},
        {"</call><call>EA4XYZ</call>", "EA4XYZ"},       // a stray closing tag first
        {"</call><call>EA4XYZ", "EA4XYZ"},
        {"<callsign>X</callsign>", ""},
    };
    // The opening and closing tags match without regard to case. The value runs to the first
    // closing tag or to the end of the text, raw. A stray closing tag before the opening one is
    // skipped, and "<callsign>" is a different name.
    for (const auto& c : casos)
        EXPECT_EQ(ValorEtiquetaXML("call", c.texto), c.out) << c.texto.toStdString();
}

// The index of an answer's tags gives, for every name, what the search of the whole text
// gives: the same texts as above and more, each asked for several names.
TEST(EtiquetasXML, EveryNameGivesWhatTheSearchOfTheWholeTextGives) {
    const QString textos[] = {
        "<Callsign><call>EA4xyz</call></Callsign>",
        "<CALL>EA4XYZ</call>",
        "<call></call><call>B</call>",
        "<call>EA4XYZ<fname>John</fname>",
        "<call>A</call><call>B</call>",
        "</call><call>EA4XYZ</call>",
        "</call><call>EA4XYZ",
        "<call>A</call></call><call>B</call></CALL>",
        "<<call>>X</call>>",
        "<call <call>Y</call>",
        "<call x=\"1\">Z</call><call>W</call>",
        "<>empty name</>",
        "<call>unclosed",
        "no tags at all",
        "<call>A</call",
        "<name>Ana</name><fname>Ana María</fname><Name>not this</name>",
        "<Ñame>x</ñame>",
        "",
    };
    // These names include the empty name, names with "<" or "/", a non-ASCII name in both cases
    // and a name never present, to catch any way the index could differ from the plain search.
    const QString nombres[] = {"call", "CALL", "Callsign", "fname", "name", "", "x", "ñame", "<call>", "/call", "nope"};
    for (const QString& texto : textos) {
        // The index is built once per text and then asked every name.
        const EtiquetasXML etiquetas(texto);
        for (const QString& nombre : nombres)
            EXPECT_EQ(etiquetas.Valor(nombre), ValorEtiquetaXML(nombre, texto))
                << nombre.toStdString() << " in " << texto.toStdString();
    }
}

TEST(CDateInt, ReadsDayFirstTexts) {
    const auto fh = [](int a, int m, int d, int h = 0, int mi = 0, int s = 0) {
        // Results are compared as UTC date-times.
        return QDateTime(QDate(a, m, d), QTime(h, mi, s), Qt::UTC);
    };
    const struct { QString texto; QDateTime out; } casos[] = {
        {"05/06/2009 10:20:30", fh(2009, 6, 5, 10, 20, 30)},
        {"13/01/2009 00:00:00", fh(2009, 1, 13)},          // never read month first
        {"05/06/2009", fh(2009, 6, 5)},
        {"05/06/09 10:20:30", fh(2009, 6, 5, 10, 20, 30)},
        {"05/06/29", fh(2029, 6, 5)},
        {"05/06/30", fh(1930, 6, 5)},
        {"05/06/99", fh(1999, 6, 5)},
        {"29/02/2008 23:59:59", fh(2008, 2, 29, 23, 59, 59)},
        {"31/12/2009 24:00:00", fh(2010, 1, 1)},
        {"28/02/2009 24:00:00", fh(2009, 3, 1)},
        {"05/06/2009 10.20.30", fh(2009, 6, 5, 10, 20, 30)},
        {"05/06/2009 10:20", fh(2009, 6, 5, 10, 20)},
    };
    prompt::PromptScript script;  // any warning would fail the test
    for (const auto& c : casos) {
        // Two-digit years 00–29 become 20xx and 30–99 become 19xx ("05/06/29" → 2029, "05/06/30" →
        // 1930). "24:00:00" rolls over to the next day's midnight. Dots may separate the time, and
        // seconds may be left out.
        EXPECT_EQ(CDateInt(c.texto, true), c.out) << c.texto.toStdString();
    }
    EXPECT_TRUE(script.Prompts().empty());
}

TEST(CDateInt, AWrongTextWarnsWithWhatItGotAndMarksAbortWithOneSecond) {
    const QDateTime medianoche(QDate(2000, 1, 1), QTime(0, 0, 0), Qt::UTC);
    const QDateTime unSegundo(QDate(2000, 1, 1), QTime(0, 0, 1), Qt::UTC);
    const QString aviso = "Wrong Day/Month received in function CDateInt (%1). "
                          "Please report it to the author";
    // A bad day or month shows just that part of the text. When day and month pass but the
    // conversion fails, the whole text is shown, with dots turned into colons.
    const struct { QString texto, mostrado; prompt::Answer respuesta; QDateTime out; } casos[] = {
        {"5/06/2009", "5//6/", prompt::Ignore, medianoche},     // one-digit day
        {"00/06/2009", "00/06", prompt::Abort, unSegundo},
        {"32/06/2009", "32/06", prompt::Retry, medianoche},
        {"05/13/2009", "05/13", prompt::Ignore, medianoche},
        {"05/00/2009", "05/00", prompt::Ignore, medianoche},
        {"", "/", prompt::Ignore, medianoche},
        {"ab/cd/2009", "ab/cd", prompt::Ignore, medianoche},
        // Day and month pass, the conversion itself fails: the whole text is shown.
        {"31/02/2009", "31/02/2009", prompt::Abort, unSegundo},
        {"05/06/2009 25:00:00", "05/06/2009 25:00:00", prompt::Ignore, medianoche},
        {"05/06/2009 10.20.30x", "05/06/2009 10:20:30x", prompt::Ignore, medianoche},
        {"31/12/2009 24.00.00", "31/12/2009 24:00:00", prompt::Ignore, medianoche},
        {"05/06/209", "05/06/209", prompt::Ignore, medianoche},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        prompt::PromptScript script;
        script.Answer(c.respuesta);
        // Abort gives 00:00:01 on 1 January 2000, while Retry and Ignore give midnight of that
        // day, so a caller can tell an abort by the one second.
        EXPECT_EQ(CDateInt(c.texto, true), c.out);
        ASSERT_EQ(script.Prompts().size(), 1u);
        const prompt::Message& m = script.Prompts()[0].message;
        EXPECT_EQ(m.text, aviso.arg(c.mostrado));
        EXPECT_EQ(m.buttons, prompt::AbortRetryIgnore);
        EXPECT_EQ(m.icon, prompt::Information);
        EXPECT_EQ(m.title, TextoIdioma("Info"));
    }
}

TEST(CDateInt, WithoutWarningAWrongTextGivesMidnightSilently) {
    prompt::PromptScript script;
    // With the warning off, both the day/month failure and the failed conversion give midnight,
    // and no prompt is raised.
    EXPECT_EQ(CDateInt("5/06/2009", false), QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0), Qt::UTC));
    EXPECT_EQ(CDateInt("31/02/2009", false), QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0), Qt::UTC));
    EXPECT_TRUE(script.Prompts().empty());
}

TEST(Carpetas, ExtraeCarpetaAndQuitaBarraFinal) {
    EXPECT_EQ(ExtraeCarpeta("/prog/config.mdb"), "/prog");
    EXPECT_EQ(ExtraeCarpeta("/home/ea4/prog/config.mdb"), "/home/ea4/prog");
    // ExtraeCarpeta gives the text before the last "/". A file at the root or a bare name gives
    // empty, and a trailing "/" is dropped.
    EXPECT_EQ(ExtraeCarpeta("/config.mdb"), "");
    EXPECT_EQ(ExtraeCarpeta("config.mdb"), "");
    EXPECT_EQ(ExtraeCarpeta("prog/"), "prog");
    EXPECT_EQ(ExtraeCarpeta(""), "");

    EXPECT_EQ(QuitaBarraFinal("/prog/"), "/prog");
    EXPECT_EQ(QuitaBarraFinal("C:\\Prog\\"), "C:\\Prog");
    EXPECT_EQ(QuitaBarraFinal("/prog//"), "/prog/");  // one at most
    EXPECT_EQ(QuitaBarraFinal("/prog"), "/prog");
    // QuitaBarraFinal removes a single trailing "/" or "\", so "/" alone becomes empty.
    EXPECT_EQ(QuitaBarraFinal("/"), "");
    EXPECT_EQ(QuitaBarraFinal(""), "");
}

TEST(SustituyeCaracter, ReplacesEveryOccurrenceOfOneCharacter) {
    EXPECT_EQ(SustituyeCaracter("a.b.c", ".", ","), "a,b,c");
    EXPECT_EQ(SustituyeCaracter("a'b", "'", "''"), "a''b");
    EXPECT_EQ(SustituyeCaracter("a-b", "-", ""), "ab");
    // Only a single-character search text is replaced. A longer one, or an empty one, leaves the
    // text as it was, and matching is case-sensitive.
    EXPECT_EQ(SustituyeCaracter("abab", "ab", "x"), "abab");  // never matches
    EXPECT_EQ(SustituyeCaracter("abc", "", "x"), "abc");
    EXPECT_EQ(SustituyeCaracter("Aa", "a", "b"), "Ab");
    // ReemplazaCaracter takes the same search and replacement texts first and the text last.
    EXPECT_EQ(ReemplazaCaracter(".", ",", "a.b.c"), "a,b,c");
    EXPECT_EQ(ReemplazaCaracter("ab", "x", "abab"), "abab");
}

TEST(AbrirConShell, HandsTheTargetToTheDesktopOpener) {
    // The recorder keeps the targets in Opened in the order they are handed over.
    shell::ShellRecorder grabadora;
    AbrirConShell("https://example.org/page");
    AbrirConShell("mailto:ea4xyz@example.org");
    EXPECT_EQ(grabadora.Opened,
              QStringList({"https://example.org/page", "mailto:ea4xyz@example.org"}));
}

namespace {

// The texts of a target that cannot be opened, in Spanish only: English stands in for
// a language whose table lacks them.
class NoSeAbre : public ModuloTest {
protected:
    void SetUp() override {
        ModuloTest::SetUp();
        QStringList sql;
        // Only Espanyol holds NoSeAbre and SinProgramaAbrir. Ingles has just FicNoExis and
        // Atencion, so the other English texts come from the code.
        for (const QString& t : {"Espanyol", "Ingles", "Catalan"}) sql << "CREATE TABLE " + t + " (Nombre TEXT, Texto MEMO)";
        sql << "INSERT INTO Espanyol VALUES ('NoSeAbre', 'No se ha podido abrir'), ('FicNoExis', 'el fichero no existe'), "
               "('SinProgramaAbrir', 'Ningún programa lo abre.'), ('Atencion', 'Atención')"
            << "INSERT INTO Ingles VALUES ('FicNoExis', 'file not found'), ('Atencion', 'Attention')";
        // The tables are opened through the WRKTablas workspace and set as dbTablas.
        modulo::Estado().dbTablas = modulo::Estado().WRKTablas.OpenDatabase(Base("tablas.mdb", sql));
    }
};

TEST_F(NoSeAbre, AMissingFileOrAnOpenerThatFailsIsToldNamingTheTarget) {
    const QString falta = dir.file("doruna_e.html");
    struct Caso {
        int idioma;
        QString destino, fallo, mensaje;
    };
    // The message lines are joined with a lone "\r". The opener's own failure text follows on a
    // third line in parentheses. Idioma 1 reads Espanyol and idioma 2 reads Ingles.
    const Caso casos[] = {
        {1, falta, "", "No se ha podido abrir " + falta + "\rel fichero no existe"},
        {2, falta, "", "Could not open " + falta + "\rfile not found"},
        {1, "mailto:ea4xyz@example.org", "xdg-open: no method available",
         "No se ha podido abrir mailto:ea4xyz@example.org\rNingún programa lo abre.\r(xdg-open: no method available)"},
        {2, "https://example.org/", "xdg-open: exit status 4",
         "Could not open https://example.org/\rThe desktop has no program to open it, or the program failed.\r"
         "(xdg-open: exit status 4)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensaje.toStdString());
        modulo::Estado().Idioma = c.idioma;
        shell::ShellRecorder abiertos;
        // An empty Failure means the opener succeeds. In the missing-file cases it is never
        // reached.
        abiertos.Failure = c.fallo;
        prompt::PromptScript script;
        script.Answer(prompt::OK);
        AbrirConShell(c.destino);
        ASSERT_EQ(script.Prompts().size(), 1u);
        const prompt::Message& m = script.Prompts()[0].message;
        EXPECT_EQ(m.text, c.mensaje);
        EXPECT_EQ(m.icon, prompt::Exclamation);
        EXPECT_EQ(m.title, c.idioma == 1 ? "Atención" : "Attention");
        // A missing file is not handed over at all.
        EXPECT_EQ(abiertos.Opened, c.fallo.isEmpty() ? QStringList() : QStringList{c.destino});
    }

    // A file that is there, opened: nothing to tell.
    testsupport::WriteFile(falta, "<html></html>");
    shell::ShellRecorder abiertos;
    prompt::PromptScript script;
    AbrirConShell(falta);
    // Once the file exists, it is handed to the opener, and with no failure nothing is told.
    EXPECT_EQ(abiertos.Opened, QStringList{falta});
    EXPECT_TRUE(script.Prompts().empty());
}

}  // namespace
