// The window itself: the browser's fit, the minimize button and Escape, the options
// stored at once, and the shutdown that stores the place and state and lets go of
// everything.
#include "tests/spot/fixture_pexwin.h"

#include "platform/twips.h"
#include "platform/windows.h"

#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionButton>

using Ventana = PexwinTest;

// Measures are in twips. The browser keeps a left of 135 and a top of 1035. Its height and width
// follow the window's, less 1050 and 250.
TEST_F(Ventana, TheBrowserFollowsTheWindowsInside) {
    Abierta();
    const twips::Medidas inicio = twips::De(w->WebBrowser1);
    EXPECT_EQ(inicio.Left, 135);
    EXPECT_EQ(inicio.Top, 1035);
    EXPECT_EQ(inicio.Height, 9165 - 1050);
    EXPECT_EQ(inicio.Width, 11955 - 250);
    w->PonTamanyo(6000, 4500);
    Procesa();
    EXPECT_EQ(twips::De(w->WebBrowser1).Height, 4500 - 1050);
    EXPECT_EQ(twips::De(w->WebBrowser1).Width, 6000 - 250);
    // Too small to leave the browser any room: it keeps its last measures.
    w->PonTamanyo(240, 1035);
    Procesa();
    EXPECT_EQ(twips::De(w->WebBrowser1).Height, 4500 - 1050);
    EXPECT_EQ(twips::De(w->WebBrowser1).Width, 6000 - 250);
}

TEST_F(Ventana, TheButtonAndEscapeMinimizeAndThePollGoesOn) {
    Abierta();
    // State 1 is minimized and 0 is normal.
    w->BMinimizar->click();
    Procesa();
    EXPECT_EQ(w->EstadoVentana(), 1);
    // The poll still runs while the window is minimized, and it makes one query.
    Anyade(Reciente());
    Sondea();
    EXPECT_EQ(Consultas().size(), 1u);

    w->PonEstadoVentana(0);
    Procesa();
    // Escape sent to a control inside the window minimizes the window too.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w->CBWarning, &escape);
    Procesa();
    EXPECT_EQ(w->EstadoVentana(), 1);
}

TEST_F(Ventana, EveryOptionIsStoredTheMomentItChanges) {
    Abierta();
    // Each click writes its field of Configuracion2 at once; the mode box starts checked, so the
    // first click stores 0.
    w->CBMode->click();
    EXPECT_EQ(Valor("config.mdb", "SELECT ModePexwin FROM Configuracion2").toInt(), 0);
    w->CBMode->click();
    EXPECT_EQ(Valor("config.mdb", "SELECT ModePexwin FROM Configuracion2").toInt(), 1);
    w->CBWarning->click();
    EXPECT_EQ(Valor("config.mdb", "SELECT WarnPexwin FROM Configuracion2").toInt(), 1);
    // Each locator option stores the number of locator characters it stands for.
    for (auto [boton, valor] : {std::pair{w->OBLocator0, 0}, {w->OBLocator4, 4}, {w->OBLocator6, 6}}) {
        boton->click();
        EXPECT_EQ(Valor("config.mdb", "SELECT LocatorPexwin FROM Configuracion2").toInt(), valor);
    }
    // Pexwin's fields only: Bralto's are as they were.
    EXPECT_EQ(Valor("config.mdb", "SELECT EstBralto FROM Configuracion2").toInt(), 0);
    // No message box was shown along the way.
    EXPECT_TRUE(Mensajes().isEmpty());
}

TEST_F(Ventana, AnOptionThatCannotBeStoredIsToldAndTheWindowGoesOn) {
    Abierta();
    // Moving the configuration file away makes the next store fail.
    ASSERT_TRUE(QFile::rename(prog + "/config.mdb", prog + "/config.fuera"));
    // Queues the OK answer for the error box that the failing store shows.
    script->Answer(prompt::OK);
    w->CBMode->click();
    ASSERT_EQ(Mensajes().size(), 1);
    EXPECT_TRUE(Mensajes()[0].startsWith("Error 3024 storing the option in " + prog + "/config.mdb: "))
        << Mensajes()[0].toStdString();
    EXPECT_EQ(script->Prompts()[0].message.title, "Pexwin");
    EXPECT_TRUE(Traza().last().startsWith("Error 3024 storing the option"));
    // The box stays as clicked, now unchecked, and the window keeps running.
    EXPECT_FALSE(w->CBMode->isChecked());
}

