// The demo callbooks of makedata: invented stations and addresses.
#include "callbookwriter.h"

namespace callbookwriter {

namespace {

// One demo station as UTF-8 literals; a column that does not apply is an empty string (estado and
// clase outside the US rows).
struct Fila {
    const char* indicativo;
    const char* nombre;
    const char* apellido;
    const char* direccion;
    const char* ciudad;
    const char* estado;
    const char* zip;
    const char* pais;
    const char* dxcc;
    const char* latitud;   // positive north
    const char* longitud;  // positive west
    const char* locator;
    const char* clase;
};

// Coordinates left empty make the locator come from the record.
const Fila kFilas[] = {
    {"N2DMV", "Robert", "Kaminski", "418 Birchwood Dr", "Albany", "NY", "12203", "United States", "291", "42.68", "73.82", "FN32", "E"},
    {"W3RTL", "Linda", "Okafor", "77 Quarry Rd", "Lancaster", "PA", "17601", "United States", "291", "40.04", "76.31", "FM19", "A"},
    {"K4ZBQ", "Thomas", "Whitfield", "2210 Magnolia Ln", "Savannah", "GA", "31405", "United States", "291", "32.05", "81.10", "EM92", "E"},
    {"AA5JT", "Carlos", "Benavides", "9 Mesquite Ct", "San Antonio", "TX", "78209", "United States", "291", "29.49", "98.46", "EL09", "E"},
    {"KD6PLM", "Grace", "Nakamura", "1540 Ocean View Blvd", "Monterey", "CA", "93940", "United States", "291", "36.60", "121.89", "CM96", "G"},
    {"W7HKR", "Dale", "Lindqvist", "PO Box 312", "Bend", "OR", "97701", "United States", "291", "44.06", "121.31", "CN94", "E"},
    {"N8QFX", "Patricia", "Dunmore", "63 Lakeshore Ave", "Sandusky", "OH", "44870", "United States", "291", "41.45", "82.71", "EN81", "T"},
    {"K9WDE", "Michael", "Brandt", "805 Prairie St", "Peoria", "IL", "61603", "United States", "291", "40.70", "89.59", "EN50", "E"},
    {"AB0XC", "Susan", "Hollister", "12 Aspen Way", "Boulder", "CO", "80302", "United States", "291", "", "", "DN70", "E"},
    {"KC1FMN", "Andrew", "Pelletier", "3 Harbor St", "Bar Harbor", "ME", "04609", "United States", "291", "44.39", "68.20", "FN54", "G"},
    {"KH6TVQ", "Keoni", "Kahale", "88 Kamehameha Hwy", "Haleiwa", "HI", "96712", "Hawaii", "110", "21.59", "158.10", "BL11", "E"},
    {"VE3KRT", "Jean-Marc", "Tremblay", "150 Rideau St", "Ottawa ON", "", "K1N 5X6", "Canada", "1", "45.43", "75.69", "FN25", ""},
    {"VE7DMN", "Heather", "MacLeod", "2901 W 4th Ave", "Vancouver BC", "", "V6K 1R2", "Canada", "1", "49.27", "123.17", "CN89", ""},
    {"EA4BQX", "José María", "Fernández Ruiz", "Calle del Olmo 14, 3º B", "Madrid", "", "28012", "Spain", "281", "40.41", "3.70", "IN80", ""},
    {"EA8CZF", "Nieves", "Santana Déniz", "Avda. Marítima 22", "Las Palmas", "", "35001", "Canary Islands", "29", "28.10", "15.41", "IL28", ""},
    {"EA6AYP", "Bartomeu", "Riera Pons", "Carrer de la Mar 5", "Palma", "", "07012", "Balearic Islands", "21", "39.57", "-2.65", "JM19", ""},
    {"DL3MBK", "Jürgen", "Müller", "Lindenstraße 42", "München", "", "80331", "Germany", "230", "48.14", "-11.58", "JN58", ""},
    {"DK7RQ", "Sabine", "Großmann", "Am Deich 7", "Bremen", "", "28195", "Germany", "230", "", "", "JO43", ""},
    {"F5NTV", "François", "Lefèvre", "12 rue des Tilleuls", "Lyon", "", "69003", "France", "227", "45.76", "-4.84", "JN25", ""},
    {"G4XKD", "Nigel", "Ashworth", "27 Mill Lane", "Harrogate", "", "HG1 2AB", "England", "223", "53.99", "1.54", "IO93", ""},
    {"M0BHR", "Fiona", "Beckett", "4 Orchard Close", "Cheltenham", "", "GL50 3PQ", "England", "223", "51.90", "2.08", "IO81", ""},
    {"IK2VFE", "Giancarlo", "Bellandi", "Via dei Mille 18", "Bergamo", "", "24122", "Italy", "248", "45.70", "-9.67", "JN45", ""},
    {"JA1QTR", "Hiroshi", "Sakamoto", "2-14-7 Kichijoji", "Musashino", "", "180-0004", "Japan", "339", "35.70", "-139.58", "PM95", ""},
    {"JH3PLD", "Keiko", "Morimoto", "5-3 Nishiki", "Osaka", "", "550-0001", "Japan", "339", "34.69", "-135.50", "PM74", ""},
    {"VK2FRC", "Bruce", "Talbot", "19 Banksia St", "Orange NSW", "", "2800", "Australia", "150", "-33.28", "-149.10", "QF46", ""},
    {"PY2WNK", "Luiz", "Albuquerque", "Rua das Acácias 310", "Campinas SP", "", "13015-000", "Brazil", "108", "-22.91", "47.06", "GG67", ""},
    {"LU5DFA", "Mariana", "Iturralde", "Av. San Martín 1204", "Córdoba", "", "X5000", "Argentina", "100", "-31.42", "64.18", "FF78", ""},
    {"ZS6KXP", "Pieter", "van der Merwe", "8 Jacaranda Ave", "Pretoria", "", "0181", "South Africa", "462", "-25.75", "-28.19", "KG44", ""},
    {"OH2BVN", "Matti", "Kivelä", "Kuusitie 9", "Espoo", "", "02100", "Finland", "224", "60.21", "-24.66", "KP20", ""},
    {"SM5TQD", "Åsa", "Lindgren", "Storgatan 33", "Uppsala", "", "753 31", "Sweden", "284", "59.86", "-17.64", "JO89", ""},
    {"PA3GJW", "Willem", "de Vries", "Kerkstraat 61", "Utrecht", "", "3512 CT", "Netherlands", "263", "52.09", "-5.12", "JO22", ""},
    {"SP9LMZ", "Tomasz", "Kowalczyk", "ul. Szeroka 17", "Kraków", "", "31-147", "Poland", "269", "50.06", "-19.94", "KN09", ""},
    {"OK1DHB", "Tomáš", "Novotný", "Nádražní 45", "Brno", "", "602 00", "Czech Republic", "503", "49.19", "-16.61", "JN89", ""},
    {"CT1EZP", "Rui", "Magalhães", "Rua do Carmo 8", "Porto", "", "4050-164", "Portugal", "272", "41.15", "8.61", "IN51", ""},
    {"EI7GRT", "Siobhan", "Ó Briain", "Main Street", "Clifden", "", "H71 XK22", "Ireland", "245", "53.49", "10.02", "IO43", ""},
    {"ZL1TWV", "Aroha", "Ngata", "41 Kauri Rd", "Whangarei", "", "0110", "New Zealand", "170", "-35.73", "-174.32", "RF64", ""},
    {"XE1KRM", "Alejandro", "Villaseñor", "Calle Jacarandas 220", "Puebla", "", "72000", "Mexico", "50", "19.04", "98.21", "EK09", ""},
    {"UA3ZKT", "Dmitri", "Sokolov", "ul. Lesnaya 12-4", "Belgorod", "", "308000", "European Russia", "54", "50.60", "-36.59", "KO90", ""},
    {"HA5QBE", "Zsófia", "Horváth", "Rákóczi út 71", "Budapest", "", "1074", "Hungary", "239", "47.50", "-19.07", "JN97", ""},
    {"LA8OKM", "Kjetil", "Haugland", "Fjordveien 3", "Bergen", "", "5003", "Norway", "266", "60.39", "-5.32", "JP20", ""},
    {"9J2BKW", "Mwila", "Banda", "Plot 4410, Kabulonga", "Lusaka", "", "10101", "Zambia", "482", "-15.42", "-28.28", "KH64", ""},
    {"ZD8QX", "Alan", "Pritchard", "Two Boats Village", "Georgetown", "", "ASCN 1ZZ", "Ascension Island", "205", "-7.93", "14.38", "II22", ""},
    {"TT8XB", "Idriss", "Mahamat", "BP 1120", "N'Djamena", "", "", "Chad", "410", "12.11", "-15.04", "JK72", ""},
};

}  // namespace

// Each row becomes an Estacion whose dates and US details come only from its index i, so every run
// gives the same stations. A few of them then get extra fields by callsign.
QList<Estacion> EstacionesDemo() {
    QList<Estacion> r;
    int i = 0;
    for (const Fila& f : kFilas) {
        Estacion e;
        e.indicativo = f.indicativo;
        // fromUtf8 is used for the columns that hold accented letters; the others hold only ASCII
        // in kFilas.
        e.nombre = QString::fromUtf8(f.nombre);
        e.apellido = QString::fromUtf8(f.apellido);
        e.direccion = QString::fromUtf8(f.direccion);
        e.ciudad = QString::fromUtf8(f.ciudad);
        e.estado = f.estado;
        e.zip = f.zip;
        e.pais = f.pais;
        e.dxcc = f.dxcc;
        e.latitud = f.latitud;
        e.longitud = f.longitud;
        e.locator = f.locator;
        e.clase = f.clase;
        // Issue year is 1985 + i%35, month 1 + i%12 and day 1 + i%28, each zero-padded to two
        // digits; days stop at 28 so every month has them. Expiry years run from 2026 to 2033.
        e.emision = QString("%1%2%3").arg(1985 + i % 35).arg(1 + i % 12, 2, 10, QChar('0')).arg(1 + i % 28, 2, 10, QChar('0'));
        e.caduca = QString("%1%2%3").arg(2026 + i % 8).arg(1 + (i + 5) % 12, 2, 10, QChar('0')).arg(1 + (i * 3) % 28, 2, 10, QChar('0'));
        e.ultimoCambio = "20230915";
        // Birth years run from 1940 to 1989.
        e.nacimiento = QString("19%1%2%3").arg(40 + i % 50).arg(1 + (i * 7) % 12, 2, 10, QChar('0')).arg(1 + (i * 11) % 28, 2, 10, QChar('0'));
        e.email = QString(f.indicativo).toLower() + "@example.org";
        // Only rows with dxcc "291" or "110", the United States and Hawaii rows in kFilas, get
        // area code, county, time zone, phone and licence data.
        if (e.dxcc == "291" || e.dxcc == "110") {
            // Area codes run from 200 to 989; i = 3 gives 200 + 111 = 311.
            e.codArea = QString::number(200 + (i * 37) % 790);
            e.condado = e.ciudad + " County";
            // Longitude is positive to the west, so KD6PLM (121.89) gets PST and K9WDE (89.59)
            // gets EST. AB0XC's empty longitude reads as 0 and also gives EST.
            e.zonaHoraria = e.dxcc == "110" ? "HST" : (e.longitud.toDouble() > 100 ? "PST" : "EST");
            // 10 + i stays two digits for every row, so the number keeps its length; i = 0 ends in
            // "0110".
            e.telefono = "(" + e.codArea + ") 555-01" + QString::number(10 + i);
            e.idLicencia = QString::number(2100000 + i * 173);
            // The FRN is zero-padded to 10 digits; i = 0 gives "0004000000".
            e.frn = QString("%1").arg(4000000 + i * 9091, 10, 10, QChar('0'));
            e.tipoTransaccion = "RO";
        }
        r.append(e);
        ++i;
    }

    // Returns a reference into r, which grows no more, so the references below stay valid. An
    // absent callsign falls back to the first station.
    const auto busca = [&r](const char* indicativo) -> Estacion& {
        for (Estacion& e : r)
            if (e.indicativo == indicativo) return e;
        return r.first();
    };
    // Details of a few: full names, vanity callsigns, earlier callsigns, a web page.
    Estacion& k4 = busca("K4ZBQ");
    k4.segundoNombre = "Everett";
    k4.sufijo = "JR";
    k4.indicativoAnterior = "WB4NFT";
    k4.claseAnterior = "G";
    Estacion& w3 = busca("W3RTL");
    w3.vanity = true;
    w3.vanityElegible = "A";
    w3.indicativoAnterior = "KB3PQD";
    w3.claseAnterior = "G";
    w3.url = "https://example.org/w3rtl";
    Estacion& n8 = busca("N8QFX");
    n8.lineaAtencion = "c/o Sandusky Radio Club";
    n8.comentario = "Club station trustee";
    n8.fax = "(419) 555-0199";
    Estacion& ab = busca("AB0XC");
    // Flags are set outright; left empty, they would be derived from vanity.
    ab.banderas = "a";  // the address is not published
    ab.email.clear();
    busca("KC1FMN").tenTen = "71234";
    busca("DL3MBK").comentario = "QSL via bureau";
    busca("G4XKD").url = "https://example.org/g4xkd";

    // QSL managers: one, two and three of them.
    busca("9J2BKW").managers = {{"EA5GVK", "Since 2019", "03152019"}};
    busca("ZD8QX").managers = {{"DL8NAK", "Europe", "11022021"}, {"W3HNK", "USA", "11022021"}};
    busca("TT8XB").managers = {{"F6KDX", "Direct only", "07302018"},
                               {"IZ8VFR", "Bureau", "07302018"},
                               {"K5TTX", "USA only", "01052022"}};
    // A manager with no remark writes an empty slot.
    busca("EA8CZF").managers = {{"EA8URL", "", "05201999"}};
    return r;
}

QStringList PortablesDemo() {
    // The base callsigns DL3MBK, W3RTL, G4XKD, VE3KRT and PA3GJW are all in kFilas; only these
    // prefixed or suffixed forms are absent.
    return {"EA8/DL3MBK", "DL3MBK/P", "W3RTL/KH6", "F/G4XKD", "VE3KRT/M", "EA6/PA3GJW"};
}

CarpetasDemo EscribeDemos(const QString& carpetaPrograma) {
    const CarpetasDemo carpetas{carpetaPrograma + "/callbooks/rac", carpetaPrograma + "/callbooks/qrzcd",
                                carpetaPrograma + "/callbooks/HAM0"};
    // The same stations go into all three kinds. An Error thrown by a later kind leaves the
    // earlier callbooks written.
    const QList<Estacion> estaciones = EstacionesDemo();
    EscribeCallbook(Tipo::Arcb, carpetas.arcb, estaciones);
    EscribeCallbook(Tipo::Qrz, carpetas.qrz, estaciones);
    EscribeCallbook(Tipo::Hamcall, carpetas.hamcall, estaciones);
    return carpetas;
}

}  // namespace callbookwriter
