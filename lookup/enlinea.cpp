// The on-line branch of the lookup: session, lookup, the base-callsign request, and the
// error handler every request runs under.
#include "lookup/enlinea.h"

#include "lookup/modulocb.h"
#include "lookup/muestra_estacion.h"
#include "lookup/wprincipal.h"
#include "platform/espera.h"
#include "platform/inet.h"
#include "platform/prompt.h"
#include "shared/modulo.h"

#include <QLabel>
#include <QLineEdit>

namespace enlinea {

namespace {

const QString CRLF = QStringLiteral("\r\n");
constexpr int kIntentosOcupado = 5;
constexpr int kTiemposSilenciosos = 3;
// A message shows an answer up to this length; the trace has the rest.
constexpr qsizetype kMaxRespuestaMensaje = 2000;

QString T(const char* clave) { return modulo::TextoIdioma(QString::fromLatin1(clave)); }

void Traza(const QString& texto) { modulo::TraceCallbook(texto); }

// What a message may show of an answer or of the service's error text: masked before it
// is cut, so that no part of a secret is left at the cut.
QString ParaMensaje(const QString& respuesta) { return RespuestaEnmascarada(respuesta).left(kMaxRespuestaMensaje); }
QString ErrorParaMensaje(const QString& error) { return Enmascara(error).left(kMaxRespuestaMensaje); }

// The IOTA reference's name, empty when there is no IOTA database or no such row.
QString NombreIOTA(WPrincipal& w, const QString& referencia) {
    if (referencia.isEmpty() || !w.HayIOTA) return {};
    try {
        dao::Recordset rs =
            w.dbIOTA.OpenRecordset(QStringLiteral("SELECT Description FROM \"References\" WHERE Code = ?"), {referencia},
                                   dao::dbOpenForwardOnly);
        return rs.Eof() ? QString() : rs.Fields(0).Value().toString();
    } catch (const dao::DaoError&) {
        return {};
    }
}

class Busqueda {
public:
    explicit Busqueda(WPrincipal& w) : w_(w), cb_(modulocb::Estado()), dominio_(Dominio()) {}
    void Ejecuta();

private:
    // How a request under the error handler ended: with an answer; failed, the handler
    // going on after it (the answer variable keeps what it held); or the lookup is over.
    enum class Tras { Respuesta, Sigue, Fin };
    Tras Pide(const QString& url, QString& respuesta);
    void Informa(const QString& texto) const {
        prompt::MsgBox(texto, prompt::OKOnly, prompt::Information, T("Info") + " " + dominio_);
    }
    void Envia(const QString& plantilla, const QString& indicativo, QString& url) const {
        const QString caja = w_.TBIndicativo->text();
        url = PreparaURL(plantilla, indicativo, caja);
        Traza("Just about to send " + PreparaURL(plantilla, indicativo, caja, true));
    }
    void Sesion();
    bool Consulta(bool& encontrado);

