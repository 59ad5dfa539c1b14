// The start-up's database steps when they fail: a file held by another process, an
// engine that cannot start, and the retry after the maintenance.
#include "tests/lookup/fixture_ventana.h"

namespace {

const QString Aviso = "Warning !";

// A file that is not a database, keeping a good copy beside it.
void Estropea(const QString& ruta) {
    ASSERT_TRUE(QFile::copy(ruta, ruta + ".bueno"));
    testsupport::WriteFile(ruta, QByteArray("not a database at all, just some text").repeated(20));
}

void Repara(const QString& ruta) {
    QFile::remove(ruta);
    ASSERT_TRUE(QFile::copy(ruta + ".bueno", ruta));
}

}  // namespace

class PasosBaseDatos : public VentanaTest {
protected:
    // A place and state of the last run, none of them the window's defaults.
    const QList<int> kLugar{600, 300, 7200, 9000, 2};
    void GuardaLugar() {
        Sql("config.mdb", "UPDATE Bralto SET PosX = 600, PosY = 300, Ancho = 7200, Alto = 9000");
        Sql("config.mdb", "UPDATE Configuracion2 SET EstBralto = 2");
    }
    QList<int> LugarGuardado() {
        QList<int> l;
        for (const char* campo : {"PosX", "PosY", "Ancho", "Alto"})
            l << int(std::lround(Valor("config.mdb", QString("SELECT %1 FROM Bralto").arg(campo)).toDouble()));
        l << Valor("config.mdb", "SELECT EstBralto FROM Configuracion2").toInt();
        return l;
    }
};

TEST_F(PasosBaseDatos, AConfigurationHeldByAnotherProcessIsToldAndOpensOnceFree) {
    const QString config = prog + "/config.mdb";
    testsupport::Helper holder("dbholder", {config, "exclusive"});
    ASSERT_EQ(holder.WaitReady(), "ready");
    script->Answer(prompt::OK).Fallback([&](const prompt::Recorded& p) -> std::optional<QString> {
        EXPECT_TRUE(p.isFileDialog);
        holder.Stop();  // the other program lets it go while the user looks for a file
        return config;
    });
    ASSERT_TRUE(Arranca());
    ASSERT_EQ(script->Prompts().size(), 2u);
    EXPECT_EQ(Mensaje(0).text, "File " + config + " already open. Make sure it's not locked by another program.");
    EXPECT_EQ(script->Prompts()[1].fileDialog.title, "Select the configuration file to use");
    EXPECT_TRUE(modulo::Estado().dbConfig.IsOpen());
    EXPECT_TRUE(fines.isEmpty());
}

TEST_F(PasosBaseDatos, TablasHeldByAnotherBraltoEndsAndStoresNoWindowPlace) {
    testsupport::Helper holder("dbholder", {prog + "/tablas.mdb", "exclusive"});
    ASSERT_EQ(holder.WaitReady(), "ready");
    GuardaLugar();
    script->Answer(prompt::OK);
    EXPECT_FALSE(Arranca());
    ASSERT_EQ(script->Prompts().size(), 1u);
    EXPECT_EQ(Mensaje(0).text, "DataBase already open. May be Bralto was already started");
    EXPECT_EQ(Mensaje(0).icon, prompt::Critical);
    EXPECT_EQ(Mensaje(0).buttons, prompt::OKOnly);
    EXPECT_EQ(Mensaje(0).title, Aviso);
    EXPECT_EQ(fines, QStringList({"SalirPrograma"}));
    EXPECT_EQ(compactaciones, 0);
    // The configuration was open, but the window never showed: the place of the last
    // run stays.
    EXPECT_EQ(LugarGuardado(), kLugar);
}

TEST_F(PasosBaseDatos, AnEngineThatCannotStartEndsAtOnceWithoutAWord) {
    dao::DBEngine::InjectStartFailureForTest(true);
    EXPECT_THROW(Arranca(), FinInmediato);
    dao::DBEngine::InjectStartFailureForTest(false);
    EXPECT_TRUE(script->Prompts().empty());
    EXPECT_EQ(fines, QStringList({"TerminaYa"}));
    EXPECT_EQ(compactaciones, 0);
}

TEST_F(PasosBaseDatos, YesRunsTheMaintenanceAndTheFailedStepAgainUntilItOpens) {
    const QString tablas = prog + "/tablas.mdb";
    Estropea(tablas);
    alCompactar = [&](int vez) {
        // The maintenance leaves the log and the address book open; the start-up closes them.
        modulo::Estado().WRKLog = dao::DBEngine::Instance().CreateWorkspace("WRKLog", "admin", "", 2);
        modulo::Estado().dbLog = modulo::Estado().WRKLog.OpenDatabase(prog + "/log.mdb");
        modulo::Estado().dbDirecc = modulo::Estado().WRKLog.OpenDatabase(prog + "/direcc.mdb");
        if (vez == 2) Repara(tablas);
    };
    script->Answer(prompt::Yes).Answer(prompt::Yes);
    ASSERT_TRUE(Arranca());
    ASSERT_EQ(script->Prompts().size(), 2u);
    const QString pregunta = "Error 3343 Opening TABLAS database Unrecognized database format '" + tablas + "'.\r\n" +
                             " Do you want to retry?";
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Mensaje(i).text, pregunta);
        EXPECT_EQ(Mensaje(i).buttons, prompt::YesNo);
        EXPECT_EQ(Mensaje(i).icon, prompt::Critical);
        EXPECT_EQ(Mensaje(i).title, Aviso);
    }
    EXPECT_EQ(compactaciones, 2);
    EXPECT_FALSE(modulo::Estado().dbLog.IsOpen());
    EXPECT_FALSE(modulo::Estado().dbDirecc.IsOpen());
    EXPECT_TRUE(modulo::Estado().dbTablas.IsOpen());
    EXPECT_EQ(w->LIndicativo->text(), "Callsign:");  // the start-up went on to its end
    EXPECT_TRUE(fines.isEmpty());
}

TEST_F(PasosBaseDatos, NoEndsTheProgramWithoutTheMaintenance) {
    const QString iota = prog + "/awards/iota.mdb";
    Estropea(iota);
    script->Answer(prompt::No);
    EXPECT_FALSE(Arranca());
    ASSERT_EQ(script->Prompts().size(), 1u);
    EXPECT_TRUE(Mensaje(0).text.startsWith("Error 3343 Opening IOTA database " + iota + " Unrecognized"))
        << Mensaje(0).text.toStdString();
    EXPECT_EQ(compactaciones, 0);
    EXPECT_EQ(fines, QStringList({"SalirPrograma"}));
    EXPECT_FALSE(w->HayIOTA);
}

TEST_F(PasosBaseDatos, NoTablasAnywhereAnsweredNoStoresNoWindowPlace) {
    QFile::remove(prog + "/tablas.mdb");  // and the fallback folder has none either
    GuardaLugar();
    script->Answer(prompt::No);
    EXPECT_FALSE(Arranca());
    ASSERT_EQ(script->Prompts().size(), 1u);
    EXPECT_TRUE(Mensaje(0).text.startsWith("Error 3024 Opening TABLAS database ")) << Mensaje(0).text.toStdString();
    EXPECT_EQ(fines, QStringList({"SalirPrograma"}));
    EXPECT_EQ(LugarGuardado(), kLugar);
}
