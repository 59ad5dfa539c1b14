// The printer object, printing to a PDF file read back with poppler's tools.
#include "platform/printer_pruebas.h"
#include "tests/support/pdf.h"
#include "tests/support/testsupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using testsupport::LeePdf;

namespace {

// Each test prints through the one shared printer object into a PDF in a fresh temporary folder,
// then reads the PDF back. Positions and sizes are in twips, twenty to a point.
class Impresora : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Declared after dir so that the folder exists when this path is built from it.
    QString pdf = dir.file("salida.pdf");

    void SetUp() override {
        // Sends printing to the PDF file. ResetPrinter then drops any settings or open document an
        // earlier test left, since every test uses the same object.
        qputenv("BRALTO_PRINT_PDF", pdf.toUtf8());
        printer::ResetPrinter();
    }
    void TearDown() override {
        // Reset again so that whatever runs next starts in portrait, colour and A4 with no
        // document open.
        printer::ResetPrinter();
        qunsetenv("BRALTO_PRINT_PDF");
    }
    static printer::Printer& P() { return printer::ThePrinter(); }
    QColor ColorDelTexto() const {
        // Takes the darkest pixel of the rendered first page as the colour of the text.
        return testsupport::ColorMasOscuro(testsupport::PaginaComoImagen(pdf), 0, 0, 20000, 20000);
    }
    // Both values go through the setters, which ignore an empty name and a size of zero or less
    // (see the test below).
    static void Fuente(double puntos) {
        P().SetFontName("DejaVu Sans");
        P().SetFontSize(puntos);
    }
};

// PrintOnLine moves CurrentX along the same line. Print with no text ends the line, putting X back
// to 0 and moving Y down one line height. Print with text prints it and then does the same.
TEST_F(Impresora, TextGoesWhereThePrintPositionSaysAndMovesItAlongOrDown) {
    Fuente(20);
    P().CurrentX = 1000;
    P().CurrentY = 2000;
    P().PrintOnLine("AB");
    const double trasAB = P().CurrentX;
    P().PrintOnLine("CD");
    P().Print();
    EXPECT_EQ(P().CurrentX, 0);
    const double segunda = P().CurrentY;
    P().CurrentX = 1000;
    P().Print("EF");
    // Example: a first line at 2000 and a second at 2450 give a line height of 450, so after EF, Y
    // is 2900.
    EXPECT_DOUBLE_EQ(P().CurrentY, segunda + (segunda - 2000));
    P().EndDoc();

    const testsupport::PaginaPdf pagina = LeePdf(pdf).paginas.at(0);
    const testsupport::LineaPdf primera = pagina.Linea("ABCD");
    EXPECT_NEAR(primera.x, 1000, 5);
    EXPECT_NEAR(primera.y, 2000, 10);
    EXPECT_GT(trasAB, 1000 + 20 * 20);  // two letters of 20 points
    // One line of a 20-point font lower: more than the size, less than twice it.
    const testsupport::LineaPdf ef = pagina.Linea("EF");
    EXPECT_NEAR(ef.x, 1000, 5);
    EXPECT_NEAR(ef.y, segunda, 10);
    EXPECT_GT(segunda - 2000, 400);
    EXPECT_LT(segunda - 2000, 800);
}

TEST_F(Impresora, TextWidthIsWhatPrintingMovesTheLineAlongBeforeAndDuringTheDocument) {
    Fuente(20);
    // Measured with no document open and compared below with how far printing actually moves X.
    // The accented letter checks that non-ASCII text is measured the same way.
    const double antes = P().TextWidth("Fernández");
    EXPECT_FALSE(P().DocumentOpen()) << "measuring begins no document";
    P().SetFontBold(true);
    EXPECT_GT(P().TextWidth("Fernández"), antes);
    P().SetFontBold(false);
    P().CurrentX = 500;
    P().PrintOnLine("Fernández");
    // Printing advances CurrentX by the measured width to within half a twip, and measuring again
    // inside the open document gives the same number.
    EXPECT_NEAR(P().CurrentX - 500, antes, 0.5);
    EXPECT_NEAR(P().TextWidth("Fernández"), antes, 0.5);
    EXPECT_EQ(P().TextWidth(""), 0);
    P().EndDoc();
    // The right edge comes from text read out of the PDF, so a looser tolerance of 40 twips (two
    // points) is allowed.
    EXPECT_NEAR(LeePdf(pdf).paginas.at(0).Palabra("Fernández").derecha - 500, antes, 40);
}

