// The main window's start-up on a real program folder: languages, settings, the data
// folder, the failures of the settings records.
#include "tests/lookup/fixture_ventana.h"

#include "tests/support/botonesqt.h"
#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>

#include "platform/paths.h"

#include <sys/stat.h>

namespace {

// Points XDG_RUNTIME_DIR at the given folder and leaves an empty TRACE.YES in the program folder.
// The start-up test that calls this then expects the callbook trace's first line to end in "
// Bralto  start".
void TraceEn(const QString& carpeta, const QString& programa) {
    qputenv("XDG_RUNTIME_DIR", carpeta.toUtf8());  // the user's own folder, made 0700
    testsupport::WriteFile(programa + "/TRACE.YES", "");
}

}  // namespace

// The start-up tests use VentanaTest unchanged. The only addition is clearing XDG_RUNTIME_DIR,
// which TraceEn sets for the whole process.
class Arranque : public VentanaTest {
protected:
    void TearDown() override {
        // Cleared here because VentanaTest::TearDown unsets only DORUNA_DIR. A runtime folder
        // inside this test's temporary folder would otherwise stay set for later tests.
        qunsetenv("XDG_RUNTIME_DIR");
        VentanaTest::TearDown();
    }
};

// Qt's own buttons (message boxes, the file picker) speak the logging program's language.
TEST_F(Arranque, QtsOwnButtonsSpeakTheLanguageOfTheLoggingProgram) {
    // For each language that BotonesPorIdioma lists, the language is stored in
    // Configuracion.Idioma and a fresh start-up is run. Qt's own button texts, read by
    // BotonesActuales, must then match that entry.
    for (const BotonesQt& esperados : BotonesPorIdioma()) {
        SCOPED_TRACE(esperados.idioma);
        // The module state is reset each round, so the language is read again from config.mdb
        // rather than kept from the previous start-up.
        modulo::ReiniciaEstado();
        Sql("config.mdb", "UPDATE Configuracion SET Idioma = ?", {esperados.idioma});
        ASSERT_TRUE(Arranca());
        EXPECT_EQ(BotonesActuales(), esperados);
        // The window is dropped before the next language, so Arranca builds a new one for each
        // round.
        w.reset();
    }
    // After the loop, Qt's buttons are put back on language 2, whose captions in the next test are
    // the English ones. Otherwise the last language of the list would decide them.
    modulo::TraduceQt(2);
}

TEST_F(Arranque, EachLanguageCaptionsTheWindowAndChoosesItsHelpFile) {
    struct Caso {
        int idioma;
        QString indicativo, ciudad, estado, cerrar, origen, pestanya3, buscando, porCorreo, tipCerrar, ayuda;
    };
    // Languages 1 to 3 have captions of their own. Language 4 is read from idioma.mdb, and its
    // missing texts fall back to English: "State:", "&Close" and the tooltip. Languages 2 and 4
    // pick doruna_e.html, while 1 and 3 pick doruna.html.
    const Caso casos[] = {
        {1, "Indicativo:", "Ciudad:", "Estado:", "&Cerrar", "&Origen de los datos", "Más..", "Buscando....",
         "Por correo:", "Cerrar la ventana", "/doruna.html"},
        {2, "Callsign:", "City:", "State:", "&Close", "&Data source", "More..", "Searching....", "By mail:",
         "Close the window", "/doruna_e.html"},
        {3, "Indicatiu:", "Ciutat:", "Estat:", "&Tancar", "&Origen de les dades", "Més..", "Cercant....",
         "Per correu:", "Tancar la finestra", "/doruna.html"},
        // The user's own language, with the English text where it has none.
        {4, "Indicatif :", "Ville :", "State:", "&Close", "&Data source", "More..", "Recherche....", "By mail:",
         "Close the window", "/doruna_e.html"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.idioma);
        modulo::ReiniciaEstado();
        Sql("config.mdb", "UPDATE Configuracion SET Idioma = ?", {c.idioma});
        ASSERT_TRUE(Arranca());
        EXPECT_EQ(modulo::Estado().Idioma, c.idioma);
        // The user-language database is open only for language 4; the three built-in languages
        // never open it.
        EXPECT_EQ(modulo::Estado().dbIdioma.IsOpen(), c.idioma == 4);
        EXPECT_EQ(w->windowTitle(), "Bralto");
        EXPECT_EQ(w->LIndicativo->text(), c.indicativo);
        EXPECT_EQ(w->LIndicativoA->text(), c.indicativo);
        EXPECT_EQ(w->LCiudad->text(), c.ciudad);
        EXPECT_EQ(w->LEstado->text(), c.estado);
        EXPECT_EQ(w->Cerrar->text(), c.cerrar);
        EXPECT_EQ(w->Origen->text(), c.origen);
        EXPECT_EQ(w->SSTab1->tabText(1), "QSL");
        EXPECT_EQ(w->SSTab1->tabText(3), c.pestanya3);
        EXPECT_EQ(w->LBuscando->text(), c.buscando);
        EXPECT_EQ(w->Lbm->text(), c.porCorreo);
        EXPECT_EQ(w->LLocator->text(), "Locator:");
        EXPECT_EQ(w->BotonToolbar("Cerrar")->toolTip(), c.tipCerrar);
        // The help file is the program folder plus the case's suffix, e.g. prog + "/doruna_e.html"
        // for language 2.
        EXPECT_EQ(modulo::Estado().FicheroAyuda, prog + c.ayuda);
        // Captions of their own in every language.
        EXPECT_EQ(w->LTenTen->text(), "10-10 #");
        EXPECT_EQ(w->LDXCC->text(), "DXCC:");
        EXPECT_EQ(w->Liota->text(), "IOTA:");
        EXPECT_EQ(w->Leq->text(), "eQSL:");
        EXPECT_EQ(w->llt->text(), "LoTW:");
        EXPECT_EQ(w->FFCC->title(), "FCC");
        EXPECT_EQ(w->LVanityCall->text(), "(Vanity call)");
        // A start-up in any of the four languages must show no message and reach no program end.
        EXPECT_TRUE(script->Prompts().empty());
        EXPECT_TRUE(Fines().isEmpty());
        w.reset();
    }
}

