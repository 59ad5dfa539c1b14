// The two rebuild steps: every address-book record and every QSO repaired, and the log's
// statistics counted again from the repaired QSOs.
#include "maintenance/mantenimiento.h"
#include "maintenance/wprogreso.h"

#include "platform/db_repair.h"
#include "platform/paths.h"
#include "shared/ignorando.h"
#include "shared/modulo.h"
#include "shared/pais.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <limits>
#include <memory>

namespace mantenimiento {

namespace {

using modulo::Trace;

// QSOs read at a time by the log's rebuild.
constexpr int kTanda = 2000;

// One transaction from the first change to the end: a failure half-way undoes it all.
class Transaccion {
public:
    explicit Transaccion(dao::Database& db) : db_(db) { db_.BeginTrans(); }
    ~Transaccion() {
        if (abierta_) try {
                db_.Rollback();
            } catch (...) {
            }
    }
    void Confirma() {
        db_.CommitTrans();
        abierta_ = false;
    }

private:
    dao::Database& db_;
    bool abierta_ = true;
};

// A read transaction: the tables are only read, and one shared lock for the whole walk
// spares one for every lookup. Plain statements, so the file is left in its own mode.
class Lectura {
public:
    explicit Lectura(dao::Database& db) : db_(db) { db_.Execute("BEGIN"); }
    ~Lectura() {
        try {
            db_.Execute("COMMIT");
        } catch (...) {
        }
    }

private:
    dao::Database& db_;
};

// The progress window of a rebuild, shown only when there are records to walk.
std::unique_ptr<WProgreso> Progreso(long registros, const QString& clave) {
    if (registros <= 0) return nullptr;
    auto progreso = std::make_unique<WProgreso>();
    progreso->Muestra(TextoMantenimiento(clave));
    progreso->PonBarra(registros);
    return progreso;
}

// The log's fields the repair and the counting work on, by their places in Nombres.
struct CamposLog {
    int Estacion, FechaHora, HoraFin, CodDXCC, ZonaCQ, ZonaITU, Continente, Locator, IndUsado, MiLocator,
        QSLManager, Completado, SWL, Frecuencia, TipoPropa, QSLR, Modo, Diploma = -1;
    QStringList Nombres;

