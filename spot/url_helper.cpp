/*
 * Text helpers for the spot request. Both encoders share Codifica, which turns the text into
 * Windows-1252 bytes and lets each encoder's rule keep a byte or else writes it as %XX.
 * TextoFrecuencia makes the kHz text by integer arithmetic on printed digits. EsServidorValido
 * splits the host from an optional port and checks each with the private helpers.
 */
#include "spot/url_helper.h"

#include "platform/codepage.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace url_helper {

namespace {

// Upper-case hex digits, indexed by a half-byte.
constexpr char kHex[] = "0123456789ABCDEF";

bool EsAlfanumerico(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

template <class Regla>
QString Codifica(const QString& texto, Regla regla) {
    QString out;
    const QByteArray bytes = codepage::ToAnsi(texto);
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // The rule appends what it keeps and returns true; any other byte becomes %XX, so 0xE9
        // gives "%E9".
        if (regla(c, out)) continue;
        out += QLatin1Char('%');
        out += QLatin1Char(kHex[c >> 4]);
        out += QLatin1Char(kHex[c & 0x0F]);
    }
    return out;
}

bool EsEtiquetaValida(QStringView etiqueta) {
    // A host-name label is 1 to 63 ASCII letters, digits or hyphens, with no hyphen at either end.
    if (etiqueta.isEmpty() || etiqueta.size() > 63) return false;
    if (etiqueta.front() == u'-' || etiqueta.back() == u'-') return false;
    for (const QChar c : etiqueta) {
        const char16_t u = c.unicode();
        if (!(u < 0x80 && (EsAlfanumerico(static_cast<unsigned char>(u)) || u == u'-'))) return false;
    }
    return true;
}

bool EsNombreValido(QStringView nombre) {
    if (nombre.isEmpty() || nombre.size() > 253) return false;
    // Empty parts are kept, so "a..b", ".host" and "host." fail on an empty label; an IPv4 address
    // passes as labels made of digits.
    for (const QStringView etiqueta : nombre.tokenize(u'.'))
        if (!EsEtiquetaValida(etiqueta)) return false;
    return true;
}

bool EsIPv6Valida(QStringView dentro) {
    // Only hex digits, colons and dots are allowed, with at least one colon.
    if (dentro.size() < 2 || !dentro.contains(u':')) return false;
    for (const QChar c : dentro) {
        const char16_t u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!hex && u != u':' && u != u'.') return false;
    }
    return true;
}

bool EsPuertoValido(QStringView puerto) {
    if (puerto.isEmpty() || puerto.size() > 5) return false;
    for (const QChar c : puerto)
        if (c < u'0' || c > u'9') return false;
    // Up to five digits, then the range: "0" and "65536" are rejected.
    const int n = puerto.toInt();
    return n >= 1 && n <= 65535;
}

}  // namespace

QDateTime HoraUTC() {
    QDateTime ahora = QDateTime::currentDateTimeUtc();
    // Rebuilding the time from the hour, minute and second drops the milliseconds.
    ahora.setTime(QTime(ahora.time().hour(), ahora.time().minute(), ahora.time().second()));
    return ahora;
}

QString CodificaURL(const QString& texto) {
    return Codifica(texto, [](unsigned char c, QString& out) {
        // So "CW 599" becomes "CW+599", while a literal "+" is escaped as %2B.
        if (c == ' ') {
            out += QLatin1Char('+');
            return true;
        }
        if (EsAlfanumerico(c)) {
            out += QLatin1Char(char(c));
            return true;
        }
        return false;
    });
}

QString CodificaValor(const QString& texto) {
    return Codifica(texto, [](unsigned char c, QString& out) {
        // Here a blank becomes %20, never "+".
        if (EsAlfanumerico(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += QLatin1Char(char(c));
            return true;
        }
        return false;
    });
}

std::optional<QString> TextoFrecuencia(double mhz) {
    const double khz = mhz * 1000.0;
    if (!std::isfinite(khz)) return std::nullopt;
    // 15 significant digits, d.dddddddddddddde±x, read as an integer times a power of ten;
    // only the digits are read, so the locale's decimal separator does not matter.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(khz));
    long long n = 0;
    for (const char* p = buffer; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') n = n * 10 + (*p - '0');
    // For 3.50005 MHz, the kHz value 3500.05 prints as 3.50005000000000e+03. The digits give n =
    // 350005000000000 and the exponent 3 gives escala = -10. Dividing by 10^10 leaves 35000 with a
    // remainder of exactly half, which rounds up to 35001 tenths, "3500.1".
    const int escala = std::atoi(std::strchr(buffer, 'e') + 1) - 14 + 1;  // of the value in tenths
    long long decimas = 0;
    if (escala >= 0) {
        if (escala > 3) return QString::number(khz, 'f', 1);  // beyond any radio frequency
        decimas = n;
        for (int i = 0; i < escala; ++i) decimas *= 10;
    } else if (escala >= -15) {
        long long divisor = 1;
        for (int i = 0; i < -escala; ++i) divisor *= 10;
        decimas = n / divisor;
        if (2 * (n % divisor) >= divisor) ++decimas;  // halves away from zero
    }
    // A value that rounds to zero tenths prints "0.0", never "-0.0"; decimas itself is never
    // negative, since it comes from fabs.
    const bool negativo = khz < 0 && decimas != 0;
    return QStringLiteral("%1%2.%3")
        .arg(negativo ? QStringLiteral("-") : QString())
        .arg(decimas / 10)
        .arg(decimas % 10);
}

std::optional<double> NumeroDeCampo(const QVariant& valor) {
    if (valor.isNull() || !valor.isValid()) return std::nullopt;
    switch (valor.typeId()) {
    // Numeric variants, Bool included (true reads as 1), convert directly; only values that are
    // not finite are refused.
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::LongLong:
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::Bool: {
        const double v = valor.toDouble();
        if (!std::isfinite(v)) return std::nullopt;
        return v;
    }
    default: break;
    }
    // No group separators: "14,025" is no number, not fourteen thousand.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    // Only a point is a decimal separator here, and " 14.025 " reads as 14.025 after trimming.
    const double v = c.toDouble(valor.toString().trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool EsServidorValido(const QString& servidor) {
    QStringView resto(servidor);
    QStringView host;
    // A bracketed host runs to the first "]" and keeps its brackets, so "[::1]:8080" leaves
    // ":8080".
    if (resto.startsWith(u'[')) {
        const qsizetype cierre = resto.indexOf(u']');
        if (cierre < 0 || !EsIPv6Valida(resto.mid(1, cierre - 1))) return false;
        host = resto.left(cierre + 1);
        resto = resto.mid(cierre + 1);
    } else {
        // Otherwise the first colon ends the host, so "a:b:c" leaves ":b:c", whose port check
        // fails.
        const qsizetype dosPuntos = resto.indexOf(u':');
        host = dosPuntos < 0 ? resto : resto.left(dosPuntos);
        if (!EsNombreValido(host)) return false;
        resto = dosPuntos < 0 ? QStringView() : resto.mid(dosPuntos);
    }
    if (resto.isEmpty()) return true;
    // "host:" leaves ":" and fails on the empty port.
    return resto.startsWith(u':') && EsPuertoValido(resto.mid(1));
}

}  // namespace url_helper