TEST_F(Impresora, AnEmptyNameOrASizeOfZeroOrLessKeepsTheFontInUse) {
    Fuente(30);
    // A size of zero, a negative size and an empty name are each ignored, which leaves 30-point
    // DejaVu Sans in use.
    P().SetFontSize(0);
    P().SetFontSize(-4);
    P().SetFontName("");
    EXPECT_EQ(P().FontSize(), 30);
    EXPECT_EQ(P().FontName(), "DejaVu Sans");
    P().CurrentY = 1000;
    P().Print("Big");
    P().SetFontSize(10);
    P().Print("small");
    P().EndDoc();
    const testsupport::PaginaPdf pagina = LeePdf(pdf).paginas.at(0);
    const testsupport::LineaPdf grande = pagina.Linea("Big"), pequenya = pagina.Linea("small");
    // The height of a line scales with the font: 30 points against 10 points gives a ratio of 3.
    EXPECT_NEAR((grande.abajo - grande.y) / (pequenya.abajo - pequenya.y), 3.0, 0.2);
}

TEST_F(Impresora, PaperCodesGiveTheirSizesTurnedByTheOrientationAndAnUnknownCodeIsA4) {
    struct Caso {
        int codigo;
        double ancho, alto;  // points, portrait
    };
    // Each case gives a code and its portrait size in points. Code 77 has no size of its own, so
    // it must come back as code 9 with A4's 595 by 842.
    for (const Caso& c : {Caso{9, 595, 842}, Caso{1, 612, 792}, Caso{5, 612, 1008}, Caso{11, 420, 595},
                          Caso{40, 612, 864}, Caso{77, 595, 842}}) {
        for (int orientacion : {printer::vbPRORPortrait, printer::vbPRORLandscape}) {
            SCOPED_TRACE(testing::Message() << "code " << c.codigo << " orientation " << orientacion);
            ASSERT_TRUE(P().SetPaperSize(c.codigo));
            EXPECT_EQ(P().PaperSize(), c.codigo == 77 ? 9 : c.codigo);
            P().SetOrientation(orientacion);
            const bool apaisada = orientacion == printer::vbPRORLandscape;
            // Width() is in twips. Example: code 1 in landscape gives 792 × 20 = 15840. The
            // tolerance of 20 twips is one point.
            EXPECT_NEAR(P().Width(), (apaisada ? c.alto : c.ancho) * 20, 20);
            P().Print("x");
            // Each loop pass reads back the file that its own EndDoc has just written.
            P().EndDoc();
            const testsupport::PaginaPdf pagina = LeePdf(pdf).paginas.at(0);
            EXPECT_NEAR(pagina.ancho, (apaisada ? c.alto : c.ancho) * 20, 20);
            EXPECT_NEAR(pagina.alto, (apaisada ? c.ancho : c.alto) * 20, 20);
        }
    }
}

TEST_F(Impresora, ASheetOfItsOwnIsTakenAsGivenAndTheOrientationTurnsThePageOnIt) {
    // The orientation is set before the sizes. The checks below expect a page 6840 twips wide and
    // 9975 tall.
    P().SetOrientation(printer::vbPRORLandscape);
    P().SetHeight(6840);
    P().SetWidth(9975);
    // Giving a width or a height switches the paper to the user-defined code.
    EXPECT_EQ(P().PaperSize(), printer::vbPRPSUser);
    EXPECT_EQ(P().Width(), 6840);
    EXPECT_EQ(P().Height(), 9975);
    P().Print("x");
    P().EndDoc();
    testsupport::PaginaPdf pagina = LeePdf(pdf).paginas.at(0);
    EXPECT_NEAR(pagina.ancho, 6840, 20);
    EXPECT_NEAR(pagina.alto, 9975, 20);

    // Going back to portrait turns the same sheet to 9975 wide by 6840 tall, without the sizes
    // being given again.
    P().SetOrientation(printer::vbPRORPortrait);
    P().Print("x");
    P().EndDoc();
    pagina = LeePdf(pdf).paginas.at(0);
    EXPECT_NEAR(pagina.ancho, 9975, 20);
    EXPECT_NEAR(pagina.alto, 6840, 20);
    // Back to a standard size and to the own sheet again.
    ASSERT_TRUE(P().SetPaperSize(9));
    ASSERT_TRUE(P().SetPaperSize(printer::vbPRPSUser));
    // The sheet's own size survives a standard size chosen in between, and in portrait its width
    // is again 9975.
    EXPECT_EQ(P().Width(), 9975);
}

