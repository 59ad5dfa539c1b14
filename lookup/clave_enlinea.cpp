#include "lookup/clave_enlinea.h"

#include "lookup/modulocb.h"
#include "lookup/wprincipal.h"
#include "platform/prompt.h"
#include "platform/secretos.h"
#include "shared/modulo.h"

#include <utility>

namespace clave {

namespace {

// Once per run: the password went to the file because no store answered. The start-up
// leaves the notice for later (`ahora` false).
void AvisaFichero(const secretos::Resultado& r, bool ahora) {
    modulocb::EstadoCB& cb = modulocb::Estado();
    modulo::TraceCallbook("No secret store answered (" + r.errorAlmacen + "): the on-line password is kept in " +
                          secretos::Fichero());
    if (cb.AvisoFicheroClave) return;
    cb.AvisoFicheroClave = true;
    // The user's words first; the system's reason after them, for whoever looks into it.
    const QString texto = modulo::TextoPropio("AvisoClaveFichero", "No password store of the desktop answered: the "
                                              "password of the on-line service is kept in %1, which only you can read.")
                              .arg(secretos::Fichero()) +
                          "\r\n\r\n(" + r.errorAlmacen + ")";
    if (!ahora) {
        cb.AvisoClavePendiente = texto;
        return;
    }
    prompt::MsgBox(texto, prompt::OKOnly, prompt::Information, modulo::TextoIdioma("Atencion"));
}

void AvisaFallo(const secretos::Resultado& r) {
    QString porque = r.errorAlmacen;
    if (!r.errorFichero.isEmpty()) porque += (porque.isEmpty() ? "" : "; ") + r.errorFichero;
    modulo::TraceCallbook("The on-line password could not be kept: " + porque);
    prompt::MsgBox(modulo::TextoPropio("ClaveNoGuardada", "The password of the on-line service could not be kept "
                                                          "anywhere: it serves until Bralto ends.") +
                       "\r\n\r\n(" + porque + ")",
                   prompt::OKOnly, prompt::Critical, modulo::TextoIdioma("Atencion"));
}

// Where the password went; a failure is traced, and told when `avisar` is set.
bool Conserva(const QString& usuario, const QString& password, bool avisar) {
    if (password.isEmpty()) {
        const secretos::Resultado r = secretos::Borra(Servicio, usuario);
        if (!r.errorFichero.isEmpty()) modulo::TraceCallbook("The on-line password file: " + r.errorFichero);
        return true;
    }
    const secretos::Resultado r = secretos::Guarda(Servicio, usuario, password);
    if (r.lugar == secretos::Lugar::Fichero) AvisaFichero(r, avisar);
    if (r.lugar != secretos::Lugar::Ninguno) return true;
    if (avisar) AvisaFallo(r);
    else modulo::TraceCallbook("The on-line password stays in table Bralto: " + r.errorAlmacen + " " + r.errorFichero);
    return false;
}

}  // namespace

bool Guarda(const QString& usuario, const QString& password) { return Conserva(usuario, password, true); }

QString Lee(const QString& usuario, const QString& enTabla) {
    if (!enTabla.isEmpty()) {
        // Written by an older version: it leaves the table once it is kept elsewhere.
        if (Conserva(usuario, enTabla, false)) {
            bool completo = false;
            modulo::Estado().dbConfig.ExecuteSecureDelete("UPDATE Bralto SET Password = '';", {}, &completo);
            if (!completo)
                modulo::TraceCallbook("The old on-line password leaves the configuration file at its next checkpoint: "
                                      "another program is reading it");
            // Moved later than the start-up (by the data-source dialog): the window is up already.
            const WPrincipal* ventana = VentanaPrincipal();
            if (ventana && ventana->SeHaMostrado) AvisaPendiente();
        }
        return enTabla;
    }
    if (usuario.isEmpty()) return {};
    const secretos::Resultado r = secretos::Lee(Servicio, usuario);
    if (r.lugar == secretos::Lugar::Fichero)
        modulo::TraceCallbook("No secret store answered (" + r.errorAlmacen + "): the on-line password is read from " +
                              secretos::Fichero());
    else if (r.lugar == secretos::Lugar::Ninguno && !r.errorAlmacen.isEmpty())
        modulo::TraceCallbook("The on-line password could not be read: " + r.errorAlmacen);
    return r.valor;
}

void AvisaPendiente() {
    const QString texto = std::exchange(modulocb::Estado().AvisoClavePendiente, QString());
    if (!texto.isEmpty()) prompt::MsgBox(texto, prompt::OKOnly, prompt::Information, modulo::TextoIdioma("Atencion"));
}

}  // namespace clave
