// Damaged databases in the maintenance: each step repairs its file by salvage and tells
// the user what was saved; a file nothing can be read from is told once and left as it was.
#include "tests/maintenance/fixture_mantenimiento.h"

#include "platform/db_repair.h"

#include <QRandomGenerator>

namespace {

void Ruido(const QString& ruta) {
    QByteArray ruido(32 * 1024, '\0');
    QRandomGenerator semilla{11};
    for (char& c : ruido) c = char(semilla.bounded(256));
    testsupport::WriteFile(ruta, ruido);
}

QStringList CopiasDanyadas(const QString& ruta) {
    const QFileInfo f(ruta);
    QStringList copias = f.dir().entryList({f.fileName() + ".damaged-*"}, QDir::Files);
    copias.removeIf([](const QString& n) { return n.endsWith("-wal") || n.endsWith("-journal"); });
    return copias;
}

}  // namespace

class Salvamento : public MantenimientoTest {
protected:
    // The rows of every table of a database, table by table.
    QStringList Cuentas(const QString& fichero) {
        QStringList cuentas;
        for (const QString& t : Filas(fichero, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
            cuentas << t + "=" + Valor(fichero, "SELECT COUNT(*) FROM \"" + t + "\"").toString();
        return cuentas;
    }
};

// With its first page lost, each database of the folder is repaired by the step that
// first uses it: every row is saved (the schema is the project's), the user is told so,
// the trace says the same, and the damaged file is kept beside it.
TEST_F(Salvamento, EachStepRepairsItsDamagedFileAndTellsWhatWasSaved) {
    // Without the schema's page, which page held which table is a guess: the notice says
    // rows may have been lost.
    const struct {
        const char* paso;
        std::function<void()> ejecuta;
        const char* fichero;
        int tablas;
        const char* quizas;
    } casos[] = {
        {"RebuildDirecc", mantenimiento::RebuildDirecc, "direcc.mdb", 1, "direcc"},
        {"CompactarLog", mantenimiento::CompactarLog, "log.mdb", 3, "log, locators, EntidadesDxcc"},
        {"CompactarConfig", mantenimiento::CompactarConfig, "config.mdb", 4,
         "Configuracion, Configuracion2, Version, Bralto"},
        {"CompactarVhf", mantenimiento::CompactarVhf, "vhf.mdb", 1, "vhf"},
        {"ReparaIOTA", mantenimiento::ReparaIOTA, "awards/iota.mdb", 1, "References"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.paso);
        CarpetaNueva(c.paso);
        Arranque();
        const QString ruta = Ruta(c.fichero);
        const QStringList antes = Cuentas(c.fichero);
        long filas = 0;
        for (const QString& t : antes) filas += t.section('=', 1).toLong();
        testsupport::TearPage(ruta, 1);
        const QByteArray danyado = testsupport::ReadFile(ruta);
        script->Answer(prompt::OK);

        c.ejecuta();

        EXPECT_FALSE(dao::IsDamaged(ruta));
        EXPECT_EQ(Cuentas(c.fichero), antes);
        const QStringList copias = CopiasDanyadas(ruta);
        ASSERT_EQ(copias.size(), 1);
        const QString copia = QFileInfo(ruta).absolutePath() + "/" + copias[0];
        EXPECT_EQ(testsupport::ReadFile(copia), danyado);
        ASSERT_EQ(script->Prompts().size(), 1u);
        const QString texto = QString("The database %1 was damaged and has been repaired: %2 rows of %3 tables were "
                                      "saved. Rows may have been lost from: %4.\nThe damaged file is kept as:\n%5")
                                  .arg(ruta)
                                  .arg(filas)
                                  .arg(c.tablas)
                                  .arg(c.quizas, copia);
        EXPECT_EQ(Mensaje(0).text, texto);
        EXPECT_EQ(Mensaje(0).icon, prompt::Information);
        EXPECT_EQ(Mensaje(0).buttons, prompt::OKOnly);
        EXPECT_EQ(Mensaje(0).title, "Attention");
        EXPECT_TRUE(LineasTraza().contains(QString(c.paso) + ": " + ruta + " is damaged; repairing it"));
        EXPECT_TRUE(LineasTraza().contains(QString(c.paso) + ": " + QString(texto).replace('\n', ' ')))
            << Traza().toStdString();
        EXPECT_TRUE(fines.isEmpty());
    }
}

// A torn page of the log's table: its QSOs are lost, the rest saved, and the notice says
// from which table rows were lost, in the configured language.
TEST_F(Salvamento, TheNoticeNamesTheTablesThatLostRowsInTheUsersLanguage) {
    const struct {
        int idioma;
        const char* titulo;
        const char* texto;
    } casos[] = {
        {1, "Atención",
         "La base de datos %1 estaba dañada y se ha reparado: se han salvado %2 registros de 3 tablas. Puede que se "
         "hayan perdido registros de: log.\nEl fichero dañado se guarda como:\n%3"},
        {2, "Attention",
         "The database %1 was damaged and has been repaired: %2 rows of 3 tables were saved. Rows may have been lost "
         "from: log.\nThe damaged file is kept as:\n%3"},
        {3, "Atenció",
         "La base de dades %1 estava malmesa i s'ha reparat: s'han salvat %2 registres de 3 taules. Potser s'han "
         "perdut registres de: log.\nEl fitxer malmès es guarda com a:\n%3"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.idioma);
        CarpetaNueva(QString("idioma%1").arg(c.idioma));
        Sql("config.mdb", "UPDATE Configuracion SET Idioma = ?", {c.idioma});
        // A log of many QSOs, one leaf of them torn.
        Sql("log.mdb", testsupport::AddQsosSql(3900));
        const long total = Valor("log.mdb", "SELECT COUNT(*) FROM log").toLongLong();
        const auto [pagina, enLaPagina] = testsupport::LeafPage(Ruta("log.mdb"), "log", 30);
        const long estadisticas = Valor("log.mdb", "SELECT (SELECT COUNT(*) FROM locators) + "
                                                   "(SELECT COUNT(*) FROM EntidadesDxcc)").toLongLong();
        Arranque();
        testsupport::TearPage(Ruta("log.mdb"), pagina);
        script->Answer(prompt::OK);

        mantenimiento::CompactarLog();

        const long salvados = Valor("log.mdb", "SELECT COUNT(*) FROM log").toLongLong();
        EXPECT_EQ(salvados, total - enLaPagina);
        const QStringList copias = CopiasDanyadas(Ruta("log.mdb"));
        ASSERT_EQ(copias.size(), 1);
        ASSERT_EQ(script->Prompts().size(), 1u);
        EXPECT_EQ(Mensaje(0).text, QString::fromUtf8(c.texto)
                                       .arg(Ruta("log.mdb"))
                                       .arg(salvados + estadisticas)
                                       .arg(prog + "/" + copias[0]));
        EXPECT_EQ(Mensaje(0).title, QString::fromUtf8(c.titulo));
        // The log is open again for the rebuild that follows.
        EXPECT_TRUE(modulo::Estado().dbLog.IsOpen());
    }
}

// Random bytes: nothing to read. The user is told once that the file is left as it was;
// the log's reopening then offers the file picker, as for any log that will not open,
// and the file is not looked at again in this run.
TEST_F(Salvamento, AFileNothingCanBeReadFromIsToldOnceAndLeftAsItWas) {
    Arranque();
    const QString log = Ruta("log.mdb");
    const QString otro = Ruta("otro.mdb");
    ASSERT_TRUE(QFile::copy(log, otro));
    Ruido(log);
    const QByteArray ruido = testsupport::ReadFile(log);
    script->Answer(prompt::OK).ChooseFile(otro);

    mantenimiento::CompactarLog();

    ASSERT_EQ(script->Prompts().size(), 2u);
    EXPECT_EQ(Mensaje(0).text, "The database " + log +
                                   " is damaged and cannot be repaired: nothing could be read from it. It is left as "
                                   "it was.");
    EXPECT_EQ(Mensaje(0).icon, prompt::Critical);
    EXPECT_TRUE(script->Prompts()[1].isFileDialog);
    EXPECT_EQ(modulo::Estado().dbLog.Name(), otro);
    EXPECT_EQ(testsupport::ReadFile(log), ruido);
    EXPECT_TRUE(CopiasDanyadas(log).isEmpty());
    EXPECT_TRUE(modulo::EsIrreparable(log));

    // The IOTA database, optional: the program goes on without it, and says so.
    const QString iota = Ruta("awards/iota.mdb");
    Ruido(iota);
    script->Answer(prompt::OK);
    mantenimiento::ReparaIOTA();
    ASSERT_EQ(script->Prompts().size(), 3u);
    EXPECT_EQ(Mensaje(2).text, "The database " + iota +
                                   " is damaged and cannot be repaired: nothing could be read from it. It is left as "
                                   "it was. Bralto goes on without it: it shows no IOTA names.");
    mantenimiento::ReparaIOTA();  // known now: nothing more is asked or told
    EXPECT_EQ(script->Prompts().size(), 3u);
    EXPECT_TRUE(fines.isEmpty());
}

// The whole maintenance on a folder with a torn log and a damaged IOTA database: one
// notice per damaged file, every other file as the maintenance leaves a sound one.
TEST_F(Salvamento, TheMaintenanceRepairsEveryDamagedFileOnceAndRunsToItsEnd) {
    Sql("log.mdb", testsupport::AddQsosSql(2000));
    const long total = Valor("log.mdb", "SELECT COUNT(*) FROM log").toLongLong();
    const auto [pagina, enLaPagina] = testsupport::LeafPage(Ruta("log.mdb"), "log", 10);
    Arranque();
    testsupport::TearPage(Ruta("log.mdb"), pagina);
    testsupport::TearPage(Ruta("awards/iota.mdb"), 2);
    script->Fallback([](const prompt::Recorded& p) -> std::optional<QString> {
        EXPECT_EQ(p.message.buttons, prompt::OKOnly) << p.message.text.toStdString();
        return "OK";
    });

    EXPECT_TRUE(mantenimiento::CompactarLaBDDesdeArranque(prog + "/tablas.mdb"));

    ASSERT_EQ(script->Prompts().size(), 2u);
    EXPECT_TRUE(Mensaje(0).text.startsWith("The database " + Ruta("log.mdb") + " was damaged"));
    EXPECT_TRUE(Mensaje(1).text.startsWith("The database " + Ruta("awards/iota.mdb") + " was damaged"));
    EXPECT_TRUE(LineasTraza().contains("Leaving CompactarLaBD"));
    EXPECT_EQ(Valor("log.mdb", "SELECT COUNT(*) FROM log").toLongLong(), total - enLaPagina);
    // The statistics were counted again from the saved QSOs.
    EXPECT_EQ(Valor("log.mdb", "SELECT SUM(NroQSOs) FROM EntidadesDxcc").toLongLong(), total - enLaPagina);
    for (const char* f : {"log.mdb", "config.mdb", "tablas.mdb", "direcc.mdb", "work.mdb", "vhf.mdb", "awards/iota.mdb"})
        EXPECT_FALSE(dao::IsDamaged(Ruta(f))) << f;
    EXPECT_EQ(CopiasDanyadas(Ruta("log.mdb")).size(), 1);
    EXPECT_EQ(CopiasDanyadas(Ruta("config.mdb")).size(), 0);
    EXPECT_TRUE(fines.isEmpty());
}
