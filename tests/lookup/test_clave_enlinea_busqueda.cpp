// The account typed once in the data-source dialog serves the on-line lookup after Bralto
// starts again: the password comes back from its own place (the Secret Service, or the
// user's file where none answers), never from table Bralto.
#include "lookup/clave_enlinea.h"
#include "lookup/wconfig.h"
#include "platform/secretos.h"
#include "tests/lookup/fixture_enlinea.h"
#include "tests/lookup/fixture_secretos.h"

#include <QLineEdit>
#include <QRadioButton>

class ClaveBusqueda : public EnLineaTest {
protected:
    // The user's file of this test alone.
    testsupport::EnvVar configuracion{"XDG_CONFIG_HOME", dir.file("config").toUtf8()};

    // The user's steps: the dialog from the menu, the on-line source, the account, OK.
    void EscribeCuenta() {
        QTimer vigia;
        vigia.setInterval(5);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto* c = w->findChild<WConfig*>();
            if (!c || !c->isVisible()) return;
            vigia.stop();
            c->RBInternet->setChecked(true);
            c->TBUsuario->setText(QString::fromStdString(usuarioValido));
            c->TBPassword->setText(kPassword);
            c->BAceptar->click();
        });
        vigia.start();
        w->Origen->trigger();
        ASSERT_FALSE(vigia.isActive()) << "the dialog never showed";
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
    if (!servicio.Listo()) GTEST_SKIP() << "No Secret Service can run here: " << servicio.Motivo().toStdString();
    testsupport::EnvVar bus("DBUS_SESSION_BUS_ADDRESS", servicio.Direccion());
    EscribeCuenta();
    EXPECT_TRUE(Mensajes().isEmpty()) << Mensajes().join(" | ").toStdString();
    EXPECT_EQ(Valor("config.mdb", "SELECT Password FROM Bralto").toString(), "");
    EXPECT_FALSE(QFileInfo::exists(secretos::Fichero()));
    BuscaTrasReiniciar();
}
