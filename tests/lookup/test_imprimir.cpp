// The main window's envelope and label commands: the station just looked up, cut into
// the print dialog's six sample captions, which is what the dialog prints.
#include "tests/lookup/fixture_ventana.h"

#include "platform/printer_pruebas.h"
#include "printing/imprimir.h"
#include "tests/support/pdf.h"

namespace {

// Fixture for the print commands. Muestra fills the result boxes as a lookup would, and Captions
// runs a menu command, reads the dialog's sample captions and closes it. Each test sets the
// callbook kind, shows a station and compares captions.
class Imprimir : public VentanaTest {
protected:
    // What the window shows after a lookup.
    struct Estacion {
        // The five boxes the captions are cut from. The address is a single text that each
        // callbook kind splits by its own rule.
        QString indicativo, direccion, estado, zip, pais;
    };
    void Muestra(const Estacion& e) {
        // The callsign goes first because setting it empties the other result boxes. Filled after
        // it, they keep the values given here.
        w->TBIndicativo->setText(e.indicativo);  // empties the result boxes
        w->TBDireccion->setPlainText(e.direccion);
        w->TBEstado->setText(e.estado);
        w->TBZip->setText(e.zip);
        w->TBPais->setText(e.pais);
    }
    // Runs the command and acts on its dialog once it is shown modal.
    static void ConElDialogo(QAction* comando, const std::function<void(DialogoImpresion&)>& accion) {
        // The trigger runs inside ConDialogo so that accion can reach the dialog while it is shown
        // modal. Every caller's accion ends by closing the dialog, which lets the trigger return.
        testsupport::ConDialogo<DialogoImpresion>([&] { comando->trigger(); }, accion);
    }
    // The dialog's six captions when it is shown; the dialog is then closed.
    QStringList Captions(QAction* comando, QString* titulo = nullptr) {
        // Stays empty when no dialog is shown. The missing-configuration test relies on this to
        // see that none appeared.
        QStringList leidos;
        ConElDialogo(comando, [&](DialogoImpresion& d) {
            // Index 0 is the callsign and index 5 the country in the cases below. Read before
            // closing, they are what the dialog would print.
            for (int k = 0; k < DialogoImpresion::NumLineas; ++k) leidos << d.Muestra(k)->text();
            // The dialog's objectName tells the envelope dialog from the label one.
            if (titulo) *titulo = d.objectName();
            d.close();
        });
        return leidos;
    }
};

// RAC envelope lines keep the blank that followed each comma, and label lines drop it. QRZ lines
// have no such blank, so both captions agree.
TEST_F(Imprimir, EachCallbookKindCutsItsAddressIntoTheEnvelopeAndTheLabels) {
    Abierta();
    struct Caso {
        const char* nombre;
        QString cb;
        Estacion estacion;
        QStringList sobre, etiquetas;
    };
    const Caso casos[] = {
        {"RAC, four parts", "arcb", {"EA4XYZ", "Juan Perez, Calle Mayor 1, Piso 2, 28001 Madrid", "", "", "SPAIN"},
         {"EA4XYZ", "Juan Perez", " Calle Mayor 1", " Piso 2", " 28001 Madrid", "SPAIN"},
         {"EA4XYZ", "Juan Perez", "Calle Mayor 1", "Piso 2", "28001 Madrid", "SPAIN"}},
        {"RAC, three parts", "arcb", {"EA4XYZ", "Juan Perez, Calle Mayor 1, Madrid", "", "", "SPAIN"},
         {"EA4XYZ", "Juan Perez", " Calle Mayor 1", " Madrid", "", "SPAIN"},
         {"EA4XYZ", "Juan Perez", "Calle Mayor 1", "Madrid", "", "SPAIN"}},
        {"RAC, two parts", "arcb", {"EA4XYZ", "Juan Perez, Madrid", "", "", "SPAIN"},
         {"EA4XYZ", "Juan Perez", " Madrid", " Madrid", "", "SPAIN"},
         {"EA4XYZ", "Juan Perez", "Madrid", "Madrid", "", "SPAIN"}},
        {"RAC, five parts", "arcb", {"EA4XYZ", "A, B, C, D, E", "", "", "SPAIN"},
         {"EA4XYZ", "A", " B", " C", " D", "SPAIN"}, {"EA4XYZ", "A", "B", "C", "D", "SPAIN"}},
        {"RAC, fourth part as the third", "arcb", {"EA4XYZ", "A, B, C, C", "", "", "SPAIN"},
         {"EA4XYZ", "A", " B", " C", "", "SPAIN"}, {"EA4XYZ", "A", "B", "C", "", "SPAIN"}},
        {"QRZ", "qrz", {"OK1ABC", "Jan Novak\nHlavni 1\nPraha", "", "", "Czech Republic"},
         {"OK1ABC", "Jan Novak", "Hlavni 1", "Praha", "", "Czech Republic"},
         {"OK1ABC", "Jan Novak", "Hlavni 1", "Praha", "", "Czech Republic"}},
        {"QRZ, the town line ending in the country", "qrz",
         {"EA4XYZ", "Juan Perez\nCalle Mayor 1\n28001 Madrid, Spain", "", "", ""},
         {"EA4XYZ", "Juan Perez", "Calle Mayor 1", "28001 Madrid", "", "Spain"},
         {"EA4XYZ", "Juan Perez", "Calle Mayor 1", "28001 Madrid", "", "Spain"}},
        {"QRZ, two lines, the country in another case", "qrz", {"EA4XYZ", "Juan Perez\n28001 Madrid, SPAIN", "", "", ""},
         {"EA4XYZ", "Juan Perez", "28001 Madrid", "28001 Madrid", "", "Spain"},
         {"EA4XYZ", "Juan Perez", "28001 Madrid", "28001 Madrid", "", "Spain"}},
        {"QRZ, another country at the end", "qrz", {"EA4XYZ", "Juan Perez\nCalle Mayor 1\nBadajoz, Portugal", "", "", ""},
         {"EA4XYZ", "Juan Perez", "Calle Mayor 1", "Badajoz, Portugal", "", "Spain"},
         {"EA4XYZ", "Juan Perez", "Calle Mayor 1", "Badajoz, Portugal", "", "Spain"}},
        {"RAC, United States", "arcb", {"K1AB", "John Smith, 1 Elm St, Boston", "MA", "02101", ""},
         {"K1AB", "John Smith", " 1 Elm St", " Boston,  MA - 02101", "", "USA"},
         {"K1AB", "John Smith", "1 Elm St", "Boston,  MA - 02101", "", "USA"}},
        {"RAC, United States without state and ZIP", "arcb", {"K1AB", "John Smith, 1 Elm St, Boston", "", "", ""},
         {"K1AB", "John Smith", " 1 Elm St", " Boston,   - ", "", "USA"},
         {"K1AB", "John Smith", "1 Elm St", "Boston,   - ", "", "USA"}},
        {"HamCall, United States", "buck", {"K1AB", "John Smith, 1 Elm St, Boston, MA - 02101", "MA", "02101", "USA"},
         {"K1AB", "John Smith", " 1 Elm St", " Boston,   MA - 02101", "", "USA"},
         {"K1AB", "John Smith", "1 Elm St", "Boston,   MA - 02101", "", "USA"}},
        {"QRZ, United States", "qrz", {"K1AB", "John Smith\n1 Elm St\nBoston MA 02101", "MA", "02101", ""},
         {"K1AB", "John Smith", "1 Elm St", "Boston MA 02101", "", "USA"},
         {"K1AB", "John Smith", "1 Elm St", "Boston MA 02101", "", "USA"}},
        {"a blank before the callsign", "arcb", {" ea4xyz", "A, B, C", "", "", "SPAIN"},
         {"EA4XYZ", "A", " B", " C", "", "SPAIN"}, {" EA4XYZ", "A", "B", "C", "", "SPAIN"}},
        {"another callbook kind", "otro", {"EA4XYZ", "Juan Perez, Madrid\nSpain", "", "", "SPAIN"},
         {"EA4XYZ", "Juan Perez, MadridSpain", "Juan Perez, MadridSpain", "Juan Perez, MadridSpain", "", "SPAIN"},
         {"EA4XYZ", "Juan Perez, MadridSpain", "Juan Perez, MadridSpain", "Juan Perez, MadridSpain", "", "SPAIN"}},
    };
    for (const Caso& c : casos) {
        // Names the failing case in every message.
        SCOPED_TRACE(c.nombre);
        // The callbook kind chooses how the address is split, so it is set before the window is
        // filled and the commands run.
        modulocb::Estado().CB = c.cb;
        Muestra(c.estacion);
        QString dialogo;
        // The envelope trims and upper-cases the callsign (" ea4xyz" gives "EA4XYZ"). The labels
        // only upper-case it, keeping " EA4XYZ".
        EXPECT_EQ(Captions(w->Sobres, &dialogo), c.sobre);
        EXPECT_EQ(dialogo, "WImprDirecc");
        EXPECT_EQ(Captions(w->Etiquetas, &dialogo), c.etiquetas);
        EXPECT_EQ(dialogo, "WImprEtiqDirecc");
        // Checked after both commands for every case: neither leaves the module's context changed
        // from "Bralto".
        EXPECT_EQ(modulo::Estado().Contexto, "Bralto");
    }
    // No case, callbook kind or command raised a prompt.
    EXPECT_TRUE(script->Prompts().empty());
}

TEST_F(Imprimir, AnEmptyCountryBoxGivesTheAreaNameOfTheEntityOrNothing) {
    Abierta();
    modulocb::Estado().CB = "arcb";
    // The expected area comes from the callsign's entity through the module itself, so the test
    // holds whatever name the data gives. It must not be empty, or an empty caption would pass
    // too.
    const QString area = modulo::NombreAreaDXCC(modulo::BuscaPais("EA4XYZ").DXCC);
    ASSERT_FALSE(area.isEmpty());
    // Blanks alone count as an empty country box.
    Muestra({"EA4XYZ", "A, B, C", "", "", "   "});
    EXPECT_EQ(Captions(w->Sobres).value(5), area);
    // A callsign for which no entity is found leaves the country caption empty.
    Muestra({"QQ1ZZZ", "A, B, C", "", "", ""});
    EXPECT_EQ(Captions(w->Etiquetas).value(5), "");
}

// The second station's captions replace the first's in full, so no caption is kept from the
// earlier click.
TEST_F(Imprimir, EachClickLoadsTheDialogAfreshFromTheWindow) {
    Abierta();
    modulocb::Estado().CB = "arcb";
    Muestra({"EA4XYZ", "Juan Perez, Calle Mayor 1, Madrid", "", "", "SPAIN"});
    EXPECT_EQ(Captions(w->Sobres).value(1), "Juan Perez");
    Muestra({"EA5ABC", "Ana Gil, Calle Sol 2, Valencia", "", "", "SPAIN"});
    EXPECT_EQ(Captions(w->Sobres), (QStringList{"EA5ABC", "Ana Gil", " Calle Sol 2", " Valencia", "", "SPAIN"}));
}

TEST_F(Imprimir, AMissingConfigurationRecordShowsNoDialogWhenTheUserDeclinesToEnd) {
    Abierta();
    modulocb::Estado().CB = "arcb";
    Muestra({"EA4XYZ", "A, B, C", "", "", "SPAIN"});
    // With every configuration row gone, the command finds no record to read.
    Sql("config.mdb", "DELETE FROM Configuracion");
    // The message, then FinPrograma's question, answered No: it returns.
    script->Answer(prompt::OK).Answer(prompt::No);
    // No dialog was shown, so no captions were read.
    EXPECT_EQ(Captions(w->Sobres), QStringList{});
    // The missing-record message and the question about ending.
    ASSERT_EQ(Mensajes().size(), 2);
    EXPECT_EQ(Mensajes()[0], "Configuration data record not found");
    // The No answer kept the program from ending.
    EXPECT_TRUE(Fines().isEmpty());
}

}  // namespace