// Tracing is turned on before the start-up, so the callbook trace file exists when it is read at
// the end.
TEST_F(Arranque, OpensItsDatabasesInNamedWorkspacesAndPreparesTheWindow) {
    TraceEn(dir.path(), prog);
    ASSERT_TRUE(Arranca());
    const modulo::EstadoModulo& e = modulo::Estado();
    // The three databases open in workspaces named Bralto1, Bralto2 and Bralto3. The third belongs
    // to the window and exists only when iota.mdb is there.
    EXPECT_EQ(e.WRKConfig.Name(), "Bralto1");
    EXPECT_EQ(e.WRKTablas.Name(), "Bralto2");
    EXPECT_EQ(w->WRKIOTA.Name(), "Bralto3");
    EXPECT_TRUE(e.dbConfig.IsOpen());
    EXPECT_EQ(e.dbTablas.Name(), prog + "/tablas.mdb");
    EXPECT_TRUE(w->HayIOTA);
    EXPECT_EQ(w->dbIOTA.Name(), prog + "/awards/iota.mdb");
    // Contexto keeps the last start-up step. With iota.mdb present, that step is opening the IOTA
    // database.
    EXPECT_EQ(e.Contexto, "Opening IOTA database " + prog + "/awards/iota.mdb");
    // Only the first CRLF-separated line of the trace is checked, and only its ending, so whatever
    // comes before " Bralto  start" may vary.
    EXPECT_TRUE(TrazaCallbook().section("\r\n", 0, 0).endsWith(" Bralto  start"));

    EXPECT_FALSE(modulocb::Estado().Cargando);
    EXPECT_TRUE(modulocb::Estado().SesionQrz.isEmpty());
    EXPECT_FALSE(w->Imprimir->isEnabled());
    EXPECT_FALSE(w->Imprimir->menuAction()->isEnabled());
    EXPECT_FALSE(w->BotonToolbar("Sobres")->isEnabled());
    EXPECT_FALSE(w->BotonToolbar("Etiquetas")->isEnabled());
    EXPECT_TRUE(w->BotonToolbar("Opciones")->isEnabled());
    EXPECT_FALSE(w->BEMail->isEnabled());
    EXPECT_FALSE(w->BURL->isEnabled());
    EXPECT_FALSE(w->BGMaps->isEnabled());
    // The busy label sits at the callsign box's top. During a lookup it takes the box's place:
    // BuscaTest::Pulsa checks the label hidden and the box visible again afterwards.
    EXPECT_EQ(twips::De(w->LBuscando).Top, twips::De(w->TBIndicativo).Top);
    EXPECT_TRUE(w->LBuscando->isHidden());
    EXPECT_TRUE(w->LVanityCall->isHidden());
    EXPECT_TRUE(w->TBFinBusqueda->isHidden());
    EXPECT_TRUE(w->TBManager1->isHidden());
    EXPECT_TRUE(w->TBManager2->isHidden());
    EXPECT_EQ(w->TBIndicativo->maxLength(), 15);
    EXPECT_FALSE(w->TBIndicativo->isReadOnly());
    // TimerWebBrowser runs right after the start-up. Once WebBioSilencioso turns true it has
    // stopped, within EsperaHasta's default 2000 ms.
    EXPECT_TRUE(w->TimerWebBrowser->isActive());
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_FALSE(w->TimerBio->isActive());
    EXPECT_TRUE(EsperaHasta([this] { return w->WebBioSilencioso; }));
    EXPECT_FALSE(w->TimerWebBrowser->isActive());
}

