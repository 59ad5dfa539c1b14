// The two rebuild steps: every address-book record and every QSO repaired, and the log's
// statistics counted again from the repaired QSOs.
#include "maintenance/mantenimiento.h"
#include "maintenance/wprogreso.h"

#include "platform/paths.h"
#include "shared/modulo.h"

#include <QFileInfo>
#include <QSet>

#include <memory>

namespace mantenimiento {

namespace {

using modulo::Trace;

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
std::unique_ptr<WProgreso> Progreso(dao::Recordset& rs, const QString& clave) {
    if (rs.Eof()) return nullptr;
    rs.MoveLast();
    auto progreso = std::make_unique<WProgreso>();
    progreso->Muestra(TextoMantenimiento(clave));
    progreso->PonBarra(rs.RecordCount());
    rs.MoveFirst();
    return progreso;
}

// The log's fields the repair and the counting work on, by their positions in the walk.
struct CamposLog {
    int Estacion, FechaHora, HoraFin, CodDXCC, ZonaCQ, ZonaITU, Continente, Locator, IndUsado, MiLocator,
        QSLManager, Completado, SWL, Frecuencia, TipoPropa, QSLR, Modo, Diploma = -1;

    static QStringList Nombres(qint16 diploma) {
        QStringList n = {"Estacion", "FechaHora", "HoraFin", "CodDXCC", "ZonaCQ", "ZonaITU",
                         "Continente", "Locator", "IndUsado", "MiLocator", "QSLManager", "Completado",
                         "SWL", "Frecuencia", "TipoPropa", "QSLR", "Modo"};
        if (diploma > 0) n << "Diploma" + QString::number(diploma);
        return n;
    }

