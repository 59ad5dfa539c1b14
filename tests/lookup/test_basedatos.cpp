// The start-up's database steps when they fail: a file held by another process, an
// engine that cannot start, and the retry after the real maintenance.
#include "tests/lookup/fixture_ventana.h"

#include "maintenance/mantenimiento_pruebas.h"
#include "platform/db_pruebas.h"
#include "maintenance/wprogreso.h"

#include "tests/support/botonesqt.h"

#include <QDir>
#include <QProgressBar>
#include <cmath>
#include <utility>
#include <sys/stat.h>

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

// Tracing on into the test's own folder, where the maintenance's runs are counted.
class PasosBaseDatos : public VentanaTest {
protected:
    QByteArray tmpAntes;
    void SetUp() override {
        VentanaTest::SetUp();
        tmpAntes = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());  // the user's own folder, made 0700
        testsupport::WriteFile(prog + "/TRACE.YES", "");
        mantenimiento::ReiniciaEstado();
    }
    void TearDown() override {
        mantenimiento::ReiniciaEstado();
        VentanaTest::TearDown();
        if (tmpAntes.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", tmpAntes);
    }
    QString Traza() const { return QString::fromLatin1(testsupport::ReadFile(dir.file("Trace_Doruna.trz"))); }
    int Compactaciones() const { return Traza().count("Entering CompactarLaBD"); }
    // A place and state of the last run, none of them the window's defaults.
    const QList<int> kLugar{600, 300, 7200, 9000, 2};
    void GuardaLugar() {
        Sql("config.mdb", "UPDATE Bralto SET PosX = 600, PosY = 300, Ancho = 7200, Alto = 9000");
        Sql("config.mdb", "UPDATE Configuracion2 SET EstBralto = 2");
    }
    QList<int> LugarYEstado() { return LugarGuardado() << EstadoGuardado(); }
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
    EXPECT_TRUE(Fines().isEmpty());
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
    EXPECT_EQ(Fines(), QStringList({"SalirPrograma"}));
    EXPECT_EQ(Compactaciones(), 0);
    // The configuration was open, but the window never showed: the place of the last
    // run stays.
    EXPECT_EQ(LugarYEstado(), kLugar);
}

TEST_F(PasosBaseDatos, AnEngineThatCannotStartEndsAtOnceWithoutAWord) {
    dao::InjectStartFailureForTest(true);
    EXPECT_FALSE(Arranca());
    dao::InjectStartFailureForTest(false);
    EXPECT_TRUE(script->Prompts().empty());
    EXPECT_EQ(Fines(), QStringList({"TerminaYa"}));
    EXPECT_EQ(Compactaciones(), 0);
}

TEST_F(PasosBaseDatos, AFailedMaintenanceIsToldAndTheQuestionComesAgainUntilTheStepOpens) {
    // The IOTA database does not open; the maintenance fails on a log lacking a field
    // that its repair needs, before it reaches the IOTA database.
    const QString iota = prog + "/awards/iota.mdb";
    Estropea(iota);
    Sql("log.mdb", "ALTER TABLE log DROP COLUMN QSLManager");
    int preguntas = 0;
    script->Fallback([&](const prompt::Recorded& p) -> std::optional<QString> {
        if (p.message.buttons == prompt::OKOnly) return "OK";
        if (++preguntas == 2) Repara(iota);  // the user puts the file back meanwhile
        return preguntas <= 2 ? "Yes" : "No";
    });
    ASSERT_TRUE(Arranca());
    ASSERT_EQ(script->Prompts().size(), 4u);
    const QString pregunta = "Error 3343 Opening IOTA database " + iota + " Unrecognized database format '" + iota +
                             "'.\r\n Do you want to retry?";
    for (int i : {0, 2}) {
        EXPECT_EQ(Mensaje(i).text, pregunta);
        EXPECT_EQ(Mensaje(i).buttons, prompt::YesNo);
        EXPECT_EQ(Mensaje(i).icon, prompt::Critical);
        EXPECT_EQ(Mensaje(i).title, Aviso);
    }
    for (int i : {1, 3}) {
        EXPECT_TRUE(Mensaje(i).text.startsWith("Error 3265 in CompactarLaBD. ")) << Mensaje(i).text.toStdString();
        EXPECT_EQ(Mensaje(i).icon, prompt::Critical);
        EXPECT_EQ(Mensaje(i).title, Aviso);
    }
    EXPECT_TRUE(Traza().contains("Error 3265 in CompactarLaBD. "));
    // The question's error, which names the file, is traced too.
    EXPECT_EQ(TrazaCallbook().count(" Error 3343 Opening IOTA database " + iota), 2);
    EXPECT_EQ(Compactaciones(), 2);
    EXPECT_FALSE(modulo::Estado().dbLog.IsOpen());
    EXPECT_FALSE(modulo::Estado().dbDirecc.IsOpen());
    EXPECT_TRUE(w->HayIOTA);
    EXPECT_EQ(w->LIndicativo->text(), "Callsign:");  // the start-up went on to its end
    EXPECT_TRUE(Fines().isEmpty());
}