    explicit CamposLog(qint16 diploma)
        : Nombres({"Estacion", "FechaHora", "HoraFin", "CodDXCC", "ZonaCQ", "ZonaITU", "Continente", "Locator",
                   "IndUsado", "MiLocator", "QSLManager", "Completado", "SWL", "Frecuencia", "TipoPropa", "QSLR",
                   "Modo"}) {
        int* const campos[] = {&Estacion, &FechaHora, &HoraFin, &CodDXCC, &ZonaCQ, &ZonaITU,
                               &Continente, &Locator, &IndUsado, &MiLocator, &QSLManager, &Completado,
                               &SWL, &Frecuencia, &TipoPropa, &QSLR, &Modo};
        for (int i = 0; i < int(std::size(campos)); ++i) *campos[i] = i;
        if (diploma > 0) {
            Diploma = int(Nombres.size());
            Nombres << "Diploma" + QString::number(diploma);
        }
    }
};

// One QSO's fields as the repair reads and changes them; what changed is written back.
class Registro {
public:
    // The fields from position 1 of the recordset's current row (0 is its row id).
    Registro(dao::Recordset& rs, int campos) : fila_(rs.Fields(0).Value().toLongLong()) {
        valores_.reserve(size_t(campos));
        for (int i = 1; i <= campos; ++i) valores_.push_back(rs.Fields(i).Value());
        cambiado_.assign(valores_.size(), false);
    }
    const QVariant& Valor(int campo) const { return valores_[size_t(campo)]; }
    QString Texto(int campo) const { return valores_[size_t(campo)].toString(); }
    void Pon(int campo, const QVariant& valor) {
        valores_[size_t(campo)] = valor;
        cambiado_[size_t(campo)] = true;
    }
    qint64 Fila() const { return fila_; }
    bool Cambiado() const { return std::find(cambiado_.begin(), cambiado_.end(), true) != cambiado_.end(); }
    void Guarda(dao::Database& log, const QStringList& nombres) const {
        QStringList asignaciones;
        QVariantList valores;
        for (size_t i = 0; i < valores_.size(); ++i) {
            if (!cambiado_[i]) continue;
            asignaciones << "\"" + nombres[qsizetype(i)] + "\" = ?";
            valores << valores_[i];
        }
        valores << fila_;
        log.Execute("UPDATE log SET " + asignaciones.join(", ") + " WHERE rowid = ?;", valores);
    }

private:
    qint64 fila_;
    std::vector<QVariant> valores_;
    std::vector<bool> cambiado_;
};

// Every empty field of the log gets its default at once, as RellenaCamposNulos gives it
// record by record: one statement over the table, not an edit of every record. A field
// of an index gets its own statement, which touches the index only where it is empty.
void RellenaNulosDelLog(dao::Database& log) {
    QSet<QString> indexados;
    for (dao::Recordset rs = log.OpenRecordset("SELECT DISTINCT ii.name FROM pragma_index_list('log') il, "
                                               "pragma_index_info(il.name) ii;");
         !rs.Eof(); rs.MoveNext())
        indexados.insert(rs.Fields(0).Value().toString().toUpper());
    QStringList asignaciones, vacios;
    QVariantList valores;
    QString soloIndicativo;
    for (const dao::TableDefField& f : log.TableFields("log")) {
        const QString c = "\"" + QString(f.Name).replace("\"", "\"\"") + "\"";
        if (EsCampoSoloIndicativo(f.Name, f.Type)) {
            soloIndicativo = c;
        } else if (const std::optional<QVariant> valor = ValorDeCampoNulo(f.Name, f.Type)) {
            if (indexados.contains(f.Name.toUpper())) {
                log.Execute("UPDATE log SET " + c + " = ? WHERE " + c + " IS NULL;", {*valor});
                continue;
            }
            asignaciones << c + " = COALESCE(" + c + ", ?)";
            vacios << c + " IS NULL";
            valores << *valor;
        }
    }
    if (!asignaciones.isEmpty())
        log.Execute("UPDATE log SET " + asignaciones.join(", ") + " WHERE " + vacios.join(" OR ") + ";", valores);
    if (soloIndicativo.isEmpty()) return;
    // Its default is the base callsign of the record's Estacion, once that has its own.
    for (dao::Recordset rs = log.OpenRecordset("SELECT Estacion, " + soloIndicativo + " FROM log WHERE " +
                                               soloIndicativo + " IS NULL;");
         !rs.Eof(); rs.MoveNext()) {
        rs.Edit();
        rs.Fields(1) = modulo::ExtraeSoloIndicativo(rs.Fields(0).Value().toString());
        rs.Update();
    }
}

bool EsPrefijoTPEA(const QString& indicativo) {
    static const QStringList prefijos = {"EA", "EB", "EC", "ED", "EE", "EF", "EG", "EH", "AM", "AN", "AO"};
    return prefijos.contains(QStringView(indicativo).left(2));
}

void Zona(Registro& r, int campo, int limite, QString (*deIndicativo)(const QString&), const QString& estacion) {
    const QVariant v = r.Valor(campo);
    if (!v.isNull() && v.toInt() >= 1 && v.toInt() <= limite) return;
    const QString z = deIndicativo(estacion);
    if (z.left(5) != QLatin1String("Error")) r.Pon(campo, z.trimmed().toInt());
}

// Steps 2 to 10 of a QSO's repair, on its fields. m: the highest entity code
// of table DXCC, none when the table is empty.
void ReparaQSO(Registro& r, const CamposLog& c, std::optional<int> m) {
    const QString estacion = r.Valor(c.Estacion).toString();
    const QDateTime fecha = r.Valor(c.FechaHora).toDateTime();

    const QVariant cod = r.Valor(c.CodDXCC);
    const int codigo = cod.toInt();
    if (cod.isNull() || codigo == 0 || (m && codigo > *m)) {
        const int d = DxccDeIndicativo(estacion);
        r.Pon(c.CodDXCC, EsEntidadValida(d, fecha) ? d : 0);
    } else if (codigo == 522 && !EsEntidadValida(522, fecha)) {
        r.Pon(c.CodDXCC, 0);
    }
    if (r.Valor(c.CodDXCC).toInt() == 433) r.Pon(c.CodDXCC, 344);

    Zona(r, c.ZonaCQ, 40, ZonaCQDeIndicativo, estacion);
    Zona(r, c.ZonaITU, 75, ZonaITUDeIndicativo, estacion);

    if (r.Valor(c.Continente).toString().isEmpty()) {
        const QString continente = ContinenteDeIndicativo(estacion);
        if (continente.left(5) != QLatin1String("Error") && EsContinenteValido(continente))
            r.Pon(c.Continente, continente);
    }

    if (c.Diploma >= 0 && EsPrefijoTPEA(estacion) && r.Valor(c.Diploma).toString().isEmpty()) {
        const QString p = BuscaProvinciaTPEA(r.Valor(c.Locator).toString()).trimmed();
        if (p != QLatin1String("?") && p.size() <= 2) r.Pon(c.Diploma, p);
    }

    const QVariant fin = r.Valor(c.HoraFin);
    if (!fin.isNull()) {
        const QTime t = fin.toDateTime().time();
        const QTime inicio = fecha.time();
        const bool empiezaALas23 = inicio.hour() == 23 && (inicio.minute() == 0 || inicio.minute() == 30);
        if (t.hour() == 0 && t.minute() == 0 && !empiezaALas23) r.Pon(c.HoraFin, QVariant());
    }

    if (fecha.isValid() && fecha.date().year() < 1000)
        r.Pon(c.FechaHora, fecha.addYears(fecha.date().year() * 9));

    for (int campo : {c.Estacion, c.Locator, c.IndUsado, c.MiLocator, c.QSLManager}) {
        const QString antes = r.Valor(campo).toString();
        const QString despues = modulo::QuitaCeroBarrado(antes);
        if (despues != antes) r.Pon(campo, despues);
    }
}

}  // namespace

void RebuildDirecc() {
    modulo::EstadoModulo& e = modulo::Estado();
    if (!e.dbDirecc.IsOpen()) {
        // The address book is the logging program's; a station may keep none.
        const QString ruta = paths::CarpetaPrograma() + "/direcc.mdb";
        if (!QFileInfo(ruta).isFile()) {
            Trace("RebuildDirecc: " + ruta + " does not exist; nothing to repair");
            return;
        }
        if (ReparaSiDanyada("RebuildDirecc", ruta, "direcc", "ReparandoDirecc") == Salvamento::Irreparable) return;
        e.dbDirecc = e.WRKDirecc.OpenDatabase(ruta, false);
    }
    Transaccion transaccion(e.dbDirecc);
    dao::Recordset rs = e.dbDirecc.OpenRecordset("SELECT * FROM direcc;");
    long registros = 0;
    if (!rs.Eof()) {
        rs.MoveLast();
        registros = rs.RecordCount();
        rs.MoveFirst();
    }
    std::unique_ptr<WProgreso> progreso = Progreso(registros, "ActualizDirecc");
    for (; !rs.Eof(); rs.MoveNext()) {
        rs.Edit();
        RellenaCamposNulos(rs);
        rs.Update();
        progreso->Avanza();
    }
    progreso.reset();
    rs.Close();
    transaccion.Confirma();
}

void RebuildTablaLocators() {
    modulo::EstadoModulo& e = modulo::Estado();
    // The start-up's failed step may have been the one that opens the tables, which may
    // be damaged: their entities and bands are what the QSOs are counted by.
    if (dao::IsDamaged(RutaTablas())) {
        modulo::Ignorando([&] { e.dbTablas.Close(); });
        if (ReparaSiDanyada("RebuildTablaLocators", RutaTablas(), "tablas", "ReparandoTablas", "BDSinTablas") ==
            Salvamento::Irreparable) {
            Trace("RebuildTablaLocators: " + RutaTablas() + " cannot be read; the log is left as it is");
            return;
        }
    }
    if (!e.dbTablas.IsOpen()) {
        e.dbTablas = modulo::AbrirSoloLectura(e.WRKTablas, RutaTablas());
    }
    CargaTablasReferencia();
    const qint16 n = IndiceDiploma("TPEA");

    Transaccion transaccion(e.dbLog);
    const Lectura lectura(e.dbTablas);
    const modulo::MemoriaPais memoria;
    e.dbLog.Execute("DELETE FROM locators;");
    e.dbLog.Execute("DELETE FROM EntidadesDXCC;");

    std::optional<int> m;
    {
        dao::Recordset maximo = e.dbTablas.OpenRecordset("SELECT MAX(Codigo) FROM DXCC;");
        const QVariant v = maximo.Fields(0).Value();
        if (!v.isNull()) m = v.toInt();
    }

    RellenaNulosDelLog(e.dbLog);
    // The log is read in batches and each batch's repairs are written once it is read, so
    // no write moves rows under a running read; the counts stay in memory, and each row
    // of the tables is written once at the end.
    const CamposLog c(n);
    const QString tanda = "SELECT rowid, " + c.Nombres.join(", ") + " FROM log WHERE rowid > ? ORDER BY rowid LIMIT " +
                          QString::number(kTanda) + ";";
    CuentaEstadisticas cuenta;
    const long registros = long(e.dbLog.OpenRecordset("SELECT COUNT(*) FROM log;").Fields(0).Value().toLongLong());
    std::unique_ptr<WProgreso> progreso = Progreso(registros, "ActualizLocators");
    // A field the walk reads that the log lacks is 3265, as reading it by name was; a
    // log without QSOs is not walked, so it is not looked for there.
    if (registros > 0)
        for (const QString& nombre : c.Nombres) e.dbLog.TableDefFieldName("log", nombre);
    for (qint64 ultima = std::numeric_limits<qint64>::min(); registros > 0;) {
        std::vector<Registro> cambiados;
        int leidos = 0;
        for (dao::Recordset rs = e.dbLog.OpenRecordset(tanda, {ultima}, dao::dbOpenForwardOnly); !rs.Eof();
             rs.MoveNext(), ++leidos) {
            Registro r(rs, int(c.Nombres.size()));
            ultima = r.Fila();
            ReparaQSO(r, c, m);
            cuenta.Cuenta(r.Texto(c.Completado), r.Valor(c.SWL).toBool(), r.Texto(c.Locator),
                          r.Valor(c.Frecuencia).toDouble(), r.Texto(c.TipoPropa), r.Texto(c.QSLR),
                          r.Valor(c.CodDXCC).toInt(), r.Texto(c.Modo));
            if (r.Cambiado()) cambiados.push_back(std::move(r));
            progreso->Avanza();
        }
        for (const Registro& r : cambiados) r.Guarda(e.dbLog, c.Nombres);
        if (leidos < kTanda) break;
    }
    cuenta.Escribe(e.dbLog, true);
    progreso.reset();
    transaccion.Confirma();
}

}  // namespace mantenimiento
