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

// The key of a row as the tables compare it: their text columns ignore ASCII case.
QString Plegada(const QVariantList& clave) {
    QString k;
    for (const QVariant& v : clave) {
        for (QChar c : v.toString()) k += c.unicode() < 128 ? c.toUpper() : c;
        k += QChar(0x1f);
    }
    return k;
}

}  // namespace

void CuentaEstadisticas::Suma(Tabla& t, const QVariantList& clave, bool confirmado) {
    const QString k = Plegada(clave);
    auto it = t.indice.find(k);
    if (it == t.indice.end()) {
        it = t.indice.insert(k, t.filas.size());
        t.filas.push_back({clave, 0, 0});
    }
    Fila& f = t.filas[it.value()];
    ++f.qsos;
    if (confirmado) ++f.confirmaciones;
}

void CuentaEstadisticas::Cuenta(const QString& completado, bool swl, const QString& locator, double frecuencia,
                                const QString& propagacion, const QString& qslRecibida, int entidad,
                                const QString& modo) {
    if (!QSOCompletado(completado) || swl) return;
    if (modulo::EsLocatorValido(locator)) CuentaLocator(frecuencia, locator, propagacion, qslRecibida);
    if (entidad > 0) CuentaEntidad(frecuencia, qslRecibida, propagacion, entidad, modo);
}

void CuentaEstadisticas::CuentaLocator(double frecuencia, const QString& locator, const QString& propagacion,
                                       const QString& qslRecibida) {
    const QString banda = BandaDeFrecuencia(frecuencia);
    if (banda.isEmpty() || !modulo::EsLocator4Valido(locator)) return;
    Suma(locators_, {banda, modulo::QuitaCeroBarrado(locator.left(4)), Clave(propagacion)}, Confirmado(qslRecibida));
}

void CuentaEstadisticas::CuentaEntidad(double frecuencia, const QString& qslRecibida, const QString& propagacion,
                                       int entidad, const QString& modo) {
    const QString banda = BandaDeFrecuencia(frecuencia);
    const qint16 d = qint16(entidad);
    if (banda.isEmpty() || d == 0) return;
    Suma(entidades_, {banda, QString::number(d), Clave(propagacion), modo}, Confirmado(qslRecibida));
}

void CuentaEstadisticas::Escribe(dao::Database& log, bool tablasVacias) {
    // Rows added a batch per statement: one statement for each row costs more than the row.
    constexpr qsizetype kPorSentencia = 64;
    const struct {
        const Tabla& tabla;
        const char* nombre;
        QStringList clave;
    } destinos[] = {{locators_, "locators", {"Banda", "Locator", "TipoPropa"}},
                    {entidades_, "EntidadesDxcc", {"Banda", "DXCC", "TipoPropa", "Modo"}}};
    for (const auto& d : destinos) {
        const QString actualiza = QString("UPDATE %1 SET NroQSOs = COALESCE(NroQSOs, 0) + ?, NroConfirmaciones = "
                                          "COALESCE(NroConfirmaciones, 0) + ? WHERE %2 = ?;")
                                      .arg(d.nombre, d.clave.join(" = ? AND "));
        const QString fila = "(" + QStringList(d.clave.size() + 2, "?").join(", ") + ")";
        auto anyade = [&](const QVariantList& valores, qsizetype filas) {
            log.Execute(QString("INSERT INTO %1 (NroQSOs, NroConfirmaciones, %2) VALUES ")
                            .arg(d.nombre, d.clave.join(", ")) +
                            QStringList(filas, fila).join(", ") + ";",
                        valores);
        };
        QVariantList pendientes;
        qsizetype filas = 0;
        for (const Fila& f : d.tabla.filas) {
            const QVariantList valores = QVariantList{f.qsos, f.confirmaciones} + f.clave;
            if (!tablasVacias && log.Execute(actualiza, valores) > 0) continue;
            pendientes += valores;
            if (++filas == kPorSentencia) {
                anyade(pendientes, filas);
                pendientes.clear();
                filas = 0;
            }
        }
        if (filas > 0) anyade(pendientes, filas);
    }
}

bool QSOCompletado(const QString& completado) {
    return !(completado == QLatin1String("?") || completado.startsWith(QLatin1Char('N')));
}

QString BandaDeFrecuencia(double frecuencia) {
    for (const Banda& b : Estado().Bandas)
        if (b.Desde <= frecuencia && b.Hasta >= frecuencia) return b.Nombre;
    return QString();
}

// One QSO's worth each, into the tables at once.
void ActualizaTablaLocators(double frecuencia, const QString& locator, const QString& propagacion,
                            const QString& qslRecibida) {
    CuentaEstadisticas c;
    c.CuentaLocator(frecuencia, locator, propagacion, qslRecibida);
    c.Escribe(modulo::Estado().dbLog);
}

void ActualizaEntidadesDxcc(double frecuencia, const QString& qslRecibida, const QString& propagacion, int entidad,
                            const QString& modo) {
    CuentaEstadisticas c;
    c.CuentaEntidad(frecuencia, qslRecibida, propagacion, entidad, modo);
    c.Escribe(modulo::Estado().dbLog);
}

void ActualizaEstadisticasQSO(dao::Recordset& rs) {
    auto texto = [&rs](const char* campo) { return rs.Fields(QString::fromLatin1(campo)).Value().toString(); };
    CuentaEstadisticas c;
    c.Cuenta(texto("Completado"), rs.Fields("SWL").Value().toBool(), texto("Locator"),
             rs.Fields("Frecuencia").Value().toDouble(), texto("TipoPropa"), texto("QSLR"),
             rs.Fields("CodDXCC").Value().toInt(), texto("Modo"));
    c.Escribe(modulo::Estado().dbLog);
}

}  // namespace mantenimiento