TEST_F(Impresora, APaperSizeThePrinterRefusesLeavesThePaperAsItWas) {
    ASSERT_TRUE(P().SetPaperSize(5));
    // From here on the printer refuses code 40. The call returns false and code 5 stays in effect,
    // while other codes are still accepted.
    printer::RefusePaperSize(40);
    EXPECT_FALSE(P().SetPaperSize(40));
    EXPECT_EQ(P().PaperSize(), 5);
    EXPECT_TRUE(P().SetPaperSize(9));
}

TEST_F(Impresora, OneObjectKeepsItsSettingsUntilItIsReset) {
    P().SetOrientation(printer::vbPRORLandscape);
    P().SetColorMode(printer::vbPRCMMonochrome);
    // P and ThePrinter return the same object, so a setting made through one is seen through the
    // other.
    EXPECT_EQ(&P(), &printer::ThePrinter());
    EXPECT_EQ(printer::ThePrinter().Orientation(), printer::vbPRORLandscape);
    printer::ResetPrinter();
    EXPECT_EQ(P().Orientation(), printer::vbPRORPortrait);
    EXPECT_EQ(P().ColorMode(), printer::vbPRCMColor);
    EXPECT_EQ(P().PaperSize(), printer::vbPRPSA4);
}

TEST_F(Impresora, NewPageBeforeAnyTextLeavesABlankFirstPageAndNothingPrintedSendsNothing) {
    // Ending a document that never began writes no file at all.
    P().EndDoc();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    // NewPage before any text opens the document with an empty first page, so the text printed
    // next lands on page 2.
    P().NewPage();
    Fuente(12);
    P().Print("second");
    P().EndDoc();
    const testsupport::Pdf leido = LeePdf(pdf);
    ASSERT_EQ(leido.paginas.size(), 2u);
    EXPECT_TRUE(leido.paginas[0].palabras.empty());
    EXPECT_EQ(leido.paginas[1].Textos(), QStringList{"second"});
}

TEST_F(Impresora, KillDocDropsTheDocumentBegun) {
    // Printing opens a document implicitly. KillDoc throws it away, so the next Print opens a new
    // one and only "kept" reaches the PDF.
    P().Print("gone");
    EXPECT_TRUE(P().DocumentOpen());
    P().KillDoc();
    EXPECT_FALSE(P().DocumentOpen());
    P().Print("kept");
    P().EndDoc();
    EXPECT_EQ(LeePdf(pdf).paginas.at(0).Textos(), QStringList{"kept"});
}

TEST_F(Impresora, NoPrinterAnywhereIsErrorNoPrinterAndAFileThatCannotBeWrittenIsAPrinterError) {
    // With no PDF path and the system printer hidden, Available is false, and Print throws
    // ErrNoPrinter without leaving a document open.
    qunsetenv("BRALTO_PRINT_PDF");
    printer::HideSystemPrinter(true);
    EXPECT_FALSE(P().Available());
    try {
        P().Print("x");
        ADD_FAILURE() << "printed without a printer";
    } catch (const printer::Error& e) {
        EXPECT_EQ(e.Number, printer::ErrNoPrinter);
    }
    EXPECT_FALSE(P().DocumentOpen());

    // A PDF path counts as a printer even when its folder is missing. The failure shows only once
    // printing starts, as ErrPrinter with a description that names the path.
    qputenv("BRALTO_PRINT_PDF", dir.file("no/such/folder/x.pdf").toUtf8());
    EXPECT_TRUE(P().Available());
    try {
        P().Print("x");
        ADD_FAILURE() << "printed into a missing folder";
    } catch (const printer::Error& e) {
        EXPECT_EQ(e.Number, printer::ErrPrinter);
        EXPECT_TRUE(e.Description.contains("no/such/folder")) << e.Description.toStdString();
    }
    EXPECT_FALSE(P().DocumentOpen());
}

