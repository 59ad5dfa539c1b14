// The repair of one record: defaults for empty fields, and what a callsign or a locator
// tells of a QSO (entity, zones, continent, province).
#include "maintenance/mantenimiento.h"

#include "shared/modulo.h"
#include "shared/pais.h"

namespace mantenimiento {

namespace {

bool EsError(const QString& texto) { return texto.left(5) == QLatin1String("Error"); }

// The two zone helpers: the zone text of the resolution in two characters.
QString Zona(const QString& indicativo, QString modulo::DatosPais::*campo, int limite) {
    const modulo::DatosPais datos = modulo::BuscaPais(indicativo);
    if (EsError(datos.DXCC)) return datos.DXCC;
    const QString zona = datos.*campo;
    if (zona.size() > 2) return "ErrorZ" + zona;
    const QString s = zona.rightJustified(2, ' ');
    bool numero = false;
    const int valor = s.trimmed().toShort(&numero);
    // No number at all is no zone either.
    if (!numero || valor <= 0 || valor > limite) return QStringLiteral("ErrorX");
    return s;
}

}  // namespace

qint16 DxccDeIndicativo(const QString& indicativo) { return modulo::BuscaPais(indicativo).Codigo; }

QString ZonaCQDeIndicativo(const QString& indicativo) { return Zona(indicativo, &modulo::DatosPais::ZonaCQ, 40); }

QString ZonaITUDeIndicativo(const QString& indicativo) { return Zona(indicativo, &modulo::DatosPais::ZonaITU, 75); }

QString ContinenteDeIndicativo(const QString& indicativo) {
    const modulo::DatosPais datos = modulo::BuscaPais(indicativo);
    return EsError(datos.DXCC) ? datos.DXCC : datos.Continente;
}

bool EsContinenteValido(const QString& texto) {
    static const QStringList continentes = {"AF", "AN", "AS", "EU", "NA", "OC", "SA"};
    return continentes.contains(texto);
}

QString BuscaProvinciaTPEA(const QString& locator) {
    const QString l = modulo::QuitaCeroBarrado(locator);
    if (l.size() < 6) return QStringLiteral("?");
    // The province is that of the first range that does not end below the locator.
    dao::Recordset rs = modulo::Estado().dbTablas.OpenRecordset(
        "SELECT TPEA_LOC, TPEA_PRO FROM TPEA WHERE TPEA_LOC >= ? ORDER BY TPEA_LOC;", {l});
    if (rs.Eof()) return QStringLiteral("?");
    if (rs.Fields(0).Value().toString().left(4) != l.left(4)) return QStringLiteral("?");
    return rs.Fields(1).Value().toString();
}

void RellenaCamposNulos(dao::Recordset& rs) {
    static const QStringList fechasQsl = {"DIRECT_QSLSDATE", "BURO_QSLSDATE", "LOTW_QSLSDATE", "EQSL_QSLSDATE",
                                          "DIRECT_QSLRDATE", "BURO_QSLRDATE", "LOTW_QSLRDATE", "EQSL_QSLRDATE"};
    for (int i = 0; i < rs.FieldCount(); ++i) {
        dao::Field campo = rs.Fields(i);
        if (!campo.IsNull()) continue;
        const QString nombre = campo.Name();
        auto es = [&nombre](const char* otro) { return nombre.compare(QLatin1String(otro), Qt::CaseInsensitive) == 0; };
        switch (campo.Type()) {
        case dao::dbInteger: case dao::dbLong: case dao::dbSingle: case dao::dbDouble:
        case dao::dbNumeric: case dao::dbDecimal: case dao::dbFloat:
        // Numbers too, though the old engine refused the empty text it gave them.
        case dao::dbByte: case dao::dbCurrency:
            if (!es("AZIMUTH") && !es("ELEVACION")) campo = 0;
            break;
        case dao::dbDate:
            if (es("HoraFin")) break;
            if (fechasQsl.contains(nombre, Qt::CaseInsensitive))
                campo = dao::ZeroDate();
            else
                campo = modulo::CDateInt("01/01/0001 00:00:00", true);
            break;
        case dao::dbBoolean:
            campo = false;
            break;
        // A binary field has no empty text to take: it stays empty.
        case dao::dbBinary: case dao::dbLongBinary:
            break;
        default:
            if (es("Estacion"))
                campo = QStringLiteral(" ");
            else if (es("SOLOINDICATIVO"))
                campo = modulo::ExtraeSoloIndicativo(rs.Fields("Estacion").Value().toString());
            else
                campo = QString("");
            break;
        }
    }
}

}  // namespace mantenimiento