TEST_F(Arranque, EveryTextBoxButTheCallsignIsReadOnlyButSelectable) {
    ASSERT_TRUE(Arranca());
    // Every QLineEdit except the callsign box must be named TB..., be read-only and stay enabled.
    // If one were disabled, its text could not be selected or copied.
    for (QLineEdit* c : w->findChildren<QLineEdit*>()) {
        if (c == w->TBIndicativo) continue;
        SCOPED_TRACE(c->objectName().toStdString());
        EXPECT_TRUE(c->objectName().startsWith("TB"));
        EXPECT_TRUE(c->isReadOnly());
        EXPECT_TRUE(c->isEnabled());
    }
    EXPECT_TRUE(w->TBDireccion->isReadOnly());
    EXPECT_TRUE(w->TBDireccion->isEnabled());
    // Selectable and copyable: a read-only box still selects.
    w->TBNombre->setText("Jordi");
    w->TBNombre->selectAll();
    EXPECT_EQ(w->TBNombre->selectedText(), "Jordi");
}

TEST_F(Arranque, ControlsCarryTheirNamesAsObjectNames) {
    // Ventana only builds the window without calling Carga, so the names must exist from
    // construction.
    Ventana();
    const char* nombres[] = {
        "Toolbar1", "Line1", "LIndicativo", "TBIndicativo", "CBAceptar", "LBuscando", "TBFinBusqueda", "SSTab1",
        "LNombre", "TBNombre", "LApellido", "TBApellido", "LDireccion", "TBDireccion", "LCiudad", "TBCiudad", "LZIP",
        "TBZip", "LEstado", "TBEstado", "LPais", "TBPais", "LFechaNacimiento", "TBFechaNacimiento", "LTenTen",
        "TBTenTen", "LComent", "TBComentario", "LTelefono", "TBTelefono", "LFaxNr", "TBFaxNr", "LeMail", "TBeMail",
        "BEMail", "LURL", "TBURL", "BURL", "FLocalizacion", "LLatitud", "TBLatitud", "LLongitud", "TBLongitud",
        "LLocator", "TBLocator", "BGMaps", "LCodArea", "TBCodArea", "LzCQ", "TBzCQ", "LzITU", "TBzITU",
        "LZonaHoraria", "TBZonaHoraria", "LDXCC", "TBDXCC", "LCondado", "TBCondado", "Liota", "TBiota",
        "TBnomIOTA", "Frame1", "Lbm", "LByMail", "Leq", "LeQSL", "llt", "LLOTW", "LManager", "GridManager",
        "TBManager1", "TBManager2", "FActual", "LClase", "TBClase", "LEmision", "TBEmision", "LCaduca", "TBCaduca",
        "LUltCambio", "TBUltCambio", "LVanityCall", "FAnterior", "LIndicativoA", "TBIndicativoA", "LClaseA",
        "TBClaseA", "FFCC", "LTranType", "TBTranType", "LLicId", "TBLicId", "LFrn", "TBFRN", "FVanity",
        "LVanityElig", "Imagen", "Picture1", "WebBio", "Ventana", "Editar", "Opciones", "Imprimir"};
    for (const char* n : nombres) EXPECT_NE(w->findChild<QWidget*>(n), nullptr) << n;
    // These are looked up as QObject because timers and actions are not widgets.
    for (const char* n : {"Timer1", "TimerBio", "TimerWebBrowser", "Cerrar", "Borrar", "Origen", "Sobres",
                          "Etiquetas", "Ayuda"})
        EXPECT_NE(w->findChild<QObject*>(n), nullptr) << n;
    EXPECT_EQ(w->Timer1->interval(), 300);
    // TimerBio's 100 ms is the delay that EnLineaTest::EsperaBiografia waits past after a lookup.
    EXPECT_EQ(w->TimerBio->interval(), 100);
    EXPECT_EQ(w->TimerWebBrowser->interval(), 5);
    EXPECT_EQ(w->Cerrar->shortcut(), QKeySequence(Qt::Key_F3));
    QStringList claves;
    // Toolbar buttons are identified by the key held in their action's data. Separators carry no
    // key and are skipped, so the list below gives the order of the six real buttons.
    for (QAction* a : w->Toolbar1->actions())
        if (!a->isSeparator()) claves << a->data().toString();
    EXPECT_EQ(claves, QStringList({"Opciones", "Borrar", "Sobres", "Etiquetas", "Cerrar", "Ayuda"}));
    for (const QString& k : claves) EXPECT_FALSE(w->BotonToolbar(k)->icon().isNull()) << k.toStdString();
    EXPECT_FALSE(w->windowIcon().isNull());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(Arranque, TheSettingsRecordFillsTheCallbookModuleAndTheProxy) {
    struct Caso {
        bool usarProxy;
        QVariant usuario, password;
        int tipoAcceso;
        QString proxy;
    };
    // With UsarProxy, Inet1 gets a named proxy built as Proxy + ":" + Puerto. Without it, Inet1 is
    // set to direct access and its proxy is empty, although the record still holds Proxy and
    // Puerto.
    const Caso casos[] = {
        {true, "ea3brl", "secreto", inet::icNamedProxy, "proxy.example.net:3128"},
        // Without the proxy, direct access whatever Proxy and Puerto hold.
        {false, QVariant(), QVariant(), inet::icDirect, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.usarProxy);
        modulo::ReiniciaEstado();
        modulocb::ReiniciaEstado();
        // The same record holds the callbook source (drive, origin, callbook) and the proxy
        // settings, so one start-up checks both.
        Sql("config.mdb",
            "UPDATE Bralto SET DriveCD = '/media/cdrom', Origen = 'IN', CB = 'qrz', UsarProxy = ?, "
            "Proxy = 'proxy.example.net', Puerto = 3128, Usuario = ?, Password = ?",
            {c.usarProxy, c.usuario, c.password});
        // A password in the table moves out to its own place, which is told.
        script->Fallback([](const prompt::Recorded&) { return QString("OK"); });
        ASSERT_TRUE(Arranca());
        const modulocb::EstadoCB& cb = modulocb::Estado();
        // After the start-up the Password column reads empty in both cases. In the second case it
        // was NULL to begin with.
        EXPECT_EQ(Valor("config.mdb", "SELECT Password FROM Bralto").toString(), "");
        EXPECT_EQ(cb.DriveCD, "/media/cdrom");
        EXPECT_EQ(cb.Origen, "IN");
        EXPECT_EQ(cb.CB, "qrz");
        EXPECT_EQ(cb.UsarProxy, c.usarProxy);
        EXPECT_EQ(cb.Proxy, "proxy.example.net");
        EXPECT_EQ(cb.Puerto, 3128);
        // A NULL Usuario or Password becomes an empty string in the module, since
        // QVariant().toString() gives "".
        EXPECT_EQ(cb.Usuario, c.usuario.toString());
        EXPECT_EQ(cb.Password, c.password.toString());
        EXPECT_EQ(w->Inet1.AccessType, c.tipoAcceso);
        EXPECT_EQ(w->Inet1.Proxy, c.proxy);
        w.reset();
    }
}

TEST_F(Arranque, TheStoredPlaceIsTakenWithSmallSizesReplaced) {
    struct Caso { double alto, ancho; int altoVentana, anchoVentana; };
    // A stored size of 1999 is replaced by 8445 high and 5550 wide, while 2010 and larger sizes
    // are kept. The bound therefore lies between 1999 and 2010.
    const Caso casos[] = {
        {1999, 1999, 8445, 5550},
        {2010, 2010, 2010, 2010},
        {9015, 6000, 9015, 6000},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.alto);
        modulo::ReiniciaEstado();
        Sql("config.mdb", "UPDATE Bralto SET PosX = 300, PosY = 450, Alto = ?, Ancho = ?", {c.alto, c.ancho});
        ASSERT_TRUE(Arranca());
        EXPECT_EQ(w->PosX(), 300);
        EXPECT_EQ(w->PosY(), 450);
        // Half a pixel's worth of twips is allowed, since the window holds its size in pixels and
        // the twips come back rounded.
        EXPECT_NEAR(w->Alto(), c.altoVentana, paths::TwipsPerPixel() / 2);
        EXPECT_NEAR(w->Ancho(), c.anchoVentana, paths::TwipsPerPixel() / 2);
        w.reset();
    }
}