    CamposLog(dao::Recordset& rs, qint16 diploma) {
        auto pos = [&rs](const QString& nombre) {
            rs.Fields(nombre);  // 3265 when the log lacks it
            for (int i = 0; i < rs.FieldCount(); ++i)
                if (rs.Fields(i).Name().compare(nombre, Qt::CaseInsensitive) == 0) return i;
            return 0;
        };
        int* const campos[] = {&Estacion, &FechaHora, &HoraFin, &CodDXCC, &ZonaCQ, &ZonaITU,
                               &Continente, &Locator, &IndUsado, &MiLocator, &QSLManager, &Completado,
                               &SWL, &Frecuencia, &TipoPropa, &QSLR, &Modo, &Diploma};
        const QStringList nombres = Nombres(diploma);
        for (qsizetype i = 0; i < nombres.size(); ++i) *campos[i] = pos(nombres[i]);
    }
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
    return prefijos.contains(indicativo.left(2));
}

void Zona(dao::Recordset& rs, int campo, int limite, QString (*deIndicativo)(const QString&), const QString& estacion) {
    const QVariant v = rs.Fields(campo).Value();
    if (!v.isNull() && v.toInt() >= 1 && v.toInt() <= limite) return;
    const QString z = deIndicativo(estacion);
    if (z.left(5) != QLatin1String("Error")) rs.Fields(campo) = z.trimmed().toInt();
}

// Steps 2 to 10 of a QSO's repair, on the record being edited. m: the highest entity code
// of table DXCC, none when the table is empty.
void ReparaQSO(dao::Recordset& rs, const CamposLog& c, std::optional<int> m) {
    const QString estacion = rs.Fields(c.Estacion).Value().toString();
    const QDateTime fecha = rs.Fields(c.FechaHora).Value().toDateTime();

    const QVariant cod = rs.Fields(c.CodDXCC).Value();
    const int codigo = cod.toInt();
    if (cod.isNull() || codigo == 0 || (m && codigo > *m)) {
        const int d = DxccDeIndicativo(estacion);
        rs.Fields(c.CodDXCC) = EsEntidadValida(d, fecha) ? d : 0;
    } else if (codigo == 522 && !EsEntidadValida(522, fecha)) {
        rs.Fields(c.CodDXCC) = 0;
    }
    if (rs.Fields(c.CodDXCC).Value().toInt() == 433) rs.Fields(c.CodDXCC) = 344;

    Zona(rs, c.ZonaCQ, 40, ZonaCQDeIndicativo, estacion);
    Zona(rs, c.ZonaITU, 75, ZonaITUDeIndicativo, estacion);

    if (rs.Fields(c.Continente).Value().toString().isEmpty()) {
        const QString continente = ContinenteDeIndicativo(estacion);
        if (continente.left(5) != QLatin1String("Error") && EsContinenteValido(continente))
            rs.Fields(c.Continente) = continente;
    }

    if (c.Diploma >= 0 && EsPrefijoTPEA(estacion) && rs.Fields(c.Diploma).Value().toString().isEmpty()) {
        const QString p = BuscaProvinciaTPEA(rs.Fields(c.Locator).Value().toString()).trimmed();
        if (p != QLatin1String("?") && p.size() <= 2) rs.Fields(c.Diploma) = p;
    }

    const QVariant fin = rs.Fields(c.HoraFin).Value();
    if (!fin.isNull()) {
        const QTime t = fin.toDateTime().time();
        const QTime inicio = fecha.time();
        const bool empiezaALas23 = inicio.hour() == 23 && (inicio.minute() == 0 || inicio.minute() == 30);
        if (t.hour() == 0 && t.minute() == 0 && !empiezaALas23) rs.Fields(c.HoraFin) = QVariant();
    }

    if (fecha.isValid() && fecha.date().year() < 1000)
        rs.Fields(c.FechaHora) = fecha.addYears(fecha.date().year() * 9);

    for (int campo : {c.Estacion, c.Locator, c.IndUsado, c.MiLocator, c.QSLManager}) {
        const QString antes = rs.Fields(campo).Value().toString();
        const QString despues = modulo::QuitaCeroBarrado(antes);
        if (despues != antes) rs.Fields(campo) = despues;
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
        e.dbDirecc = e.WRKDirecc.OpenDatabase(ruta, false);
    }
    Transaccion transaccion(e.dbDirecc);
    dao::Recordset rs = e.dbDirecc.OpenRecordset("SELECT * FROM direcc;");
    std::unique_ptr<WProgreso> progreso = Progreso(rs, "ActualizDirecc");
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
    // The start-up's failed step may have been the one that opens the tables.
    if (!e.dbTablas.IsOpen()) {
        e.dbTablas = modulo::AbrirSoloLectura(e.WRKTablas, RutaTablas());
    }
    CargaTablasReferencia();
    const qint16 n = IndiceDiploma("TPEA");

    Transaccion transaccion(e.dbLog);
    const Lectura lectura(e.dbTablas);
    e.dbLog.Execute("DELETE FROM locators;");
    e.dbLog.Execute("DELETE FROM EntidadesDXCC;");

    std::optional<int> m;
    {
        dao::Recordset maximo = e.dbTablas.OpenRecordset("SELECT MAX(Codigo) FROM DXCC;");
        const QVariant v = maximo.Fields(0).Value();
        if (!v.isNull()) m = v.toInt();
    }

    RellenaNulosDelLog(e.dbLog);
    // The counts in memory, each row of the tables written once at the end.
    CuentaEstadisticas cuenta;
    dao::Recordset rs = e.dbLog.OpenRecordset("SELECT " + CamposLog::Nombres(n).join(", ") + " FROM log;");
    std::unique_ptr<WProgreso> progreso = Progreso(rs, "ActualizLocators");
    if (progreso) {
        const CamposLog c(rs, n);
        for (; !rs.Eof(); rs.MoveNext()) {
            rs.Edit();
            ReparaQSO(rs, c, m);
            rs.Update();
            auto texto = [&rs](int campo) { return rs.Fields(campo).Value().toString(); };
            cuenta.Cuenta(texto(c.Completado), rs.Fields(c.SWL).Value().toBool(), texto(c.Locator),
                          rs.Fields(c.Frecuencia).Value().toDouble(), texto(c.TipoPropa), texto(c.QSLR),
                          rs.Fields(c.CodDXCC).Value().toInt(), texto(c.Modo));
            progreso->Avanza();
        }
    }
    cuenta.Escribe(e.dbLog, true);
    progreso.reset();
    rs.Close();
    transaccion.Confirma();
}

}  // namespace mantenimiento
