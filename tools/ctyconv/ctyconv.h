// Converter of the field's country file (cty.csv, as in the Debian package
// hamradio-files) into the country tables of "tablas.mdb": prefix patterns in Paises,
// per-callsign exceptions in Exceptions, and the entity list for DXCC. The rules are
// in README.md beside this file.
//
// - Every failure throws ctyconv::Error, whose message names the file and line at fault;
//   the writers run in one transaction (or inside the caller's), so a failed conversion
//   leaves no rows behind.
// - Longitudes come out east positive, as the system's tables keep them.
#pragma once

#include <QString>

#include <stdexcept>
#include <vector>

struct sqlite3;

namespace dao { class Database; }

namespace ctyconv {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
};

struct FilaPaises {
    QString Indicat;
    QString Equiv;  // empty: no equivalence (stored as Null)
    QString DXCC;
    QString CQ;
    QString Contin;
    double Latitud = 0;
    double Longitud = 0;
    QString ITU;
    QString NomArea;
    int Codigo = 0;
};

struct FilaExcepcion {
    QString Call;
    int DXCC = 0;
    int CQZ = 0;
    QString Cont;
    double Lat = 0;
    double Lon = 0;
};

struct Entidad {
    int Codigo = 0;
    QString Prefijo;  // the designator
    QString Nombre;
};

struct Conversion {
    std::vector<FilaPaises> Paises;          // in the order to be written
    std::vector<FilaExcepcion> Excepciones;
    std::vector<Entidad> Entidades;
};

// The default place of the country file.
QString FicheroCtyDebian();

// Converts the text of a cty.csv file; origen names it in error messages.
Conversion ConvierteCty(const QString& texto, const QString& origen = QStringLiteral("cty.csv"));
// Reads and converts a cty.csv file.
Conversion LeeCty(const QString& ctyCsv);

// Appends the converted Paises and Exceptions rows of the file to the database (meant
// for a new "tablas.mdb" whose schema is in place).
void LlenaPaisesDesdeCty(dao::Database& tablas, const QString& ctyCsv);
// The same on an open SQLite connection, within the caller's transaction when it has
// one; with conDxcc, also the entity list into DXCC (valid from 1945-11-15, never ended).
void LlenaPaisesDesdeCty(sqlite3* tablas, const QString& ctyCsv, bool conDxcc = false);

}  // namespace ctyconv
