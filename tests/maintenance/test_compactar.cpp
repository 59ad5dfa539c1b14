// The maintenance's driver and compaction steps on a real program folder: the order of
// the steps, the progress texts, the "in use" question with a second process holding a
// file in a transaction, the error reports, missing optional files, and kills in the middle.
#include "tests/maintenance/fixture_mantenimiento.h"
#include "tests/support/botonesqt.h"

#include "platform/durable_pruebas.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QThread>

#include <csignal>
#include <sys/stat.h>

using mantenimiento::CompactarLaBD;

namespace {

// Gives the inode number of the file at ruta, or 0 when stat fails. The tests compare inodes
// before and after a step: a file compacted where it lies keeps its inode, while a file replaced
// by a renamed copy would get a new one.
ino_t Inodo(const QString& ruta) {
    struct stat st {};
    return ::stat(QFile::encodeName(ruta).constData(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// Each test gets its own freshly copied program folder, module state and prompt script from
// MantenimientoTest's SetUp, and these are reset in TearDown.
class Compactar : public MantenimientoTest {};

TEST_F(Compactar, TheDriverRunsItsStepsInOrderAndLeavesTheDatabasesOpenWithAllTheirRows) {
    Arranque();
    const QStringList ficheros = {"direcc.mdb", "log.mdb", "config.mdb", "tablas.mdb", "work.mdb", "vhf.mdb"};
    std::vector<ino_t> antes;
    for (const QString& f : ficheros) {
        // Pages freed in each file, which the compaction gives back.
        Sql(f, "CREATE TABLE relleno AS SELECT zeroblob(200000) AS x");
        // A 200000-byte blob created and then dropped leaves free pages behind, and the assertion
        // that follows proves they are there. The later check that freelist_count is 0 therefore
        // shows the compaction really ran.
        Sql(f, "DROP TABLE relleno");
        ASSERT_GT(Valor(f, "PRAGMA freelist_count").toInt(), 0) << f.toStdString();
        // The inode is taken before any step runs, so that each file can be shown afterwards to be
        // the same file.
        antes.push_back(Inodo(Ruta(f)));
    }

    // No answers are scripted, so any question the driver asked would show up in Prompts().
    CompactarLaBD();

    // This keeps only the driver's "Going to call" lines and its own entering and leaving lines,
    // and drops the lines each step traces. CompactarLog is expected twice: once before
    // RebuildTablaLocators and once after it.
    QStringList pasos;
    for (const QString& l : LineasTraza())
        if (l.startsWith("Going to call ") || l.endsWith("CompactarLaBD")) pasos << l;
    EXPECT_EQ(pasos, QStringList({"Entering CompactarLaBD", "Going to call RebuildDirecc", "Going to call CompactarDirecc",
                                  "Going to call CompactarLog", "Going to call RebuildTablaLocators",
                                  "Going to call CompactarLog", "Going to call CompactarConfig",
                                  "Going to call CompactarTablas", "Going to call ReparaIOTA", "Going to call CompactarWork",
                                  "Going to call CompactarVhf", "Leaving CompactarLaBD"}));
    const modulo::EstadoModulo& e = modulo::Estado();
    // The driver must leave the module's handles for the address book, log, configuration, tables
    // and VHF files open for the start-up that follows.
    for (const dao::Database* db : {&e.dbDirecc, &e.dbLog, &e.dbConfig, &e.dbTablas, &e.dbVhf})
        EXPECT_TRUE(db->IsOpen());
    EXPECT_EQ(e.dbLog.Name(), prog + "/log.mdb");
    // Unchanged inodes show that the compaction happened in place. A zero freelist shows that the
    // pages freed above were given back.
    for (qsizetype i = 0; i < ficheros.size(); ++i) {
        EXPECT_EQ(Inodo(Ruta(ficheros[i])), antes[size_t(i)]) << ficheros[i].toStdString();
        EXPECT_EQ(Valor(ficheros[i], "PRAGMA freelist_count").toInt(), 0) << ficheros[i].toStdString();
    }
    // Names beginning with W are the copies an older version made; none may be left in the program
    // folder.
    EXPECT_EQ(Copias(prog), QStringList());
    // These are the row counts of the copied demo folder. They are unchanged, so the compaction
    // lost no rows.
    EXPECT_EQ(Valor("log.mdb", "SELECT COUNT(*) FROM log").toInt(), 13);
    EXPECT_EQ(Valor("direcc.mdb", "SELECT COUNT(*) FROM direcc").toInt(), 3);
    EXPECT_EQ(Valor("vhf.mdb", "SELECT COUNT(*) FROM vhf").toInt(), 5);
    EXPECT_TRUE(script->Prompts().empty());
    EXPECT_TRUE(fines.isEmpty());

    // The address book's own trace of its compaction.
    const QStringList lineas = LineasTraza();
    // The address book traces its own three lines, in which it compacts the file onto the same
    // path.
    const qsizetype entra = lineas.indexOf("Entra en CompactarDirecc");
    ASSERT_GE(entra, 0);
    EXPECT_EQ(lineas.mid(entra, 3),
              QStringList({"Entra en CompactarDirecc",
                           "Va a hacer DBEngine.CompactDatabase de " + prog + "/direcc.mdb sobre " + prog + "/direcc.mdb",
                           "Sale de CompactarDirecc"}));
}

TEST_F(Compactar, EachStepShowsItsTextsAndOnlyTheRebuildsTheirBar) {
    Arranque();
    modulo::Estado().Idioma = 2;  // the texts in a language, to tell the keys apart
    QStringList textos;
    QStringList barras;
    const QString capturas = qEnvironmentVariable("BRALTO_TEST_SCREENSHOTS");
    // The callback runs on each refresh of the progress window. A new label text is recorded once,
    // and its bar as "0/max" when the bar is visible, or as empty when it is not. Later refreshes
    // with the same text rewrite that entry to "value/max" only once the bar reaches its maximum,
    // so a bar that never filled stays at "0/max".
    mantenimiento::PonAlRefrescar([&](mantenimiento::WProgreso& v) {
        ASSERT_TRUE(v.isVisible());
        const QString texto = v.Label1->text();
        if (!textos.isEmpty() && textos.last() == texto) {
            if (v.ProgressBar1->isVisible() && v.ProgressBar1->value() == v.ProgressBar1->maximum())
                barras.last() = QString("%1/%2").arg(v.ProgressBar1->value()).arg(v.ProgressBar1->maximum());
            return;
        }
        textos << texto;
        barras << (v.ProgressBar1->isVisible() ? QString("0/%1").arg(v.ProgressBar1->maximum()) : QString());
        // This saves a numbered screenshot of each new text, but only when BRALTO_TEST_SCREENSHOTS
        // names a folder.
        if (!capturas.isEmpty()) v.grab().save(QString("%1/progreso_%2.png").arg(capturas).arg(textos.size()));
    });

    CompactarLaBD();

    // Language 2 gives these English texts. Each repair and compaction shows its own text, and the
    // log's pair appears twice, matching the driver's two CompactarLog calls.
    EXPECT_EQ(textos, QStringList({"Updating the address book...", "Repairing the address book database...",
                                   "Compacting the address book database...", "Repairing the log database...",
                                   "Compacting the log database...", "Updating the locator and entity statistics...",
                                   "Repairing the log database...", "Compacting the log database...",
                                   "Repairing the configuration database...", "Compacting the configuration database...",
                                   "Repairing the tables database...", "Compacting the tables database...",
                                   "Repairing the work database...", "Compacting the work database...",
                                   "Repairing the VHF database..."}));
    // Only two entries carry a bar: the address book update at 3/3 and the locator statistics at
    // 13/13. These are the same counts as the address book's and the log's rows in the copied
    // folder.
    EXPECT_EQ(barras, QStringList({"3/3", "", "", "", "", "13/13", "", "", "", "", "", "", "", "", ""}));
    // Every progress window must be hidden once the driver returns.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->objectName() == "WProgreso") << "a progress window outlived its step";
}

// The maintenance runs before the start-up has read the language: its window and its
// question speak the configured language all the same, and English where the tables
// cannot be read.
TEST_F(Compactar, BeforeTheLanguageIsReadTheWindowAndTheQuestionSpeakTheConfiguredLanguage) {
    // Each case gives the language number stored in the configuration, whether the tables file is
    // moved away, and the texts expected in that language. Language 999 is one no case defines.
    const struct {
        const char* caso;
        int idioma;
        bool sinTablas;
        QString actualiz, reparando, compactando, pregunta, titulo, si;
    } casos[] = {
        {"es", 1, false, "Actualizando las direcciones...", "Reparando el libro de guardia...",
         "Compactando el libro de guardia...", "Archivo Libro.MDB en uso. ¿Quiere volver a intentarlo?", "Atención",
         "&Sí"},
        {"en", 2, false, "Updating the address book...", "Repairing the log database...",
         "Compacting the log database...", "File Libro.MDB in use. Do you want to retry?", "Attention", "&Yes"},
        {"ca", 3, false, "Actualitzant les adreces...", "Reparant el llibre de guàrdia...",
         "Compactant el llibre de guàrdia...", "Fitxer Libro.MDB en ús. Voleu tornar-ho a provar?", "Atenció",
         "&Sí"},
        // Not chosen yet, and a tables file that cannot be read: the program's own English.
        {"sin_elegir", 999, false, "Updating the address book...", "Repairing the log database...",
         "Compacting the log database...", "File Libro.MDB in use. Do you want to retry?", "Attention", "&Yes"},
        {"sin_tablas", 3, true, "", "Repairing the log database...", "Compacting the log database...",
         "File Libro.MDB in use. Do you want to retry?", "Attention", "&Sí"},
    };
    const QString capturas = qEnvironmentVariable("BRALTO_TEST_SCREENSHOTS");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Each case runs in its own fresh folder named after the case. Idioma is written into the
        // configuration before Arranque opens it.
        CarpetaNueva(c.caso);
        Sql("config.mdb", "UPDATE Configuracion SET Idioma = ?", {c.idioma});
        Arranque();
        QStringList textos;
        bool capturada = false;
        // anota records each label text only when it differs from the last one. At most one bar
        // screenshot is saved per case, once the bar is at least half full; for example, with a
        // maximum of 13, a value of 7 qualifies because 7*2 = 14 >= 13.
        const auto anota = [&](mantenimiento::WProgreso& v) {
            if (textos.isEmpty() || textos.last() != v.Label1->text()) textos << v.Label1->text();
            const QProgressBar* barra = v.ProgressBar1;
            if (!capturas.isEmpty() && !capturada && barra->isVisible() && barra->value() * 2 >= barra->maximum())
                capturada = v.grab().save(QString("%1/progreso_%2.png").arg(capturas, c.caso));
            if (!capturas.isEmpty() && v.Label1->text() == c.compactando)
                v.grab().save(QString("%1/compactando_%2.png").arg(capturas, c.caso));
        };
        mantenimiento::PonAlRefrescar(anota);
        if (c.sinTablas) {
            // The rename happens after Arranque, so the tables file is no longer at its path when
            // the log step runs. This case skips the full driver, so its empty actualiz text is
            // never checked.
            ASSERT_TRUE(QDir().rename(prog + "/tablas.mdb", prog + "/tablas.aparte"));
        } else {
            // The full driver must open with the update text in the configured language, and no
            // "Lang #0!" placeholder may appear. The module is then started again on the same
            // files, so the log step below begins from a fresh state.
            CompactarLaBD();
            ASSERT_FALSE(textos.isEmpty());
            EXPECT_EQ(textos.first(), c.actualiz);
            EXPECT_FALSE(textos.contains("Lang #0!")) << textos.join(" / ").toStdString();
            textos.clear();
            Reinicia();
            Arranque();
            mantenimiento::PonAlRefrescar(anota);
        }

        // The log is held in a write transaction, so CompactarLog must ask its "in use" question.
        const auto holder = Retiene(prog + "/log.mdb");
        QString si;  // Qt's own button, in the language found before the start-up read it
        // The fallback records the text of Qt's Yes button as it is while the question is up, then
        // answers No, which ends the program.
        script->Fallback([&](const prompt::Recorded&) {
            si = BotonesActuales().si;
            return QString("No");
        });
        // SinFin returns false because the No answer ended the program.
        EXPECT_FALSE(SinFin([&] { mantenimiento::CompactarLog(); }));
        EXPECT_EQ(si, c.si);
        // Only the log step's repair and compaction texts are shown before the question.
        EXPECT_EQ(textos, QStringList({c.reparando, c.compactando}));
        ASSERT_EQ(script->Prompts().size(), 1u);
        EXPECT_EQ(Mensaje(0).text, c.pregunta);
        EXPECT_EQ(Mensaje(0).title, c.titulo);
        if (!capturas.isEmpty())
            prompt::detail::CreateMessageBox(Mensaje(0))->grab().save(QString("%1/en_uso_%2.png").arg(capturas, c.caso));
    }
    // Qt's texts are set back to language 2, which is English in the cases above, because the last
    // case left them in another language.
    modulo::TraduceQt(2);
}

// The "in use" question of each step that asks it, with a second process holding the file
// in a transaction; what it wrote meanwhile is kept.
TEST_F(Compactar, AFileHeldElsewhereAsksAgainWhileHeldAndGoesOnOnceFree) {
    const struct {
        const char* paso;
        void (*compacta)();
        const char* fichero;
        QString texto;
        QString titulo;
    } casos[] = {
        {"CompactarLog", mantenimiento::CompactarLog, "log.mdb", "File Libro.MDB in use. Do you want to retry?",
         "Attention"},
        {"CompactarDirecc", mantenimiento::CompactarDirecc, "direcc.mdb", "File DIRECC.MDB in use. Do you want to retry?",
         "Attention"},
        {"CompactarConfig", mantenimiento::CompactarConfig, "config.mdb", "", "Attention"},
        {"CompactarTablas", mantenimiento::CompactarTablas, "tablas.mdb",
         "File TABLAS.MDB in use. Make sure that there is no other copy of Doruna running either on this PC or on "
         "another PC of the network. Do you want to retry?",
         "Warning !"},
    };
    Arranque();
    modulo::Estado().Idioma = 2;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.paso);
        const QString ruta = prog + "/" + c.fichero;
        const QString texto = c.texto.isEmpty() ? "File " + ruta + " in use. Do you want to retry?" : c.texto;
        const ino_t antes = Inodo(ruta);
        auto holder = Retiene(ruta);
        script.reset();  // one script at a time: the old one goes before the new one comes
        script = std::make_unique<prompt::PromptScript>();
        // The first prompt is answered Yes while the file is still held, so the step asks again.
        // The second prompt reaches the fallback, which releases the file before answering Yes, so
        // exactly two prompts are expected.
        script->Answer(prompt::Yes).Fallback([&](const prompt::Recorded&) -> std::optional<QString> {
            holder->Stop();  // the other program lets it go while the question is up
            return "Yes";
        });
        c.compacta();
        ASSERT_EQ(script->Prompts().size(), 2u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Mensaje(i).text, texto);
            EXPECT_EQ(Mensaje(i).buttons, prompt::YesNo);
            EXPECT_EQ(Mensaje(i).icon, prompt::Question);
            EXPECT_EQ(Mensaje(i).title, c.titulo);
        }
        // The step compacted the file in place after the hold was released.
        EXPECT_EQ(Inodo(ruta), antes);
        // The user_version of 7 that the holding process set is still there after the compaction.
        EXPECT_EQ(Valor(ruta, "PRAGMA user_version").toInt(), 7);
        EXPECT_TRUE(fines.isEmpty());
    }
}

