// A station described once, as each CD kind records it.
#include "callbookwriter.h"

#include "callbook_api.h"

#include <QSet>

#include <random>

namespace callbookwriter {

namespace {

// A US-style address: one with a state.
bool EsEEUU(const Estacion& e) { return !e.estado.isEmpty(); }

// Joins only the non-empty parts, so a missing part leaves no doubled separator: {"John", "",
// "Smith"} with " " gives "John Smith", and all-empty parts give "".
QString Une(const QStringList& partes, const QString& separador) {
    QStringList llenas;
    for (const QString& p : partes)
        if (!p.isEmpty()) llenas.append(p);
    return llenas.join(separador);
}

QString NombreCompleto(const Estacion& e) {
    return Une({e.nombre, e.segundoNombre, e.apellido, e.sufijo}, " ");
}

// Outside the US the postcode goes before the town, as such addresses are written.
QString LineaCiudad(const Estacion& e) {
    // A US town line is the town alone; callers that need state and zip add them themselves, as
    // FichaQrz does for field 101.
    if (EsEEUU(e)) return e.ciudad;
    return Une({e.zip, e.ciudad}, " ");
}

// An eight-character YYYYMMDD becomes YYYY-MM-DD, e.g. "19850307" gives "1985-03-07"; any other
// length, empty included, comes back unchanged, so Pon still drops an empty date.
QString FechaIso(const QString& aaaammdd) {
    if (aaaammdd.size() != 8) return aaaammdd;
    return aaaammdd.left(4) + "-" + aaaammdd.mid(4, 2) + "-" + aaaammdd.mid(6, 2);
}

// An empty text adds no field at all, so an absent field means the station had nothing there;
// fields keep the order of the calls.
void Pon(Ficha& f, int numero, const QString& texto) {
    if (!texto.isEmpty()) f.campos.append({numero, texto});
}

}  // namespace

// Radio Amateur Call Book record: fields numbered from 1, dates in ISO form, and number 18 never
// set.
Ficha FichaArcb(const Estacion& e) {
    Ficha f{e.indicativo.toUpper(), {}};
    Pon(f, 1, e.indicativo.toUpper());
    // The address as the envelope splits it: name, then the lines, at the commas.
    Pon(f, 2, Une({NombreCompleto(e), e.lineaAtencion, e.direccion, LineaCiudad(e)}, ", "));
    Pon(f, 3, e.apellido);
    Pon(f, 4, e.ciudad);
    Pon(f, 5, e.zip);
    Pon(f, 6, e.estado);
    Pon(f, 7, e.clase);
    Pon(f, 8, FechaIso(e.emision));
    Pon(f, 9, FechaIso(e.caduca));
    Pon(f, 10, e.longitud);
    Pon(f, 11, e.latitud);
    Pon(f, 12, e.codArea);
    Pon(f, 13, e.condado);
    Pon(f, 14, e.zonaHoraria);
    Pon(f, 15, FechaIso(e.nacimiento));
    Pon(f, 16, e.dxcc);
    Pon(f, 17, e.pais);
    Pon(f, 19, e.indicativoAnterior);
    Pon(f, 20, e.claseAnterior);
    // The one field always present, since neither "T" nor "F" is empty.
    Pon(f, 21, e.vanity ? "T" : "F");
    Pon(f, 22, e.comentario);
    Pon(f, 23, e.fax);
    Pon(f, 24, e.email);
    Pon(f, 25, e.nombre);
    Pon(f, 26, e.locator);
    return f;
}

// QRZ record: fields numbered from 0, ISO dates, plus composed fields 100 and 101 for the full
// name and town line.
Ficha FichaQrz(const Estacion& e) {
    Ficha f{e.indicativo.toUpper(), {}};
    Pon(f, 0, e.indicativo.toUpper());
    Pon(f, 1, e.apellido);
    // A lone "." marks that an email exists; the address itself goes under QRZ_FIELD_EMAIL_ADDRESS
    // at the end.
    if (!e.email.isEmpty()) Pon(f, 2, ".");
    Pon(f, 3, e.nombre);
    Pon(f, 4, e.segundoNombre.left(1));
    Pon(f, 5, FechaIso(e.nacimiento));
    Pon(f, 6, FechaIso(e.emision));
    Pon(f, 7, FechaIso(e.caduca));
    Pon(f, 8, e.direccion);
    Pon(f, 9, e.ciudad);
    Pon(f, 10, e.estado);
    Pon(f, 11, e.zip);
    Pon(f, 12, e.clase);
    Pon(f, 13, e.indicativoAnterior);
    Pon(f, 14, e.claseAnterior);
    Pon(f, 100, NombreCompleto(e));
    // US gives "Town 5, CA 90210"; elsewhere the country follows, e.g. "1234 Town 5, Spain".
    Pon(f, 101, EsEEUU(e) ? Une({e.ciudad, Une({e.estado, e.zip}, " ")}, ", ")
                          : Une({LineaCiudad(e), e.pais}, ", "));
    Pon(f, QRZ_FIELD_EMAIL_ADDRESS, e.email);
    return f;
}

// HamCall record: fields 181 to 217 with gaps, and dates kept as stored, not in ISO form.
Ficha FichaHamcall(const Estacion& e) {
    Ficha f{e.indicativo.toUpper(), {}};
    Pon(f, 181, e.indicativo.toUpper());
    Pon(f, 182, e.clase);
    // Reads as (flags empty and vanity) ? "V" : flags, so stored flags always win.
    Pon(f, 183, e.banderas.isEmpty() && e.vanity ? "V" : e.banderas);
    Pon(f, 184, e.nombre);
    Pon(f, 185, e.apellido);
    Pon(f, 186, e.segundoNombre);
    Pon(f, 187, e.sufijo);
    Pon(f, 188, Une({e.lineaAtencion, e.direccion}, " "));
    Pon(f, 191, e.ciudad);
    Pon(f, 192, e.estado);
    Pon(f, 193, e.zip);
    Pon(f, 194, e.nacimiento);
    Pon(f, 195, e.emision);
    Pon(f, 196, e.caduca);
    Pon(f, 197, e.ultimoCambio);
    Pon(f, 198, e.condado);
    Pon(f, 199, e.zonaHoraria);
    Pon(f, 200, e.latitud);
    Pon(f, 201, e.longitud);
    Pon(f, 202, e.locator);
    Pon(f, 203, e.codArea);
    Pon(f, 204, e.indicativoAnterior);
    Pon(f, 205, e.claseAnterior);
    Pon(f, 206, e.tipoTransaccion);
    Pon(f, 207, e.email);
    // Only the first manager has a field here; the others are dropped.
    if (!e.managers.isEmpty()) Pon(f, 208, e.managers.first().manager);
    Pon(f, 209, e.pais);
    Pon(f, 210, e.url);
    Pon(f, 211, e.vanityElegible);
    Pon(f, 212, e.fax);
    Pon(f, 214, e.telefono);
    Pon(f, 215, e.idLicencia);
    Pon(f, 216, e.tenTen);
    Pon(f, 217, e.frn);
    return f;
}

// One record per station in the given order, handed whole to the writer of the chosen kind; a tipo
// outside the three cases writes nothing.
void EscribeCallbook(Tipo tipo, const QString& carpeta, const QList<Estacion>& estaciones) {
    QList<Ficha> fichas;
    fichas.reserve(estaciones.size());
    switch (tipo) {
    case Tipo::Arcb: {
        // Managers become separate rows, one per manager, keyed by the same upper-cased callsign
        // as the station's record.
        QList<RegistroManager> managers;
        for (const Estacion& e : estaciones) {
            fichas.append(FichaArcb(e));
            for (const Manager& m : e.managers)
                managers.append({e.indicativo.toUpper(), m.manager, m.observaciones, m.fecha});
        }
        EscribeArcb(carpeta, fichas, managers);
        break;
    }
    case Tipo::Qrz:
        for (const Estacion& e : estaciones) fichas.append(FichaQrz(e));
        EscribeQrz(carpeta, fichas);
        break;
    case Tipo::Hamcall:
        for (const Estacion& e : estaciones) fichas.append(FichaHamcall(e));
        EscribeHamcall(carpeta, fichas);
        break;
    }
}

// The same seed always yields the same list, since every choice comes from one mt19937 stream
// drawn in a fixed order.
QList<Estacion> GeneraEstaciones(int n, unsigned semilla) {
    struct Prefijo {
        const char* prefijo;
        const char* pais;
        const char* dxcc;
    };
    static const Prefijo prefijos[] = {
        {"K", "United States", "291"}, {"W", "United States", "291"}, {"N", "United States", "291"},
        {"AA", "United States", "291"}, {"KB", "United States", "291"}, {"EA", "Spain", "281"},
        {"DL", "Germany", "230"}, {"F", "France", "227"}, {"G", "England", "223"},
        {"I", "Italy", "248"}, {"JA", "Japan", "339"}, {"VE", "Canada", "1"},
        {"VK", "Australia", "150"}, {"PY", "Brazil", "108"}, {"LU", "Argentina", "100"},
        {"ZS", "South Africa", "462"}, {"OH", "Finland", "224"}, {"SM", "Sweden", "284"},
        {"ON", "Belgium", "209"}, {"PA", "Netherlands", "263"}, {"OK", "Czech Republic", "503"},
        {"SP", "Poland", "269"}, {"HA", "Hungary", "239"}, {"CT", "Portugal", "272"},
        {"EI", "Ireland", "245"}, {"LA", "Norway", "266"}, {"OZ", "Denmark", "221"},
        {"YO", "Romania", "275"}, {"ZL", "New Zealand", "170"}, {"XE", "Mexico", "50"},
    };
    static const char* const nombres[] = {"John", "Maria", "Peter", "Ana", "Hans", "Yuki",
                                          "Pierre", "Laura", "Olav", "Carmen", "David", "Eva"};
    static const char* const apellidos[] = {"Smith", "Garcia", "Novak", "Berg", "Rossi", "Tanaka",
                                            "Martin", "Silva", "Jensen", "Kowalski", "Brown", "Weber"};
    static const char* const calles[] = {"Main St", "Oak Ave", "Station Rd", "High St", "Elm St",
                                         "Church Lane", "Park Rd", "Mill St"};
    static const char* const estados[] = {"CA", "TX", "NY", "FL", "OH", "WA", "CO", "MA"};

    std::mt19937 azar(semilla);
    // elige(k) gives 0 to k-1 by remainder, e.g. elige(3) is 0, 1 or 2; k must be positive.
    const auto elige = [&azar](int hasta) { return int(azar() % unsigned(hasta)); };
    QSet<QString> usados;
    QList<Estacion> r;
    r.reserve(n);
    while (r.size() < n) {
        const Prefijo& p = prefijos[elige(int(std::size(prefijos)))];
        // Prefix, one digit, then one to three letters, e.g. "EA" + '4' + "BQ" gives "EA4BQ".
        QString indicativo = QString(p.prefijo) + QChar('0' + elige(10));
        const int letras = 1 + elige(3);
        for (int i = 0; i < letras; ++i) indicativo += QChar('A' + elige(26));
        // A repeated callsign is drawn again, so no two stations share a key; the loop ends only
        // once n distinct callsigns exist.
        if (usados.contains(indicativo)) continue;
        usados.insert(indicativo);

        Estacion e;
        e.indicativo = indicativo;
        e.nombre = nombres[elige(int(std::size(nombres)))];
        e.apellido = apellidos[elige(int(std::size(apellidos)))];
        e.direccion = QString::number(1 + elige(999)) + " " + calles[elige(int(std::size(calles)))];
        e.ciudad = "Town " + QString::number(elige(500));
        e.pais = p.pais;
        e.dxcc = p.dxcc;
        // Only the US rows of the table carry 291; those stations get a state, a zip from 10000 to
        // 99998 and class "E", making EsEEUU true.
        if (e.dxcc == QLatin1String("291")) {
            e.estado = estados[elige(int(std::size(estados)))];
            e.zip = QString("%1").arg(10000 + elige(89999), 5, 10, QChar('0'));
            e.clase = "E";
        } else {
            e.zip = QString::number(1000 + elige(8999));
        }
        // Years 1980 to 2019; days stop at 28 so every date exists.
        e.emision = QString("%1%2%3").arg(1980 + elige(40)).arg(1 + elige(12), 2, 10, QChar('0'))
                        .arg(1 + elige(28), 2, 10, QChar('0'));
        // (0..1599 - 800) / 10 spans -80.0 to 79.9; the longitude below spans -180.0 to 179.9.
        e.latitud = QString::number((elige(1600) - 800) / 10.0, 'f', 1);
        e.longitud = QString::number((elige(3600) - 1800) / 10.0, 'f', 1);
        e.email = indicativo.toLower() + "@example.net";
        // About one station in ten gets a manager such as "W3QSL" with the other two fields empty.
        if (elige(10) == 0) e.managers.append({"W" + QString::number(elige(10)) + "QSL", "", ""});
        r.append(e);
    }
    return r;
}

}  // namespace callbookwriter
