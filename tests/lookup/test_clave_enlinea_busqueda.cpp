// The account typed once in the data-source dialog serves the on-line lookup after Bralto
// starts again: the password comes back from its own place (the Secret Service, or the
// user's file where none answers), never from table Bralto.
#include "lookup/clave_enlinea.h"
#include "lookup/wconfig.h"
#include "platform/secretos.h"
#include "tests/lookup/fixture_enlinea.h"
#include "tests/lookup/fixture_secretos.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>

#include <sys/stat.h>

class ClaveBusqueda : public EnLineaTest {
protected:
    // The user's file of this test alone.
    testsupport::EnvVar configuracion{"XDG_CONFIG_HOME", dir.file("config").toUtf8()};

    // The user's steps: the dialog from the menu, the on-line source, the account, OK.
    void EscribeCuenta() {
        const bool visto = testsupport::ConDialogo<WConfig>([&] { w->Origen->trigger(); }, [&](WConfig& c) {
            c.RBInternet->setChecked(true);
            c.TBUsuario->setText(QString::fromStdString(usuarioValido));
            c.TBPassword->setText(kPassword);
            c.BAceptar->click();
        });
        ASSERT_TRUE(visto) << "the dialog never showed";
    }
    // Bralto ends and starts again on the same program folder, with nothing in memory.
    void Reinicia() {
        w.reset();
        modulocb::ReiniciaEstado();
        enlinea::ReiniciaEstado();
        enlinea::Estado().EsperaOcupadoMs = 5;
        Abierta();
        w->Inet1.TimeoutMs = 5000;
    }
    // A lookup after the restart logs in with the password kept, and shows the station.
    void BuscaTrasReiniciar() {
        Sql("config.mdb", "UPDATE Bralto SET Password = ''");  // nothing left to fall back on
        Reinicia();
        servidor.ClearRequests();
        Busca("ea4xyz");
        ASSERT_EQ(servidor.Count("/api/session"), 1);
        const LoggedRequest sesion = servidor.Requests().front();
        EXPECT_EQ(Param(sesion, "username"), usuarioValido);
        EXPECT_EQ(Param(sesion, "password"), passwordValida);
        EXPECT_EQ(servidor.Count("/api/lookup"), 1);
        EXPECT_EQ(Caja("TBNombre"), QString::fromUtf8("José María"));
    }
};

TEST_F(ClaveBusqueda, ThePasswordKeptInTheUsersFileServesAfterARestart) {
    script->Fallback([](const prompt::Recorded&) { return QString("OK"); });  // where it went
    EscribeCuenta();
    EXPECT_EQ(Valor("config.mdb", "SELECT Password FROM Bralto").toString(), "");
    EXPECT_TRUE(testsupport::ReadFile(secretos::Fichero()).contains(usuarioValido.c_str()));
    BuscaTrasReiniciar();
}

TEST_F(ClaveBusqueda, ThePasswordKeptInTheSecretServiceServesAfterARestart) {
    ServicioSecretos servicio(dir.file("llavero"));
    if (!servicio.Listo()) FALTA("a Secret Service (gnome-keyring, dbus)") << servicio.Motivo().toStdString();
    testsupport::EnvVar bus("DBUS_SESSION_BUS_ADDRESS", servicio.Direccion());
    EscribeCuenta();
    EXPECT_TRUE(Mensajes().isEmpty()) << Mensajes().join(" | ").toStdString();
    EXPECT_EQ(Valor("config.mdb", "SELECT Password FROM Bralto").toString(), "");
    EXPECT_FALSE(QFileInfo::exists(secretos::Fichero()));
    BuscaTrasReiniciar();
}

// The restart is the real program, started afresh on the same folder and the same user's
// places; the logging program's link asks it for the station.
TEST_F(ClaveBusqueda, TheNextRunOfTheProgramLogsInWithThePasswordTypedInTheDialog) {
    for (const char* p : {"bralto", "ddeclient"})
        if (!QFileInfo::exists(testsupport::BinDir() + "/" + p)) FALTA(std::string("the program ") + p);
    for (const bool conAlmacen : {false, true}) {
        SCOPED_TRACE(conAlmacen ? "Secret Service" : "the user's file");
        std::unique_ptr<ServicioSecretos> servicio;
        QByteArray bus = "unix:path=" + dir.file("sin-bus").toUtf8();  // no store answers
        if (conAlmacen) {
            servicio = std::make_unique<ServicioSecretos>(dir.file("llavero"));
            if (!servicio->Listo()) FALTA("a Secret Service (gnome-keyring, dbus)") << servicio->Motivo().toStdString();
            bus = servicio->Direccion();
        }
        testsupport::EnvVar enBus("DBUS_SESSION_BUS_ADDRESS", bus);
        // A new user each round: nothing kept from the round before.
        QFile::remove(secretos::Fichero());
        Sql("config.mdb", "UPDATE Bralto SET Usuario = '', Origen = 'CD', CB = 'arcb'");
        script->Fallback([](const prompt::Recorded&) { return QString("OK"); });
        Abierta();
        w->Inet1.TimeoutMs = 5000;
        EscribeCuenta();
        w.reset();
        EXPECT_EQ(Valor("config.mdb", "SELECT Password FROM Bralto").toString(), "");
        EXPECT_EQ(QFileInfo::exists(secretos::Fichero()), !conAlmacen);
        if (conAlmacen) EXPECT_EQ(secretos::Lee(clave::Servicio, "ea4xyz").lugar, secretos::Lugar::Almacen);

        const QString runtime = dir.file(conAlmacen ? "run-almacen" : "run-fichero");
        ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DORUNA_DIR", prog);
        e.insert("XDG_RUNTIME_DIR", runtime);
        e.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess bralto, cliente;
        bralto.setProcessEnvironment(e);
        cliente.setProcessEnvironment(e);
        bralto.start(testsupport::BinDir() + "/bralto", {});
        ASSERT_TRUE(bralto.waitForStarted(10000));
        servidor.ClearRequests();
        cliente.start(testsupport::BinDir() + "/ddeclient",
                      {"Bralto", "TBralto", "execute", "(TEST)", "poke", "TBIndicativo", "ea4xyz", "execute",
                       "(BUSCAR)", "request", "TBNombre", "execute", "(EXIT)", "--timeout", "20"});
        ASSERT_TRUE(cliente.waitForFinished(60000));
        EXPECT_EQ(QString::fromUtf8(cliente.readAllStandardOutput()), QString::fromUtf8("ACK\nACK\nACK\nJosé María\nEND\n"))
            << cliente.readAllStandardError().toStdString() << bralto.readAllStandardError().toStdString();
        EXPECT_TRUE(bralto.waitForFinished(10000));
        EXPECT_EQ(bralto.exitCode(), 0);
        ASSERT_EQ(servidor.Count("/api/session"), 1);
        const LoggedRequest sesion = servidor.Requests().front();
        EXPECT_EQ(Param(sesion, "username"), usuarioValido);
        EXPECT_EQ(Param(sesion, "password"), passwordValida);
        EXPECT_EQ(Valor("config.mdb", "SELECT Password FROM Bralto").toString(), "");
    }
}
