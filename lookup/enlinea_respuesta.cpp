// The station of an on-line answer: the tags of its Callsign block, each value decoded
// and cut to what its box holds, the QSL flags and the QSL manager.
#include "lookup/enlinea.h"

#include "shared/etiquetas_xml.h"
#include "shared/modulo.h"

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

estacion::Estacion EstacionDeRespuesta(const QString& bloque) {
    const modulo::EtiquetasXML etiquetas(bloque);
    auto tag = [&etiquetas](const char* nombre) {
        return DecodificaEntidades(etiquetas.Valor(QString::fromLatin1(nombre)));
    };
    auto caja = [&tag](const char* nombre) { return Corta(tag(nombre), estacion::kLargoCaja); };

    estacion::Estacion e;
    e.Nombre = caja("fname");
    e.Apellido = caja("name");
    e.Ciudad = QString();
    e.Zip = caja("zip");
    e.Estado = caja("state");
    e.Clase = caja("class");
    e.Emision = caja("efdate");
    e.Caduca = caja("expdate");
    e.Longitud = caja("lon");
    e.Latitud = caja("lat");
    e.Locator = caja("grid");
    e.CodArea = caja("AreaCode");
    e.Condado = caja("county");
    e.ZonaHoraria = caja("GMTOffset");
    e.FechaNacimiento = caja("born");
    e.DXCC = caja("land");
    e.Pais = caja("country");
    e.IndicativoA = caja("p_call");
    e.ClaseA = QString();
    e.VanityCall = false;
    e.Comentario = QString();
    e.FaxNr = QString();
    // The state and ZIP as their boxes show them (a nine-digit ZIP is ZIP+4 there).
    auto linea = [](const QString& v) { return Corta(v, kMaxLineaDireccion); };
    QString direccion = linea(tag("fname")) + " " + linea(tag("name")) + CRLF + linea(tag("addr1")) + CRLF + linea(tag("addr2"));
    const QString zip = estacion::ZipMostrado(*e.Zip);
    if (!e.Estado->isEmpty()) direccion += ", " + linea(*e.Estado);
    if (!zip.isEmpty()) direccion += " " + linea(zip);
    e.Direccion = direccion;
    e.eMail = caja("email");
    e.UltCambio = caja("moddate");
    for (estacion::Estacion::Texto* vacio : {&e.TranType, &e.LicId, &e.FRN, &e.VanityElig, &e.Telefono, &e.TenTen})
        *vacio = QString();
    e.URL = caja("url");
    e.iota = caja("iota");
    e.nomIOTA = QString();
    e.ByMail = BanderaQSL(tag("mqsl"));
    e.eQSL = BanderaQSL(tag("eqsl"));
    e.LoTW = BanderaQSL(tag("lotw"));
    e.zCQ = caja("cqzone");
    e.zITU = caja("ituzone");

    e.Managers = estacion::Estacion::ManagersQSL::Uno(caja("qslmgr"));
    e.Bio = estacion::Estacion::Biografia{tag("bio"), tag("image")};
    return e;
}

}  // namespace enlinea