TEST_F(Arranque, WithoutTablasInTheProgramFolderTheFallbackFolderGivesTheData) {
    // "alternativa" is the folder that Ventana sets as CarpetaDatosAlternativa, so moving both
    // databases there leaves the program folder without tablas.mdb.
    const QString otra = dir.file("alternativa");
    ASSERT_TRUE(QDir().mkpath(otra + "/awards"));
    ASSERT_TRUE(QFile::rename(prog + "/tablas.mdb", otra + "/tablas.mdb"));
    ASSERT_TRUE(QFile::rename(prog + "/awards/iota.mdb", otra + "/awards/iota.mdb"));
    ASSERT_TRUE(Arranca());
    EXPECT_EQ(w->CarpetaDatos, otra);
    EXPECT_EQ(modulo::Estado().dbTablas.Name(), otra + "/tablas.mdb");
    EXPECT_EQ(w->dbIOTA.Name(), otra + "/awards/iota.mdb");
    // The configuration, the INI file and the help file stay with the program.
    EXPECT_EQ(modulo::Estado().dbConfig.Name(), prog + "/config.mdb");
    // With the default language (English), the help file is doruna_e.html in the program folder,
    // not in the data folder.
    EXPECT_EQ(modulo::Estado().FicheroAyuda, prog + "/doruna_e.html");
    EXPECT_EQ(w->LIndicativo->text(), "Callsign:");
}