// A program that merely has the file open is no danger: no question, and it goes on
// writing into the compacted file.
TEST_F(Compactar, AFileMerelyOpenElsewhereIsCompactedWithoutAQuestion) {
    // The log is already open through the module, as the start-up has it during this step.
    ArranqueConLog();
    const QString log = prog + "/log.mdb";
    // The "shared" helper keeps the log open without holding a transaction.
    testsupport::Helper abierto("dbholder", {log, "shared"});
    ASSERT_EQ(abierto.WaitReady(), "ready");
    const ino_t antes = Inodo(log);
    mantenimiento::CompactarLog();
    EXPECT_TRUE(script->Prompts().empty());
    EXPECT_EQ(Inodo(log), antes);
    // The helper's own open handle can still write afterwards, because the compacted file is the
    // same file it opened.
    EXPECT_EQ(abierto.Ask("INSERT INTO log (Estacion) VALUES ('EA3BRL')"), "ok");
    abierto.Stop();
    dao::Recordset rs = modulo::Estado().dbLog.OpenRecordset("SELECT COUNT(*) FROM log");
    // The 13 rows of the copied folder plus the helper's insert make 14, read through the module's
    // own log handle.
    EXPECT_EQ(rs.Fields(0).Value().toInt(), 14);
}

TEST_F(Compactar, NoToTheQuestionEndsTheProgramAndAReadOnlyFileAsksItToo) {
    // The same No path is run twice: once on a log left readable but not writable by its owner,
    // and once on a log held in a write transaction. Both must ask the same question.
    for (bool soloLectura : {false, true}) {
        SCOPED_TRACE(soloLectura ? "read-only" : "held");
        CarpetaNueva(soloLectura ? "solo_lectura" : "retenido");
        Arranque();
        const QString log = prog + "/log.mdb";
        std::unique_ptr<testsupport::Helper> holder;
        if (soloLectura) {
            ASSERT_TRUE(QFile::setPermissions(log, QFile::ReadOwner | QFile::ReadGroup));
        } else {
            holder = Retiene(log);
        }
        const QByteArray antes = testsupport::ReadFile(log);
        // Answering No must end the program through FinPrograma, leave the log's bytes unchanged
        // and leave no W copy.
        script->Answer(prompt::No);
        EXPECT_FALSE(SinFin([&] { mantenimiento::CompactarLog(); }));
        ASSERT_EQ(script->Prompts().size(), 1u);
        EXPECT_EQ(Mensaje(0).text, "File Libro.MDB in use. Do you want to retry?");
        EXPECT_EQ(fines, QStringList({"FinPrograma"}));
        EXPECT_EQ(testsupport::ReadFile(log), antes);
        EXPECT_EQ(Copias(prog), QStringList());
    }
}