TEST_F(Ventana, ThePlaceAndStateGoBackAtTheNextStartMinimizedIncluded) {
    Abierta();
    // The place and size set before the close are stored by it, with state 0, not minimized.
    w->PonPosicion(3000, 1500);
    w->PonTamanyo(9000, 6000);
    Procesa();
    w->close();
    // fin records that the close asked the program to end, with code 0.
    ASSERT_TRUE(fin::Terminado()) << "the close ends the program";
    EXPECT_EQ(fin::Tomado()->Codigo, 0);
    EXPECT_EQ(Valor("config.mdb", "SELECT PosXPexwin FROM Configuracion2").toInt(), w->PosX());
    EXPECT_EQ(Valor("config.mdb", "SELECT PosYPexwin FROM Configuracion2").toInt(), w->PosY());
    EXPECT_EQ(Valor("config.mdb", "SELECT AltoPexwin FROM Configuracion2").toInt(), 6000);
    EXPECT_EQ(Valor("config.mdb", "SELECT AnchoPexwin FROM Configuracion2").toInt(), 9000);
    EXPECT_EQ(Valor("config.mdb", "SELECT EstPexwin FROM Configuracion2").toInt(), 0);
    const int posX = w->PosX(), posY = w->PosY();

    // Closed minimized: only the state is stored.
    w.reset();
    // Clears the shared module state so that Abierta starts like a new run of the program.
    module1::ReiniciaEstado();
    Abierta();
    EXPECT_EQ(w->PosX(), posX);
    EXPECT_EQ(w->Alto(), 6000);
    // The window is resized and then minimized; the close then stores only the state, so the
    // stored height stays 6000.
    w->PonTamanyo(4500, 3000);
    w->BMinimizar->click();
    Procesa();
    w->close();
    EXPECT_EQ(Valor("config.mdb", "SELECT EstPexwin FROM Configuracion2").toInt(), 1);
    EXPECT_EQ(Valor("config.mdb", "SELECT AltoPexwin FROM Configuracion2").toInt(), 6000);

    // The next start: minimized, in the place of the last close that was not; it polls.
    w.reset();
    module1::ReiniciaEstado();
    Abierta();
    // It starts minimized, at the place and height of the last close that was not minimized.
    EXPECT_EQ(w->EstadoVentana(), 1);
    EXPECT_EQ(w->PosX(), posX);
    EXPECT_EQ(w->PosY(), posY);
    EXPECT_EQ(w->Alto(), 6000);
    Anyade(Reciente());
    Sondea();
    EXPECT_EQ(Consultas().size(), 1u);
}

TEST_F(Ventana, ACloseRequestToEitherWindowEndsOnceAndLetsGoOfTheDatabases) {
    // Runs once closing the hidden application window and once closing the visible one; either
    // close must end the program.
    for (bool aplicacion : {true, false}) {
        w.reset();
        module1::ReiniciaEstado();
        Abierta();
        EXPECT_EQ(w->Aplicacion->windowTitle(), "Pexwin");
        // Aplicacion is hidden, yet the windows layer finds it by its title.
        EXPECT_FALSE(w->Aplicacion->isVisible());
        ASSERT_TRUE(windows::FindWindow("Pexwin").has_value());
        if (aplicacion) {
            w->Aplicacion->close();
            EXPECT_FALSE(w->isVisible());
        } else {
            w->close();
        }
        EXPECT_TRUE(fin::Terminado()) << "the close ends the program";
        // The hidden window is gone as well, and a second request does nothing more.
        EXPECT_FALSE(windows::IsWindow(windows::Ventana{w->Aplicacion, 0}));
        // Olvida clears the recorded end, so the test can show that the second requests end
        // nothing more.
        fin::Olvida();
        w->close();
        w->Aplicacion->close();
        EXPECT_FALSE(fin::Terminado());
        EXPECT_TRUE(w->Descargado());
        // The stopped timer means no poll runs after unloading.
        EXPECT_FALSE(w->Timer1->isActive());
        // What waits for the window may now take the files for itself.
        for (const char* fichero : {"log.mdb", "config.mdb"}) {
            // An exclusive open is expected to succeed because the window has released both
            // databases.
            dao::Workspace ws = dao::DBEngine::Instance().CreateWorkspace("exclusivo", "admin", "", 2);
            EXPECT_NO_THROW(ws.OpenDatabase(prog + "/" + fichero, true)) << fichero;
            ws.Close();
        }
    }
}

