// The main window's layout on resizing and on a tab click, in twips, for a few window
// sizes.
#include "tests/lookup/fixture_ventana.h"

#include "platform/paths.h"

#include <QPixmap>

namespace {

using twips::De;

// The window's frames, on whatever tab they stand.
std::vector<QWidget*> Marcos(WPrincipal& w) {
    // Six frames. Each is laid out at the tab control's width less 200, whether or not its tab is
    // showing.
    return {w.Frame1, w.FVanity, w.FFCC, w.FAnterior, w.FActual, w.FLocalizacion};
}

// One control's expected left and width, in twips.
struct Medida {
    QWidget* control;
    int Left, Width;  // -1: not looked at
};

// Only non-negative values are checked, so one list can mix label lefts and box widths.
void Comprueba(const std::vector<Medida>& medidas) {
    for (const Medida& m : medidas) {
        SCOPED_TRACE(m.control->objectName().toStdString());
        if (m.Left >= 0) EXPECT_EQ(De(m.control).Left, m.Left);
        if (m.Width >= 0) EXPECT_EQ(De(m.control).Width, m.Width);
    }
}

}  // namespace

// Each test opens the window at 15 twips a pixel, then sets size and tab through Tamanyo and
// Pestanya. Both process events, so the layout has run before anything is measured.
class Layout : public VentanaTest {
protected:
    void SetUp() override {
        VentanaTest::SetUp();
        ASSERT_EQ(paths::TwipsPerPixel(), 15);  // the offscreen screen is a 96 DPI one
        Abierta();
    }
    // The size is asserted back, so a size the window did not take fails here rather than in every
    // width below.
    void Tamanyo(int ancho, int alto) {
        w->PonTamanyo(ancho, alto);
        Procesa();
        ASSERT_EQ(w->Ancho(), ancho);
        ASSERT_EQ(w->Alto(), alto);
    }
    void Pestanya(int n) {
        // Processing events lets the chosen tab's layout run; a hidden tab's controls are not laid
        // out.
        w->SSTab1->setCurrentIndex(n);
        Procesa();
    }
};

TEST_F(Layout, ThePersonalTabFollowsTheWindowWidth) {
    // W is the window's width less 200: 5740 and 8800.
    Tamanyo(5940, 8760);
    EXPECT_EQ(De(w->SSTab1).Width, 5740);
    // The height is the window's height less 1950: 8760 gives 6810, 9000 gives 7050.
    EXPECT_EQ(De(w->SSTab1).Height, 6810);
    // Line1 is the tab width plus 100.
    EXPECT_EQ(De(w->Line1).Width, 5840);
    for (QWidget* marco : Marcos(*w)) EXPECT_EQ(De(marco).Width, 5540);
    // Shares of W = 5740: TBNombre takes 25% (1435), TBPais 50% (2870), TBLatitud 20% (1148) and
    // TBZonaHoraria 10% (574). The rest take what is left: TBApellido 5740 − 3235 − 160 = 2345,
    // TBDireccion W − 1500, TBeMail W − 1800, TBCondado W − 1300, TBnomIOTA W − 2250, and TBDXCC
    // 5740 − 2374 − 400 = 2966. LApellido follows TBNombre at 1000 + 1435 + 50.
    Comprueba({{w->TBDireccion, -1, 4240}, {w->TBNombre, -1, 1435}, {w->LApellido, 2485, -1},
               {w->TBApellido, 3235, 2345}, {w->TBCiudad, -1, 4240}, {w->TBZip, -1, 1435}, {w->LEstado, 2485, -1},
               {w->TBEstado, 3235, 2345}, {w->TBPais, -1, 2870}, {w->TBFechaNacimiento, -1, 1435},
               {w->LTenTen, 2485, -1}, {w->TBTenTen, 3235, 2345}, {w->TBComentario, -1, 4240},
               {w->TBTelefono, -1, 1435}, {w->LFaxNr, 2485, -1}, {w->TBFaxNr, 3235, 2345}, {w->TBeMail, -1, 3940},
               {w->BEMail, 4990, -1}, {w->TBURL, -1, 3940}, {w->BURL, 4990, -1}, {w->TBLatitud, -1, 1148},
               {w->LLongitud, 3048, -1}, {w->TBLongitud, 3848, 1148}, {w->TBzCQ, -1, 1148}, {w->LzITU, 2448, -1},
               {w->TBzITU, 3248, 1148}, {w->TBLocator, -1, 1148}, {w->BGMaps, 2098, -1}, {w->LCodArea, 3048, -1},
               {w->TBCodArea, 3848, 1148}, {w->TBZonaHoraria, -1, 574}, {w->LDXCC, 1674, -1},
               {w->TBDXCC, 2374, 2966}, {w->TBCondado, -1, 4440}, {w->TBnomIOTA, -1, 3490}});

    Tamanyo(9000, 9000);
    EXPECT_EQ(De(w->SSTab1).Width, 8800);
    EXPECT_EQ(De(w->SSTab1).Height, 7050);
    EXPECT_EQ(De(w->Line1).Width, 8900);
    for (QWidget* marco : Marcos(*w)) EXPECT_EQ(De(marco).Width, 8600);
    EXPECT_EQ(De(w->AvisoFrec->Frame1).Width, 5730);  // the notice is not laid out with the window
    // The same rules at W = 8800: TBNombre 2200, TBApellido 8800 − 4000 − 160 = 4640 and TBDXCC
    // 8800 − 2680 − 400 = 5720.
    Comprueba({{w->TBDireccion, -1, 7300}, {w->TBNombre, -1, 2200}, {w->LApellido, 3250, -1},
               {w->TBApellido, 4000, 4640}, {w->TBPais, -1, 4400}, {w->TBFaxNr, 4000, 4640},
               {w->TBeMail, -1, 7000}, {w->BEMail, 8050, -1}, {w->BURL, 8050, -1}, {w->TBLatitud, -1, 1760},
               {w->LLongitud, 3660, -1}, {w->TBLongitud, 4460, 1760}, {w->LzITU, 3060, -1},
               {w->TBzITU, 3860, 1760}, {w->BGMaps, 2710, -1}, {w->TBCodArea, 4460, 1760},
               {w->TBZonaHoraria, -1, 880}, {w->LDXCC, 1980, -1}, {w->TBDXCC, 2680, 5720},
               {w->TBCondado, -1, 7500}, {w->TBnomIOTA, -1, 6550}});
    // The pixels follow the twips, edge by edge.
    EXPECT_EQ(w->TBNombre->x(), paths::PixelsFromTwips(1000));
    // The right edge matches the conversion of 3200 twips, not left plus converted width, so
    // rounding does not move it.
    EXPECT_EQ(w->TBNombre->x() + w->TBNombre->width(), paths::PixelsFromTwips(1000 + 2200));
    EXPECT_EQ(w->TBApellido->x(), paths::PixelsFromTwips(4000));
}

