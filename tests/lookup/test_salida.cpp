// Closing the main window: the exit notice, the program end and the window place it
// stores, and the next start that takes it back.
#include "tests/lookup/fixture_ventana.h"

// SacarAviso reads the setting that decides whether closing the window first shows the exit
// notice.
class Salida : public VentanaTest {
protected:
    bool SacarAviso() { return Valor("config.mdb", "SELECT SacarAvCallb FROM Configuracion").toBool(); }
};

// With the notice switched off, the close goes straight to the end. The config and table databases
// end up closed.
TEST_F(Salida, WithoutTheNoticeClosingEndsTheProgramAndStoresThePlace) {
    Sql("config.mdb", "UPDATE Configuracion SET SacarAvCallb = 0");
    Abierta();
    w->PonPosicion(600, 300);
    w->PonTamanyo(7200, 9000);
    Procesa();
    // The menu item, its shortcut F3 and the toolbar button close alike.
    w->Cerrar->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(Fines(), QStringList({"SalirPrograma"}));
    EXPECT_FALSE(w->AvisoFrec->isVisible());
    EXPECT_EQ(w->AvisoFrec->Pitidos, 0);
    EXPECT_EQ(LugarGuardado(), QList<int>({600, 300, 7200, 9000}));
    EXPECT_EQ(EstadoGuardado(), 0);
    EXPECT_FALSE(modulo::Estado().WRKConfig.IsOpen());
    EXPECT_FALSE(modulo::Estado().WRKTablas.IsOpen());
}

// Ticking the box clears the setting even on Cancel. Cancel keeps the window open, and OK ends the
// program.
TEST_F(Salida, TheNoticeOffersOkAndCancelAndTheTickedBoxClearsTheSetting) {
    struct Caso {
        bool marcar, aceptar;
        bool sigueAbierta, avisoDespues;
    };
    const Caso casos[] = {
        {true, true, false, false},
        {false, true, false, true},
        {true, false, true, false},
        {false, false, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QString("marcar %1 aceptar %2").arg(c.marcar).arg(c.aceptar).toStdString());
        // Each case gets its own folder, so each one starts with the notice switched on.
        CarpetaNueva(QString("c%1%2").arg(c.marcar).arg(c.aceptar));
        // A stored place of 11,22 shows that a cancelled close wrote nothing.
        Sql("config.mdb", "UPDATE Bralto SET PosX = 11, PosY = 22");
        Sql("config.mdb", "UPDATE Configuracion2 SET EstBralto = 0");
        Abierta();
        w->PonPosicion(900, 900);
        QString titulo, texto, casilla;
        // It starts as true, so the check below proves the box was unticked when the notice came
        // up.
        bool marcadaAlCargar = true;
        AlMostrarseElAviso([&](WAvisoFrec& aviso) {
            titulo = aviso.windowTitle();
            texto = aviso.LTexto->text();
            casilla = aviso.CBNoVerMas->text();
            marcadaAlCargar = aviso.CBNoVerMas->isChecked();
            aviso.CBNoVerMas->setChecked(c.marcar);
            (c.aceptar ? aviso.BAceptar : aviso.BCancelar)->click();
        });
        w->close();
        EXPECT_EQ(titulo, "Information");
        EXPECT_EQ(texto, "Once Bralto is closed, the logging program cannot look callsigns up in the callbook until "
                         "you start Bralto again.");
        EXPECT_EQ(casilla, "Don't show this message again");
        EXPECT_FALSE(marcadaAlCargar);
        // CampoConfig names the column in Configuracion that the ticked box clears.
        EXPECT_EQ(w->AvisoFrec->CampoConfig, "SacarAvCallb");
        EXPECT_EQ(w->AvisoFrec->Cancelar, !c.aceptar);
        EXPECT_EQ(w->isVisible(), c.sigueAbierta);
        EXPECT_EQ(SacarAviso(), c.avisoDespues);
        if (c.sigueAbierta) {
            // Nothing was stored.
            EXPECT_TRUE(Fines().isEmpty());
            EXPECT_EQ(LugarGuardado().mid(0, 2), QList<int>({11, 22}));
            // The next close shows the notice again only when it was not switched off.
            if (c.avisoDespues) {
                // No answer is set up when the notice is off, because then no notice comes up.
                AlMostrarseElAviso([](WAvisoFrec& aviso) { aviso.BAceptar->click(); });
            }
            w->close();
            EXPECT_FALSE(w->isVisible());
        }
        EXPECT_EQ(Fines(), QStringList({"SalirPrograma"}));
        // The place stored is the one the window had at the close that ended it.
        EXPECT_EQ(LugarGuardado().mid(0, 2), QList<int>({900, 900}));
        EXPECT_TRUE(script->Prompts().empty());
    }
}

// Closing the notice with its box ticked still ends the program, but the setting is left on.
TEST_F(Salida, TheCloseBoxOfTheNoticeRunsNeitherButton) {
    Abierta();
    AlMostrarseElAviso([](WAvisoFrec& aviso) {
        aviso.CBNoVerMas->setChecked(true);
        aviso.close();
    });
    w->close();
    EXPECT_FALSE(w->AvisoFrec->Cancelar);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(Fines(), QStringList({"SalirPrograma"}));
    EXPECT_TRUE(SacarAviso());
}

// Escape cancels, so the window stays open. Return, even with the check box focused, counts as OK.
TEST_F(Salida, EscapeIsCancelAndEnterIsOk) {
    Abierta();
    AlMostrarseElAviso([](WAvisoFrec& aviso) { Pulsa(&aviso, Qt::Key_Escape); });
    w->close();
    EXPECT_TRUE(w->AvisoFrec->Cancelar);
    EXPECT_TRUE(w->isVisible());
    AlMostrarseElAviso([](WAvisoFrec& aviso) { Pulsa(aviso.CBNoVerMas, Qt::Key_Return); });
    w->close();
    EXPECT_FALSE(w->AvisoFrec->Cancelar);
    EXPECT_FALSE(w->isVisible());
}

