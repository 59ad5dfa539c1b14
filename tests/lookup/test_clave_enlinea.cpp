// The on-line password's place: the desktop's Secret Service when one answers (a real
// gnome-keyring on a session bus of the test's own), a file only the user can read when
// none does; table Bralto never keeps it, and the next start finds it again.
#include "tests/lookup/fixture_wconfig.h"

#include <QProcess>

#include <sys/stat.h>

namespace {

// gnome-keyring-daemon on a session bus that dbus-run-session starts for this test, with
// a login keyring of the test's folder unlocked by a password of the test. Everything
// ends with the object: closing the shell's input ends the session and its bus, and the
// daemon leaves with the bus.
class ServicioSecretos {
public:
    explicit ServicioSecretos(const QString& carpeta) {
        QDir().mkpath(carpeta + "/home");
        QDir().mkpath(carpeta + "/run");
        ::chmod(QFile::encodeName(carpeta + "/run").constData(), 0700);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", carpeta + "/home");
        env.insert("XDG_DATA_HOME", carpeta + "/home/data");
        env.insert("XDG_RUNTIME_DIR", carpeta + "/run");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.remove("DISPLAY");
        proceso_.setProcessEnvironment(env);
        proceso_.start("dbus-run-session",
                       {"--", "sh", "-c",
                        "printf %s llavero | gnome-keyring-daemon --unlock --components=secrets >/dev/null"
                        " && echo \"BUS $DBUS_SESSION_BUS_ADDRESS\" && exec cat >/dev/null"});
        if (!proceso_.waitForStarted(5000)) {
            motivo_ = "dbus-run-session cannot be started: " + proceso_.errorString();
            return;
        }
        QElapsedTimer reloj;
        reloj.start();
        while (!proceso_.canReadLine() && proceso_.state() == QProcess::Running && reloj.elapsed() < 15000)
            proceso_.waitForReadyRead(1000);
        const QString linea = QString::fromUtf8(proceso_.readLine()).trimmed();
        if (!linea.startsWith("BUS ")) {
            motivo_ = "gnome-keyring-daemon did not start on a session bus: " +
                      QString::fromLocal8Bit(proceso_.readAllStandardError()).trimmed();
            return;
        }
        direccion_ = linea.mid(4);
    }
    ~ServicioSecretos() {
        proceso_.closeWriteChannel();
        if (!proceso_.waitForFinished(5000)) proceso_.kill();
        proceso_.waitForFinished(5000);
    }
    bool Listo() const { return !direccion_.isEmpty(); }
    QString Motivo() const { return motivo_; }
    QByteArray Direccion() const { return direccion_.toUtf8(); }

private:
    QProcess proceso_;
    QString direccion_, motivo_;
};

int Permisos(const QString& ruta) {
    struct stat st {};
    return ::stat(QFile::encodeName(ruta).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

}  // namespace

class ClaveEnLinea : public WConfigTest {
protected:
    static constexpr const char* kPassword = "p&ss w;rd%";

    // The account typed in the dialog and saved; every message is answered OK.
    void GuardaCuenta(const QString& usuario, const QString& password) {
        WConfig& c = Dialogo();
        c.RBInternet->setChecked(true);
        c.TBUsuario->setText(usuario);
        c.TBPassword->setText(password);
        c.BAceptar->click();
        EXPECT_FALSE(Abierto());
    }
    // Bralto ends and starts again on the same program folder.
    void Reinicia() {
        d.reset();
        w.reset();
        modulocb::ReiniciaEstado();
        Abierta();
    }
    void AceptaMensajes() {
        script->Fallback([](const prompt::Recorded&) { return QString("OK"); });
    }
    void TrazaEnCarpeta() {
        modulo::Estado().TraceActivo = true;
        modulo::Estado().CarpetaTrace = dir.path() + "/";
    }
};

TEST_F(ClaveEnLinea, WithoutASecretStoreThePasswordIsKeptInAFileOnlyTheUserCanRead) {
    Registro("", "IN", "qrz");
    Abierta();
    TrazaEnCarpeta();
    AceptaMensajes();
    GuardaCuenta("EA4XYZ", kPassword);
    ASSERT_EQ(Mensajes().size(), 1);
    EXPECT_EQ(Mensaje(0).icon, prompt::Information);
    EXPECT_TRUE(Mensajes()[0].contains(secretos::Fichero())) << Mensajes()[0].toStdString();
    EXPECT_EQ(secretos::Fichero(), dir.file("config") + "/bralto/secretos");
    EXPECT_EQ(Permisos(secretos::Fichero()), 0600);
    EXPECT_EQ(Permisos(dir.file("config") + "/bralto"), 0700);
    EXPECT_EQ(Campo("Password").toString(), "");
    EXPECT_EQ(Campo("Usuario").toString(), "EA4XYZ");

    // Said once a run: another password goes the same way without a word.
    GuardaCuenta("EA4XYZ", "otra");
    EXPECT_EQ(Mensajes().size(), 1);
    EXPECT_FALSE(TrazaCallbook().contains("otra"));
    EXPECT_FALSE(TrazaCallbook().contains(kPassword));
    EXPECT_TRUE(TrazaCallbook().contains(secretos::Fichero()));

    // The next start reads it from there; user names match whatever their case.
    Sql("config.mdb", "UPDATE Bralto SET Usuario = 'ea4xyz'");
    Reinicia();
    EXPECT_EQ(modulocb::Estado().Password, "otra");
    EXPECT_EQ(Dialogo().TBPassword->text(), "otra");

    // An emptied password is forgotten.
    GuardaCuenta("ea4xyz", "");
    Reinicia();
    EXPECT_EQ(modulocb::Estado().Password, "");
    EXPECT_FALSE(testsupport::ReadFile(secretos::Fichero()).contains("ea4xyz"));
}

TEST_F(ClaveEnLinea, AClearPasswordLeftInTheTableMovesOutAtTheStart) {
    Sql("config.mdb", "UPDATE Bralto SET Usuario = 'ea4xyz', Password = 'viejo'");
    AceptaMensajes();
    Abierta();
    EXPECT_EQ(modulocb::Estado().Password, "viejo");
    EXPECT_EQ(Campo("Password").toString(), "");
    EXPECT_EQ(Mensajes().size(), 1);  // where it went
    Reinicia();
    EXPECT_EQ(modulocb::Estado().Password, "viejo");
}

TEST_F(ClaveEnLinea, APasswordThatCanBeKeptNowhereStaysInTheTable) {
    // The place of the file is taken by a file: its folder cannot be made.
    testsupport::WriteFile(dir.file("config"), "not a folder");
    Sql("config.mdb", "UPDATE Bralto SET Usuario = 'ea4xyz', Password = 'viejo'");
    Abierta();
    EXPECT_EQ(modulocb::Estado().Password, "viejo");
    EXPECT_EQ(Campo("Password").toString(), "viejo");
    EXPECT_TRUE(Mensajes().isEmpty());

    // Typed in the dialog, it is said so; it serves for this run.
    TrazaEnCarpeta();
    script->Answer(prompt::OK);
    GuardaCuenta("ea4xyz", "nueva");
    ASSERT_EQ(Mensajes().size(), 1);
    EXPECT_EQ(Mensaje(0).icon, prompt::Critical);
    EXPECT_FALSE(Mensajes()[0].contains("nueva"));
    EXPECT_EQ(modulocb::Estado().Password, "nueva");
    EXPECT_EQ(Campo("Password").toString(), "");
}

TEST_F(ClaveEnLinea, ThroughTheDesktopsSecretService) {
    // First no store answers: the password goes to the file.
    Registro("", "IN", "qrz");
    Abierta();
    AceptaMensajes();
    GuardaCuenta("EA4XYZ", kPassword);
    ASSERT_TRUE(testsupport::ReadFile(secretos::Fichero()).contains("EA4XYZ"));

    ServicioSecretos servicio(dir.file("llavero"));
    if (!servicio.Listo()) GTEST_SKIP() << "No Secret Service can run here: " << servicio.Motivo().toStdString();
    testsupport::EnvVar bus("DBUS_SESSION_BUS_ADDRESS", servicio.Direccion());

    // A store answers now: the next start finds the password and moves it in.
    Reinicia();
    EXPECT_EQ(modulocb::Estado().Password, kPassword);
    EXPECT_FALSE(testsupport::ReadFile(secretos::Fichero()).contains("EA4XYZ"));
    const secretos::Resultado r = secretos::Lee(clave::Servicio, "ea4xyz");
    EXPECT_EQ(r.lugar, secretos::Lugar::Almacen) << r.errorAlmacen.toStdString();
    EXPECT_EQ(r.valor, kPassword);

    // Saved in the dialog, it goes to the store and nowhere else, without a word.
    const int mensajes = int(Mensajes().size());
    GuardaCuenta("EA4XYZ", "nueva clave");
    EXPECT_EQ(Mensajes().size(), mensajes);
    EXPECT_EQ(Campo("Password").toString(), "");
    EXPECT_FALSE(testsupport::ReadFile(secretos::Fichero()).contains("nueva"));
    Reinicia();
    EXPECT_EQ(modulocb::Estado().Password, "nueva clave");

    // A clear password of an older version moves into the store too.
    Sql("config.mdb", "UPDATE Bralto SET Usuario = 'EA4ABC', Password = 'de antes'");
    Reinicia();
    EXPECT_EQ(Campo("Password").toString(), "");
    EXPECT_EQ(secretos::Lee(clave::Servicio, "ea4abc").valor, "de antes");
    EXPECT_EQ(Mensajes().size(), mensajes);
}