    WPrincipal& w_;
    modulocb::EstadoCB& cb_;
    const QString dominio_;
    bool reintentar_ = false;
    int tiempos_ = 0;  // time-outs in a row
};

Busqueda::Tras Busqueda::Pide(const QString& url, QString& respuesta) {
    for (;;) {
        try {
            respuesta = w_.Inet1.OpenURL(url);
            return Tras::Respuesta;
        } catch (const inet::InetError& e) {
            w_.LimpiaCampos();
            w_.TBIndicativo->show();
            w_.LBuscando->hide();
            w_.Refresca();
            const QString linea = (e.Number == inet::ErrTimeout ? T("NoResp") + " in ErrorOpenUrl." : "Error in ErrorOpenUrl.") +
                                  modulo::NumeroEnTexto(e.Number) + ". " + Enmascara(e.Description);
            Traza(linea);
            if (e.Number == inet::ErrStillExecuting) {
                reintentar_ = true;
                Traza("  Retrying in one minute");
                return Tras::Sigue;
            }
            if (e.Number == inet::ErrTimeout) {
                if (tiempos_ < kTiemposSilenciosos) {
                    ++tiempos_;
                    continue;
                }
                if (prompt::MsgBox(linea + CRLF + T("QuiereReintentar?"), prompt::YesNo, prompt::Question,
                                   dominio_ + " error") == prompt::Yes) {
                    tiempos_ = 0;
                    continue;
                }
                return Tras::Fin;
            }
            // Refused, unknown host, TLS, proxy: the server did not answer, and the caption
            // says so as after an empty answer.
            w_.setWindowTitle(T("NoResp"));
            return Tras::Fin;
        }
    }
}

void Busqueda::Sesion() {
    QString url;
    Envia(modulo::TextoURL("UrlSesQrzNew"), QString(), url);
    QString respuesta;
    if (Pide(url, respuesta) == Tras::Fin) return;
    if (respuesta.isEmpty()) {
        Traza("No answer received stablishing session. Length of WHtml=0");
        Informa(T("NoSesQrz") + " " + T("NoResp"));
        return;
    }
    Traza("Received answer=" + RespuestaEnmascarada(respuesta));
    cb_.SesionQrz = modulo::ValorEtiquetaXML("KEY", respuesta);
    Traza("Session Key received=" + QString(cb_.SesionQrz.isEmpty() ? "" : "****"));
    if (cb_.SesionQrz.isEmpty()) Informa(T("NoSesRec") + CRLF + ParaMensaje(respuesta));
}

// The lookup request and what its answer leads to; false when the handler ended it.
bool Busqueda::Consulta(bool& encontrado) {
    QString url;
    Envia(modulo::TextoURL("UrlQrzLookUpNew"), QString(), url);
    reintentar_ = true;
    int intentos = 1;
    QString respuesta;
    tiempos_ = 0;
    while (reintentar_) {
        reintentar_ = false;
        QString bruta;
        const Tras t = Pide(url, bruta);
        if (t == Tras::Fin) return false;
        if (t == Tras::Respuesta) respuesta = DecodeUTF8(bruta);
        if (reintentar_) {
            espera::Duerme(Estado().EsperaOcupadoMs);
            if (++intentos > kIntentosOcupado) {
                respuesta.clear();
                reintentar_ = false;
            }
        }
    }
    // Entity references are decoded value by value, once: a whole-answer pass before
    // them would decode "&amp;lt;" twice.
    if (respuesta.isEmpty()) {
        Traza("No answer received (Length of WHtml=0)");
        w_.setWindowTitle(T("NoResp"));
        return true;
    }
    w_.setWindowTitle(T("BRTWPrincipal"));
    Traza("Received answer=" + RespuestaEnmascarada(respuesta));
    QString bloque = modulo::ValorEtiquetaXML("Callsign", respuesta);
    if (bloque.isEmpty()) {
        // The answer that tells whether the session lives: an empty answer to the
        // base-callsign request tells nothing.
        QString conSesion = respuesta;
        const QString error = DecodificaEntidades(modulo::ValorEtiquetaXML("Error", respuesta));
        if (error.isEmpty()) {
            Informa(T("NoCalRec") + CRLF + ParaMensaje(respuesta));
        } else if (error.left(9).toUpper() == QLatin1String("NOT FOUND")) {
            // Only a portable form has a base callsign; EH1ABC is not EA1ABC.
            const QString caja = w_.TBIndicativo->text();
            if (caja.contains('/')) {
                // Typed in small letters, the base still shows in capitals and meets the EH rule.
                const QString base = modulo::ExtraeSoloIndicativo(caja.toUpper());
                if (base.compare(caja, Qt::CaseInsensitive) != 0) {
                    Envia(modulo::TextoURL("UrlQrzLookUpNew"), base, url);
                    QString bruta;
                    const Tras t = Pide(url, bruta);
                    if (t == Tras::Fin) return false;
                    if (t == Tras::Respuesta) respuesta = DecodeUTF8(bruta);
                    if (respuesta.isEmpty()) {
                        Traza("No answer received (Length of WHtml=0)");
                        Informa(T("NoResp"));
                    } else {
                        Traza("Received answer=" + RespuestaEnmascarada(respuesta));
                        bloque = modulo::ValorEtiquetaXML("Callsign", respuesta);
                        conSesion = respuesta;
                    }
                }
                w_.TBIndicativo->setText(base);
            }
        } else if (error.contains(QLatin1String("SESSION TIMEOUT"), Qt::CaseInsensitive)) {
            // The session is gone; the key check below forgets it.
        } else {
            Informa(T("ErrQRZ") + CRLF + ErrorParaMensaje(error));
        }
        if (modulo::ValorEtiquetaXML("Key", conSesion).isEmpty()) cb_.SesionQrz.clear();
    }
    if (!bloque.isEmpty()) {
        encontrado = true;
        estacion::Estacion e = EstacionDeRespuesta(bloque);
        e.nomIOTA = NombreIOTA(w_, e.iota.value_or(QString()));
        estacion::Muestra(w_, e);
    }
    return true;
}

void Busqueda::Ejecuta() {
    bool encontrado = false;
    Traza("Starting " + dominio_ + " on-line lookup. Session-key=" + QString(cb_.SesionQrz.isEmpty() ? "" : "****"));
    if (cb_.SesionQrz.isEmpty()) Sesion();
    // A session request the handler ended leaves no key: the lookup ends here too.
    if (!cb_.SesionQrz.isEmpty() && !Consulta(encontrado)) return;
    if (!encontrado) w_.LimpiaCampos();
}

}  // namespace

void Busca(WPrincipal& w) { Busqueda(w).Ejecuta(); }

}  // namespace enlinea
