// Counting one QSO into the log's statistics: worked and confirmed squares per band and
// propagation, and entities per band, propagation and mode.
#include "maintenance/mantenimiento.h"

#include "shared/modulo.h"

#include <algorithm>
#include <tuple>

namespace mantenimiento {

namespace {

char16_t Tipo(const QString& propagacion) {
    if (propagacion == QLatin1String("EME")) return u'E';
    if (propagacion == QLatin1String("SAT")) return u'S';
    return u'T';
}

// Only "D" and "B" in either case are those letters in upper case.
bool Confirmado(const QString& qslRecibida) {
    if (qslRecibida.size() != 1) return false;
    const char16_t c = qslRecibida[0].unicode();
    return c == u'D' || c == u'd' || c == u'B' || c == u'b';
}

// As the tables' text columns compare: ASCII letters without their case.
char16_t Plegado(QChar c) { return c >= QChar('a') && c <= QChar('z') ? char16_t(c.unicode() - 32) : c.unicode(); }

// Place of the first band that holds the frequency, -1 for none.
int IndiceBanda(double frecuencia) {
    const std::vector<Banda>& bandas = Estado().Bandas;
    for (size_t i = 0; i < bandas.size(); ++i)
        if (bandas[i].Desde <= frecuencia && bandas[i].Hasta >= frecuencia) return int(i);
    return -1;
}

}  // namespace

CuentaEstadisticas::Fila& CuentaEstadisticas::Suma(Tabla& t, const Clave& clave, bool confirmado) {
    auto it = t.indice.find(clave);
    if (it == t.indice.end()) {
        it = t.indice.insert(clave, t.filas.size());
        t.filas.emplace_back();
    }
    Fila& f = t.filas[it.value()];
    ++f.qsos;
    if (confirmado) ++f.confirmaciones;
    return f;
}

quint32 CuentaEstadisticas::NumeroDeModo(const QString& modo) {
    if (const auto it = modos_.constFind(modo); it != modos_.cend()) return it.value();
    QString plegado = modo;
    for (QChar& c : plegado) c = Plegado(c);
    const quint32 n = modosPlegados_.value(plegado, quint32(modosPlegados_.size()));
    modosPlegados_.insert(plegado, n);
    modos_.insert(modo, n);
    return n;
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
    const int banda = IndiceBanda(frecuencia);
    if (banda < 0 || !modulo::EsLocator4Valido(locator)) return;
    // At most four characters, none of them 0: packed, two squares stay apart.
    const QString cuadro = modulo::QuitaCeroBarrado(locator.left(4));
    Clave clave{0, quint32(banda) << 16 | Tipo(propagacion)};
    for (QChar c : cuadro) clave.valor = clave.valor << 16 | Plegado(c);
    Fila& f = Suma(locators_, clave, Confirmado(qslRecibida));
    if (f.clave.isEmpty()) f.clave = {Estado().Bandas[size_t(banda)].Nombre, cuadro, QString(QChar(Tipo(propagacion)))};
}

void CuentaEstadisticas::CuentaEntidad(double frecuencia, const QString& qslRecibida, const QString& propagacion,
                                       int entidad, const QString& modo) {
    const int banda = IndiceBanda(frecuencia);
    const qint16 d = qint16(entidad);
    if (banda < 0 || d == 0) return;
    const Clave clave{quint64(quint16(d)) << 32 | NumeroDeModo(modo), quint32(banda) << 16 | Tipo(propagacion)};
    Fila& f = Suma(entidades_, clave, Confirmado(qslRecibida));
    if (f.clave.isEmpty())
        f.clave = {Estado().Bandas[size_t(banda)].Nombre, QString::number(d), QString(QChar(Tipo(propagacion))), modo};
}

// Rows of squares added to an empty table go in the order of its key (band, square,
// propagation, as the table compares them), so its index grows at its end rather than
// all over: tens of thousands of rows are added in half the time. Other rows go in the
// order they were first counted.
std::vector<const CuentaEstadisticas::Fila*> CuentaEstadisticas::OrdenDeEscritura(const Tabla& t, bool deClave) {
    std::vector<const Fila*> orden;
    orden.reserve(t.filas.size());
    if (!deClave) {
        for (const Fila& f : t.filas) orden.push_back(&f);
        return orden;
    }
    // Each band's place among the bands' names; the square's characters and the
    // propagation key are in the key as the table orders them.
    const std::vector<Banda>& bandas = Estado().Bandas;
    std::vector<size_t> porNombre(bandas.size());
    for (size_t i = 0; i < porNombre.size(); ++i) porNombre[i] = i;
    std::sort(porNombre.begin(), porNombre.end(), [&bandas](size_t a, size_t b) {
        return bandas[a].Nombre.compare(bandas[b].Nombre, Qt::CaseInsensitive) < 0;
    });
    std::vector<size_t> puesto(bandas.size());
    for (size_t i = 0; i < porNombre.size(); ++i) puesto[porNombre[i]] = i;
    std::vector<std::tuple<size_t, quint64, quint32, size_t>> claves;
    claves.reserve(t.filas.size());
    for (auto it = t.indice.cbegin(); it != t.indice.cend(); ++it)
        claves.emplace_back(puesto[it.key().banda >> 16], it.key().valor, it.key().banda & 0xFFFF, it.value());
    std::sort(claves.begin(), claves.end());
    for (const auto& c : claves) orden.push_back(&t.filas[std::get<3>(c)]);
    return orden;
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
        pendientes.reserve(kPorSentencia * (d.clave.size() + 2));
        for (const Fila* pf : OrdenDeEscritura(d.tabla, tablasVacias && &d.tabla == &locators_)) {
            const Fila& f = *pf;
            if (!tablasVacias && log.Execute(actualiza, QVariantList{f.qsos, f.confirmaciones} + f.clave) > 0) continue;
            pendientes << f.qsos << f.confirmaciones;
            pendientes += f.clave;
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
    const int i = IndiceBanda(frecuencia);
    return i < 0 ? QString() : Estado().Bandas[size_t(i)].Nombre;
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
