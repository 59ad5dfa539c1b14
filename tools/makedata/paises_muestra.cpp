// The country tables of tablas.mdb, hand-made: a few entities with the pattern kinds the
// resolver knows (digit, letter, rest, suffix, whole callsign, an equivalence), a few
// exceptions and the entity list. This is where the converter of the field's country file
// plugs in: it replaces LlenaPaises and writes the same columns.
#include "datafolder.h"

#include "sentencia.h"

#include <optional>

namespace datafolder {

namespace {

// One row of Paises, with fields in the same order as the INSERT columns in LlenaPaises. Empty
// strings here are written as NULL, not as empty text.
struct FilaPais {
    const char* indicat;
    const char* equiv;
    const char* dxcc;
    const char* cq;
    const char* contin;
    // A nullopt latitude or longitude is bound as NULL. Only the equivalence row EB#* uses it.
    std::optional<double> latitud;
    std::optional<double> longitud;
    const char* itu;
    const char* nomArea;
    int codigo;  // 0: none (an equivalence row)
};

// Longitudes east positive.
const FilaPais kPaises[] = {
    {"EA#", "", "EA", "14", "EU", 40.4, -3.7, "37", "Spain", 281},
    {"EA6#", "", "EA6", "14", "EU", 39.6, 2.9, "37", "Balearic Is.", 21},
    {"EA8#", "", "EA8", "33", "AF", 28.3, -15.8, "36", "Canary Is.", 29},
    {"EA9#", "", "EA9", "33", "AF", 35.9, -5.3, "37", "Ceuta & Melilla", 32},
    {"EB#*", "EA#*", "", "", "", std::nullopt, std::nullopt, "", "", 0},
    {"DL#", "", "DL", "14", "EU", 51.0, 10.0, "28", "Germany", 230},
    {"DK#", "", "DL", "14", "EU", 51.0, 10.0, "28", "Germany", 230},
    {"DJ#", "", "DL", "14", "EU", 51.0, 10.0, "28", "Germany", 230},
    {"G#", "", "G", "14", "EU", 52.8, -1.5, "27", "England", 223},
    {"M#", "", "G", "14", "EU", 52.8, -1.5, "27", "England", 223},
    {"F#", "", "F", "14", "EU", 46.0, 2.0, "27", "France", 227},
    {"FR#", "", "FR", "39", "AF", -21.1, 55.6, "53", "Reunion", 453},
    {"FR*/G", "", "FR/G", "39", "AF", -11.6, 47.3, "53", "Glorioso Is.", 99},
    {"I#", "", "I", "15", "EU", 42.8, 12.8, "28", "Italy", 248},
    {"K#", "", "K", "5", "NA", 37.5, -91.7, "8", "United States", 291},
    {"K@#", "", "K", "5", "NA", 37.5, -91.7, "8", "United States", 291},
    {"W#", "", "K", "5", "NA", 37.5, -91.7, "8", "United States", 291},
    {"W@#", "", "K", "5", "NA", 37.5, -91.7, "8", "United States", 291},
    {"N#", "", "K", "5", "NA", 37.5, -91.7, "8", "United States", 291},
    {"N@#", "", "K", "5", "NA", 37.5, -91.7, "8", "United States", 291},
    {"KH6*", "", "KH6", "31", "OC", 21.1, -157.5, "61", "Hawaii", 110},
    {"KL7*", "", "KL", "1", "NA", 61.4, -148.9, "1", "Alaska", 6},
    {"KC4*", "", "CE9", "13", "AN", -90.0, 0.0, "74", "Antarctica", 13},
    {"JA#", "", "JA", "25", "AS", 36.4, 138.4, "45", "Japan", 339},
    {"VK#", "", "VK", "30", "OC", -23.7, 132.3, "55", "Australia", 150},
    {"LU#", "", "LU", "13", "SA", -34.6, -58.4, "14", "Argentina", 100},
    {"UA#", "", "UA", "16", "EU", 55.8, 37.6, "29", "European Russia", 54},
    {"UA9*", "", "UA9", "17", "AS", 55.0, 73.4, "30", "Asiatic Russia", 15},
    {"ZS#", "", "ZS", "38", "AF", -29.1, 22.0, "57", "South Africa", 462},
    {"VE#", "", "VE", "5", "NA", 44.4, -79.4, "9", "Canada", 1},
    {"4U1ITU", "", "4U1I", "14", "EU", 46.2, 6.1, "28", "ITU HQ", 117},
};

// One row of Exceptions. dxcc is an entity code from kDxcc: 13 Antarctica, 29 Canary Is., 281
// Spain.
struct FilaExcepcion {
    const char* call;
    const char* end;  // "" open-ended
    int dxcc;
    int cqz;          // 0: from Paises
    const char* cont; // "": from Paises; "AN": none
    // Unlike FilaPais, coordinates here are plain doubles, so every exception row gets both Lat
    // and Lon.
    double lat;
    double lon;
};

// The rows cover an open-ended exception, one ending later, and one whose end has already passed.
const FilaExcepcion kExcepciones[] = {
    {"KC4AAA", "", 13, 39, "AN", -77.8, 166.7},
    {"EF8R", "2030-12-31 23:59:59", 29, 0, "", 28.1, -15.4},
    {"EA6ABC", "2019-01-01 00:00:00", 281, 0, "", 40.4, -3.7},  // expired
};

// One row of DXCC. codigo is the value that Paises rows carry in their Codigo column, such as 281
// for both EA# and Spain here.
struct FilaDxcc {
    int codigo;
    const char* prefijo;
    const char* nombre;
};

// Sorted by code, with each nonzero codigo of kPaises listed exactly once: 22 entities.
const FilaDxcc kDxcc[] = {
    {1, "VE", "Canada"},          {6, "KL", "Alaska"},           {13, "CE9", "Antarctica"},
    {15, "UA9", "Asiatic Russia"}, {21, "EA6", "Balearic Is."},  {29, "EA8", "Canary Is."},
    {32, "EA9", "Ceuta & Melilla"}, {54, "UA", "European Russia"}, {99, "FR/G", "Glorioso Is."},
    {100, "LU", "Argentina"},     {110, "KH6", "Hawaii"},        {117, "4U1I", "ITU HQ"},
    {150, "VK", "Australia"},     {223, "G", "England"},         {227, "F", "France"},
    {230, "DL", "Germany"},       {248, "I", "Italy"},           {281, "EA", "Spain"},
    {291, "K", "United States"},  {339, "JA", "Japan"},          {453, "FR", "Reunion"},
    {462, "ZS", "South Africa"},
};

}  // namespace

// Fills Paises, Exceptions and DXCC in turn, one prepared statement per table, reused for each
// row. The tables must already exist. A failed prepare or write throws Error from Sentencia and
// stops the filling partway.
void LlenaPaises(sqlite3* db) {
    Sentencia paises(db,
        "INSERT INTO Paises (Indicat, Equiv, DXCC, CQ, Contin, Latitud, Longitud, ITU, NomArea, Codigo)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const FilaPais& p : kPaises) {
        // Indicat always uses Texto because it is never empty. The other text columns use
        // TextoONulo, so the empty fields of EB#* are stored as NULL.
        paises.Texto(1, p.indicat).TextoONulo(2, p.equiv).TextoONulo(3, p.dxcc).TextoONulo(4, p.cq)
            .TextoONulo(5, p.contin).Real(6, p.latitud).Real(7, p.longitud).TextoONulo(8, p.itu)
            .TextoONulo(9, p.nomArea);
        // Codigo is left unbound for a zero code. Because the previous Ejecuta cleared all
        // bindings, EB#* gets NULL here, not the 230 of the row before it.
        if (p.codigo) paises.Entero(10, p.codigo);
        // Ejecuta resets the statement and clears its bindings, so the next row starts from
        // all-NULL parameters.
        paises.Ejecuta();
    }

    Sentencia excepciones(db,
        "INSERT INTO Exceptions (Call, End, DXCC, CQZ, Cont, Lat, Lon) VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Call and Cont use Texto, so the empty Cont of EF8R is stored as empty text, not NULL. End
    // uses TextoONulo, so KC4AAA's open end is NULL. A cqz of 0 is stored as 0.
    for (const FilaExcepcion& e : kExcepciones)
        excepciones.Texto(1, e.call).TextoONulo(2, e.end).Entero(3, e.dxcc).Entero(4, e.cqz)
            .Texto(5, e.cont).Real(6, e.lat).Real(7, e.lon).Ejecuta();

    // Every entity counts from the start of the award and is still valid (zero date).
    Sentencia dxcc(db,
        "INSERT INTO DXCC (Codigo, Prefijo, Nombre, FechaAlta, FechaBaja)"
        " VALUES (?, ?, ?, '1945-11-15 00:00:00', '1899-12-30 00:00:00')");
    // Only code, prefix and name vary per row. Both dates are literals in the SQL text.
    for (const FilaDxcc& d : kDxcc) dxcc.Entero(1, d.codigo).Texto(2, d.prefijo).Texto(3, d.nombre).Ejecuta();
}

}  // namespace datafolder