// The notice beeps once when shown, and the button adds one by the setting. For 0 and 1 both
// buttons beep. For 2 only OK beeps, so Cancel gives 1. For 3 neither beeps.
TEST_F(Salida, TheNoticeBeepsWhenShownAndItsButtonsBeepByTheSetting) {
    struct Caso { int senyal; bool aceptar; int pitidos; };
    const Caso casos[] = {
        {0, true, 2}, {0, false, 2}, {1, true, 2}, {1, false, 2},
        {2, true, 2}, {2, false, 1}, {3, true, 1}, {3, false, 1},
    };
    Abierta();
    for (const Caso& c : casos) {
        SCOPED_TRACE(QString("senyal %1 aceptar %2").arg(c.senyal).arg(c.aceptar).toStdString());
        modulo::Estado().SenyalAcustica = c.senyal;
        // The count is reset in each case, so only that case's beeps are counted.
        w->AvisoFrec->Pitidos = 0;
        w->AvisoFrec->Cancelar = false;
        AlMostrarseElAviso([&](WAvisoFrec& aviso) { (c.aceptar ? aviso.BAceptar : aviso.BCancelar)->click(); });
        w->AvisoFrec->Muestra();
        EXPECT_EQ(w->AvisoFrec->Pitidos, c.pitidos);
    }
}

TEST_F(Salida, AMissingConfigurationRecordEndsWithoutTheNotice) {
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    // With TRACE.YES in the program folder, the error is also written to the trace checked below.
    testsupport::WriteFile(prog + "/TRACE.YES", "");
    Abierta();
    qunsetenv("XDG_RUNTIME_DIR");
    Sql("config.mdb", "DELETE FROM Configuracion");
    // OK answers the one message that is expected.
    script->Answer(prompt::OK);
    w->close();
    ASSERT_EQ(script->Prompts().size(), 1u);
    EXPECT_EQ(Mensaje(0).text, "Configuration record missing");
    EXPECT_EQ(Mensaje(0).title, "Configuration error");
    EXPECT_EQ(Mensaje(0).icon, prompt::Critical);
    EXPECT_TRUE(TrazaCallbook().contains(" Configuration record missing in AvisoSalir (Bralto)\r\n"));
    EXPECT_EQ(Fines(), QStringList({"SalirPrograma"}));
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->AvisoFrec->isVisible());
}

// Without the Bralto record the place cannot be stored, but EstBralto is still written.
TEST_F(Salida, WithoutABraltoRecordTheEndStillStoresTheState) {
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    testsupport::WriteFile(prog + "/TRACE.YES", "");
    Sql("config.mdb", "UPDATE Configuracion SET SacarAvCallb = 0");
    Abierta();
    qunsetenv("XDG_RUNTIME_DIR");
    Sql("config.mdb", "DELETE FROM Bralto");
    // The state is set to 1 first, so reading 0 afterwards proves the end wrote it.
    Sql("config.mdb", "UPDATE Configuracion2 SET EstBralto = 1");
    script->Answer(prompt::OK);
    w->close();
    ASSERT_EQ(script->Prompts().size(), 1u);
    EXPECT_EQ(Mensaje(0).text, "Configuration data record not found");
    const QString traza = QString::fromLatin1(testsupport::ReadFile(dir.file("Trace_Doruna.trz")));
    EXPECT_TRUE(traza.contains(" Configuration data record not found in FinBralto\r\n")) << traza.toStdString();
    EXPECT_EQ(EstadoGuardado(), 0);
    EXPECT_EQ(Fines(), QStringList({"SalirPrograma"}));
}

TEST_F(Salida, ThePlaceAndStateComeBackAtTheNextStart) {
    Sql("config.mdb", "UPDATE Configuracion SET SacarAvCallb = 0");
    // Normal, then maximized, then minimized: a minimized window stores only its state
    // and keeps the place stored before.
    Abierta();
    w->PonPosicion(450, 600);
    w->PonTamanyo(6600, 9300);
    Procesa();
    w->close();
    EXPECT_EQ(LugarGuardado(), QList<int>({450, 600, 6600, 9300}));
    EXPECT_EQ(EstadoGuardado(), 0);

    // Module state is reset between starts, so each open reads what the last close stored.
    modulo::ReiniciaEstado();
    Abierta();
    EXPECT_EQ(w->PosX(), 450);
    EXPECT_EQ(w->PosY(), 600);
    EXPECT_EQ(w->Ancho(), 6600);
    EXPECT_EQ(w->Alto(), 9300);
    EXPECT_EQ(w->EstadoVentana(), 0);
    // State 1 is minimized, and closing it stores only the state.
    w->PonEstadoVentana(1);
    Procesa();
    ASSERT_TRUE(w->isMinimized());
    w->close();
    EXPECT_EQ(LugarGuardado(), QList<int>({450, 600, 6600, 9300}));
    EXPECT_EQ(EstadoGuardado(), 1);

    modulo::ReiniciaEstado();
    Abierta();
    EXPECT_TRUE(w->isMinimized());
    EXPECT_EQ(w->EstadoVentana(), 1);
    w->PonEstadoVentana(2);
    Procesa();
    ASSERT_TRUE(w->isMaximized());
    w->close();
    EXPECT_EQ(EstadoGuardado(), 2);

    modulo::ReiniciaEstado();
    Abierta();
    EXPECT_TRUE(w->isMaximized());
    EXPECT_EQ(w->EstadoVentana(), 2);
}