TEST_F(Ventana, TheShutdownAbortsATransferStillRunningInsteadOfWaitingForIt) {
    Abierta();
    // The reply is held back 20 seconds, so the transfer is still running at the close.
    servidor->Handle(RutaSpot, [](const testsupport::LoggedRequest& r) {
        testsupport::Reply a = PaginaSpot(r);
        a.delayMs = 20000;
        return a;
    });
    Anyade(Reciente());
    // Calling the timer's handler directly starts the spot without waiting for the timer.
    w->Timer1_Timer();
    ASSERT_TRUE(EsperaHasta([this] { return servidor->Count(RutaSpot) == 1; }));
    EXPECT_EQ(w->Navegador->EnCurso(), 1);
    QElapsedTimer reloj;
    reloj.start();
    w->close();
    // Returning within 3 seconds, far under the 20-second delay, shows the close aborts the
    // transfer.
    EXPECT_LT(reloj.elapsed(), 3000);
    EXPECT_EQ(w->Navegador->EnCurso(), 0);
    Procesa();
    // Procesa lets the aborted reply arrive; the status line must stay empty.
    EXPECT_EQ(w->TextoEstado(), "");  // an aborted transfer is not a failure to tell
}

TEST_F(Ventana, ClosedDuringTheQuestionThePollStopsWithoutTouchingTheClosedLog) {
    // WarnPexwin = 1 makes the poll ask for confirmation before it sends.
    Sql("config.mdb", "UPDATE Configuracion2 SET WarnPexwin = 1");
    Abierta();
    Anyade(Reciente());
    const QDateTime antes = module1::Estado().UltFechaHora;
    // The scripted answer closes the window while the question is open, then answers Yes.
    script->Fallback([this](const prompt::Recorded&) {
        w->close();  // the close request arrives while the box is open
        return std::optional<QString>("Yes");
    });
    // After that answer, the window is unloaded, no transfer runs, UltFechaHora is unchanged and
    // the trace has no confirmation line.
    EXPECT_FALSE(SinFin([this] { w->Timer1_Timer(); })) << "the poll goes no further";
    EXPECT_TRUE(w->Descargado());
    EXPECT_EQ(w->Navegador->EnCurso(), 0);
    EXPECT_EQ(module1::Estado().UltFechaHora, antes);
    EXPECT_FALSE(Traza().contains("User has confirmed"));
}

namespace {

// The lowest row and the leftmost column with dark pixels inside a box of the window's
// picture; -1 when it holds none.
struct Tinta {
    int abajo = -1, izquierda = -1;
};
// Scans every pixel of the box, clipped to the image. A pixel is dark when its gray value is below
// 110. The result keeps the greatest such y and the smallest such x.
Tinta TintaEn(const QImage& imagen, const QRect& caja) {
    Tinta t;
    const QRect r = caja.intersected(imagen.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(imagen.pixel(x, y)) < 110) {
                t.abajo = std::max(t.abajo, y);
                if (t.izquierda < 0 || x < t.izquierda) t.izquierda = x;
            }
    return t;
}
// The control's rectangle in the window's coordinates, for cropping the window's grab.
QRect En(const QWidget* control, const QWidget* ventana) { return QRect(control->mapTo(ventana, QPoint(0, 0)), control->size()); }

}  // namespace

