// A program folder made by makedata is what the shared module expects to find.
#include "tools/makedata/datafolder.h"
#include "tests/shared/fixture_modulo.h"

class CarpetaDemo : public ModuloTest {};

TEST_F(CarpetaDemo, OpensThroughTheIniAndSpeaksEveryLanguage) {
    // The folder is built inside the fixture's temporary dir and named to the module through
    // DORUNA_DIR, so the config and log opened below must resolve to files inside it.
    const QString carpeta = dir.file("demo");
    datafolder::CreaCarpetaPrograma(carpeta);
    qputenv("DORUNA_DIR", carpeta.toUtf8());
    auto& e = modulo::Estado();
    prompt::PromptScript script;  // nothing may be asked
    modulo::AbrirConfig(false);
    EXPECT_EQ(e.dbConfig.Name(), carpeta + "/config.mdb");
    modulo::AbrirLog(false);
    EXPECT_EQ(e.dbLog.Name(), carpeta + "/log.mdb");
    e.dbTablas = e.WRKTablas.OpenDatabase(carpeta + "/tablas.mdb");
    e.Idioma = modulo::LeeIdioma();
    EXPECT_GE(e.Idioma, 1);
    e.dbIdioma = dao::DBEngine::Instance().OpenDatabase(modulo::LeeFicIdioma());

    QStringList textos;
    // Each of the four language numbers must give a non-empty text for the same key; only the
    // first two results are compared with each other.
    for (int idioma : {1, 2, 3, 4}) {
        e.Idioma = idioma;
        const QString t = modulo::TextoIdioma("Buscando");
        EXPECT_FALSE(t.isEmpty()) << idioma;
        textos << t;
    }
    EXPECT_NE(textos[0], textos[1]);  // Spanish is not English
    EXPECT_FALSE(modulo::TextoURL("URL_GMAPS_E").isEmpty());
    // Any prompt raised by the opens above would have been recorded by the script, so an empty
    // list proves the folder needed no answers from a user.
    EXPECT_TRUE(script.Prompts().empty());
}
