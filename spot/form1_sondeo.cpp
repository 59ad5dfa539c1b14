// The poll: once a second the newest QSO of the log; when it has just been completed and
// not yet handled, its spot is confirmed (when asked) and sent.
#include "spot/form1.h"

#include "spot/module1.h"
#include "spot/navegacion.h"
#include "spot/spot.h"
#include "spot/url_helper.h"
#include "platform/prompt.h"
#include "shared/modulo.h"

#include <QCheckBox>

using module1::Trace;

namespace {

// Ordered newest first, so the first row is the last QSO; every field the spot rules read is
// selected here.
const QString ConsultaLog = QStringLiteral(
    "SELECT FechaHora,HoraFin,Estacion,Frecuencia,TipoPropa,Locator,Observacio,IndUsado,MiLocator,Completado,"
    "FrecDown,Modo FROM Log ORDER BY FechaHora DESC;");

// Only the first record, the newest QSO, is read; the recordset is closed before any
// question is asked, so no read stays open on the log while the user thinks.
std::optional<spot::RegistroLog> LeeUltimoQso() {
    module1::EstadoModulo& e = module1::Estado();
    // First reopens the log when the file at its path has been replaced, and throws when the file
    // is gone.
    module1::CompruebaLog();
    e.dbLog.SetBusyWait(module1::EsperaBloqueoLogMs);  // the start-up's read waits longer
    dao::Recordset rstLog = e.dbLog.OpenRecordset(ConsultaLog);
    if (rstLog.Eof()) {
        Trace("No hay registros en el log");
        rstLog.Close();
        return std::nullopt;
    }
    spot::RegistroLog r;
    const std::pair<QVariant*, const char*> campos[] = {
        {&r.FechaHora, "FechaHora"}, {&r.HoraFin, "HoraFin"},     {&r.Estacion, "Estacion"},
        {&r.Frecuencia, "Frecuencia"}, {&r.TipoPropa, "TipoPropa"}, {&r.Locator, "Locator"},
        {&r.Observacio, "Observacio"}, {&r.IndUsado, "IndUsado"}, {&r.MiLocator, "MiLocator"},
        {&r.Completado, "Completado"}, {&r.FrecDown, "FrecDown"}, {&r.Modo, "Modo"},
    };
    // Each value is kept as a QVariant as it stands, nulls included.
    for (const auto& [valor, nombre] : campos) *valor = rstLog.Fields(QString::fromLatin1(nombre)).Value();
    rstLog.Close();
    return r;
}

}  // namespace

void Form1::Timer1_Timer() {
    // The confirmation box runs an event loop of its own, in which the timer still fires.
    if (enSondeo_ || descargado_) return;
    enSondeo_ = true;
    // Fin runs on every way out, early returns and exceptions alike: it clears the guard and sends
    // SondeoHecho, so that signal marks the end of each poll that started.
    struct Fin {
        Form1* f;
        ~Fin() {
            f->enSondeo_ = false;
            emit f->SondeoHecho();
        }
    } fin{this};

    module1::EstadoModulo& e = module1::Estado();
    std::optional<spot::RegistroLog> leido;
    try {
        leido = LeeUltimoQso();
    } catch (const dao::DaoError& fallo) {
        // A read failure stops this poll; the next tick tries again.
        FalloSondeo(fallo.Number, fallo.Description);
        return;
    } catch (const std::exception& fallo) {
        FalloSondeo(dao::ErrGeneric, QString::fromLocal8Bit(fallo.what()));
        return;
    }
    // Clears a shown failure as soon as the log reads again, even when the log is empty.
    SondeoCorrecto();
    if (!leido) return;
    const spot::RegistroLog& r = *leido;

    // Only a completed QSO later than the last handled one goes on.
    if (!(spot::Completado(r) && spot::PosteriorA(r, e.UltFechaHora))) return;
    // A QSO more than five minutes older than the current UTC time is skipped: one at 12:00 seen
    // at 12:06 is never spotted, and UltFechaHora stays unchanged.
    if (!spot::PosteriorA(r, url_helper::HoraUTC().addSecs(-5 * 60))) return;

    const spot::Opciones opciones{CBMode->isChecked(), OpcionLocators(), e.IndDefecto, e.LocDefecto,
                                  e.IndYoMismo, e.Idioma};
    const std::optional<spot::ValoresSpot> v = spot::Valores(r, opciones);
    bool enviar = false;
    // The checks run in this order: a frequency, a server, a valid server, then the confirmation;
    // the first that fails leaves enviar false.
    if (!v) {
        Trace("No frequency in the QSO with " + spot::Texto(r.Estacion));
    } else if (e.ServidorSpots.isEmpty()) {
        Trace("ServidorSpots is empty: no DX-Spot is sent");
    } else if (!url_helper::EsServidorValido(e.ServidorSpots)) {
        Trace("ServidorSpots is not a host name with an optional port: " + e.ServidorSpots);
    } else if (CBWarning->isChecked()) {
        const QString pregunta = e.Idioma == QLatin1String("E")
                                     ? QStringLiteral("Are you sure you want to send the following spot?")
                                     : QStringLiteral("¿Está seguro de querer enviar el siguiente spot?");
        const prompt::Answer respuesta =
            prompt::MsgBox(pregunta + "\r\n" + spot::TextoSpot(*v, OpcionLocators()), prompt::YesNo,
                           prompt::Question, "Pexwin", prompt::Default1, true);
        enviar = respuesta == prompt::Yes;
        Trace(enviar ? "User has confirmed" : "User has not confirmed");
    } else {
        enviar = true;
        Trace("Not requesting confirmation");
    }

    // Advanced whatever the outcome, whether the spot was declined or could not be sent, so the
    // same QSO is not asked about or traced again on the next second.
    e.UltFechaHora = spot::UltimaHora(r);

    if (enviar) {
        Trace("Going to encode Observacio= " + v->remark);
        const QString direccion = spot::DireccionSpot(e.ServidorSpots, *v, OpcionLocators(), e.Idioma);
        Trace("Going to load page: " + direccion);
        // Navega hands the fetch to Navegacion, which runs it off the window's thread.
        Navegador->Navega(direccion, v->dxcall);
    } else {
        Trace("Skipping page load");
    }
}

void Form1::FalloSondeo(int numero, const QString& descripcion) {
    const bool espanyol = module1::Estado().Idioma == QLatin1String("S");
    const QString error = "Error" + modulo::NumeroEnTexto(numero) + ": " + descripcion;
    // Traced once per error number until SondeoCorrecto clears the set: the same number failing
    // every second writes one trace line, while the status line is refreshed each time.
    if (!fallosTrazados_.contains(numero)) {
        fallosTrazados_.insert(numero);
        Trace(error + " in Timer1");
    }
    MuestraEstado((espanyol ? "No se puede leer el log. " : "The log cannot be read. ") + error);
    falloSondeoVisible_ = true;
}

void Form1::SondeoCorrecto() {
    fallosTrazados_.clear();
    if (falloSondeoVisible_) {
        falloSondeoVisible_ = false;
        // Only a failure message is cleared; a status set elsewhere is left alone.
        MuestraEstado(QString());
    }
}