namespace {

// Prints for real into a PDF. BRALTO_PRINT_PDF points the printer at a file, and the printer is
// reset after the variable is set and again before it is cleared, so each test starts from a fresh
// printer.
class ImprimirDemo : public Imprimir {
protected:
    // The file each print writes and each check reads back.
    QString pdf;
    void SetUp() override {
        Imprimir::SetUp();
        pdf = dir.file("impreso.pdf");
        qputenv("BRALTO_PRINT_PDF", pdf.toUtf8());
        printer::ResetPrinter();
    }
    void TearDown() override {
        printer::ResetPrinter();
        qunsetenv("BRALTO_PRINT_PDF");
        Imprimir::TearDown();
    }
    // Opens the dialog from the menu, prints once and closes it.
    static void ImprimeDesde(QAction* comando) {
        ConElDialogo(comando, [](DialogoImpresion& d) {
            d.BImprimir->click();
            d.BCancelar->click();
        });
    }
};

TEST_F(ImprimirDemo, AfterALookupOnTheDemoCallbookThePrintMenuPrintsAnEnvelopeAndASheetOfLabels) {
    WPrincipal& v = Abierta();
    v.TBIndicativo->setText("EA4BQX");
    v.CBAceptar->click();
    // The demo lookup must have finished ("SI") and enabled the print menu before the commands are
    // tried.
    ASSERT_EQ(v.TBFinBusqueda->text(), "SI");
    ASSERT_TRUE(v.Imprimir->isEnabled());
    // Four comma parts: with the callsign-and-name line and the country, the envelope has five
    // lines.
    ASSERT_EQ(WPrincipal::TextoCaja(v.TBDireccion), "José María Fernández Ruiz, Calle del Olmo 14, 3º B, 28012 Madrid");

    // The stored envelope format: landscape, every line on.
    ImprimeDesde(v.Sobres);
    testsupport::Pdf leido = testsupport::LeePdf(pdf);
    ASSERT_EQ(leido.paginas.size(), 1u);
    const std::vector<testsupport::LineaPdf> sobre = leido.paginas[0].Lineas();
    ASSERT_EQ(sobre.size(), 5u);
    EXPECT_EQ(sobre[0].texto, "EA4BQX - José María Fernández Ruiz");
    // Positions are in twips from the page's top left, with y growing downward.
    EXPECT_NEAR(sobre[0].y, 8500, 2);
    // The landscape page is too narrow for the name at 5000: the block moved left, whole.
    const double x = sobre[0].x;
    EXPECT_LT(x, 5000);
    // The block still keeps at least 360 twips from the left edge.
    EXPECT_GE(x, 360);
    // The same 360 twips kept on the right as the move keeps on the left.
    for (const testsupport::LineaPdf& l : sobre)
        EXPECT_LE(l.derecha, leido.paginas[0].ancho - 360 + 1) << l.texto.toStdString();
    // The envelope keeps the blank after each comma.
    EXPECT_EQ(sobre[1].texto, "Calle del Olmo 14");
    EXPECT_EQ(sobre[2].texto, "3º B");
    EXPECT_EQ(sobre[3].texto, "28012 Madrid");
    // The address lines start just right of the first line, by the width of the kept blank, which
    // is under 100 twips.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_GT(sobre[i].x, x);
        EXPECT_LT(sobre[i].x, x + 100);
    }
    EXPECT_EQ(sobre[4].texto, "Spain");
    // The country is indented 700 twips from the block's left edge.
    EXPECT_NEAR(sobre[4].x, x + 700, 1);

