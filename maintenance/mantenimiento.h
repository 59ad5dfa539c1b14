// The database maintenance: the compaction of the logging program's database files, the
// repair of the address book and of every QSO of the log, and the rebuild of the log's
// statistics of worked squares and entities. Bralto's start-up runs it when one of its
// database steps fails and the user asks to retry.
//
// - Each compaction compacts its file in place (dao::CompactInPlace, platform/db_compact.h)
//   under SQLite's own locks: no copy, no rename, so a program writing meanwhile loses
//   nothing and one that merely has the file open goes on with it. The "in use" question
//   comes while another program holds the file in a transaction. A database path that is
//   a symbolic link compacts its target where it lies.
// - Each rebuild is one transaction on its database: a failure half-way leaves the
//   records and the statistics as they were.
// - The address book, the work and the VHF databases are optional: a missing file skips
//   its step with a trace line. Bralto only reads the tables file: one the user may not
//   write is left as it is, and read as the start-up reads it.
// - A step that reports its own failure (its message box, its trace line) ends the
//   program through modulo::FinPrograma; when that returns (a QSO in progress) the step
//   throws Abandonado. Every other failure reaches the caller as it is.
#pragma once

#include "platform/db.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace mantenimiento {

// ---- State --------------------------------------------------------------------------

struct Banda {
    QString Nombre;
    double Desde = 0;  // MHz; both limits belong to the band
    double Hasta = 0;
};

struct EstadoMantenimiento {
    // Reference tables of the rebuild, read from tablas.mdb by CargaTablasReferencia:
    // the bands in their order (BandaNombre, BandaDesde, BandaHasta of the old module),
    // the validity dates by entity code (invalid: no date) and the award names 1..30.
    std::vector<Banda> Bandas;
    std::vector<QDateTime> DxccFechaAlta, DxccFechaBaja;
    std::vector<QString> TabDiplomas = std::vector<QString>(31);

    // The tables file the start-up opened (or tried to); empty: the program folder's.
    QString RutaTablas;

    // The texts of the maintenance's keys, once read.
    std::optional<QHash<QString, QString>> Textos;
};

EstadoMantenimiento& Estado();
void ReiniciaEstado();
// The tables file the maintenance works on: the start-up's, else the program folder's.
QString RutaTablas();

// A step gave up after its own message, as the user declined to end the program.
struct Abandonado : std::exception {
    const char* what() const noexcept override { return "the maintenance was given up"; }
};

// ---- Language texts -------------------------------------------------------------------

// The maintenance runs before the start-up has read the language. Its texts are those of
// the configured language (the module's, else the configuration's Idioma), read all at
// once from the tables file (and the user's language file) opened read-only and let go
// again, so that nothing of it is held when the file is compacted. A key they lack, or
// files that cannot be read, give the program's own English text.
void LeeTextosMantenimiento();
// Read on the first use when LeeTextosMantenimiento has not run.
QString TextoMantenimiento(const QString& clave);

// ---- Damaged files ------------------------------------------------------------------

// The project's SQL schema of a database by its name ("log", "config", "tablas",
// "direcc", "work", "vhf", "iota"), for a damaged file whose own cannot be read.
QString EsquemaDe(const QString& nombre);

enum class Salvamento { Sana, Reparada, Irreparable };
// Before a step uses its file: when SQLite finds it damaged, it is repaired by salvage
// (platform/db_repair.h) under a progress window of the key's text (none: the step's
// own is up), and the user is told what was saved and where the damaged file is kept, or
// that nothing could be read from it (followed by the text of claveSinElla, what the
// program does without it); the same goes to the trace. A file found beyond repair is
// remembered (modulo::MarcaIrreparable) and not looked at again. A failure of the repair
// itself throws dao::DaoError, the file as it was.
Salvamento ReparaSiDanyada(const QString& rutina, const QString& ruta, const QString& esquema,
                           const QString& claveProgreso = QString(), const QString& claveSinElla = QString());
// The repair AbrirConfig and AbrirLog offer (modulo::EstadoModulo::ReparaDanyada): a
// failure of it is told; true when the file is usable.
bool ReparaAlAbrir(const QString& ruta, const QString& esquema);
// The IOTA database beside the tables file, repaired when damaged; beyond repair the
// program goes on without it, and is told so once.
void ReparaIOTA();

// ---- Driver and compaction ------------------------------------------------------------

