// The command link: the conversation's items and the six commands of the logging
// program, with the deferred lookup of "(ENTER)".
#include "lookup/enlace_dde.h"

#include "lookup/salir.h"
#include "lookup/wprincipal.h"
#include "platform/fin.h"
#include "platform/prompt.h"
#include "shared/modulo.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace {

const QString Servicio = QStringLiteral("Bralto");
const QString Topico = QStringLiteral("TBralto");

// The controls of the main window itself that carry text, by their names folded to one
// case; not those of a dialog it owns. Where two share a name, the first found answers.
// The window's controls are made with it and stay: the table is built once.
class ControlesConTexto {
public:
    QWidget* Busca(WPrincipal& w, const QString& nombre) {
        if (nombre.isEmpty()) return nullptr;
        if (!hecha_) Construye(w);
        const auto c = tabla_.constFind(nombre.toCaseFolded());
        return c == tabla_.cend() ? nullptr : c->data();
    }

private:
    void Construye(WPrincipal& w) {
        for (QWidget* c : w.findChildren<QWidget*>()) {
            if (c->window() != &w || c->objectName().isEmpty()) continue;
            if (qobject_cast<QLineEdit*>(c) || qobject_cast<QPlainTextEdit*>(c) || qobject_cast<QLabel*>(c))
                if (const QString clave = c->objectName().toCaseFolded(); !tabla_.contains(clave))
                    tabla_.insert(clave, c);
        }
        hecha_ = true;
    }
    QHash<QString, QPointer<QWidget>> tabla_;
    bool hecha_ = false;
};

void Informa(const QString& texto) {
    modulo::TraceCallbook(texto);
    std::fprintf(stderr, "Bralto: %s\n", qPrintable(texto));
}

}  // namespace

// ---- The commands ----------------------------------------------------------------------

void WPrincipal::LinkExecute(const QString& CmdStr, int& Cancel) {
    UltimoComandoDDE = CmdStr;
    if (CmdStr == "(ENTER)") {
        if (TBIndicativo->text() == UltimoIndicativo) return;
        TBFinBusqueda->setText(QString());
        LimpiaCampos();
        Timer1->start();
        Cancel = 0;
    } else if (CmdStr == "(BUSCAR)") {
        CBAceptar_Click();
        Cancel = 0;
    } else if (CmdStr == "(CLEAR)") {
        Borrar_Click();
        Cancel = 0;
    } else if (CmdStr == "(VER)") {
        if (EstadoVentana() == 1) PonEstadoVentana(0);
        raise();
        activateWindow();
        Cancel = 0;
    } else if (CmdStr == "(TEST)") {
        Cancel = 0;
    } else if (CmdStr == "(EXIT)") {
        SalirPrograma();
    }
}

void WPrincipal::Timer1_Timer() {
    Timer1->stop();
    if (UltimoComandoDDE != "(ENTER)") return;
    // Fired inside a lookup's message box: it waits for that lookup to end.
    if (BusquedasEnCurso > 0) {
        Timer1->start();
        return;
    }
    // Not the search button: the focus stays where the user left it.
    BuscaRenovandoSesion();
}

// ---- The link --------------------------------------------------------------------------

EnlaceDDE::EnlaceDDE(WPrincipal& ventana)
    : w_(ventana),
      servidor_(Servicio, Topico,
                {
                    .Poke =
                        [this](const QString& item, const QString& valor) {
                            if (!dde::MismoNombre(item, "TBIndicativo")) return false;
                            w_.TBIndicativo->setText(valor);
                            return true;
                        },
                    .Request = [this, controles = ControlesConTexto()](
                                   const QString& item) mutable -> std::optional<QString> {
                        QWidget* c = controles.Busca(w_, item);
                        if (!c) return std::nullopt;
                        if (const auto* etiqueta = qobject_cast<QLabel*>(c)) return etiqueta->text();
                        return WPrincipal::TextoCaja(c);
                    },
                    .Execute = [this](const QString& comando) {
                        int Cancel = -1;
                        bool fallo = false;
                        // "(EXIT)" ends the program here: the conversation closes unanswered.
                        if (!fin::Guarda([&] {
                                try {
                                    w_.LinkExecute(comando, Cancel);
                                } catch (const std::exception& e) {
                                    modulo::TraceCallbook("DDE command " + comando +
                                                          " failed: " + QString::fromLocal8Bit(e.what()));
                                    fallo = true;
                                }
                            }))
                            return dde::Servidor::Respuesta::Ninguna;
                        if (fallo) return dde::Servidor::Respuesta::Rechaza;
                        return Cancel == 0 ? dde::Servidor::Respuesta::Acepta : dde::Servidor::Respuesta::Rechaza;
                    },
                    .Aviso = [](const QString& aviso) { modulo::TraceCallbook(aviso); },
                }) {
    w_.Enlace = this;
}

EnlaceDDE::~EnlaceDDE() {
    if (w_.Enlace == this) w_.Enlace = nullptr;
}

bool EnlaceDDE::Inicia() {
    QString motivo;
    switch (servidor_.Inicia(&motivo)) {
    case dde::Servidor::Inicio::Sirviendo:
        return true;
    case dde::Servidor::Inicio::EnUso:
        Informa("another Bralto is running and takes the logging program's commands; this one takes none (" +
                motivo + ")");
        // Queued: told once the window is up, and the start-up goes on meanwhile.
        QTimer::singleShot(0, &w_, [] {
            fin::Guarda([] {
                prompt::MsgBox(modulo::TextoPropio("OtroBralto", "Another Bralto is already running and takes the "
                                                                 "logging program's commands. This one takes none."),
                               prompt::OKOnly, prompt::Information, modulo::TextoIdioma("Atencion"));
            });
        });
        return false;
    case dde::Servidor::Inicio::Fallo:
        Informa("the logging program's command link could not be opened: " + motivo);
        return false;
    }
    return false;
}

EnlaceDDE::BusquedaEnCurso::BusquedaEnCurso(WPrincipal& ventana) : w_(ventana), enlace_(ventana.Enlace) {
    ++w_.BusquedasEnCurso;
    if (enlace_) enlace_->servidor_.Pausa();
}

EnlaceDDE::BusquedaEnCurso::~BusquedaEnCurso() {
    --w_.BusquedasEnCurso;
    if (enlace_) enlace_->servidor_.Reanuda();
}
