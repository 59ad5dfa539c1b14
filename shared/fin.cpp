// The program's own end after a failure, and the ways it closes other windows: its own
// dialogs, a running Pexwin.
#include "shared/modulo.h"
#include "shared/ignorando.h"

#include "platform/fin.h"
#include "platform/prompt.h"
#include "platform/windows.h"

#include <QApplication>
#include <QPointer>

#include <exception>

namespace modulo {

namespace {

// True when any window with exactly this title is found.
bool ExisteVentana(const QString& titulo) { return windows::FindWindow(titulo).has_value(); }

void CierraPexwin() {
    Trace("Just about to FindWindow Pexwin");
    if (ExisteVentana("Pexwin")) {
        Trace("Pexwin running. Just about to TerminateTask");
        TerminateTask("Pexwin");
    }
}

// Our own windows that are loaded, shown or hidden, in the order the application lists
// them.
std::vector<QPointer<QWidget>> VentanasCargadas() {
    std::vector<QPointer<QWidget>> lista;
    // Without a QApplication there are no widgets to list, so the result is empty.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return lista;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (windows::IsWindow(windows::Ventana{w, 0})) lista.emplace_back(w);
    return lista;
}

}  // namespace

// FinPrograma calls this reader. A non-blank callsign from it means a QSO may still be in
// progress.
void PonLectorIndicativo(std::function<QString()> lector) { Estado().LectorIndicativo = std::move(lector); }

// Answering No to the QSO question returns without ending, so the caller carries on. Otherwise
// each step is wrapped in Ignorando, so one failure does not stop the steps after it, and
// fin::Termina ends with code 0.
void FinPrograma() {
    Trace("Entering FinPrograma()");
    EstadoModulo& e = Estado();
    const QString indicativo = e.LectorIndicativo ? e.LectorIndicativo() : QString();
    if (!indicativo.trimmed().isEmpty()) {
        // A QSO may be under way.
        if (prompt::MsgBox(TextoIdioma("QSOenCurso"), prompt::YesNo, prompt::Question, TextoIdioma("Atencion"),
                           prompt::Default2) == prompt::No)
            return;
    }

    Trace("Just about to FindWindow BRTWPrincipal");
    bool braltoActivo = false;
    Ignorando([&] { braltoActivo = ExisteVentana(TextoIdioma("BRTWPrincipal")); });
    // The second title is tried only when the first window is not found.
    if (!braltoActivo) Ignorando([&] { braltoActivo = ExisteVentana(TextoIdioma("NoResp")); });
    if (braltoActivo) {
        // Inside Bralto that window is our own main window: nothing is sent to it.
        Trace("Bralto running. Just about to send EXIT");
    } else {
        Trace("Bralto NOT running");
        Ignorando([&] {
            // With no Bralto window, the Activo field of the opened recordset's current row in the
            // configuration database is set to false.
            dao::Recordset rs = e.dbConfig.OpenRecordset("SELECT Activo FROM Bralto;");
            rs.Edit();
            rs.Fields("Activo") = false;
            rs.Update();
            rs.Close();
        });
    }

    Ignorando(CierraPexwin);

    const std::pair<const char*, dao::Workspace*> espacios[] = {
        {"WRKConfig", &e.WRKConfig}, {"WRKTablas", &e.WRKTablas}, {"WRKLog", &e.WRKLog}, {"WRKDirecc", &e.WRKDirecc}};
    for (const auto& [nombre, ws] : espacios) {
        // Even the trace is wrapped, so a failure to log cannot keep a workspace open.
        Ignorando([&] { Trace(QString("Just about to ") + nombre + ".Close"); });
        Ignorando([&] { ws->Close(); });
    }

    Ignorando([] { Trace("Just about to END Doruna"); });
    fin::Termina(0, "FinPrograma");
}

void TerminaYa(int codigo) { fin::Termina(codigo, "TerminaYa"); }

// Passes repeat because closing one window can change which ones are loaded. The loop stops when
// at most one window remains or only WPrincipal windows are left, and entries whose widget was
// deleted are skipped.
void DescargaFormularios() {
    for (;;) {
        const auto cargadas = VentanasCargadas();
        if (cargadas.size() <= 1) break;
        bool otras = false;
        for (const QPointer<QWidget>& w : cargadas) {
            if (!w || w->objectName() == QLatin1String("WPrincipal")) continue;
            otras = true;
            Ignorando([&] { windows::SendClose(windows::Ventana{w, 0}); });
        }
        // Nothing but main windows left: no pass could change the count.
        if (!otras) break;
    }
    Ignorando(CierraPexwin);
}

void TerminateTask(const QString& titulo) {
    // The title goes through the shared state because TerminateTaskEnum reads it from there rather
    // than from its argument.
    Estado().TituloATerminar = titulo;
    windows::EnumWindows([](const windows::Ventana& v) { return TerminateTaskEnum(v, 0) != 0; });
}

int TerminateTaskEnum(const windows::Ventana& ventana, long /*extra*/) {
    const QString titulo = windows::GetWindowText(ventana, 256);
    // The match is a case-sensitive substring test on a title read with a 256 limit. Returning 1
    // keeps the enumeration going, so every matching window gets a close.
    if (titulo.contains(Estado().TituloATerminar, Qt::CaseSensitive)) windows::SendClose(ventana);
    return 1;
}

void ControlAdminVista() {
    int numero = 0;
    QString descripcion;
    // Meant to run inside a catch handler. A DaoError supplies both number and description,
    // another std::exception supplies only the description with number 0, and any other exception,
    // or none active, gives 0 and empty text.
    if (const std::exception_ptr actual = std::current_exception()) {
        try {
            std::rethrow_exception(actual);
        } catch (const dao::DaoError& e) {
            numero = e.Number;
            descripcion = e.Description;
        } catch (const std::exception& e) {
            descripcion = QString::fromLocal8Bit(e.what());
        } catch (...) {
        }
    }
    ControlAdminVista(numero, descripcion);
}

void ControlAdminVista(int numero, const QString& descripcion) {
    Trace("Error" + NumeroEnTexto(numero) + " (" + descripcion + ") in ControlAdminVista");
    const int idioma = Estado().Idioma;
    // Languages 2 and 4 get the English text, and all others the Spanish.
    const bool ingles = idioma == 2 || idioma == 4;
    const QString primera =
        ingles ? QStringLiteral("Doruna has not enough privileges to run. If you are using Windows Vista make sure "
                                "that you run it as an Administrator")
               : QStringLiteral("Doruna no tiene suficientes privilegios para funcionar. Si estas usando Windows "
                                "Vista asegúrate de que lo ejecutas como Administrador");
    const QString antes = ingles ? QStringLiteral("Detailed information on this matter is available at ")
                                 : QStringLiteral("Información detallada sobre este tema esta disponible en ");
    const QString pregunta =
        ingles ? QStringLiteral("Do you want to visit that WEB page now?") : QStringLiteral("¿Quieres visitar esta página WEB ahora?");
    // The address is data of the language tables; without them the warning still shows.
    QString direccion;
    try {
        direccion = TextoURL(ingles ? "URL_DORUNA_VISTA_I" : "URL_DORUNA_VISTA_E");
    } catch (const dao::DaoError&) {
    }
    const QString saltoLinea = QStringLiteral("\r\n");
    // The address is opened only after a Yes and when it is non-empty. In every case FinPrograma
    // follows, and it can still return if the user declines to quit.
    if (prompt::MsgBox(primera + saltoLinea + antes + direccion + saltoLinea + pregunta, prompt::YesNo,
                       prompt::Question, TextoIdioma("Atencion")) == prompt::Yes &&
        !direccion.isEmpty())
        AbrirConShell(direccion);
    FinPrograma();
}

}  // namespace modulo