TEST_F(Arranque, DatabasesItOnlyReadsServeFromAFolderTheUserCannotWrite) {
    // As installed for all users: owned by root, in a folder of root's.
    const QString otra = dir.file("alternativa");
    ASSERT_TRUE(QDir().mkpath(otra + "/awards"));
    ASSERT_TRUE(QFile::rename(prog + "/tablas.mdb", otra + "/tablas.mdb"));
    ASSERT_TRUE(QFile::rename(prog + "/awards/iota.mdb", otra + "/awards/iota.mdb"));
    Sql("config.mdb", "UPDATE Configuracion SET Idioma = 4");
    const QStringList soloLectura = {otra + "/tablas.mdb", otra + "/awards/iota.mdb", prog + "/idioma.mdb"};
    QList<QByteArray> antes;
    for (const QString& f : soloLectura) {
        antes << testsupport::ReadFile(f);
        // Each file's bytes are kept first, so it can be compared after the window and module have
        // let the databases go.
        ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0444), 0);  // read-only for root too
    }
    // Folders set to 0555 let no new file, such as a lock file, be made next to the databases.
    for (const QString& d : {otra + "/awards", otra}) ::chmod(QFile::encodeName(d).constData(), 0555);
    // A shared_ptr holding null with a deleter acts as a scope guard. The deleter runs even when
    // an ASSERT leaves the test early, and restores 0755 so the temporary folder can be removed.
    const std::shared_ptr<void> reabre(nullptr, [&](void*) {  // so the test folder can go
        for (const QString& d : {otra, otra + "/awards"}) ::chmod(QFile::encodeName(d).constData(), 0755);
    });
    // Hidden files are listed too, so a dot-named file left in either folder would also show up as
    // a difference.
    auto contenido = [&] {
        return QDir(otra).entryList(QDir::Files | QDir::Hidden) + QDir(otra + "/awards").entryList(QDir::Files | QDir::Hidden);
    };
    const QStringList ficheros = contenido();

    const bool arrancado = Arranca();
    ASSERT_TRUE(arrancado) << Mensajes().join("\n").toStdString();
    EXPECT_EQ(modulo::Estado().dbTablas.Name(), otra + "/tablas.mdb");
    EXPECT_TRUE(w->HayIOTA);
    EXPECT_TRUE(modulo::Estado().dbIdioma.IsOpen());
    EXPECT_EQ(w->LIndicativo->text(), "Indicatif :");
    EXPECT_EQ(w->LEstado->text(), "State:");  // from tablas.mdb
    w.reset();
    // Both the window and the module state are released before comparing, so no open handle can
    // hide a change.
    modulo::ReiniciaEstado();
    EXPECT_EQ(contenido(), ficheros);
    for (int i = 0; i < soloLectura.size(); ++i) EXPECT_EQ(testsupport::ReadFile(soloLectura[i]), antes[i]);
}