// Bralto only reads the shared tables; a file the user may not write is no file in use.
TEST_F(Compactar, ATablesFileTheUserMayNotWriteIsLeftAsItIsAndReadAsTheStartUpReadsIt) {
    const QString tablas = prog + "/tablas.mdb";
    // The tables file is made unwritable for everyone before Arranque opens it read-only.
    ASSERT_TRUE(QFile::setPermissions(tablas, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray antes = testsupport::ReadFile(tablas);
    Arranque();
    CompactarLaBD();
    EXPECT_TRUE(script->Prompts().empty());
    // Instead of the "in use" question, the step traces that the file cannot be written and leaves
    // it as it is, and the driver still reaches its end.
    EXPECT_TRUE(LineasTraza().contains("CompactarTablas: " + tablas + " cannot be written; left as it is"));
    EXPECT_TRUE(LineasTraza().contains("Leaving CompactarLaBD"));
    EXPECT_EQ(testsupport::ReadFile(tablas), antes);
    EXPECT_TRUE(modulo::Estado().dbTablas.IsOpen());
    // A non-empty text from TextoURL shows that the tables can still be read after the
    // maintenance.
    EXPECT_FALSE(modulo::TextoURL("URL_DORUNA_VISTA_I").isEmpty());  // the tables are read
    EXPECT_TRUE(fines.isEmpty());
}

// The error report of each step: its box, its trace line, the program's end; the file as
// it was and no copy beside it.
TEST_F(Compactar, AFailureIsReportedTracedAndEndsTheProgramLeavingTheFileAsItWas) {
    // Only the work database is held by another process. Every other case makes the database
    // engine fail to start, and its description fills %1 of the expected box and trace texts.
    const struct {
        const char* paso;
        void (*compacta)();
        const char* fichero;
        bool retenido;  // held by another process in a transaction; otherwise the engine fails
        QString caja;   // %1: the error's description
        QString titulo;
        QString traza;
    } casos[] = {
        {"CompactarLog", mantenimiento::CompactarLog, "log.mdb", false, "%1", "Attention", "Error in CompactarLog. %1"},
        {"CompactarConfig", mantenimiento::CompactarConfig, "config.mdb", false, "%1", "Attention",
         "Error in CompactarConfig. %1"},
        {"CompactarTablas", mantenimiento::CompactarTablas, "tablas.mdb", false, "%1", "Warning !",
         "Error in CompactarTablas. %1"},
        {"CompactarDirecc", mantenimiento::CompactarDirecc, "direcc.mdb", false, "Error 3028 in CompactarDirecc. %1",
         "Attention", "Error 3028 in CompactarDirecc. %1"},
        {"CompactarVhf", mantenimiento::CompactarVhf, "vhf.mdb", false, "%1", "Attention", "Error in CompactarVhf. %1"},
        // No question for the work database: the compaction itself finds it held.
        {"CompactarWork", mantenimiento::CompactarWork, "work.mdb", true, "%1", "Attention", "Error in CompactarWork. %1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.paso);
        CarpetaNueva(c.paso);
        Arranque();
        const QString ruta = prog + "/" + c.fichero;
        std::unique_ptr<testsupport::Helper> holder;
        QString descripcion;
        if (c.retenido) {
            holder = Retiene(ruta);
            descripcion = "Couldn't compact '" + ruta + "'; currently locked by another program.";
        } else {
            // The maintenance texts are read before the failure is injected.
            mantenimiento::LeeTextosMantenimiento();
            dao::InjectStartFailureForTest(true);
            descripcion = "Couldn't initialize the database engine.";
        }
        const QByteArray antes = testsupport::ReadFile(ruta);
        script->Answer(prompt::OK);
        EXPECT_FALSE(SinFin([&] { c.compacta(); }));
        // The injection is cleared at once, because the next case's folder copy opens its
        // configuration through the same engine.
        dao::InjectStartFailureForTest(false);
        ASSERT_EQ(script->Prompts().size(), 1u);
        // Only the address book's box carries an error number, 3028. The other boxes show the
        // description alone.
        EXPECT_EQ(Mensaje(0).text, c.caja.arg(descripcion));
        EXPECT_EQ(Mensaje(0).icon, prompt::Critical);
        EXPECT_EQ(Mensaje(0).buttons, prompt::OKOnly);
        EXPECT_EQ(Mensaje(0).title, c.titulo);
        EXPECT_TRUE(LineasTraza().contains(c.traza.arg(descripcion))) << Traza().toStdString();
        EXPECT_EQ(fines, QStringList({"FinPrograma"}));
        EXPECT_EQ(testsupport::ReadFile(ruta), antes);
        EXPECT_EQ(Copias(prog), QStringList());
        // The holding process is released before the next case copies its folder.
        holder.reset();
    }
}

// An address book whose compaction cannot be made durable: the warning about the
// program's rights, then the program's end; the file with its rows.
TEST_F(Compactar, AnAddressBookThatCannotBeWrittenToDiskGivesTheRightsWarning) {
    Arranque();
    const QString direcc = prog + "/direcc.mdb";
    script->Answer(prompt::No);
    {
        // Within this block, every sync used to make a write durable fails with EIO.
        durable::SincronizaDePrueba falla([](int) {
            errno = EIO;
            return -1;
        });
        EXPECT_FALSE(SinFin([&] { mantenimiento::CompactarDirecc(); }));
    }
    ASSERT_EQ(script->Prompts().size(), 1u);
    // A No answer to the warning about the program's rights is followed by the program's end.
    EXPECT_TRUE(Mensaje(0).text.startsWith("Doruna no tiene suficientes privilegios")) << Mensaje(0).text.toStdString();
    EXPECT_EQ(fines, QStringList({"FinPrograma"}));
    // The failure is traced as error 75, naming the address book file that could not be written to
    // disk.
    EXPECT_TRUE(Traza().contains("Error 75 (Path/File access error: cannot write '" + direcc + "' to disk"))
        << Traza().toStdString();
    // The address book keeps its 3 rows and no W copy is left beside it.
    EXPECT_EQ(Valor(direcc, "SELECT COUNT(*) FROM direcc").toInt(), 3);
    EXPECT_EQ(Copias(prog), QStringList());
}

TEST_F(Compactar, MissingOptionalDatabasesSkipTheirStepsWithATraceLine) {
    // The three optional files are removed before Arranque, so nothing opens them.
    for (const char* f : {"direcc.mdb", "work.mdb", "vhf.mdb"}) ASSERT_TRUE(QFile::remove(prog + "/" + f));
    Arranque();
    CompactarLaBD();
    const QStringList lineas = LineasTraza();
    for (const QString& l : {"RebuildDirecc: " + prog + "/direcc.mdb does not exist; nothing to repair",
                             "CompactarDirecc: " + prog + "/direcc.mdb does not exist; nothing to compact",
                             "CompactarWork: " + prog + "/work.mdb does not exist; nothing to compact",
                             "CompactarVhf: " + prog + "/vhf.mdb does not exist; nothing to compact",
                             QString("Leaving CompactarLaBD")})
        EXPECT_TRUE(lineas.contains(l)) << l.toStdString();
    // The handles of missing files stay closed, while the log handle is opened as usual.
    EXPECT_FALSE(modulo::Estado().dbDirecc.IsOpen());
    EXPECT_FALSE(modulo::Estado().dbVhf.IsOpen());
    EXPECT_TRUE(modulo::Estado().dbLog.IsOpen());
    // Skipping a step must not create the missing file.
    for (const char* f : {"direcc.mdb", "work.mdb", "vhf.mdb"}) EXPECT_FALSE(QFileInfo::exists(prog + "/" + f));
    EXPECT_TRUE(fines.isEmpty());
}

TEST_F(Compactar, ALogElsewhereIsCompactedWhereItLiesAndALeftoverOfAnOlderVersionIsLeftAlone) {
    const QString otra = dir.file("registros");
    ASSERT_TRUE(QDir().mkpath(otra));
    ASSERT_TRUE(QDir().rename(prog + "/log.mdb", otra + "/log.mdb"));
    // The ini names the log at its new place, so the log step has to follow LastOpenLog instead of
    // the program folder.
    testsupport::WriteFile(prog + "/Doruna.ini",
                           ("[STARTUP]\r\nLastOpenConfig=config.mdb\r\nLastOpenLog=" + otra + "/log.mdb\r\n").toUtf8());
    // The leftover holds arbitrary bytes. It must survive the step untouched, and no new W copy
    // may appear in either folder.
    testsupport::WriteFile(otra + "/Wlog.mdb", "what an older version killed half-way left");
    const ino_t antes = Inodo(otra + "/log.mdb");
    Arranque();
    mantenimiento::CompactarLog();
    EXPECT_EQ(Copias(otra), QStringList({"Wlog.mdb"}));
    EXPECT_EQ(Copias(prog), QStringList());
    EXPECT_EQ(Inodo(otra + "/log.mdb"), antes);
    // The module's log handle is reopened at the path where the log now lies.
    EXPECT_EQ(modulo::Estado().dbLog.Name(), otra + "/log.mdb");
    EXPECT_EQ(Valor(otra + "/log.mdb", "SELECT COUNT(*) FROM log").toInt(), 13);
    EXPECT_TRUE(script->Prompts().empty());
}

TEST_F(Compactar, AStepGivenUpWhileAQSOIsInProgressEndsTheMaintenanceWithoutMoreWords) {
    // A callsign in the main window's box: the program's end asks first, and No keeps it.
    modulo::PonLectorIndicativo([] { return QString("EA4XYZ"); });
    Arranque();
    const auto holder = Retiene(prog + "/log.mdb");
    // The first No answers the "in use" question of the first CompactarLog. The second declines
    // the end, so the driver returns false without asking anything more.
    script->Answer(prompt::No).Answer(prompt::No);
    EXPECT_FALSE(mantenimiento::CompactarLaBDDesdeArranque(prog + "/tablas.mdb"));
    ASSERT_EQ(script->Prompts().size(), 2u);
    EXPECT_EQ(Mensaje(1).buttons, prompt::YesNo) << "the question of the program's end";
    EXPECT_TRUE(LineasTraza().contains("Entering FinPrograma()"));
    EXPECT_TRUE(LineasTraza().contains("CompactarLaBD given up"));
    // The driver stops at its first log step, so RebuildTablaLocators is never called.
    EXPECT_FALSE(LineasTraza().contains("Going to call RebuildTablaLocators"));
}

// A compaction killed outright while it rewrites a large log: every database still opens
// with all its rows, the log passes the engine's check, and the next run compacts it.
TEST_F(Compactar, AKilledCompactionLosesNothingAndTheNextRunCompacts) {
    const QString log = prog + "/log.mdb";
    // Large enough that the compaction is still under way well after it has begun.
    Sql("log.mdb", "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
                   "INSERT INTO log (Estacion, FechaHora, Observacio) SELECT 'K' || i, '2024-05-01 10:00:00', "
                   "hex(zeroblob(500)) FROM n");
    // Deleting every third added row leaves free pages for the compaction to give back.
    Sql("log.mdb", "DELETE FROM log WHERE Estacion LIKE 'K%' AND rowid % 3 = 0");
    const int filas = Valor("log.mdb", "SELECT COUNT(*) FROM log").toInt();
    ASSERT_GT(QFileInfo(log).size(), 15'000'000);

    // The compaction runs in a separate process, which reports "compacting" once it has begun.
    testsupport::Helper compactador("dbcompact", {log});
    ASSERT_EQ(compactador.WaitReady(), "compacting");
    // The rewritten pages go to the write-ahead log first.
    for (int i = 0; i < 20000 && QFileInfo(log + "-wal").size() < 1'000'000; ++i) QThread::usleep(200);
    ::kill(compactador.process().processId(), SIGKILL);
    ASSERT_TRUE(compactador.process().waitForFinished(5000));
    // If the helper had already printed "done", the kill did not interrupt anything, and the test
    // would prove nothing.
    EXPECT_FALSE(compactador.process().readAll().contains("done")) << "the compaction had finished already";

    // Every other database still opens and has its schema. The log passes integrity_check and
    // keeps the row count taken before the kill.
    for (const char* f : {"config.mdb", "tablas.mdb", "direcc.mdb", "work.mdb", "vhf.mdb"})
        EXPECT_GT(Valor(f, "SELECT COUNT(*) FROM sqlite_master").toInt(), 0) << f;
    EXPECT_EQ(Valor("log.mdb", "PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(Valor("log.mdb", "SELECT COUNT(*) FROM log").toInt(), filas);

    // The next run.
    Reinicia();
    Arranque();
    mantenimiento::CompactarLog();
    EXPECT_TRUE(script->Prompts().empty());
    EXPECT_EQ(Valor("log.mdb", "SELECT COUNT(*) FROM log").toInt(), filas);
    EXPECT_EQ(Valor("log.mdb", "PRAGMA freelist_count").toInt(), 0);
    EXPECT_EQ(Copias(prog), QStringList());
}