void CompactarLaBD();
// CompactarLaBD as the start-up runs it, with the tables file it opened or tried to open:
// true when it ran to its end. A failure no step reported is shown (critical, "Warning !")
// and traced as "Error N in CompactarLaBD. description"; nothing escapes but an
// interruption (platform/fin.h), such as the program's end.
bool CompactarLaBDDesdeArranque(const QString& rutaTablas);

void CompactarDirecc();
void CompactarLog();
void CompactarConfig();
void CompactarTablas();
void CompactarWork();
void CompactarVhf();

// ---- Statistics rebuild and record repair --------------------------------------------

void RebuildDirecc();
void RebuildTablaLocators();
// Gives each Null field of the record being edited its default, by the field's type.
void RellenaCamposNulos(dao::Recordset& rs);
// That default by the field's name and type; none: the field stays Null. A text field
// SOLOINDICATIVO takes the base callsign of the record's Estacion instead.
std::optional<QVariant> ValorDeCampoNulo(const QString& nombre, int tipo);
bool EsCampoSoloIndicativo(const QString& nombre, int tipo);
// The bands, the validity dates and the award names from dbTablas.
void CargaTablasReferencia();

qint16 DxccDeIndicativo(const QString& indicativo);
// "14" / " 5", or an error text beginning with "Error".
QString ZonaCQDeIndicativo(const QString& indicativo);
QString ZonaITUDeIndicativo(const QString& indicativo);
QString ContinenteDeIndicativo(const QString& indicativo);
bool EsContinenteValido(const QString& texto);
// The province of a 6-character locator from table TPEA, or "?".
QString BuscaProvinciaTPEA(const QString& locator);
// Index 1..30 of the award name, 0 when it is not there.
qint16 IndiceDiploma(const QString& nombre);
// Whether entity d counts at that date; a code without dates counts at every date.
bool EsEntidadValida(int d, const QDateTime& fecha);

// ---- Counting one QSO -----------------------------------------------------------------

// The counts of some QSOs in memory, by row of each statistics table, by the rules of
// ActualizaEstadisticasQSO. Escribe adds them to the tables: a row that is there gets
// them added, a missing one is added; each row written once. Tables known to be empty
// (emptied in the same transaction) only get rows added.
class CuentaEstadisticas {
public:
    void Cuenta(const QString& completado, bool swl, const QString& locator, double frecuencia,
                const QString& propagacion, const QString& qslRecibida, int entidad, const QString& modo);
    // The two halves, as ActualizaTablaLocators and ActualizaEntidadesDxcc count.
    void CuentaLocator(double frecuencia, const QString& locator, const QString& propagacion,
                       const QString& qslRecibida);
    void CuentaEntidad(double frecuencia, const QString& qslRecibida, const QString& propagacion, int entidad,
                       const QString& modo);
    void Escribe(dao::Database& log, bool tablasVacias = false);

private:
    // A row's key as the table compares it (its text columns ignore ASCII case), in
    // numbers: the square's four characters, or the entity code and the mode's number;
    // the band's place and the propagation key.
    struct Clave {
        quint64 valor = 0;
        quint32 banda = 0;
        bool operator==(const Clave&) const = default;
        friend size_t qHash(const Clave& c, size_t semilla = 0) { return qHashMulti(semilla, c.valor, c.banda); }
    };
    struct Fila {
        QVariantList clave;  // as the QSO that made the row gave it
        int qsos = 0, confirmaciones = 0;
    };
    struct Tabla {
        std::vector<Fila> filas;
        QHash<Clave, size_t> indice;
    };
    // The row of the key counted once more; a new row has no values yet.
    static Fila& Suma(Tabla& t, const Clave& clave, bool confirmado);
    // The rows as Escribe adds them: in the order they were first counted, or in that of
    // the squares' key.
    static std::vector<const Fila*> OrdenDeEscritura(const Tabla& t, bool deClave);
    quint32 NumeroDeModo(const QString& modo);
    Tabla locators_, entidades_;
    // Each mode as given, and as the table compares it, to its number.
    QHash<QString, quint32> modos_, modosPlegados_;
};

// The QSO the recordset stands on, into locators and EntidadesDxcc of dbLog.
void ActualizaEstadisticasQSO(dao::Recordset& rs);
bool QSOCompletado(const QString& completado);
QString BandaDeFrecuencia(double frecuencia);
void ActualizaTablaLocators(double frecuencia, const QString& locator, const QString& propagacion,
                            const QString& qslRecibida);
void ActualizaEntidadesDxcc(double frecuencia, const QString& qslRecibida, const QString& propagacion, int entidad,
                            const QString& modo);

}  // namespace mantenimiento
