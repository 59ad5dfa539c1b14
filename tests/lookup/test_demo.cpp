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
