// The envelope dialog printing to a PDF file, read back in twips.
#include "tests/printing/fixture_impresion.h"

namespace {

using testsupport::LineaPdf;
using testsupport::PaginaPdf;

const QStringList Estacion{"K1AB", "Al", "1 Elm St", "Boston", "MA 02101", "USA"};

// Every CID line is switched on in the 12-point default font before each test.
class Sobre : public ImpresionTest {
protected:
    std::unique_ptr<WImprDirecc> d;

    void SetUp() override {
        ImpresionTest::SetUp();
        Lineas("CID", true);
    }
    WImprDirecc& Carga(const QStringList& captions = Estacion) {
        d = std::make_unique<WImprDirecc>();
        EXPECT_TRUE(d->Carga());
        Captions(*d, captions);
        return *d;
    }
    // Loads, prints and returns the single page read back. If no page was read it returns an empty
    // one, so the checks that follow fail instead of indexing past the end.
    PaginaPdf Imprime(const QStringList& captions = Estacion) {
        Carga(captions).BImprimir_Click();
        const testsupport::Pdf leido = Leido();
        EXPECT_EQ(leido.paginas.size(), 1u);
        return leido.paginas.empty() ? PaginaPdf{} : leido.paginas[0];
    }
};

TEST_F(Sobre, TheAddressStartsAt5000AndY0OfTheOrientationWithTheCountry700FurtherIn) {
    struct Caso {
        int orientacion;
        double y0, ancho, alto;
    };
    // Orientation 1 gives a 6840 x 9975 page with the first line at 8500. Orientation 0 gives 9975
    // x 6840 with the first line at 2500.
    for (const Caso& c : {Caso{1, 8500, 6840, 9975}, Caso{0, 2500, 9975, 6840}}) {
        SCOPED_TRACE(testing::Message() << "CIDOrientacion " << c.orientacion);
        Config("UPDATE Configuracion SET CIDOrientacion = ?", {c.orientacion});
        const PaginaPdf pagina = Imprime();
        // The PDF keeps whole points.
        EXPECT_NEAR(pagina.ancho, c.ancho, 10);
        EXPECT_NEAR(pagina.alto, c.alto, 10);
        const std::vector<LineaPdf> lineas = pagina.Lineas();
        // The callsign and name print as one line joined by the separator.
        ASSERT_EQ(pagina.Textos(), (QStringList{"K1AB - Al", "1 Elm St", "Boston", "MA 02101", "USA"}));
        EXPECT_NEAR(lineas[0].y, c.y0, 2);
        const double paso = lineas[1].y - lineas[0].y;
        // The line step lies between one and one and a half heights of the font: 12 points × 20
        // twips = 240.
        EXPECT_GT(paso, 12 * 20);  // one line of the 12-point font
        EXPECT_LT(paso, 12 * 20 * 1.5);
        for (size_t i = 0; i < lineas.size(); ++i) {
            // The country, the fifth line, is at 5700. The other lines are at 5000.
            EXPECT_NEAR(lineas[i].x, i == 4 ? 5700 : 5000, 1) << lineas[i].texto.toStdString();
            EXPECT_NEAR(lineas[i].y, c.y0 + paso * i, 2) << lineas[i].texto.toStdString();
        }
    }
}

TEST_F(Sobre, ABlockTooWideForThePageMovesLeftJustEnoughForItsLongestLine) {
    // The demo's stations as the envelope gets them; the 12-point font is the one
    // of every line.
    const QStringList espanya{"EA4BQX", QString::fromUtf8("José María Fernández Ruiz"), " Calle del Olmo 14",
                              QString::fromUtf8(" 3º B"), " 28012 Madrid", "Spain"};
    const QStringList eeuu{"N2DMV", "Robert Kaminski", " 418 Birchwood Dr", " Albany,  NY - 12203", "", "United States"};
    const QStringList enLinea{"EA4XYZ", QString::fromUtf8("José María Muñoz & Hijos"), "Calle Mayor 1",
                              "Madrid, M 28001-1234", "", "Spain"};
    // Whole on the paper at 5000, but inside the right margin only when moved.
    const QStringList casiCabe{"K1AB", "Al Bo", "1 Elm St", "Boston", "", "USA"};
    const QStringList largoPais{"K1AB", "Al", "1 Elm St", "Boston", "", "United States of America and beyond"};
    // Sixty W's are wider than any page, so this line cannot fit whatever the move.
    const QStringList masQueLaPagina{"K1AB", "Al", QString(60, 'W'), "Boston", "", "USA"};
    struct Caso {
        const char* nombre;
        int orientacion;
        QStringList estacion;
        double ancho;  // the page, twips
    };
    for (const Caso& c : {Caso{"landscape, Spain", 1, espanya, 6840}, Caso{"landscape, US", 1, eeuu, 6840},
                          Caso{"landscape, Spain on-line", 1, enLinea, 6840},
                          Caso{"portrait, Spain", 0, espanya, 9975}, Caso{"portrait, US", 0, eeuu, 9975},
                          Caso{"landscape, the country the longest", 1, largoPais, 6840},
                          Caso{"landscape, fitting the paper but not its margin", 1, casiCabe, 6840},
                          Caso{"portrait, a line longer than the page", 0, masQueLaPagina, 9975}}) {
        SCOPED_TRACE(c.nombre);
        Config("UPDATE Configuracion SET CIDOrientacion = ?", {c.orientacion});
        Carga(c.estacion).BImprimir_Click();
        const testsupport::Pdf leido = Leido();
        ASSERT_EQ(leido.paginas.size(), 1u);
        const std::vector<LineaPdf> lineas = leido.paginas[0].Lineas();
        ASSERT_GE(lineas.size(), 4u);
        // The block's left edge is where its first line starts.
        const double x = lineas[0].x;
        double derecha = 0;
        for (size_t i = 0; i < lineas.size(); ++i) {
            // The last line read is the country.
            const bool pais = i + 1 == lineas.size();
            // The block keeps its shape: the lines one below the other, the country 700 in.
            // (an envelope line may begin with the blank after a comma)
            const double propia = pais ? x + 700 : x;
            EXPECT_GE(lineas[i].x, propia - 1) << lineas[i].texto.toStdString();
            EXPECT_LE(lineas[i].x, propia + 100) << lineas[i].texto.toStdString();
            derecha = std::max(derecha, lineas[i].derecha);
        }
        // The block never starts left of the 360 margin nor right of the usual 5000.
        EXPECT_GE(x, 360 - 1);
        EXPECT_LE(x, 5000 + 1);
        if (c.estacion == masQueLaPagina) {
            // When even a start at 360 cannot fit the block, it simply stays at 360.
            EXPECT_NEAR(x, 360, 1);
            continue;
        }
        // The same margin on the right as the move keeps on the left.
        EXPECT_LE(derecha, c.ancho - 360 + 1) << "every line whole inside the page";
        // Moved only when needed, and then no further than needed.
        if (x < 4999) EXPECT_GT(derecha, c.ancho - 360 - 60);
        else EXPECT_NEAR(x, 5000, 1);
        if (c.estacion == casiCabe) EXPECT_LT(x, 4999);
    }
}

TEST_F(Sobre, ASmallerNameSitsOnTheCallsignsBottomAfterABlackSeparator) {
    Config("UPDATE Configuracion SET CIDOrientacion = 0");
    Linea("CID", Indicativo, "FontSize", 24);
    Linea("CID", Indicativo, "FontColor", 0x0000FF);  // red
    Linea("CID", Nombre, "FontSize", 10);
    Linea("CID", Nombre, "FontColor", 0xFF0000);  // blue
    const PaginaPdf pagina = Imprime();
    ASSERT_GE(pagina.palabras.size(), 3u);
    // The first three words on the page are callsign, separator and name, in that order.
    const testsupport::PalabraPdf indicativo = pagina.palabras[0], guion = pagina.palabras[1], nombre = pagina.palabras[2];
    ASSERT_EQ(indicativo.texto, "K1AB");
    ASSERT_EQ(guion.texto, "-");
    ASSERT_EQ(nombre.texto, "Al");
    // The callsign's top is Y0, 2500, in portrait.
    EXPECT_NEAR(indicativo.y, 2500, 2);
    EXPECT_GT(nombre.y, 2500 + 200);
    // The bottoms of the 24-point callsign and the 10-point name agree within 60 twips.
    EXPECT_NEAR(nombre.abajo, indicativo.abajo, 60);
    EXPECT_GT(guion.x, indicativo.derecha);
    EXPECT_GT(nombre.x, guion.derecha);

    // The page is rendered to an image so each word's darkest pixel can be sampled for its colour.
    const QImage imagen = testsupport::PaginaComoImagen(pdf);
    const QColor colorIndicativo = testsupport::ColorMasOscuro(imagen, indicativo.x, indicativo.y, indicativo.derecha, indicativo.abajo);
    const QColor colorGuion = testsupport::ColorMasOscuro(imagen, guion.x, guion.y, guion.derecha, guion.abajo);
    const QColor colorNombre = testsupport::ColorMasOscuro(imagen, nombre.x, nombre.y, nombre.derecha, nombre.abajo);
    EXPECT_GT(colorIndicativo.red(), 2 * colorIndicativo.blue());
    EXPECT_GT(colorNombre.blue(), 2 * colorNombre.red());
    // The separator is dark and about as red as it is blue: black, whatever the colours around it.
    EXPECT_LT(colorGuion.lightness(), 100);
    EXPECT_LT(std::abs(colorGuion.red() - colorGuion.blue()), 30);
    // Non-zero colours put the printer in colour mode.
    EXPECT_EQ(Impresora().ColorMode(), printer::vbPRCMColor);
}

TEST_F(Sobre, LinesSwitchedOffTakeNoRoom) {
    Config("UPDATE Configuracion SET CIDOrientacion = 0");
    // With one font throughout, the n-th printed line is n lines below Y0.
    const double paso = [this] {
        const std::vector<LineaPdf> l = Imprime().Lineas();
        // The step is 0 when fewer than two lines print, and the ASSERT below then stops the test.
        return l.size() > 1 ? l[1].y - l[0].y : 0;
    }();
    ASSERT_GT(paso, 0);
    struct Caso {
        std::vector<int> apagadas;
        QStringList textos;
        std::vector<int> vacias = {};  // lines on whose caption is empty or blank
    };
    for (const Caso& c : {Caso{{Linea2}, {"K1AB - Al", "1 Elm St", "MA 02101", "USA"}},
                          Caso{{Nombre}, {"K1AB", "1 Elm St", "Boston", "MA 02101", "USA"}},
                          Caso{{Indicativo}, {"Al", "1 Elm St", "Boston", "MA 02101", "USA"}},
                          Caso{{Indicativo, Nombre}, {"1 Elm St", "Boston", "MA 02101", "USA"}},
                          Caso{{Linea1, Linea2, Linea3}, {"K1AB - Al", "USA"}},
                          Caso{{Indicativo, Nombre, Linea1, Linea2, Linea3}, {"USA"}},
                          Caso{{}, {"K1AB - Al", "1 Elm St", "Boston", "USA"}, {Linea3}},
                          Caso{{}, {"K1AB - Al", "Boston", "USA"}, {Linea1, Linea3}},
                          Caso{{Linea1}, {"K1AB - Al", "MA 02101", "USA"}, {Linea2}}}) {
        SCOPED_TRACE(c.textos.join(" / ").toStdString());
        Lineas("CID", true);
        for (int k : c.apagadas) Linea("CID", k, "YdImpr", 0);
        QStringList captions = Estacion;
        for (int k : c.vacias) captions[k] = k == Linea2 ? " " : "";
        const std::vector<LineaPdf> lineas = Imprime(captions).Lineas();
        QStringList textos;
        for (const LineaPdf& l : lineas) textos << l.texto;
        ASSERT_EQ(textos, c.textos);
        for (size_t i = 0; i < lineas.size(); ++i) {
            // The n-th printed line sits n steps below 2500, whichever lines were dropped.
            EXPECT_NEAR(lineas[i].y, 2500 + paso * i, 2) << lineas[i].texto.toStdString();
            EXPECT_NEAR(lineas[i].x, lineas[i].texto == "USA" ? 5700 : 5000, 1) << lineas[i].texto.toStdString();
        }
    }
}

TEST_F(Sobre, PrintingTwiceGivesTheSameEnvelopeAndPutsTheOrientationBack) {
    // Portrait is set before printing a landscape envelope, so the checks below can see it
    // restored.
    Impresora().SetOrientation(printer::vbPRORPortrait);
    Config("UPDATE Configuracion SET CIDOrientacion = 1");
    WImprDirecc& sobre = Carga();
    sobre.BImprimir_Click();
    const QStringList primera = Leido().paginas.at(0).Textos();
    const double y = Leido().paginas.at(0).Lineas().at(0).y;
    EXPECT_EQ(Impresora().Orientation(), printer::vbPRORPortrait);
    sobre.BImprimir_Click();
    EXPECT_EQ(Leido().paginas.at(0).Textos(), primera);
    // The second print puts its first line at the same height as the first print.
    EXPECT_NEAR(Leido().paginas.at(0).Lineas().at(0).y, y, 1);
    EXPECT_EQ(Impresora().JobsSent(), 2);
    EXPECT_EQ(Impresora().Orientation(), printer::vbPRORPortrait);
    // Every colour 0: monochrome, and it stays so.
    EXPECT_EQ(Impresora().ColorMode(), printer::vbPRCMMonochrome);
    EXPECT_TRUE(script->Prompts().empty());
}

TEST_F(Sobre, NoPrinterOrAFailingOneIsToldAndPrintsNothingAndTheOrientationGoesBack) {
    Impresora().SetOrientation(printer::vbPRORPortrait);
    Config("UPDATE Configuracion SET CIDOrientacion = 1");
    WImprDirecc& sobre = Carga();

    // With no PDF target and the system printer hidden, there is no printer at all.
    qunsetenv("BRALTO_PRINT_PDF");
    printer::HideSystemPrinter(true);
    script->Answer(prompt::OK);
    sobre.BImprimir_Click();
    ASSERT_EQ(script->Prompts().size(), 1u);
    EXPECT_EQ(script->Prompts()[0].message.text, "There is no default printer: nothing was printed.");
    EXPECT_EQ(script->Prompts()[0].message.title, "Attention");
    EXPECT_TRUE(Traza().contains("No default printer in WImprDirecc.BImprimir_Click"));
    EXPECT_EQ(Impresora().JobsSent(), 0);

    // A PDF path inside a folder that does not exist makes the printer fail with error 482.
    qputenv("BRALTO_PRINT_PDF", dir.file("missing/folder/x.pdf").toUtf8());
    script->Answer(prompt::OK);
    sobre.BImprimir_Click();
    ASSERT_EQ(script->Prompts().size(), 2u);
    EXPECT_TRUE(script->Prompts()[1].message.text.startsWith("The printer failed; nothing was printed.\nError 482 "))
        << script->Prompts()[1].message.text.toStdString();
    EXPECT_TRUE(Traza().contains(QRegularExpression("Error 482 .*missing/folder.* in WImprDirecc.BImprimir_Click")));
    // After the failure no document is left open, and the orientation is back to portrait.
    EXPECT_FALSE(Impresora().DocumentOpen());
    EXPECT_EQ(Impresora().Orientation(), printer::vbPRORPortrait);
}

}  // namespace
