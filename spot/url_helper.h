// The spot request's pieces that are pure text: the UTC clock, the remark's encoding,
// the other values' percent-encoding, the frequency text and the service's host.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace url_helper {

// The current UTC date and time, to the second.
QDateTime HoraUTC();

// The remark's own encoding: a blank becomes "+", digits and ASCII letters stay, every
// other character becomes "%" and its Windows-1252 code in two capital hex digits. A
// character that code page lacks is sent as "?" (%3F), as the old conversion sent it.
QString CodificaURL(const QString& texto);

// Every other value of the query: the unreserved characters of RFC 3986 (ASCII letters,
// digits, "-", ".", "_", "~") stay, every other character is "%" and its Windows-1252
// code, so no "&", "#", "=", "+" or blank in a log field can change the query.
QString CodificaValor(const QString& texto);

// MHz to the kHz text of a spot: all integer digits and exactly one decimal, with a
// point whatever the locale. The kHz value is taken at 15 significant digits (what was
// typed, not the binary fraction beside it) and a 5 in the second decimal rounds away
// from zero: 3.50005 MHz gives "3500.1", 3.5000499 MHz "3500.0". Nothing for a value
// that is no finite number.
std::optional<QString> TextoFrecuencia(double mhz);

// A frequency field's value as a number: a number, or a text that is one in the C locale
// (blanks around it allowed). Nothing for an empty field, an empty text or anything else.
std::optional<double> NumeroDeCampo(const QVariant& valor);

// The spot service's host: a host name, an IPv4 address or a bracketed IPv6 address,
// optionally ":" and a port from 1 to 65535, and nothing else, so the setting can
// change neither the scheme, the user part nor the path of the request.
bool EsServidorValido(const QString& servidor);

}  // namespace url_helper
