// The on-line password's place: the desktop's Secret Service when one answers (a real
// gnome-keyring on a session bus of the test's own), a file only the user can read when
// none does; table Bralto never keeps it, and the next start finds it again.
#include "tests/lookup/fixture_secretos.h"
#include "tests/lookup/fixture_wconfig.h"

#include <sys/stat.h>

namespace {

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
    // Where it went is told once the window is up, the table already cleared.
    script->Fallback([&](const prompt::Recorded&) {
        EXPECT_TRUE(w && w->isVisible());
        EXPECT_EQ(Campo("Password").toString(), "");
        return QString("OK");
    });
    Abierta();
    EXPECT_EQ(modulocb::Estado().Password, "viejo");
    EXPECT_EQ(Campo("Password").toString(), "");
    ASSERT_EQ(Mensajes().size(), 1);
    // Said to the user first; the system's reason after it.
    EXPECT_TRUE(Mensajes()[0].startsWith("No password store of the desktop answered: the password of the on-line "
                                         "service is kept in " + secretos::Fichero() + ", which only you can read.\r\n\r\n("))
        << Mensajes()[0].toStdString();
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

TEST_F(ClaveEnLinea, APasswordMovedLaterByTheDataSourceDialogIsToldAtOnce) {
    testsupport::WriteFile(dir.file("config"), "not a folder");  // nowhere to keep it at the start
    Sql("config.mdb", "UPDATE Bralto SET Usuario = 'ea4xyz', Password = 'viejo'");
    Abierta();
    EXPECT_EQ(Campo("Password").toString(), "viejo");
    QFile::remove(dir.file("config"));
    AceptaMensajes();
    Dialogo();
    EXPECT_EQ(Campo("Password").toString(), "");
    ASSERT_EQ(Mensajes().size(), 1);
    EXPECT_TRUE(Mensajes()[0].contains(secretos::Fichero()));
}

TEST_F(ClaveEnLinea, ThroughTheDesktopsSecretService) {
    // First no store answers: the password goes to the file.
    Registro("", "IN", "qrz");
    Abierta();
    AceptaMensajes();
    GuardaCuenta("EA4XYZ", kPassword);
    ASSERT_TRUE(testsupport::ReadFile(secretos::Fichero()).contains("EA4XYZ"));

    ServicioSecretos servicio(dir.file("llavero"));
    if (!servicio.Listo()) FALTA("a Secret Service (gnome-keyring, dbus)") << servicio.Motivo().toStdString();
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