TEST_F(Impresora, ALineEndsInsideThePrintersPrintableAreaAndAtLeastTheMarginFromTheEdge) {
    // An envelope of 342 x 498.75 points; margins in points, as the printer gives them.
    const QPageSize sobre(QSizeF(342, 498.75), QPageSize::Point, QString(), QPageSize::ExactMatch);
    // The envelope is 6840 by 9975 twips. Its right limit is the page width less the larger of the
    // printer's right edge and the 360-twip margin. Example: 36 points is 720 twips, which beats
    // 360, so 6840 − 720 = 6120. An edge of 10 points is only 200 twips, so the margin wins.
    struct Caso {
        const char* nombre;
        QPageLayout::Orientation orientacion;
        QMarginsF margenes;
        QPageLayout::Mode modo;
        double limite;  // twips
    };
    for (const Caso& c : {
             Caso{"a PDF: no unprintable edge", QPageLayout::Portrait, {}, QPageLayout::StandardMode, 6840 - 360},
             Caso{"an edge wider than the margin", QPageLayout::Portrait, {0, 0, 36, 0}, QPageLayout::StandardMode, 6840 - 720},
             Caso{"an edge narrower than the margin", QPageLayout::Portrait, {0, 0, 10, 0}, QPageLayout::StandardMode, 6840 - 360},
             Caso{"the left edge leaves the right alone", QPageLayout::Portrait, {72, 0, 0, 0}, QPageLayout::StandardMode, 6840 - 360},
             Caso{"a full-page layout keeps the printer's edges", QPageLayout::Portrait, {18, 18, 36, 18}, QPageLayout::FullPageMode, 6840 - 720},
             Caso{"landscape: the edge of the page as turned", QPageLayout::Landscape, {10, 20, 30, 40}, QPageLayout::StandardMode, 9975 - 600},
         }) {
        // In landscape the page is 9975 wide, and a right edge of 30 points (600 twips) gives
        // 9375.
        SCOPED_TRACE(c.nombre);
        // The printer's edges go in as the layout's minimum margins. The same values are then set
        // as the margins, and the ASSERT requires the layout to accept them.
        QPageLayout disposicion(sobre, c.orientacion, QMarginsF(), QPageLayout::Point, c.margenes);
        disposicion.setMode(c.modo);
        ASSERT_TRUE(disposicion.setMargins(c.margenes));
        EXPECT_NEAR(printer::RightLimit(disposicion, 360), c.limite, 0.01);
    }

    // Printing to a PDF, the page in effect has no unprintable edge.
    P().SetOrientation(printer::vbPRORLandscape);
    P().SetHeight(6840);
    P().SetWidth(9975);
    // The PDF printer's layout is in landscape and has no minimum margins, so its right limit is
    // just Width less the margin.
    const QPageLayout pdf = P().PageLayout();
    EXPECT_EQ(pdf.orientation(), QPageLayout::Landscape);
    EXPECT_NEAR(pdf.fullRect(QPageLayout::Point).width() * 20, P().Width(), 0.01);
    EXPECT_NEAR(printer::RightLimit(pdf, 360), P().Width() - 360, 0.01);
}

TEST_F(Impresora, TheTextColourIsAWindowsRgbValueAndMonochromePrintsItGrey) {
    Fuente(40);
    P().SetTextColor(0x0000C0);  // red in the low byte
    P().Print("MMMM");
    P().EndDoc();
    // 0xC0 puts 192 in the red channel, so the rendered text must be clearly red with little blue.
    const QColor enColor = ColorDelTexto();
    EXPECT_GT(enColor.red(), 150);
    EXPECT_LT(enColor.blue(), 60);

    // Monochrome prints that same colour with all three channels equal.
    P().SetColorMode(printer::vbPRCMMonochrome);
    P().Print("MMMM");
    P().EndDoc();
    const QColor gris = ColorDelTexto();
    EXPECT_EQ(gris.red(), gris.green());
    EXPECT_EQ(gris.green(), gris.blue());
}

}  // namespace