TEST_F(Arranque, WithoutTheIotaDatabaseThereIsNoThirdWorkspace) {
    ASSERT_TRUE(QFile::remove(prog + "/awards/iota.mdb"));
    ASSERT_TRUE(Arranca());
    EXPECT_FALSE(w->HayIOTA);
    EXPECT_FALSE(w->WRKIOTA.IsOpen());
    EXPECT_TRUE(w->WRKIOTA.Name().isEmpty());
    EXPECT_FALSE(w->dbIOTA.IsOpen());
    // Without iota.mdb, the last recorded step is opening TABLAS and no third workspace is made.
    EXPECT_EQ(modulo::Estado().Contexto, "Opening TABLAS database");
}

TEST_F(Arranque, AMissingSettingsRecordEndsTheProgramWithItsMessage) {
    // The window never showed, so the program end stores no place and does not look
    // for the missing record a second time.
    for (const QString& tabla : {QString("Bralto"), QString("Configuracion2")}) {
        SCOPED_TRACE(tabla.toStdString());
        // Each table gets its own fresh program folder. CarpetaNueva also resets the module, the
        // prompt script and the recorded ends, so the second round starts clean.
        CarpetaNueva(tabla);
        Sql("config.mdb", "DELETE FROM " + tabla);
        // The one critical message is answered OK. Exactly one prompt is expected, because the
        // comment above says no second lookup of the record may happen.
        script->Answer(prompt::OK);
        EXPECT_FALSE(Arranca());
        ASSERT_EQ(script->Prompts().size(), 1u);
        EXPECT_EQ(Mensaje(0).text, "Configuration data record not found");
        EXPECT_EQ(Mensaje(0).icon, prompt::Critical);
        EXPECT_EQ(Mensaje(0).buttons, prompt::OKOnly);
        EXPECT_EQ(Mensaje(0).title, "Configuration error");
        EXPECT_EQ(Fines(), QStringList({"SalirPrograma"}));
        // Once the program has ended on the missing record, the configuration workspace is
        // expected to be closed.
        EXPECT_FALSE(modulo::Estado().WRKConfig.IsOpen());
    }
}

// An empty Configuracion table shows "Language not found" and ends through FinPrograma, not
// through SalirPrograma like the missing Bralto or Configuracion2 records.
TEST_F(Arranque, AnEmptyConfiguracionTableEndsThroughTheProgramEndOfTheLanguageReader) {
    Sql("config.mdb", "DELETE FROM Configuracion");
    script->Answer(prompt::OK);
    EXPECT_FALSE(Arranca());
    EXPECT_EQ(Mensajes(), QStringList({"Language not found"}));
    EXPECT_EQ(Fines(), QStringList({"FinPrograma"}));
}

TEST_F(Arranque, ANullSettingEndsWithAMessageNamingIt) {
    Sql("config.mdb", "UPDATE Bralto SET CB = NULL");
    script->Answer(prompt::OK);
    EXPECT_FALSE(Arranca());
    ASSERT_EQ(script->Prompts().size(), 1u);
    // The message gives the error number, its text and the field as table.column, e.g. Bralto.CB.
    EXPECT_EQ(Mensaje(0).text, "Error 94 starting Bralto: Invalid use of Null (field Bralto.CB)");
    EXPECT_EQ(Mensaje(0).title, "Configuration error");
    EXPECT_EQ(Fines(), QStringList({"SalirPrograma"}));
}

TEST_F(Arranque, AMissingUserLanguageDatabaseEndsWithAMessage) {
    Sql("config.mdb", "UPDATE Configuracion SET Idioma = 4");
    ASSERT_TRUE(QFile::remove(prog + "/idioma.mdb"));
    script->Answer(prompt::OK);
    EXPECT_FALSE(Arranca());
    ASSERT_EQ(script->Prompts().size(), 1u);
    // Only the prefix up to the error number is checked; the text after it is not fixed here.
    EXPECT_TRUE(Mensaje(0).text.startsWith("Error 3024 starting Bralto: ")) << Mensaje(0).text.toStdString();
    EXPECT_EQ(Fines(), QStringList({"SalirPrograma"}));
}
