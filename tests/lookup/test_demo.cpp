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