    // The stored label format: type 2, the last row not used, so 21 labels.
    ImprimeDesde(v.Etiquetas);
    // The same path now holds the label print, one page.
    leido = testsupport::LeePdf(pdf);
    ASSERT_EQ(leido.paginas.size(), 1u);
    const testsupport::PaginaPdf& hoja = leido.paginas[0];
    std::vector<std::pair<double, double>> etiquetas;
    for (const testsupport::PalabraPdf& p : hoja.palabras)
        if (p.texto == "EA4BQX") etiquetas.emplace_back(p.x, p.y);
    ASSERT_EQ(etiquetas.size(), 21u);
    for (const auto& [x, y] : etiquetas) {
        // A word belongs to the label if it sits at the given x offset from the callsign, within
        // one twip, and less than 1984 twips below it. Words of the label underneath are therefore
        // not counted.
        auto enEtiqueta = [&](const QString& texto, double dx) {
            for (const testsupport::PalabraPdf& p : hoja.palabras)
                if (p.texto == texto && std::abs(p.x - x - dx) < 1 && p.y > y && p.y < y + 1984) return true;
            return false;
        };
        // Label lines have no leading blank, so "Calle" and "28012" line up with the callsign.
        // "Spain" is 700 in, as on the envelope.
        EXPECT_TRUE(enEtiqueta("Calle", 0)) << x << "," << y;
        EXPECT_TRUE(enEtiqueta("28012", 0)) << x << "," << y;
        EXPECT_TRUE(enEtiqueta("Spain", 700)) << x << "," << y;
    }
    EXPECT_TRUE(script->Prompts().empty());
}

}  // namespace
