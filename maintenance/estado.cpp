// The maintenance's module state and its reference tables.
#include "maintenance/mantenimiento.h"

#include "platform/paths.h"
#include "shared/modulo.h"

namespace mantenimiento {

namespace {
// Estado and ReiniciaEstado both reach this one function-local state, which is built on the first
// call.
EstadoMantenimiento& Unico() {
    static EstadoMantenimiento estado;
    return estado;
}

// A stored date, or no date for Null and the zero date.
QDateTime Fecha(const QVariant& v) {
    const QDateTime d = v.toDateTime();
    // A Null value converts to an invalid QDateTime, so Null and the zero date both become an
    // invalid date, which means "no date".
    return d.isValid() && d != dao::ZeroDate() ? d : QDateTime();
}
}  // namespace

EstadoMantenimiento& Estado() { return Unico(); }

// Replaces the whole state with a new default one: 31 empty award names, empty tables and path,
// and no texts read.
void ReiniciaEstado() { Unico() = EstadoMantenimiento(); }

QString RutaTablas() {
    const QString ruta = Estado().RutaTablas;
    return ruta.isEmpty() ? paths::CarpetaPrograma() + "/tablas.mdb" : ruta;
}

void CargaTablasReferencia() {
    dao::Database& tablas = modulo::Estado().dbTablas;
    EstadoMantenimiento& e = Estado();

    // The tables are built in locals and moved into the state only at the end, so a throw part-way
    // leaves the previous tables in place.
    std::vector<Banda> bandas;
    for (dao::Recordset rs = tablas.OpenRecordset("SELECT Nombre, Desde, Hasta FROM Bandas ORDER BY Orden;"); !rs.Eof();
         rs.MoveNext())
        bandas.push_back({rs.Fields(0).Value().toString(), rs.Fields(1).Value().toDouble(), rs.Fields(2).Value().toDouble()});

    std::vector<QDateTime> alta(601), baja(601);
    for (dao::Recordset rs = tablas.OpenRecordset("SELECT Codigo, FechaAlta, FechaBaja FROM DXCC;"); !rs.Eof();
         rs.MoveNext()) {
        const int codigo = rs.Fields(0).Value().toInt();
        if (codigo < 0) continue;
        // Both vectors grow together and keep the same size, which EsEntidadValida relies on when
        // it checks only alta's size; code 700 makes both 701 long.
        if (size_t(codigo) >= alta.size()) {
            alta.resize(codigo + 1);
            baja.resize(codigo + 1);
        }
        alta[codigo] = Fecha(rs.Fields(1).Value());
        baja[codigo] = Fecha(rs.Fields(2).Value());
    }

    std::vector<QString> diplomas(31);
    for (dao::Recordset rs = tablas.OpenRecordset("SELECT Numero, Nombre FROM Diplomas;"); !rs.Eof(); rs.MoveNext()) {
        const int n = rs.Fields(0).Value().toInt();
        // Slot 0 stays empty, numbers outside 1..30 are dropped, and a repeated number keeps its
        // last row.
        if (n >= 1 && n <= 30) diplomas[n] = rs.Fields(1).Value().toString();
    }

    e.Bandas = std::move(bandas);
    e.DxccFechaAlta = std::move(alta);
    e.DxccFechaBaja = std::move(baja);
    e.TabDiplomas = std::move(diplomas);
}

bool EsEntidadValida(int d, const QDateTime& fecha) {
    const EstadoMantenimiento& e = Estado();
    // A code the tables do not reach has no dates, and a QSO without a date meets none.
    if (d < 0 || size_t(d) >= e.DxccFechaAlta.size() || !fecha.isValid()) return true;
    const QDateTime& alta = e.DxccFechaAlta[d];
    const QDateTime& baja = e.DxccFechaBaja[d];
    // Both limits count: a date equal to alta or to baja is valid.
    if (alta.isValid() && fecha < alta) return false;
    if (baja.isValid() && fecha > baja) return false;
    return true;
}

qint16 IndiceDiploma(const QString& nombre) {
    const std::vector<QString>& tabla = Estado().TabDiplomas;
    const QString buscado = nombre.toUpper();
    // Slot 0 is never compared, so a result of 0 always means "not found".
    for (size_t i = 1; i < tabla.size() && i <= 30; ++i)
        if (tabla[i].toUpper() == buscado) return qint16(i);
    return 0;
}

}  // namespace mantenimiento
