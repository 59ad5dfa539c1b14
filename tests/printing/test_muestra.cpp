// The dialogs' Load: the stored format read by position, the sample laid out, the label
// types and the default number of labels, and a missing configuration record.
#include "tests/printing/fixture_impresion.h"

namespace {

// Builds the envelope and label dialogs from the stored configuration. Each call replaces the
// dialog built before.
class Muestra : public ImpresionTest {
protected:
    std::unique_ptr<WImprDirecc> sobre;
    std::unique_ptr<WImprEtiqDirecc> etiquetas;

    WImprDirecc& Sobre() {
        sobre = std::make_unique<WImprDirecc>();
        EXPECT_TRUE(sobre->Carga());
        return *sobre;
    }
    WImprEtiqDirecc& Etiquetas() {
        etiquetas = std::make_unique<WImprEtiqDirecc>();
        EXPECT_TRUE(etiquetas->Carga());
        return *etiquetas;
    }
    // M gives a widget's geometry in twips. Bajo gives its bottom edge (Top + Height), against
    // which the next line's top is checked.
    static twips::Medidas M(const QWidget* w) { return twips::De(w); }
    static int Bajo(const QWidget* w) { return M(w).Top + M(w).Height; }
};

TEST_F(Muestra, TheLoadShowsTheOwnAddressInTheStoredFormatAndTheDialogsTexts) {
    WImprDirecc& d = Sobre();
    EXPECT_EQ(d.Lindicativo->text(), "EA3BRL");
    EXPECT_EQ(d.LNombre->text(), "Jordi Puig i Ferrer");
    EXPECT_EQ(d.LLinea1->text(), "C/ Major, 12, 3r 1a");
    EXPECT_EQ(d.LLinea2->text(), "08001 Barcelona");
    EXPECT_EQ(d.LLinea3->text(), "");
    EXPECT_EQ(d.LPais->text(), "Spain");
    EXPECT_EQ(d.Formato[Indicativo].TextoLinea, "EA3BRL");
    EXPECT_EQ(d.Formato[Indicativo].FontName, "Arial");
    EXPECT_EQ(d.Formato[Indicativo].FontColor, 8388608);
    EXPECT_TRUE(d.Formato[Indicativo].FontBold);
    EXPECT_TRUE(d.CIDOrientacion);
    // The callsign's stored top, 360, is the top the sample layout starts from in the other tests.
    EXPECT_EQ(d.TopIndicativo, 360);
    EXPECT_EQ(d.windowTitle(), "Bralto - Print address");
    EXPECT_EQ(d.BImprimir->text(), "&Print");
    EXPECT_EQ(d.BCancelar->toolTip(), "Close");

    WImprEtiqDirecc& e = Etiquetas();
    EXPECT_EQ(e.LTipoEtiq->text(), "Label type:");
    EXPECT_EQ(e.LPrimeraEtiqueta->text(), "Position of the first label:");
    EXPECT_EQ(e.TBPrimeraEtiqueta->text(), "1");
    // The label type is shown but cannot be edited in the dialog.
    EXPECT_FALSE(e.TBTipoEtiq->isEnabled());
}

TEST_F(Muestra, StoredValuesAreReadByPositionSizesRoundedHalvesToEvenNullsEmpty) {
    Config("UPDATE Configuracion SET IndicativoPrincipal = 'EA0ZZ', CIDIndicativoFontSize = 10.5, "
           "CIDNombreFontSize = 11.5, CIDLinea1FontSize = 12.4, CIDLinea2FontName = NULL, CIDLinea2FontBold = -1, "
           "CIDLinea3YdImpr = NULL, CIDLinea3FontColor = 16711680, CIDPaisFontItalic = 1, CIDPaisFontBold = 0, CIDOrientacion = 0, "
           "DirSecPais = NULL");
    // With BarrarCero set, each zero of the callsign is shown as CeroBarrado (see the last check).
    modulo::Estado().BarrarCero = true;
    WImprDirecc& d = Sobre();
    // Sizes round halves to even: 10.5 gives 10, 11.5 gives 12 and 12.4 gives 12. A stored -1
    // reads as bold, and NULL reads as empty or off.
    EXPECT_EQ(d.Formato[Indicativo].FontSize, 10);
    EXPECT_EQ(d.Formato[Nombre].FontSize, 12);
    EXPECT_EQ(d.Formato[Linea1].FontSize, 12);
    EXPECT_EQ(d.Formato[Linea2].FontName, "");
    EXPECT_TRUE(d.Formato[Linea2].FontBold);
    EXPECT_FALSE(d.YdImpr[Linea3]);
    EXPECT_EQ(d.Formato[Linea3].FontColor, 16711680);
    EXPECT_TRUE(d.Formato[Pais].FontItalic);
    EXPECT_FALSE(d.Formato[Pais].FontBold);
    EXPECT_FALSE(d.CIDOrientacion);
    EXPECT_EQ(d.LPais->text(), "");
    EXPECT_EQ(d.Lindicativo->text(), QString("EA") + modulo::CeroBarrado + "ZZ");

    // A NULL callsign shows as an empty caption.
    Config("UPDATE Configuracion SET IndicativoPrincipal = NULL");
    EXPECT_EQ(Sobre().Lindicativo->text(), "");
}

TEST_F(Muestra, TheSampleStacksTheShownLinesBelowTheCallsignAndName) {
    // Callsign and name on, the name smaller: name and separator drop to the callsign's bottom.
    Linea("CID", Indicativo, "FontSize", 20);
    Linea("CID", Nombre, "FontSize", 10);
    Linea("CID", Linea2, "YdImpr", 0);
    Config("UPDATE Configuracion SET DirSecLinea3 = 'Catalunya'");
    WImprDirecc& d = Sobre();
    const twips::Medidas i = M(d.Lindicativo), g = M(d.LGuion), n = M(d.LNombre);
    // The callsign is at 240, 360.
    EXPECT_EQ(i.Left, 240);
    EXPECT_EQ(i.Top, 360);
    EXPECT_EQ(d.LGuion->text(), " - ");
    // The separator comes 15 twips after the callsign's right edge, and the name follows the
    // separator with the same 15-twip gap.
    EXPECT_EQ(g.Left, 240 + i.Width + 15);
    EXPECT_EQ(n.Left, 240 + i.Width + g.Width + 15);
    EXPECT_LT(n.Height, i.Height);
    // The name's bottom meets the callsign's bottom: its top is 360 + callsign height - name
    // height.
    EXPECT_EQ(n.Top, 360 + i.Height - n.Height);
    // Each shown line starts 25 twips below the bottom of the one above.
    EXPECT_EQ(M(d.LLinea1).Top, Bajo(d.Lindicativo) + 25);
    // The hidden line 2 takes no room.
    EXPECT_FALSE(d.LLinea2->isVisibleTo(&d));
    EXPECT_EQ(M(d.LLinea3).Top, Bajo(d.LLinea1) + 25);
    EXPECT_EQ(M(d.LPais).Top, Bajo(d.LLinea3) + 25);
    // The country is indented to 840, 600 twips right of the callsign's 240.
    EXPECT_EQ(M(d.LPais).Left, 840);

    // Equal fonts move nothing.
    Lineas("CID", true);
    // With every font equal, the name keeps the callsign's top.
    EXPECT_EQ(M(Sobre().LNombre).Top, 360);
}

TEST_F(Muestra, TheSeparatorStandsOnTheNamesBaseline) {
    // The separator keeps the dialog's small face whatever the name's size.
    auto base = [](const QLabel* l) {
        // This is the text baseline for text centred vertically in its label: top + (label height
        // - font height) / 2 + ascent.
        const QFontMetrics fm = l->fontMetrics();
        return l->geometry().top() + (l->height() - fm.height()) / 2 + fm.ascent();
    };
    for (int tamanyo : {20, 12, 8}) {
        SCOPED_TRACE(tamanyo);
        Linea("CID", Indicativo, "FontSize", 14);
        Linea("CID", Nombre, "FontSize", tamanyo);
        WImprDirecc& d = Sobre();
        EXPECT_EQ(d.LGuion->text(), " - ");
        EXPECT_NEAR(base(d.LGuion), base(d.LNombre), 1);
        // The name itself sits where it did.
        EXPECT_EQ(M(d.LNombre).Top, tamanyo >= 14 ? 360 : 360 + M(d.Lindicativo).Height - M(d.LNombre).Height);
    }
}

TEST_F(Muestra, EmptyAddressLinesTakeNoRoomInTheSampleAsOnThePrint) {
    // The own address has no third line: the country follows the second.
    WImprDirecc& d = Sobre();
    ASSERT_EQ(d.LLinea3->text(), "");
    // The first address line starts below whichever is lower, the callsign or the name.
    const int primera = Bajo(d.LNombre) > Bajo(d.Lindicativo) ? Bajo(d.LNombre) : Bajo(d.Lindicativo);
    EXPECT_EQ(M(d.LLinea1).Top, primera + 25);
    EXPECT_EQ(M(d.LPais).Top, Bajo(d.LLinea2) + 25);

    // The station written in after the Load: laid out again as the dialog shows.
    Captions(d, {"EA4BQX", "Jose", "", " 28012 Madrid", "Madrid", "Spain"});
    d.show();
    EXPECT_EQ(M(d.LLinea2).Top, primera + 25);
    EXPECT_EQ(M(d.LLinea3).Top, Bajo(d.LLinea2) + 25);
    EXPECT_EQ(M(d.LPais).Top, Bajo(d.LLinea3) + 25);
    d.close();
}

TEST_F(Muestra, LinesOffChangeWhereTheRestSits) {
    struct Caso {
        const char* nombre;
        std::vector<int> encendidas;
    };
    for (const Caso& c : {Caso{"all off", {}}, Caso{"callsign alone", {Indicativo, Linea1}},
                          Caso{"name without callsign", {Nombre, Linea1}}}) {
        SCOPED_TRACE(c.nombre);
        Lineas("CID", false);
        for (int k : c.encendidas) Linea("CID", k, "YdImpr", 1);
        // A name smaller than the callsign moves down only beside a shown callsign.
        Linea("CID", Indicativo, "FontSize", 20);
        Linea("CID", Nombre, "FontSize", 10);
        WImprDirecc& d = Sobre();
        // These are the visibilities the Load decided from the stored switches.
        const bool indicativo = d.YdImpr[Indicativo], nombre = d.YdImpr[Nombre];
        EXPECT_EQ(d.Lindicativo->isVisibleTo(&d), indicativo);
        EXPECT_EQ(d.LNombre->isVisibleTo(&d), nombre);
        EXPECT_EQ(d.LGuion->isVisibleTo(&d), nombre);
        // The first address line follows the callsign when shown, else the name, else the top at
        // 360.
        const int primera = indicativo ? Bajo(d.Lindicativo) : nombre ? Bajo(d.LNombre) : 360;
        EXPECT_EQ(M(d.LLinea1).Top, primera + 25);
        if (!indicativo) {
            EXPECT_EQ(d.LGuion->text(), "");
            EXPECT_EQ(M(d.LNombre).Left, 240);
            EXPECT_EQ(M(d.LNombre).Top, 360);
        }
        if (c.encendidas.empty()) {
            // Hidden lines take no room: each sits 25 twips below the callsign's top.
            for (QWidget* l : {d.LLinea2, d.LLinea3, d.LPais}) EXPECT_EQ(M(l).Top, 385);
            EXPECT_FALSE(d.LPais->isVisibleTo(&d));
        }
    }
}

TEST_F(Muestra, TheLabelTypeChoosesTheSheetTheSampleSizeAndTheDefaultNumberOfLabels) {
    struct Caso {
        int tipo;
        bool ultima;
        QString texto, numero;
        double ancho, alto;  // label, twips
    };
    // The stored user sheet: 2 x 7 labels of 99.1 x 38.1 mm.
    const double anchoU = double(99.1f) * 56.7, altoU = double(38.1f) * 56.7;
    // The default count is columns × rows used. For example: 3 x 7 = 21 or 3 x 8 = 24; 1 x 11 or 1
    // x 12; 2 x 10 = 20; the user sheet gives 2 x 7 = 14. Type 4 has no text and gets the user
    // sheet's size, with 2 x 6 = 12 because its last row is not used. Sizes are millimetres ×
    // 56.7, e.g. 102 × 56.7 = 5783.4.
    for (const Caso& c : {Caso{2, false, "A4 3 x 8 (70 x 35 mm)", "21", 3969, 1984.5},
                          Caso{2, true, "A4 3 x 8 (70 x 35 mm)", "24", 3969, 1984.5},
                          Caso{1, false, "Continuous paper 1 x 12 (102 x 24 mm)", "11", 5783.4, 1360.8},
                          Caso{1, true, "Continuous paper 1 x 12 (102 x 24 mm)", "12", 5783.4, 1360.8},
                          Caso{3, false, "A4 2 x 11 (105 x 25.4 mm)", "20", 5953.5, 1440.18},
                          Caso{999, true, "User defined", "14", anchoU, altoU},
                          Caso{4, false, "", "12", anchoU, altoU}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.tipo << " last row " << c.ultima);
        Config("UPDATE Configuracion SET CIEDTipoEtiq = ?, CIEDUltimaLinea = ?", {c.tipo, c.ultima ? 1 : 0});
        WImprEtiqDirecc& e = Etiquetas();
        EXPECT_EQ(e.TBTipoEtiq->text(), c.texto);
        EXPECT_EQ(e.TBNroEtiq->text(), c.numero);
        EXPECT_NEAR(e.HojaEtiquetas.AnchoEtiq, c.ancho, 1e-6);
        EXPECT_NEAR(e.HojaEtiquetas.AltoEtiq, c.alto, 1e-6);
        // The sample frame is the label plus 500 twips each way, truncated to a whole twip.
        EXPECT_EQ(M(e.FMuestra).Width, int(c.ancho + 500));
        EXPECT_EQ(M(e.FMuestra).Height, int(c.alto + 500));
    }
}

TEST_F(Muestra, TheDefaultNumberIsAPlainProductAndTheBoxForgetsEarlierDialogs) {
    Config("UPDATE Configuracion SET CIEDTipoEtiq = 2, CIEDUltimaLinea = 1");
    EXPECT_EQ(Etiquetas().TBNroEtiq->text(), "24");
    // 300 x 220 = 66000: five digits, more than the box takes. In 16 bits it was 464.
    Config("UPDATE Configuracion SET CIEDTipoEtiq = 999, CIEDNroEtiqHU = 300, CIEDNroEtiqVU = 220");
    // The product does not fit the four-digit box, so the box stays empty.
    EXPECT_EQ(Etiquetas().TBNroEtiq->text(), "");
    Config("UPDATE Configuracion SET CIEDNroEtiqHU = 3, CIEDNroEtiqVU = 3");
    WImprEtiqDirecc& e = Etiquetas();
    EXPECT_EQ(e.TBNroEtiq->text(), "9");
    // The count box drops the non-digit, as in the label tests.
    e.TBNroEtiq->setText("12a");
    EXPECT_EQ(e.TBNroEtiq->text(), "12");
}

TEST_F(Muestra, AMissingConfigurationRecordIsToldThenTheProgramEndAndTheDialogCloses) {
    // With no configuration record, both dialogs fail in their Load.
    Config("DELETE FROM Configuracion");
    for (const char* nombre : {"WImprDirecc", "WImprEtiqDirecc"}) {
        SCOPED_TRACE(nombre);
        fines.clear();
        script->Answer(prompt::OK);
        std::unique_ptr<DialogoImpresion> d;
        if (QString(nombre) == "WImprDirecc") d = std::make_unique<WImprDirecc>();
        else d = std::make_unique<WImprEtiqDirecc>();
        d->show();
        // The Load ends the program. SinFin returns false and records the end in fines.
        EXPECT_FALSE(SinFin([&] { d->Carga(); }));
        const prompt::Message& m = script->Prompts().back().message;
        EXPECT_EQ(m.text, "Configuration data record not found");
        EXPECT_EQ(m.title, "Configuration error");
        EXPECT_EQ(m.icon, prompt::Critical);
        EXPECT_TRUE(Traza().contains(QString("Configuration data record not found in %1.CargaValoresCampos").arg(nombre)));
        EXPECT_EQ(fines, QStringList{"FinPrograma"});
        // FinPrograma closed the databases; the next load finds them open again.
        Abre();
        // While a QSO is being entered the user keeps the program: the dialog closes, not
        // to be shown.
        modulo::PonLectorIndicativo([] { return QString("EA4XYZ"); });
        // OK answers the error message and No answers the question that follows, so the program is
        // not ended.
        script->Answer(prompt::OK).Answer(prompt::No);
        EXPECT_FALSE(d->Carga());
        EXPECT_FALSE(d->isVisible());
        modulo::PonLectorIndicativo(nullptr);
    }
    // Each dialog shows one prompt in the first round and two in the second: 2 × 3 = 6.
    EXPECT_EQ(script->Prompts().size(), 6u);
}

TEST_F(Muestra, TheUserSheetsReadingChecksForTheRecordToo) {
    WImprEtiqDirecc& e = Etiquetas();
    // The record is deleted after the Load has succeeded, so only the user sheet's own reading
    // meets its absence.
    Config("DELETE FROM Configuracion");
    script->Answer(prompt::OK);
    EXPECT_FALSE(SinFin([&] { e.CargaEtiquetaUsuario(); }));
    EXPECT_TRUE(Traza().contains("Configuration data record not found in WImprEtiqDirecc.CargaEtiquetaUsuario"));
    EXPECT_EQ(fines, QStringList{"FinPrograma"});
}

TEST_F(Muestra, ChangeFormatPointsToTheLoggingProgramAndCancelCloses) {
    WImprDirecc& d = Sobre();
    d.show();
    script->Answer(prompt::OK);
    // The button only shows an information message and leaves the dialog open.
    d.BCambiarFormato->click();
    const prompt::Message& m = script->Prompts().at(0).message;
    EXPECT_EQ(m.text, "The print format is changed in Doruna, in its print settings.");
    EXPECT_EQ(m.title, "Information");
    EXPECT_EQ(m.icon, prompt::Information);
    EXPECT_TRUE(d.isVisible());
    d.BCancelar->click();
    // Cancel hides the dialog.
    EXPECT_FALSE(d.isVisible());
}

}  // namespace