TEST_F(Layout, TheQslGridKeepsItsDateColumnAndSharesTheRest) {
    Pestanya(1);
    // The columns share the grid's inside: its width less a frame of one pixel (15
    // twips) on either side.
    ASSERT_EQ(w->GridManager->frameWidth(), 1);
    // The grid is W − 240 wide and the tab height less 1250 high. Column 2 is fixed at 1400, and
    // the first two each get half of the rest of the inside: (5500 − 30 − 1400) / 2 = 2035.
    struct Caso { int ancho, alto, anchoGrid, altoGrid, columna; };
    const Caso casos[] = {
        {5940, 8760, 5500, 5560, 2035},
        {9000, 9000, 8560, 5800, 3565},
        {5985, 8760, 5545, 5560, 2058},  // 2057.5: halves go to the even number
        {5955, 8760, 5515, 5560, 2042},  // 2042.5
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ancho);
        Tamanyo(c.ancho, c.alto);
        EXPECT_EQ(De(w->GridManager).Width, c.anchoGrid);
        EXPECT_EQ(De(w->GridManager).Height, c.altoGrid);
        EXPECT_EQ(twips::AnchoColumna(w->GridManager, 0), c.columna);
        EXPECT_EQ(twips::AnchoColumna(w->GridManager, 1), c.columna);
        EXPECT_EQ(twips::AnchoColumna(w->GridManager, 2), 1400);
    }
}

TEST_F(Layout, TheLicenceTabTakesItsShares) {
    Pestanya(2);
    Tamanyo(5940, 8760);
    // At W = 5740, TBClase takes 15% (861) and TBEmision 23% (1320.2, rounded to 1320).
    // LVanityCall sits 1300 past TBClase's width (861 + 1300 = 2161), and LCaduca 1300 past
    // TBEmision's (1320 + 1300 = 2620). TBCaduca starts 1000 past LCaduca. LClaseA sits 1100 past
    // TBIndicativoA's width, with TBClaseA 600 past it.
    Comprueba({{w->TBClase, -1, 861}, {w->LVanityCall, 2161, -1}, {w->TBEmision, -1, 1320},
               {w->TBUltCambio, -1, 1320}, {w->LCaduca, 2620, -1}, {w->TBCaduca, 3620, 1320},
               {w->TBIndicativoA, -1, 861}, {w->LClaseA, 1961, -1}, {w->TBClaseA, 2561, 861}});
    Tamanyo(9000, 9000);
    // At W = 8800 the same shares give 1320 and 2024, and the same offsets place the labels.
    Comprueba({{w->TBClase, -1, 1320}, {w->LVanityCall, 2620, -1}, {w->TBEmision, -1, 2024},
               {w->LCaduca, 3324, -1}, {w->TBCaduca, 4324, 2024}, {w->LClaseA, 2420, -1}, {w->TBClaseA, 3020, 1320}});
}