TEST_F(Ventana, TheLocatorsHeadingStandsOnTheLineOfItsOptionsCaptions) {
    // Captions without descenders in both languages: their lowest ink is the baseline.
    for (int idioma : {1, 2}) {
        SCOPED_TRACE(idioma);
        Sql("config.mdb", "UPDATE Configuracion SET Idioma = ?", {idioma});
        module1::ReiniciaEstado();
        Abierta();
        const QImage imagen = w->grab().toImage();
        const int titulo = TintaEn(imagen, En(w->LLocators, w.get())).abajo;
        ASSERT_GT(titulo, 0);
        for (QRadioButton* opcion : {w->OBLocator0, w->OBLocator4, w->OBLocator6}) {
            QStyleOptionButton o;
            o.initFrom(opcion);
            // The style's contents rectangle holds only the caption, so the radio indicator's ink
            // is left out.
            const QRect texto = opcion->style()->subElementRect(QStyle::SE_RadioButtonContents, &o, opcion);
            const int leyenda = TintaEn(imagen, texto.translated(opcion->mapTo(w.get(), QPoint(0, 0)))).abajo;
            // One pixel of difference is allowed.
            EXPECT_NEAR(leyenda, titulo, 1) << opcion->objectName().toStdString();
        }
        // Releases the window before the next language opens a new one.
        w.reset();
    }
}

TEST_F(Ventana, TheStatusLineShowsTheNewestStateInsetLikeTheBrowser) {
    Abierta();
    auto* linea = w->findChild<QLabel*>("LEstado");
    ASSERT_NE(linea, nullptr);
    bool falla = true;
    // falla is captured by reference, so the same handler answers status 500 while it is true and
    // normally once it is false.
    servidor->Handle(RutaSpot, [&falla](const testsupport::LoggedRequest& r) {
        testsupport::Reply a = PaginaSpot(r);
        if (falla) a.status = 500;
        return a;
    });
    Anyade(Reciente("DL1ABC"));
    Sondea();
    ASSERT_TRUE(EsperaHasta([this] { return !w->TextoEstado().isEmpty(); }));
    EXPECT_TRUE(w->TextoEstado().startsWith("The spot service did not answer.")) << w->TextoEstado().toStdString();
    // The text begins where the browser does, not at the window's edge.
    Procesa();
    const Tinta t = TintaEn(w->grab().toImage(), En(linea, w.get()));
    // The leftmost ink must lie from the browser's left edge to 6 pixels right of it.
    const int borde = w->WebBrowser1->mapTo(w.get(), QPoint(0, 0)).x();
    EXPECT_GE(t.izquierda, borde);
    EXPECT_LE(t.izquierda, borde + 6);

    // The next spot is answered: its time replaces the old error.
    falla = false;
    // Hace(20) and then Hace(10) make each new QSO end later than the one sent before.
    Qso segundo = Reciente("F5ABC");
    segundo.HoraFin = Hace(20);
    Anyade(segundo);
    Sondea();
    ASSERT_TRUE(EsperaHasta([this] { return w->WebBrowser1->toPlainText().contains("DX-Spot F5ABC"); }));
    // After a success, the status shows the time of the answer as HH:MM:SS UTC.
    EXPECT_TRUE(QRegularExpression("^The spot service answered at \\d\\d:\\d\\d:\\d\\d UTC\\.$").match(w->TextoEstado()).hasMatch())
        << w->TextoEstado().toStdString();
    // And a failure after it is the newest again.
    falla = true;
    Qso tercero = Reciente("G4XYZ");
    tercero.HoraFin = Hace(10);
    Anyade(tercero);
    Sondea();
    EXPECT_TRUE(w->TextoEstado().startsWith("The spot service did not answer.")) << w->TextoEstado().toStdString();
}

TEST_F(Ventana, TheWindowHasAnIconOfItsOwn) {
    Abierta();
    const QIcon icono = w->windowIcon();
    ASSERT_FALSE(icono.isNull());
    EXPECT_FALSE(icono.pixmap(16, 16).isNull());
    EXPECT_FALSE(icono.pixmap(32, 32).isNull());
    // Not the platform's empty stand-in: the picture has colour.
    const QImage imagen = icono.pixmap(32, 32).toImage();
    // Counts visible pixels with a saturation above 80; more than 50 of the 32 by 32 must have
    // colour.
    int coloreados = 0;
    for (int y = 0; y < imagen.height(); ++y)
        for (int x = 0; x < imagen.width(); ++x)
            if (qAlpha(imagen.pixel(x, y)) > 0 && QColor(imagen.pixel(x, y)).saturation() > 80) ++coloreados;
    EXPECT_GT(coloreados, 50);
}