namespace {

QString Irreparable(const QString& ruta) {
    return "The database " + ruta + " is damaged and cannot be repaired: nothing could be read from it. It is left as "
                                    "it was.";
}

}  // namespace

// Damaged files at the start: one question, then one notice for each damaged file, and
// Bralto comes up; a file beyond repair is never asked about again.
TEST_F(PasosBaseDatos, DamagedFilesTakeOneQuestionAndOneNoticeEachAndBraltoComesUp) {
    // The program folder is made anew for each case.
    auto log = [&] { return prog + "/log.mdb"; };
    auto iota = [&] { return prog + "/awards/iota.mdb"; };
    auto config = [&] { return prog + "/config.mdb"; };
    auto tablas = [&] { return prog + "/tablas.mdb"; };
    const struct Caso {
        const char* nombre;
        std::function<void()> estropea;
        std::function<QStringList()> textos;  // what the user is asked and told, in order (how each begins)
        bool arranca, hayIOTA;
        QStringList fines;
    } casos[] = {
        {"a torn log and an IOTA database beyond repair",
         [&] {
             Sql("log.mdb", testsupport::AddQsosSql(2000));
             testsupport::TearPage(log(), 20);
             Estropea(iota());
         },
         [&] {
             return QStringList{"Error 3343 Opening IOTA database " + iota(),
                                "The database " + log() + " was damaged and has been repaired: ",
                                Irreparable(iota()) + " Bralto goes on without it: it shows no IOTA names."};
         },
         true, false, {}},
        {"a damaged IOTA database", [&] { testsupport::TearPage(iota(), 1); },
         [&] {
             return QStringList{"Error 3343 Opening IOTA database " + iota(),
                                "The database " + iota() + " was damaged and has been repaired: "};
         },
         true, true, {}},
        {"a damaged configuration", [&] { testsupport::TearPage(config(), 1); },
         [&] {
             return QStringList{"Error 3343 Opening CONFIG database Unrecognized database format '" + config() + "'.",
                                "The database " + config() + " was damaged and has been repaired: "};
         },
         true, true, {}},
        {"a tables file beyond repair", [&] { Estropea(tablas()); },
         [&] {
             return QStringList{"Error 3343 Opening TABLAS database ",
                                Irreparable(tablas()) + " Bralto cannot work without it and ends."};
         },
         false, false, {"SalirPrograma"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        CarpetaNueva(QString(c.nombre).replace(' ', '_'));
        c.estropea();
        script->Fallback([](const prompt::Recorded& p) -> std::optional<QString> {
            return p.message.buttons == prompt::YesNo ? "Yes" : "OK";
        });
        EXPECT_EQ(Arranca(), c.arranca);
        QStringList vistos;
        for (const auto& p : script->Prompts()) vistos << p.message.text;
        const QStringList textos = c.textos();
        ASSERT_EQ(vistos.size(), textos.size()) << vistos.join("\n").toStdString();
        for (qsizetype i = 0; i < textos.size(); ++i)
            EXPECT_TRUE(vistos[i].startsWith(textos[i])) << vistos[i].toStdString();
        EXPECT_EQ(Fines(), c.fines);
        if (c.arranca) {
            EXPECT_EQ(w->HayIOTA, c.hayIOTA);
            EXPECT_EQ(w->LIndicativo->text(), "Callsign:");
        }
    }
}

// Where the configuration is opened, Yes repairs it; beyond repair, the user picks
// another file and is not asked about that one again.
TEST_F(PasosBaseDatos, AConfigurationBeyondRepairIsToldAndTheUserPicksAnother) {
    const QString config = prog + "/config.mdb";
    const QString otra = prog + "/otra.mdb";
    ASSERT_TRUE(QFile::copy(config, otra));
    Estropea(config);
    script->Answer(prompt::Yes).Answer(prompt::OK).ChooseFile(otra);
    ASSERT_TRUE(Arranca());
    ASSERT_EQ(script->Prompts().size(), 3u);
    EXPECT_TRUE(Mensaje(0).text.startsWith("Error 3343 Opening CONFIG database "));
    EXPECT_EQ(Mensaje(1).text, Irreparable(config));
    EXPECT_TRUE(script->Prompts()[2].isFileDialog);
    EXPECT_EQ(modulo::Estado().dbConfig.Name(), otra);
    EXPECT_TRUE(modulo::EsIrreparable(config));
    EXPECT_EQ(Compactaciones(), 0);
    EXPECT_TRUE(Fines().isEmpty());
}

namespace {
ino_t Inodo(const QString& ruta) {
    struct stat st {};
    return ::stat(QFile::encodeName(ruta).constData(), &st) == 0 ? st.st_ino : 0;
}
}  // namespace

TEST_F(PasosBaseDatos, YesCompactsRepairsAndRebuildsAndBraltoComesUpOnTheRepairedDatabases) {
    // The shared tables and the awards live in the fallback data folder.
    const QString datos = dir.file("alternativa");
    ASSERT_TRUE(QDir().mkpath(datos));
    ASSERT_TRUE(QDir().rename(prog + "/tablas.mdb", datos + "/tablas.mdb"));
    ASSERT_TRUE(QDir().rename(prog + "/awards", datos + "/awards"));
    // A log with a QSO whose entity, zone and continent were lost and statistics gone
    // wrong, an address-book record with empty fields.
    Sql("log.mdb", "UPDATE log SET CodDXCC = 0, ZonaCQ = 0, Continente = NULL, IndUsado = 'EA3BRL' WHERE "
                   "Estacion = 'DL1ABC'");
    Sql("log.mdb", "DELETE FROM EntidadesDxcc");
    Sql("log.mdb", "UPDATE locators SET NroQSOs = 9");
    Sql("direcc.mdb", "UPDATE direcc SET Telefono = NULL, NroQSOs = NULL WHERE Indicativo = 'DL1ABC'");
    const QStringList ficheros = {prog + "/config.mdb", prog + "/log.mdb", prog + "/direcc.mdb",
                                  prog + "/work.mdb",   prog + "/vhf.mdb", datos + "/tablas.mdb"};
    std::vector<ino_t> antes;
    for (const QString& f : ficheros) antes.push_back(testsupport::HeldInode(f, dir.file("retenidos")));

    // The IOTA database cannot be opened; the user restores it and answers Yes.
    const QString iota = datos + "/awards/iota.mdb";
    Estropea(iota);
    // Only once: a maintenance that fails would have the question come again.
    bool respondida = false;
    script->Fallback([&](const prompt::Recorded&) -> std::optional<QString> {
        if (std::exchange(respondida, true)) return "No";
        Repara(iota);
        return "Yes";
    });
    QStringList textos;
    bool barra = false;
    mantenimiento::PonAlRefrescar([&](mantenimiento::WProgreso& v) {
        EXPECT_TRUE(v.isVisible());
        if (textos.isEmpty() || textos.last() != v.Label1->text()) textos << v.Label1->text();
        barra = barra || v.ProgressBar1->isVisible();
    });

    ASSERT_TRUE(Arranca());
    ASSERT_EQ(script->Prompts().size(), 1u);
    EXPECT_TRUE(Mensaje(0).text.startsWith("Error 3343 Opening IOTA database " + iota));
    EXPECT_EQ(Compactaciones(), 1);
    EXPECT_TRUE(Traza().contains("Leaving CompactarLaBD"));
    // The configured language's texts, though the start-up has not read it yet.
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_EQ(textos.first(), "Updating the address book...");
    EXPECT_FALSE(textos.contains("Lang #0!"));
    EXPECT_TRUE(barra);

    // Every database compacted where it lies, the tables in their own folder.
    for (size_t i = 0; i < ficheros.size(); ++i) EXPECT_EQ(Inodo(ficheros[i]), antes[i]) << ficheros[i].toStdString();
    EXPECT_FALSE(QFileInfo::exists(prog + "/tablas.mdb"));
    EXPECT_EQ(QDir(prog).entryList({"W*"}, QDir::Files | QDir::CaseSensitive), QStringList());
    EXPECT_EQ(QDir(datos).entryList({"W*"}, QDir::Files | QDir::CaseSensitive), QStringList());

    // The QSO repaired, the statistics counted again, the address book filled.
    EXPECT_EQ(Valor("log.mdb", "SELECT CodDXCC FROM log WHERE Estacion = 'DL1ABC'").toInt(), 230);
    EXPECT_EQ(Valor("log.mdb", "SELECT ZonaCQ FROM log WHERE Estacion = 'DL1ABC'").toInt(), 14);
    EXPECT_EQ(Valor("log.mdb", "SELECT Continente FROM log WHERE Estacion = 'DL1ABC'").toString(), "EU");
    EXPECT_EQ(Valor("log.mdb", "SELECT COUNT(*) FROM EntidadesDxcc").toInt(), 13);
    EXPECT_EQ(Valor("log.mdb", "SELECT SUM(NroQSOs) FROM locators").toInt(), 13);
    EXPECT_EQ(Valor("direcc.mdb", "SELECT Telefono FROM direcc WHERE Indicativo = 'DL1ABC'").toString(), "");
    EXPECT_EQ(Valor("direcc.mdb", "SELECT NroQSOs FROM direcc WHERE Indicativo = 'DL1ABC'").toInt(), 0);

    // Bralto came up on them.
    EXPECT_FALSE(modulo::Estado().dbLog.IsOpen());
    EXPECT_FALSE(modulo::Estado().dbDirecc.IsOpen());
    EXPECT_TRUE(modulo::Estado().dbConfig.IsOpen());
    EXPECT_EQ(modulo::Estado().dbTablas.Name(), datos + "/tablas.mdb");
    EXPECT_TRUE(w->HayIOTA);
    EXPECT_EQ(w->LIndicativo->text(), "Callsign:");
    EXPECT_TRUE(Fines().isEmpty());
}

TEST_F(PasosBaseDatos, NoEndsTheProgramWithoutTheMaintenance) {
    const QString iota = prog + "/awards/iota.mdb";
    Estropea(iota);
    script->Answer(prompt::No);
    EXPECT_FALSE(Arranca());
    ASSERT_EQ(script->Prompts().size(), 1u);
    EXPECT_TRUE(Mensaje(0).text.startsWith("Error 3343 Opening IOTA database " + iota + " Unrecognized"))
        << Mensaje(0).text.toStdString();
    EXPECT_EQ(Compactaciones(), 0);
    EXPECT_EQ(Fines(), QStringList({"SalirPrograma"}));
    EXPECT_FALSE(w->HayIOTA);
}

TEST_F(PasosBaseDatos, CancelInThePickerForADamagedConfigurationEndsTheProgramWritingNothing) {
    const QString config = prog + "/config.mdb";
    Estropea(config);
    const QByteArray ini = testsupport::ReadFile(prog + "/Doruna.ini");
    const QByteArray danyada = testsupport::ReadFile(config);
    script->Answer(prompt::No).CancelFile();
    EXPECT_FALSE(Arranca());
    ASSERT_EQ(script->Prompts().size(), 2u);
    EXPECT_TRUE(Mensaje(0).text.startsWith("Error 3343 Opening CONFIG database Unrecognized database format '" +
                                           config + "'."));
    EXPECT_TRUE(script->Prompts()[1].isFileDialog);
    EXPECT_EQ(Fines(), QStringList({"FinPrograma"}));
    EXPECT_EQ(testsupport::ReadFile(prog + "/Doruna.ini"), ini);
    EXPECT_EQ(testsupport::ReadFile(config), danyada);
    EXPECT_EQ(Compactaciones(), 0);
}

// The configuration is open by then: Qt's buttons already speak the user's language.
TEST_F(PasosBaseDatos, TheRetryQuestionsButtonsSpeakTheUsersLanguage) {
    for (const BotonesQt& esperados : BotonesPorIdioma()) {
        SCOPED_TRACE(esperados.idioma);
        CarpetaNueva(QString("doruna%1").arg(esperados.idioma));
        Sql("config.mdb", "UPDATE Configuracion SET Idioma = ?", {esperados.idioma});
        Estropea(prog + "/awards/iota.mdb");
        BotonesQt vistos{};
        script->Fallback([&](const prompt::Recorded&) {
            vistos = BotonesActuales();
            return QString("No");
        });
        EXPECT_FALSE(Arranca());
        EXPECT_EQ(vistos, esperados);
    }
    modulo::TraduceQt(2);
}

TEST_F(PasosBaseDatos, NoTablasAnywhereAnsweredNoStoresNoWindowPlace) {
    QFile::remove(prog + "/tablas.mdb");  // and the fallback folder has none either
    GuardaLugar();
    script->Answer(prompt::No);
    EXPECT_FALSE(Arranca());
    ASSERT_EQ(script->Prompts().size(), 1u);
    EXPECT_TRUE(Mensaje(0).text.startsWith("Error 3024 Opening TABLAS database ")) << Mensaje(0).text.toStdString();
    EXPECT_EQ(Fines(), QStringList({"SalirPrograma"}));
    EXPECT_EQ(LugarYEstado(), kLugar);
}
