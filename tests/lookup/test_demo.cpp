// The demo folder that ./run.sh starts Bralto on finds the stations of its CD callbook.
#include "tests/lookup/fixture_ventana.h"

class Demo : public VentanaTest {};

TEST_F(Demo, ATypedCallsignOfTheDemoCallbookIsFoundAndShown) {
    WPrincipal& v = Abierta();
    v.TBIndicativo->setText("EA4BQX");
    v.CBAceptar->click();
    EXPECT_EQ(v.TBFinBusqueda->text(), "SI");
    EXPECT_EQ(v.TBCiudad->text(), "Madrid");
    EXPECT_FALSE(v.TBApellido->text().isEmpty());
    EXPECT_TRUE(script->Prompts().empty());
}

TEST_F(Demo, ACallsignWithABlankAfterItStillShowsItsQslManagers) {
    WPrincipal& v = Abierta();
    for (const QString& texto : {QString("TT8XB "), QString(" TT8XB")}) {
        v.TBIndicativo->setText(texto);
        v.CBAceptar->click();
        EXPECT_EQ(v.TBCiudad->text(), "N'Djamena");
        EXPECT_EQ(v.FilasGrid(), 4) << "the header and three managers for \"" << texto.toStdString() << '"';
        EXPECT_EQ(v.TBManager1->text(), "F6KDX");
        EXPECT_EQ(v.TBManager2->text(), "IZ8VFR");
    }
}

// Whichever CD looks it up, a portable form not found shows its base callsign as
// callsigns are written, whatever case the library was asked in.
TEST_F(Demo, APortableFormOfADemoStationShowsItsBaseCallsignInCapitals) {
    const struct {
        const char* cb;
        const char* carpeta;
    } cds[] = {{"arcb", "/callbooks/rac"}, {"qrz", "/callbooks/qrzcd"}, {"buck", "/callbooks/HAM0"}};
    const struct {
        const char* tecleado;
        const char* base;
        const char* ciudad;
    } casos[] = {
        {"VE3KRT/M", "VE3KRT", "Ottawa ON"},
        {"EA4BQX/P", "EA4BQX", "Madrid"},
        {"f/g4xkd", "G4XKD", "Harrogate"},
        {"eh4bqx/p", "EA4BQX", "Madrid"},  // the Spanish special prefix is seen in any case
    };
    WPrincipal& v = Abierta();
    for (const auto& cd : cds) {
        modulocb::Estado().CB = cd.cb;
        modulocb::Estado().DriveCD = prog + cd.carpeta;
        for (const auto& c : casos) {
            v.TBIndicativo->setText(c.tecleado);
            v.CBAceptar->click();
            EXPECT_EQ(v.TBIndicativo->text(), QString(c.base)) << cd.cb << " " << c.tecleado;
            EXPECT_EQ(v.TBCiudad->text(), QString::fromUtf8(c.ciudad)) << cd.cb << " " << c.tecleado;
            EXPECT_EQ(v.UltimoIndicativo, QString(c.tecleado)) << "the text that started the lookup";
        }
    }
    EXPECT_TRUE(script->Prompts().empty());
}
