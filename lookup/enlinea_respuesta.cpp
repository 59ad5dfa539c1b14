// The station of an on-line answer into the result boxes: the tags of its Callsign
// block (each value decoded and cut to what its box holds), the IOTA name, the QSL
// flags and the QSL manager.
#include "lookup/enlinea.h"

#include "lookup/modulocb.h"
#include "lookup/wprincipal.h"
#include "shared/etiquetas_xml.h"
#include "shared/modulo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <optional>

namespace enlinea {

namespace {

const QString CRLF = QStringLiteral("\r\n");
// A line of the address; a longer one would hold the window in text layout.
constexpr qsizetype kMaxLineaDireccion = 1000;

// The first `largo` characters, a character outside the BMP kept whole or not at all.
QString Corta(const QString& valor, qsizetype largo) {
    if (valor.size() <= largo) return valor;
    if (largo > 0 && valor.at(largo - 1).isHighSurrogate()) --largo;
    return valor.left(largo);
}

void Pon(QLineEdit* caja, const QString& valor) { caja->setText(Corta(valor, caja->maxLength())); }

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

}  // namespace

namespace {

// The character a reference between "&" and ";" stands for, or none.
std::optional<char32_t> Referencia(QStringView nombre) {
    static const std::pair<QLatin1String, char32_t> entidades[] = {
        {QLatin1String("amp"), U'&'}, {QLatin1String("lt"), U'<'},   {QLatin1String("gt"), U'>'},
        {QLatin1String("quot"), U'"'}, {QLatin1String("apos"), U'\''},
    };
    for (const auto& [e, c] : entidades)
        if (nombre == e) return c;
    if (nombre.size() < 2 || nombre[0] != u'#') return std::nullopt;
    const bool hex = nombre[1] == u'x' || nombre[1] == u'X';
    const QStringView cifras = nombre.mid(hex ? 2 : 1);
    if (cifras.isEmpty()) return std::nullopt;
    char32_t c = 0;
    for (const QChar d : cifras) {
        const char16_t u = d.unicode();
        int v = -1;
        if (u >= u'0' && u <= u'9') v = u - u'0';
        else if (hex && u >= u'a' && u <= u'f') v = u - u'a' + 10;
        else if (hex && u >= u'A' && u <= u'F') v = u - u'A' + 10;
        if (v < 0) return std::nullopt;
        c = c * (hex ? 16 : 10) + char32_t(v);
        if (c > 0x10FFFF) return std::nullopt;
    }
    // The characters XML allows.
    const bool valido = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
                        (c >= 0x10000 && c <= 0x10FFFF);
    return valido ? std::optional<char32_t>(c) : std::nullopt;
}

}  // namespace

QString DecodificaEntidades(const QString& texto) {
    if (!texto.contains(u'&')) return texto;
    QString r;
    r.reserve(texto.size());
    qsizetype i = 0;
    while (i < texto.size()) {
        const qsizetype amp = texto.indexOf(u'&', i);
        if (amp < 0) break;
        r += QStringView(texto).mid(i, amp - i);
        // No reference is longer than this (leading zeros aside): a text of ampersands
        // without semicolons is read once, not once an ampersand.
        constexpr qsizetype kMaxReferencia = 32;
        const qsizetype punto = QStringView(texto).mid(amp + 1, kMaxReferencia).indexOf(u';');
        const qsizetype fin = punto < 0 ? -1 : amp + 1 + punto;
        const std::optional<char32_t> c =
            fin > amp ? Referencia(QStringView(texto).mid(amp + 1, fin - amp - 1)) : std::nullopt;
        if (c) {
            r += QString::fromUcs4(&*c, 1);
            i = fin + 1;
        } else {
            r += u'&';
            i = amp + 1;
        }
    }
    r += QStringView(texto).mid(i);
    return r;
}

QString BanderaQSL(const QString& valor) {
    bool numero = false;
    const double v = valor.trimmed().toDouble(&numero);
    if (numero && v == 0) return modulo::TextoIdioma("YdComplNO");
    if (numero && v == 1) return modulo::TextoIdioma("YdComplSI");
    return QStringLiteral("??");
}

void MuestraEstacion(WPrincipal& w, const QString& bloque) {
    const modulo::EtiquetasXML etiquetas(bloque);
    auto tag = [&etiquetas](const char* nombre) {
        return DecodificaEntidades(etiquetas.Valor(QString::fromLatin1(nombre)));
    };

    Pon(w.TBNombre, tag("fname"));
    Pon(w.TBApellido, tag("name"));
    w.TBCiudad->setText(QString());
    Pon(w.TBZip, tag("zip"));
    Pon(w.TBEstado, tag("state"));
    Pon(w.TBClase, tag("class"));
    Pon(w.TBEmision, tag("efdate"));
    Pon(w.TBCaduca, tag("expdate"));
    Pon(w.TBLongitud, tag("lon"));
    Pon(w.TBLatitud, tag("lat"));
    Pon(w.TBLocator, tag("grid"));
    Pon(w.TBCodArea, tag("AreaCode"));
    Pon(w.TBCondado, tag("county"));
    Pon(w.TBZonaHoraria, tag("GMTOffset"));
    Pon(w.TBFechaNacimiento, tag("born"));
    Pon(w.TBDXCC, tag("land"));
    Pon(w.TBPais, tag("country"));
    Pon(w.TBIndicativoA, tag("p_call"));
    w.TBClaseA->setText(QString());
    w.LVanityCall->hide();
    w.TBComentario->setText(QString());
    w.TBFaxNr->setText(QString());
    // The state and ZIP as their boxes show them (a nine-digit ZIP is ZIP+4 by now).
    auto linea = [](const QString& v) { return Corta(v, kMaxLineaDireccion); };
    QString direccion = linea(tag("fname")) + " " + linea(tag("name")) + CRLF + linea(tag("addr1")) + CRLF + linea(tag("addr2"));
    if (!w.TBEstado->text().isEmpty()) direccion += ", " + linea(w.TBEstado->text());
    if (!w.TBZip->text().isEmpty()) direccion += " " + linea(w.TBZip->text());
    w.TBDireccion->setPlainText(direccion);
    Pon(w.TBeMail, tag("email"));
    Pon(w.TBUltCambio, tag("moddate"));
    for (QLineEdit* c : {w.TBTranType, w.TBLicId, w.TBFRN}) c->setText(QString());
    w.LVanityElig->setText(QString());
    w.TBTelefono->setText(QString());
    Pon(w.TBURL, tag("url"));
    w.TBTenTen->setText(QString());
    Pon(w.TBiota, tag("iota"));
    w.TBnomIOTA->setText(QString());
    w.TBnomIOTA->setText(NombreIOTA(w, w.TBiota->text()));
    w.LByMail->setText(BanderaQSL(tag("mqsl")));
    w.LeQSL->setText(BanderaQSL(tag("eqsl")));
    w.LLOTW->setText(BanderaQSL(tag("lotw")));
    Pon(w.TBzCQ, tag("cqzone"));
    Pon(w.TBzITU, tag("ituzone"));
    w.InicializaGridManager();

    modulocb::EstadoCB& cb = modulocb::Estado();
    cb.UrlBio = tag("bio");
    cb.UrlImagen = tag("image");
    if (!cb.UrlBio.isEmpty() || !cb.UrlImagen.isEmpty()) w.TimerBio->start();

    const QString manager = Corta(tag("qslmgr"), w.TBManager1->maxLength());
    if (!manager.isEmpty()) {
        w.AnyadeFilaGrid(manager + "\t\t");
        w.TBManager1->setText(manager);
    }
}

}  // namespace enlinea
