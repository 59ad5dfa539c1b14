// The on-line callbook: the QRZ XML service, asked through the main window's transfer
// control Inet1 on the window thread.
//
// - A session key is asked for only while none is held, and kept until a lookup answer
//   shows that the session is gone.
// - Every request runs under one error handler: a busy control is retried after a wait
//   (five attempts in all), a time-out is repeated three times silently and then the
//   user is asked, any other failure ends the lookup with the caption telling that the
//   server did not answer.
// - While a request or the wait after a busy control runs, the window repaints, shows
//   the busy cursor and holds the user's input (platform/espera.h).
// - The password and the session key never reach a trace line, a message or an error
//   text: not as typed, not percent-encoded, not XML-escaped.
// - The lookup's frame (guard, busy label, "SI") is BuscaIndicativo's.
#pragma once

#include "lookup/estacion.h"

#include <QByteArray>
#include <QString>

class WPrincipal;

namespace enlinea {

struct EstadoEnLinea {
    int EsperaOcupadoMs = 1000;  // the wait after a request refused as busy
};

EstadoEnLinea& Estado();
void ReiniciaEstado();

// The on-line branch of the lookup of the callsign in TBIndicativo.
void Busca(WPrincipal& w);

// The service's domain name in titles and trace lines: the host of the lookup template.
QString Dominio();

// The URL template with its placeholders filled ("%%username%%", "%%password%%",
// "%%sessionkey%%", "%%callsign%%", "%%district%%"), each value percent-encoded as
// UTF-8. `caja` is the callsign box's text: the district's, and the callsign's when
// `indicativo` is empty. With `enmascarado` the password and the session key go in as
// "****", for the trace.
QString PreparaURL(const QString& plantilla, const QString& indicativo, const QString& caja, bool enmascarado = false);
// An answer whose UTF-8 bytes arrived one character a byte, decoded again.
QString DecodeUTF8(const QString& texto);
// The text as bytes of a code page (1252, 65001 UTF-8, -1 the ANSI code page),
// up to a character 0.
QByteArray ConvertirACodePage(const QString& texto, int codePage, int flags);
QString ConvertirDesdeUTF8(const QByteArray& bytes, int flags);

// The text with the password and the session key, as typed, percent-encoded and
// XML-escaped, replaced by "****".
QString Enmascara(const QString& texto);
// An answer as the trace shows it: the key element's text masked, and the secrets.
QString RespuestaEnmascarada(const QString& respuesta);

// The text with XML's five entities and its character references (decimal, hex) decoded,
// in one pass; anything else that begins with "&" stays as it is.
QString DecodificaEntidades(const QString& texto);

// The station of an answer's Callsign block: each tag's value decoded and cut to what
// its box holds, the QSL flags, the manager, the biography page and picture. The IOTA
// name comes back empty: it is the IOTA database's, which the lookup asks.
estacion::Estacion EstacionDeRespuesta(const QString& bloque);

// The QSL flag caption for a tag's value: the "YdComplNO" text for 0, the "YdComplSI"
// text for 1, "??" for anything else.
QString BanderaQSL(const QString& valor);

// The biography page's clean-up: the link to the service's activity page goes, and the
// frame the page sets 415 pixels high is collapsed (both found without regard to case).
QString LimpiaPagina(QString pagina);

}  // namespace enlinea
