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

std::optional<QVariant> ValorDeCampoNulo(const QString& nombre, int tipo) {
    static const QStringList fechasQsl = {"DIRECT_QSLSDATE", "BURO_QSLSDATE", "LOTW_QSLSDATE", "EQSL_QSLSDATE",
                                          "DIRECT_QSLRDATE", "BURO_QSLRDATE", "LOTW_QSLRDATE", "EQSL_QSLRDATE"};
    auto es = [&nombre](const char* otro) { return nombre.compare(QLatin1String(otro), Qt::CaseInsensitive) == 0; };
    switch (tipo) {
    case dao::dbInteger: case dao::dbLong: case dao::dbSingle: case dao::dbDouble:
    case dao::dbNumeric: case dao::dbDecimal: case dao::dbFloat:
    // Numbers too, though the old engine refused the empty text it gave them.
    case dao::dbByte: case dao::dbCurrency:
        if (es("AZIMUTH") || es("ELEVACION")) return std::nullopt;
        return QVariant(0);
    case dao::dbDate:
        if (es("HoraFin")) return std::nullopt;
        if (fechasQsl.contains(nombre, Qt::CaseInsensitive)) return QVariant(dao::ZeroDate());
        return QVariant(modulo::CDateInt("01/01/0001 00:00:00", true));
    case dao::dbBoolean:
        return QVariant(false);
    // A binary field has no empty text to take: it stays empty.
    case dao::dbBinary: case dao::dbLongBinary:
        return std::nullopt;
    default:
        if (es("Estacion")) return QVariant(QStringLiteral(" "));
        return QVariant(QString(""));
    }
}

bool EsCampoSoloIndicativo(const QString& nombre, int tipo) {
    switch (tipo) {
    case dao::dbInteger: case dao::dbLong: case dao::dbSingle: case dao::dbDouble: case dao::dbNumeric:
    case dao::dbDecimal: case dao::dbFloat: case dao::dbByte: case dao::dbCurrency: case dao::dbDate:
    case dao::dbBoolean: case dao::dbBinary: case dao::dbLongBinary:
        return false;
    default:
        return nombre.compare(QLatin1String("SOLOINDICATIVO"), Qt::CaseInsensitive) == 0;
    }
}

void RellenaCamposNulos(dao::Recordset& rs) {
    for (int i = 0; i < rs.FieldCount(); ++i) {
        dao::Field campo = rs.Fields(i);
        if (!campo.IsNull()) continue;
        const QString nombre = campo.Name();
        if (EsCampoSoloIndicativo(nombre, campo.Type()))
            campo = modulo::ExtraeSoloIndicativo(rs.Fields("Estacion").Value().toString());
        else if (const std::optional<QVariant> valor = ValorDeCampoNulo(nombre, campo.Type()))
            campo = *valor;
    }
}

}  // namespace mantenimiento
