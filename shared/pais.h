// Country resolution: a callsign to its DXCC entity, through the per-callsign table
// Exceptions and the prefix-pattern table Paises of "tablas.mdb".
//
// - Nothing here raises for a bad callsign: the reason goes into DXCC as an error text
//   beginning with "Error". Failures of the database engine itself (a missing table, a
//   closed dbTablas) reach the caller as dao::DaoError.
// - Callsigns enter every query as parameters.
// - State (the one-entry cache, the prefix cache) lives in Estado().pais.
#pragma once

#include <QDateTime>
#include <QString>

namespace modulo {

// The result of BuscaPais. Empty (texts empty, numbers 0) before it is filled.
struct DatosPais {
    QString DXCC;        // designator, an "Error..." text, empty for an exception
    QString ZonaCQ;
    QString Continente;
    QString Equiv;       // template of the matched row, or "EXCEPCION"
    double Latitud = 0;  // degrees, north positive
    double Longitud = 0; // degrees, east positive
    QString ZonaITU;
    QString NomArea;
    qint16 Codigo = 0;   // DXCC entity code, 0 when not found

    bool operator==(const DatosPais&) const = default;
};

// ---- Resolution ---------------------------------------------------------------------

// Fills the record (cleared first) for the callsign. A repeat of the callsign last
// passed, exactly as passed, answers from the one-entry cache without any query.
void BuscaPais(const QString& indicativo, DatosPais& datos);
DatosPais BuscaPais(const QString& indicativo);

// While one lives, BuscaPais answers again from memory every callsign whose result
// depends on the tables alone: no row of Exceptions names its deciding part (whether or
// not the row has ended, as the clock moves on) and no station locator decided it. The
// callsigns of Exceptions are read once, so a deciding part none of them names costs no
// query. For a run that reads dbTablas in one read transaction, where the tables cannot
// change under it; the prefix cache assumes as much already.
class MemoriaPais {
public:
    MemoriaPais();
    ~MemoriaPais();
    MemoriaPais(const MemoriaPais&) = delete;
    MemoriaPais& operator=(const MemoriaPais&) = delete;

private:
    bool propia_;  // false inside another one, which keeps the memory
};

// The part of a callsign with "/" that decides the country, or "Error1".."Error4".
QString CalculaPrefijo(const QString& indicativo);
// The station's last known locator from the log, the VHF list and CallBook, or empty.
QString BuscaLocatorEstacion(const QString& indicativo);
// First day of the period a vhf UpDate text names (YY, YYYY, M/YY, MM/YY, MM/YYYY);
// 01/01/1901 for any other length, 01/01/2000 for an unreadable date.
QDateTime FechaUpDate(const QString& valor);
// A-Z, 0-9 and "/" only (the slashed zero too while BarrarCero is on); true when empty.
bool EsIndicativoValido(const QString& texto);

// Positions count from 1; 0 when there is none.
int PosUltimoDigito(const QString& texto);
int PosPrimerDigito(const QString& texto);
int PosUltimoCaracter(QChar caracter, const QString& texto);

// ---- Prefix table matching ----------------------------------------------------------

// Writes the best-scoring Paises row for the callsign into the record, or "ErrorP"
// ("ErrorP" + callsign when nothing matches). With IndicativoCompleto set, the row's
// Equiv is kept only when its pattern is the callsign itself.
void BuscaPrefijoPaises(const QString& indicativo, DatosPais& datos, bool IndicativoCompleto);
// Entry number of the letter in the prefix cache (from 1), 0 when it is not cached.
int BuscaLetraPaises(const QString& letra);
// Score of a pattern of the Paises language for a callsign; 0 for no match.
int PuntuaPatron(const QString& indicativo, const QString& patron);
// The callsign rewritten through an equivalence template; datos.DXCC holds the
// pattern that matched, where the template's wildcards find their positions.
QString AplicaEquivalencia(const QString& indicativo, const DatosPais& datos, const QString& plantilla);
// Position of the first "*", "#", "?" or "@", 0 if none.
int PosComodin(const QString& texto);
// Every character, upper-cased, is A-Z or 0-9 (EsSoloLetras: A-Z); true when empty.
bool EsAlfanumerico(const QString& texto);
bool EsSoloLetras(const QString& texto);
// The area name of an entity designator, cut after its last letter; empty if unknown.
QString NombreAreaDXCC(const QString& designador);

// Empties the prefix cache (the main window's load does this before any lookup).
void ReiniciaCachePrefijos();

}  // namespace modulo