TEST_F(Layout, TheBiographyTabKeepsThePicturesProportions) {
    QPixmap foto(200, 100);
    foto.fill(Qt::darkGreen);
    // A picture twice as wide as it is high.
    w->Picture1->setPixmap(foto);
    Pestanya(3);
    Tamanyo(5940, 8760);
    EXPECT_EQ(De(w->Imagen).Height, 2500);
    // 5000 wide and so 2500 high, keeping the 2:1 proportion.
    EXPECT_EQ(De(w->Imagen).Width, 5000);
    // The web view starts 100 below the image and spans the frame width. Its height is the tab
    // height less the image and 650.
    EXPECT_EQ(De(w->WebBio).Top, De(w->Imagen).Top + 2600);
    EXPECT_EQ(De(w->WebBio).Width, 5540);
    EXPECT_EQ(De(w->WebBio).Height, 6810 - 2500 - 650);
}

TEST_F(Layout, ATabClickFocusesTheCallsignAndLaysOutOnlyThatTab) {
    Tamanyo(5940, 8760);
    Pestanya(1);
    Pestanya(0);
    Tamanyo(9000, 9000);
    // The QSL tab kept its layout while hidden (its frame follows the window anyway).
    EXPECT_EQ(De(w->GridManager).Width, 5500);
    EXPECT_EQ(De(w->Frame1).Width, 8600);
    // Focus is moved away first, so the check below shows that the tab click brought it back.
    w->CBAceptar->setFocus();
    Pestanya(1);
    EXPECT_TRUE(w->TBIndicativo->hasFocus());
    // Laid out when shown, at the current width.
    EXPECT_EQ(De(w->GridManager).Width, 8560);
}

TEST_F(Layout, MinimizingChangesNothingAndRestoringLaysOutAgain) {
    Tamanyo(5940, 8760);
    // 1 minimizes and 0 restores, as the isMinimized checks bear out.
    w->PonEstadoVentana(1);
    Procesa();
    ASSERT_TRUE(w->isMinimized());
    w->PonTamanyo(9000, 9000);
    Procesa();
    // Even called directly while minimized, it keeps the earlier layout.
    w->Redimensiona();
    EXPECT_EQ(De(w->SSTab1).Width, 5740);
    EXPECT_EQ(De(w->TBNombre).Width, 1435);
    w->PonEstadoVentana(0);
    Procesa();
    ASSERT_FALSE(w->isMinimized());
    // Restoring lays out at whatever size the window has then, so the expectations use Ancho()
    // rather than 9000.
    EXPECT_EQ(De(w->SSTab1).Width, w->Ancho() - 200);
    EXPECT_EQ(De(w->TBNombre).Width, std::lround((w->Ancho() - 200) * 0.25));
}

TEST_F(Layout, InATooSmallWindowWhatWouldBeNegativeKeepsItsSize) {
    Tamanyo(5940, 8760);
    // Showing the QSL tab at 5940 lays out its columns at 2035, the widths that are kept after the
    // shrink.
    Pestanya(1);
    Pestanya(0);
    // Taken before the shrink; each refused step must leave its width as it is.
    const int anchoApellido = De(w->TBApellido).Width;
    const int anchoCorreo = De(w->TBeMail).Width;
    const int anchoIota = De(w->TBnomIOTA).Width;
    // 1800 wide gives a tab width of 1600.
    w->PonTamanyo(1800, 1500);
    Procesa();
    ASSERT_EQ(w->Ancho(), 1800) << "the window would not get that small";
    ASSERT_EQ(w->Alto(), 1500);
    // The tab control's height would be -450: it keeps 6810. Its width is 1600.
    EXPECT_EQ(De(w->SSTab1).Height, 6810);
    EXPECT_EQ(De(w->SSTab1).Width, 1600);
    // Refused: widths below zero.
    EXPECT_EQ(De(w->TBApellido).Width, anchoApellido);  // 1600 - 2200 - 160
    EXPECT_EQ(De(w->TBeMail).Width, anchoCorreo);       // 100 - 300
    EXPECT_EQ(De(w->TBnomIOTA).Width, anchoIota);       // 1600 - 1850 - 400
    // The rest still ran, with the widths as they stand.
    EXPECT_EQ(De(w->TBDireccion).Width, 100);
    EXPECT_EQ(De(w->TBNombre).Width, 400);
    EXPECT_EQ(De(w->TBApellido).Left, 2200);
    EXPECT_EQ(De(w->BEMail).Left, 1000 + anchoCorreo + 50);
    EXPECT_EQ(De(w->TBCondado).Width, 300);
    for (QWidget* marco : Marcos(*w)) EXPECT_EQ(De(marco).Width, 1400);
    // The grid's height comes from the tab control's kept height.
    Pestanya(1);
    EXPECT_EQ(De(w->GridManager).Height, 6810 - 1250);
    // 1600 − 240.
    EXPECT_EQ(De(w->GridManager).Width, 1360);
    // (1330 - 1400) / 2 would be negative: the manager columns keep their widths.
    EXPECT_EQ(twips::AnchoColumna(w->GridManager, 0), 2035);
    EXPECT_EQ(twips::AnchoColumna(w->GridManager, 1), 2035);
}
