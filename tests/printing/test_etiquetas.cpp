// The label dialog printing sheets to a PDF file, read back in twips.
#include "tests/printing/fixture_impresion.h"

#include <QKeyEvent>

namespace {

const QStringList Estacion{"K1AB", "Al", "1 Elm St", "Boston", "MA 02101", "USA"};

struct Sitio {
    int pagina;  // from 1
    int x, y;
    bool operator==(const Sitio&) const = default;
};
void PrintTo(const Sitio& s, std::ostream* os) { *os << "(page " << s.pagina << ", " << s.x << ", " << s.y << ")"; }

class Etiquetas : public ImpresionTest {
protected:
    std::unique_ptr<WImprEtiqDirecc> d;

    void SetUp() override {
        ImpresionTest::SetUp();
        Lineas("CIED", true, "DejaVu Sans", 8);
    }
    // Builds a fresh dialog and loads it from the stored configuration, which must succeed. It
    // then writes the station into the captions. Assigning to d destroys the previous dialog, so
    // each call starts from what the record holds at that moment.
    WImprEtiqDirecc& Carga() {
        d = std::make_unique<WImprEtiqDirecc>();
        EXPECT_TRUE(d->Carga());
        Captions(*d, Estacion);
        return *d;
    }
    // Stores the label type and whether the sheet's last row is used. The dialog reads the record
    // in Carga, so this must come before Carga to take effect.
    void Tipo(int tipo, bool ultima) {
        Config("UPDATE Configuracion SET CIEDTipoEtiq = ?, CIEDUltimaLinea = ?", {tipo, ultima ? 1 : 0});
    }
    // Where each label of the PDF begins: the top left corner of its callsign.
    static std::vector<Sitio> Sitios(const testsupport::Pdf& leido, const QString& palabra = "K1AB") {
        // Each occurrence of the word becomes one place, with its corner rounded to whole twips.
        // The places are then sorted by page, row (y) and column (x), so expected lists read like
        // the sheet: left to right, top to bottom.
        std::vector<Sitio> s;
        for (size_t p = 0; p < leido.paginas.size(); ++p)
            for (const testsupport::PalabraPdf& w : leido.paginas[p].palabras)
                if (w.texto == palabra) s.push_back({int(p) + 1, int(std::lround(w.x)), int(std::lround(w.y))});
        std::sort(s.begin(), s.end(), [](const Sitio& a, const Sitio& b) {
            return std::tie(a.pagina, a.y, a.x) < std::tie(b.pagina, b.y, b.x);
        });
        return s;
    }
};

// Every x of every y on one page, row by row. For example, Rejilla(1, {0, 3969}, {284}) gives (1,
// 0, 284) then (1, 3969, 284).
std::vector<Sitio> Rejilla(int pagina, const std::vector<int>& xs, const std::vector<int>& ys) {
    std::vector<Sitio> s;
    for (int y : ys)
        for (int x : xs) s.push_back({pagina, x, y});
    return s;
}

TEST_F(Etiquetas, SheetsOfEachTypeAreFilledRowByRowFromTheFirstPosition) {
    // Column left edges 70 mm apart: 70 × 56.7 = 3969 twips.
    const std::vector<int> columnas2{0, 3969, 7938};
    // Rows of type 2: 5 mm down, 35 mm apart, at 56.7 twips a millimetre; halves to even.
    const std::vector<int> filas2{284, 2268, 4252, 6237, 8222, 10206, 12190, 14175};
    auto concatena = [](std::vector<Sitio> a, const std::vector<Sitio>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The whole 3 x 8 sheet of type 2, all 24 positions, as used when the last row counts.
    std::vector<Sitio> tipo2Usada = Rejilla(1, columnas2, filas2);
    std::vector<Sitio> tipo1;
    // Type 1 has one column at 510 twips and twelve rows on a single page.
    for (int fila = 0; fila < 12; ++fila) tipo1.push_back({1, 510, std::vector<int>{0, 1436, 2873, 4309, 5746, 7182, 8618, 10055, 11491, 12928, 14364, 15800}[fila]});
    struct Caso {
        const char* nombre;
        int tipo;
        bool ultima;
        QString primera, cuantas;
        std::vector<Sitio> sitios;
        double ancho, alto;  // the page, twips
    };
    // Worked cases. Type 2 without its last row holds 3 x 7 = 21 positions, so 21 labels fill
    // exactly seven rows of page 1. Type 3 has two columns, so position 4 is row 2, column 2, and
    // the next label wraps to row 3, column 1. With 24 per sheet, thirty labels put 24 on page 1
    // and 6 (two rows) on page 2. Positions 22 and 50 both start page 2 at its first position.
    const Caso casos[] = {
        {"type 2, last row not used", 2, false, "1", "21",
         Rejilla(1, columnas2, std::vector<int>(filas2.begin(), filas2.begin() + 7)), 11906, 16838},
        {"type 3 from position 4", 3, true, "4", "2", {{1, 6067, 1525}, {1, 113, 2965}}, 11906, 16838},
        {"first position past a sheet", 2, false, "22", "5",
         {{2, 0, 284}, {2, 3969, 284}, {2, 7938, 284}, {2, 0, 2268}, {2, 3969, 2268}}, 11906, 16838},
        // Positions are skipped on the first sheet only: one blank page, whatever the position.
        {"first position far past a sheet", 2, false, "50", "2", {{2, 0, 284}, {2, 3969, 284}}, 11906, 16838},
        {"two sheets", 2, true, "1", "30",
         concatena(tipo2Usada, Rejilla(2, columnas2, {284, 2268})), 11906, 16838},
        {"not a number as the first position", 2, true, "abc", "2", {{1, 0, 284}, {1, 3969, 284}}, 11906, 16838},
        {"type 1, continuous", 1, true, "1", "12", tipo1, 12240, 17280},
        // The stored user sheet: 5 and 10 mm margins, 2 x 7 labels of 99.1 x 38.1 mm, 2.5 mm apart.
        {"user sheet", 999, true, "1", "3", {{1, 284, 567}, {1, 6044, 567}, {1, 284, 2727}}, 11906, 16838},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The type is stored before Carga, because the Load is where it is read.
        Tipo(c.tipo, c.ultima);
        WImprEtiqDirecc& e = Carga();
        e.TBPrimeraEtiqueta->setText(c.primera);
        e.TBNroEtiq->setText(c.cuantas);
        // Letter is set beforehand so the check after printing shows the print put the printer's
        // own paper back.
        Impresora().SetPaperSize(printer::vbPRPSLetter);
        e.BImprimir_Click();
        EXPECT_EQ(Impresora().PaperSize(), printer::vbPRPSLetter);
        const testsupport::Pdf leido = Leido();
        const std::vector<Sitio> sitios = Sitios(leido);
        EXPECT_EQ(sitios, c.sitios);
        // The page count equals the page of the last label, so no empty page follows. In the
        // skipped-position cases page 1 is the blank one.
        ASSERT_EQ(int(leido.paginas.size()), c.sitios.back().pagina);
        // The page size is checked within 10 twips, because the PDF stores whole points of 20
        // twips.
        EXPECT_NEAR(leido.paginas[0].ancho, c.ancho, 10);
        EXPECT_NEAR(leido.paginas[0].alto, c.alto, 10);
        // The country 700 twips further in than its label.
        std::vector<Sitio> paises = Sitios(leido, "USA");
        ASSERT_EQ(paises.size(), sitios.size());
        // Both lists are sorted the same way, so the i-th country belongs to the i-th label.
        for (size_t i = 0; i < paises.size(); ++i) EXPECT_EQ(paises[i].x, sitios[i].x + 700);
    }
    // No case in the table shows any prompt.
    EXPECT_TRUE(script->Prompts().empty());
}

TEST_F(Etiquetas, ALabelsLinesStepByTheHeightsOfTheSampleLabels) {
    // A name font taller than the callsign's: the first line is as high as the name.
    Linea("CIED", Nombre, "FontSize", 16);
    Linea("CIED", Linea2, "YdImpr", 0);
    Tipo(2, true);
    WImprEtiqDirecc& e = Carga();
    e.TBNroEtiq->setText("1");
    e.BImprimir_Click();
    // Converts a sample caption's height to twips. Each printed line is expected to step down by
    // its caption's height.
    auto alto = [](QWidget* w) { return twips::De(w).Height; };
    const testsupport::PaginaPdf pagina = Leido().paginas.at(0);
    // Top of the first row of a type 2 sheet (5 mm).
    const double y = 284;
    EXPECT_NEAR(pagina.Palabra("K1AB").y, y, 2);
    EXPECT_NEAR(pagina.Palabra("Al").y, y, 2);
    // The first address line starts one name height below the top, because the 16-point name is
    // the taller of the two.
    EXPECT_NEAR(pagina.Linea("1 Elm St").y, y + alto(e.LNombre), 2);
    // Line 2 is off and takes no room.
    EXPECT_NEAR(pagina.Linea("MA 02101").y, y + alto(e.LNombre) + alto(e.LLinea1), 2);
    EXPECT_NEAR(pagina.Linea("USA").y, y + alto(e.LNombre) + alto(e.LLinea1) + alto(e.LLinea3), 2);
    // No printed line carries the switched-off caption, so Linea finds nothing.
    EXPECT_EQ(pagina.Linea("Boston").texto, "");

    // An empty address line takes no room either.
    e.LLinea1->setText("");
    // Printing again overwrites the same PDF file, so it is read anew.
    e.BImprimir_Click();
    const testsupport::PaginaPdf sinLinea1 = Leido().paginas.at(0);
    EXPECT_NEAR(sinLinea1.Linea("MA 02101").y, y + alto(e.LNombre), 2);
    EXPECT_NEAR(sinLinea1.Linea("USA").y, y + alto(e.LNombre) + alto(e.LLinea3), 2);
}

TEST_F(Etiquetas, ContinuousPaperThePrinterRefusesFallsBackToA4AndThePaperGoesBack) {
    Tipo(1, true);
    WImprEtiqDirecc& e = Carga();
    e.TBNroEtiq->setText("2");
    // Legal is set first so the last check can show it was restored.
    Impresora().SetPaperSize(printer::vbPRPSLegal);
    // The printer rejects the continuous paper size. The print then falls back to A4 while keeping
    // type 1's positions (x 510, rows 0 and 1436).
    printer::RefusePaperSize(printer::vbPRPSFanfoldStdGerman);
    e.BImprimir_Click();
    const testsupport::Pdf leido = Leido();
    ASSERT_EQ(leido.paginas.size(), 1u);
    EXPECT_NEAR(leido.paginas[0].ancho, 11906, 10);
    EXPECT_NEAR(leido.paginas[0].alto, 16838, 10);
    EXPECT_EQ(Sitios(leido), (std::vector<Sitio>{{1, 510, 0}, {1, 510, 1436}}));
    EXPECT_EQ(Impresora().PaperSize(), printer::vbPRPSLegal);
    EXPECT_TRUE(script->Prompts().empty());
}

TEST_F(Etiquetas, ARunOfNoLabelStartsNoJob) {
    Tipo(2, false);
    WImprEtiqDirecc& e = Carga();
    // An empty count and "0" both mean no labels. A first position of 100000 is out of range and
    // changes nothing.
    for (const QString& cuantas : {"", "0"}) {
        e.TBNroEtiq->setText(cuantas);
        e.TBPrimeraEtiqueta->setText("100000");
        e.BImprimir_Click();
    }
    // Neither attempt sent a job, and no PDF file was created.
    EXPECT_EQ(Impresora().JobsSent(), 0);
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_TRUE(script->Prompts().empty());
}

TEST_F(Etiquetas, TheFirstPositionIsAWholeNumberFrom1To9999AndAnythingElseIs1) {
    // Surrounding blanks are trimmed (" 3 " gives 3). 10000, zero, negatives, fractions, text and
    // empty input all give 1.
    const std::pair<const char*, int> casos[] = {{"1", 1},  {"4", 4},     {" 3 ", 3},    {"9999", 9999}, {"10000", 1},
                                                 {"0", 1},  {"-2", 1},    {"2.5", 1},    {"abc", 1},     {"", 1},
                                                 {"100000", 1}, {"99999999999", 1}};
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(formato::PrimeraPosicion(texto), esperado) << texto;
}

TEST_F(Etiquetas, TheCountHasTheFocusAndBothNumberBoxesKeepOnlyUpTo4Digits) {
    // A box used in an earlier dialog starts afresh in the next one.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        WImprEtiqDirecc& e = Carga();
        e.show();
        QApplication::processEvents();
        // After showing, the focus lands on the count box, not on the first-position box.
        EXPECT_EQ(e.focusWidget(), e.TBNroEtiq);
        struct Caso {
            const char* escrito;
            const char* queda;
        };
        // Too many digits first: back to what the Load wrote.
        e.TBPrimeraEtiqueta->setText("12345");
        // A five-digit entry is rejected whole, so the "1" written by the Load stays.
        EXPECT_EQ(e.TBPrimeraEtiqueta->text(), "1");
        for (QLineEdit* caja : {e.TBNroEtiq, e.TBPrimeraEtiqueta}) {
            SCOPED_TRACE(caja->objectName().toStdString());
            // Each case starts from the text the previous one left. Non-digits are dropped ("3x"
            // gives "3", "4.5" gives "45"). A fifth digit rejects the whole entry, so "12345"
            // after "7" leaves "7".
            for (const Caso& c : {Caso{"12", "12"}, Caso{"3x", "3"}, Caso{"abc", ""}, Caso{"4.5", "45"}, Caso{"7", "7"},
                                  Caso{"12345", "7"}, Caso{"9999", "9999"}}) {
                caja->setText(QString::fromLatin1(c.escrito));
                EXPECT_EQ(caja->text(), c.queda) << c.escrito;
            }
        }
        e.close();
    }
}

TEST_F(Etiquetas, ASheetThatCannotBePrintedIsRefusedBeforeAnyPage) {
    struct Caso {
        const char* cambio;
        const char* traza;
    };
    // Each case breaks one field of an otherwise printable user sheet. Zero columns, or a single
    // row with the last row unused, leaves nothing to print. A 250 mm left margin starts the
    // columns at 250 × 56.7 = 14175 twips. A -10 mm margin starts them at -567.
    for (const Caso& c : {Caso{"CIEDNroEtiqHU = 0", "Label sheet refused: 0 across, 7 rows used"},
                          Caso{"CIEDNroEtiqVU = 1, CIEDUltimaLinea = 0", "Label sheet refused: 2 across, 0 rows used"},
                          Caso{"CIEDMargenIzqU = 250", "Label sheet refused: columns from 14175 to 19936 twips"},
                          Caso{"CIEDMargenIzqU = -10", "Label sheet refused: columns from -567 to "}}) {
        SCOPED_TRACE(c.cambio);
        // The base user sheet, which prints on its own: 2 across, 7 rows, last row used, 5 mm left
        // margin.
        Config("UPDATE Configuracion SET CIEDTipoEtiq = 999, CIEDUltimaLinea = 1, CIEDNroEtiqHU = 2, "
               "CIEDNroEtiqVU = 7, CIEDMargenIzqU = 5");
        Config(QString("UPDATE Configuracion SET ") + c.cambio);
        WImprEtiqDirecc& e = Carga();
        e.TBNroEtiq->setText("3");
        Impresora().SetPaperSize(printer::vbPRPSLetter);
        // A single OK answers the refusal message.
        script->Answer(prompt::OK);
        e.BImprimir_Click();
        ASSERT_FALSE(script->Prompts().empty());
        EXPECT_TRUE(script->Prompts().back().message.text.startsWith("The label sheet of the print format cannot be printed"));
        EXPECT_TRUE(Traza().contains(c.traza)) << Traza().toStdString();
        // The refusal happens before any output: no file, no open document and the paper
        // unchanged.
        EXPECT_FALSE(QFileInfo::exists(pdf));
        EXPECT_FALSE(Impresora().DocumentOpen());
        EXPECT_EQ(Impresora().PaperSize(), printer::vbPRPSLetter);
    }
}

TEST_F(Etiquetas, AnUnknownPaperCodeIsA4WithATraceLine) {
    // Paper code 77 matches no known size.
    Config("UPDATE Configuracion SET CIEDTipoEtiq = 999, CIEDPapelU = 77");
    WImprEtiqDirecc& e = Carga();
    e.TBNroEtiq->setText("1");
    e.BImprimir_Click();
    EXPECT_NEAR(Leido().paginas.at(0).ancho, 11906, 10);
    EXPECT_TRUE(Traza().contains("Paper size 77 unknown, A4 used in WImprEtiqDirecc.BImprimir_Click"));
}

TEST_F(Etiquetas, OneEnterPrintsOnce) {
    Tipo(2, false);
    WImprEtiqDirecc& e = Carga();
    e.show();
    e.TBNroEtiq->setText("1");
    e.TBNroEtiq->setFocus();
    QApplication::processEvents();
    // A real Return key press on the count box, as the user would type it.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(e.TBNroEtiq, &enter);
    // Enter prints exactly one job of one label, and the dialog stays open afterwards.
    EXPECT_EQ(Impresora().JobsSent(), 1);
    EXPECT_EQ(Sitios(Leido()).size(), 1u);
    EXPECT_TRUE(e.isVisible());
}

}  // namespace
