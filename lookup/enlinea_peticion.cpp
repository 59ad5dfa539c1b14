// The on-line requests: the transfer control's proxy, the URL templates filled, the
// answers' text repaired, and what the trace may show of them.
#include "lookup/cd_fuentes.h"
#include "lookup/enlinea.h"
#include "lookup/modulocb.h"
#include "lookup/wprincipal.h"
#include "platform/codepage.h"
#include "shared/modulo.h"

#include <QUrl>

#include <algorithm>
#include <vector>

void WPrincipal::AplicaProxy() {
    const modulocb::EstadoCB& cb = modulocb::Estado();
    if (cb.UsarProxy) {
        Inet1.AccessType = inet::icNamedProxy;
        Inet1.Proxy = cb.Proxy + ":" + QString::number(cb.Puerto);
    } else {
        Inet1.AccessType = inet::icDirect;
        Inet1.Proxy = QString();
    }
}

namespace {

const QString Mascara = QStringLiteral("****");

QString Codificado(const QString& valor) { return QString::fromLatin1(QUrl::toPercentEncoding(valor)); }

}  // namespace

namespace enlinea {

// One pass over the template: a value put in is never read again as a placeholder, so a
// user name holding "%%password%%" stays that text.
QString PreparaURL(const QString& plantilla, const QString& indicativo, const QString& caja, bool enmascarado) {
    const modulocb::EstadoCB& cb = modulocb::Estado();
    const QString llamada = cd::IndicativoMinusculas(indicativo.isEmpty() ? caja : indicativo);
    const struct {
        QLatin1String marca;
        QString valor;
        bool secreto;
    } marcas[] = {
        {QLatin1String("%%username%%"), cb.Usuario, false},
        {QLatin1String("%%password%%"), cb.Password, true},
        {QLatin1String("%%sessionkey%%"), cb.SesionQrz, true},
        {QLatin1String("%%callsign%%"), llamada, false},
        {QLatin1String("%%district%%"), modulo::PrimerDigito(caja), false},
    };
    QString url;
    url.reserve(plantilla.size() + 64);
    qsizetype i = 0;
    while (i < plantilla.size()) {
        bool hecho = false;
        if (plantilla[i] == u'%') {
            for (const auto& m : marcas) {
                if (QStringView(plantilla).mid(i).startsWith(m.marca)) {
                    url += enmascarado && m.secreto ? Mascara : Codificado(m.valor);
                    i += m.marca.size();
                    hecho = true;
                    break;
                }
            }
        }
        if (!hecho) url += plantilla[i++];
    }
    return url;
}

QByteArray ConvertirACodePage(const QString& texto, int codePage, int) {
    const qsizetype cero = texto.indexOf(QChar(0));
    const QString hasta = cero < 0 ? texto : texto.left(cero);
    if (codePage == -1) codePage = codepage::GetACP();
    if (codePage == 65001) return codepage::ToUtf8(hasta);
    return codepage::ToAnsi(hasta);  // 1252, the only other code page in use
}

QString ConvertirDesdeUTF8(const QByteArray& bytes, int) {
    const qsizetype cero = bytes.indexOf('\0');
    return codepage::FromUtf8(cero < 0 ? bytes : bytes.left(cero));
}

QString DecodeUTF8(const QString& texto) {
    if (texto.isEmpty()) return {};
    return ConvertirDesdeUTF8(ConvertirACodePage(texto, 1252, 0), 0);
}

EstadoEnLinea& Estado() {
    static EstadoEnLinea estado;
    return estado;
}

void ReiniciaEstado() { Estado() = EstadoEnLinea(); }

QString Dominio() {
    const QString host = QUrl(modulo::TextoURL("UrlQrzLookUpNew")).host();
    return host.isEmpty() ? QStringLiteral("QRZ") : host;
}

QString Enmascara(const QString& texto) {
    const modulocb::EstadoCB& cb = modulocb::Estado();
    std::vector<QString> secretos;
    for (const QString& s : {cb.Password, cb.SesionQrz}) {
        if (s.isEmpty()) continue;
        secretos.push_back(s);
        secretos.push_back(Codificado(s));  // as a URL carries it
        secretos.push_back(s.toHtmlEscaped());  // as an answer's XML quotes it
    }
    // The longest first, so that no part of a longer form is left behind.
    std::sort(secretos.begin(), secretos.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QString r = texto;
    for (const QString& s : secretos) r.replace(s, Mascara);
    return r;
}

QString RespuestaEnmascarada(const QString& respuesta) {
    QString r = respuesta;
    const QString apertura = QStringLiteral("<key>");
    const QString cierre = QStringLiteral("</key>");
    qsizetype desde = 0;
    for (;;) {
        const qsizetype a = r.indexOf(apertura, desde, Qt::CaseInsensitive);
        if (a < 0) break;
        const qsizetype valor = a + apertura.size();
        const qsizetype c = r.indexOf(cierre, valor, Qt::CaseInsensitive);
        const qsizetype fin = c < 0 ? r.size() : c;
        r.replace(valor, fin - valor, Mascara);
        desde = valor + Mascara.size();
    }
    return Enmascara(r);
}

}  // namespace enlinea
