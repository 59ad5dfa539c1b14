// Counting one QSO into the log's statistics: worked and confirmed squares per band and
// propagation, and entities per band, propagation and mode.
#include "maintenance/mantenimiento.h"

#include "shared/modulo.h"

namespace mantenimiento {

namespace {

QString Clave(const QString& propagacion) {
    if (propagacion == QLatin1String("EME")) return QStringLiteral("E");
    if (propagacion == QLatin1String("SAT")) return QStringLiteral("S");
    return QStringLiteral("T");
}

bool Confirmado(const QString& qslRecibida) {
    const QString q = qslRecibida.toUpper();
    return q == QLatin1String("D") || q == QLatin1String("B");
}

// One more QSO in the row the query finds, or a new row of one.
void Cuenta(dao::Recordset& rs, const QVariantList& clave, const QStringList& campos, bool confirmado) {
    if (rs.Eof()) {
        rs.AddNew();
        for (int i = 0; i < campos.size(); ++i) rs.Fields(campos[i]) = clave[i];
        rs.Fields("NroQSOs") = 1;
        rs.Fields("NroConfirmaciones") = confirmado ? 1 : 0;
    } else {
        rs.Edit();
        rs.Fields("NroQSOs") = rs.Fields("NroQSOs").Value().toInt() + 1;
        if (confirmado) rs.Fields("NroConfirmaciones") = rs.Fields("NroConfirmaciones").Value().toInt() + 1;
    }
    rs.Update();
    rs.Close();
}

}  // namespace

bool QSOCompletado(const QString& completado) {
    return !(completado == QLatin1String("?") || completado.startsWith(QLatin1Char('N')));
}

QString BandaDeFrecuencia(double frecuencia) {
    for (const Banda& b : Estado().Bandas)
        if (b.Desde <= frecuencia && b.Hasta >= frecuencia) return b.Nombre;
    return QString();
}

void ActualizaTablaLocators(double frecuencia, const QString& locator, const QString& propagacion,
                            const QString& qslRecibida) {
    const QString banda = BandaDeFrecuencia(frecuencia);
    if (banda.isEmpty() || !modulo::EsLocator4Valido(locator)) return;
    const QVariantList clave = {banda, modulo::QuitaCeroBarrado(locator.left(4)), Clave(propagacion)};
    dao::Recordset rs = modulo::Estado().dbLog.OpenRecordset(
        "SELECT Banda, Locator, TipoPropa, NroQSOs, NroConfirmaciones FROM locators "
        "WHERE Banda = ? AND Locator = ? AND TipoPropa = ?;",
        clave);
    Cuenta(rs, clave, {"Banda", "Locator", "TipoPropa"}, Confirmado(qslRecibida));
}

void ActualizaEntidadesDxcc(double frecuencia, const QString& qslRecibida, const QString& propagacion, int entidad,
                            const QString& modo) {
    const QString banda = BandaDeFrecuencia(frecuencia);
    if (banda.isEmpty()) return;
    const qint16 d = qint16(entidad);
    if (d == 0) return;
    const QVariantList clave = {banda, QString::number(d), Clave(propagacion), modo};
    dao::Recordset rs = modulo::Estado().dbLog.OpenRecordset(
        "SELECT * FROM EntidadesDxcc WHERE Banda = ? AND DXCC = ? AND TipoPropa = ? AND Modo = ?;", clave);
    Cuenta(rs, clave, {"Banda", "DXCC", "TipoPropa", "Modo"}, Confirmado(qslRecibida));
}

void ActualizaEstadisticasQSO(dao::Recordset& rs) {
    auto texto = [&rs](const char* campo) { return rs.Fields(QString::fromLatin1(campo)).Value().toString(); };
    if (!QSOCompletado(texto("Completado")) || rs.Fields("SWL").Value().toBool()) return;
    const double frecuencia = rs.Fields("Frecuencia").Value().toDouble();
    const QString locator = texto("Locator");
    if (modulo::EsLocatorValido(locator)) ActualizaTablaLocators(frecuencia, locator, texto("TipoPropa"), texto("QSLR"));
    const int entidad = rs.Fields("CodDXCC").Value().toInt();
    if (entidad > 0) ActualizaEntidadesDxcc(frecuencia, texto("QSLR"), texto("TipoPropa"), entidad, texto("Modo"));
}

}  // namespace mantenimiento
