// Country resolution: the special rules, the exceptions table, the pattern path, the
// deciding part of a portable callsign and the station's last known locator.
#include "shared/pais.h"

#include "shared/modulo.h"

#include <algorithm>
#include <cmath>

namespace modulo {

namespace {

// Real chains are one or two redirections long; a loop, or a template that keeps
// growing the callsign, ends here with the result of the other equivalence failure.
constexpr int MaxRedirecciones = 16;

const QString ErrorM = QStringLiteral("ErrorM");
const QString Excepcion = QStringLiteral("EXCEPCION");

bool EsDigito(QChar c) { return c >= QChar('0') && c <= QChar('9'); }
bool EsLetra(QChar c) { return c >= QChar('A') && c <= QChar('Z'); }

// Reads as a decimal number as a whole: digits, or digits with one exponent letter
// E or D between digits. No other form can occur within a callsign.
bool EsNumerico(QStringView t) {
    int exponente = -1;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i].toUpper();
        if (EsDigito(c)) continue;
        if ((c == QChar('E') || c == QChar('D')) && exponente < 0) {
            exponente = i;
            continue;
        }
        return false;
    }
    return !t.isEmpty() && exponente != 0 && exponente != t.size() - 1;
}

bool TieneDigito(const QString& t) { return PosPrimerDigito(t) > 0; }

// A number as the trace lines write it: plain decimals, no zero before the point of a
// value between -1 and 1, one blank before a value that is not negative.
QString TextoNumero(double v) {
    if (v == 0 || !std::isfinite(v)) return QStringLiteral(" 0");
    const double a = std::fabs(v);
    const int decimales = std::clamp(14 - static_cast<int>(std::floor(std::log10(a))), 0, 300);
    QString s = QString::number(a, 'f', decimales);
    if (s.contains('.')) {
        while (s.endsWith('0')) s.chop(1);
        if (s.endsWith('.')) s.chop(1);
    }
    if (s.startsWith(QLatin1String("0."))) s.remove(0, 1);
    if (s == QLatin1String("0")) return QStringLiteral(" 0");
    return (v < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + s;
}

QString Texto(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

long long Entero(const QVariant& v) {
    if (v.isNull()) return 0;
    bool ok = false;
    const long long n = v.toLongLong(&ok);
    if (ok) return n;
    const double d = v.toDouble(&ok);
    return ok ? std::llround(d) : 0;
}

double Real(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

// Dates compared by their wall-clock reading, whatever time spec each one carries.
qint64 Reloj(const QDateTime& d) {
    return d.date().toJulianDay() * 86400000LL + d.time().msecsSinceStartOfDay();
}

QDateTime Fecha1901() { return QDateTime(QDate(1901, 1, 1), QTime(0, 0, 0)); }

QDateTime FechaDeValor(const QVariant& v) {
    if (v.isNull()) return Fecha1901();
    QDateTime d = v.typeId() == QMetaType::QDateTime ? v.toDateTime() : dao::DateFromStored(v.toString());
    return d.isValid() ? d : Fecha1901();
}

// ---- Special rules ------------------------------------------------------------------

// Countries that a one-character suffix (or MVI...) names with the whole callsign.
bool EsPaisDeSufijo(const QString& indicativo, const QString& sufijo) {
    if (sufijo.startsWith(QLatin1String("MVI"))) return true;
    if (sufijo.size() != 1) return false;
    static const struct { const char* empieza; const char* sufijos; } tabla[] = {
        {"FR", nullptr}, {"FK", "C"}, {"FO", "AM"}, {"GM", "S"}, {"JD1", "O"},
        {"JW", "B"}, {"SV", "A"}, {"VP8", "GS"}, {"VU7", "L"}, {"ZK1", "N"},
    };
    for (const auto& fila : tabla) {
        if (!indicativo.startsWith(QLatin1String(fila.empieza))) continue;
        if (!fila.sufijos || QLatin1String(fila.sufijos).contains(sufijo[0])) return true;
    }
    return false;
}

bool EsPrefijoUSAExterior(const QString& p) {
    for (const char* pre : {"AH", "KH", "WH", "AL", "KL", "WL", "KP", "WP"})
        if (p.startsWith(QLatin1String(pre))) return true;
    return false;
}

bool EsLocatorUSAContinental(const QString& locator) {
    for (const char* campo : {"CN", "DN", "EN", "FN", "CM", "DM", "EM", "FM", "DL", "EL"})
        if (locator.startsWith(QLatin1String(campo))) return true;
    return false;
}

// ---- Exception path -----------------------------------------------------------------

// ASCII letters in upper case: how the tables' text columns tell callsigns apart.
QString PlegadoAscii(QString t) {
    for (QChar& c : t)
        if (c >= QChar('a') && c <= QChar('z')) c = QChar(c.unicode() - 32);
    return t;
}

// False only when a living MemoriaPais knows that no row of Exceptions names P. Any
// other character is left to the engine, which compares the bytes it stores.
bool PuedeSerExcepcion(const QString& p) {
    std::optional<MemoriaPaisEstado>& memoria = Estado().pais.Memoria;
    if (!memoria) return true;
    for (QChar c : p)
        if (c.unicode() >= 128) return true;
    if (!memoria->Excepciones) {
        QSet<QString> llamadas;
        // Every column the lookup reads, so that a table it would fail on fails here.
        for (dao::Recordset rs = Estado().dbTablas.OpenRecordset(
                 "SELECT Call, \"End\", DXCC, CQZ, Cont, Lat, Lon FROM Exceptions WHERE Call IS NOT NULL");
             !rs.Eof(); rs.MoveNext())
            llamadas.insert(PlegadoAscii(Texto(rs.Fields(0).Value())));
        memoria->Excepciones = std::move(llamadas);
    }
    return memoria->Excepciones->contains(PlegadoAscii(p));
}

// The current date and time as stored dates are written; made once a second, as
// building it costs more than the query it serves.
const QString& AhoraGuardado() {
    EstadoPais& st = Estado().pais;
    const qint64 segundo = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (segundo != st.SegundoAhora) {
        st.SegundoAhora = segundo;
        st.AhoraTexto = dao::DateToStored(QDateTime::fromSecsSinceEpoch(segundo));
    }
    return st.AhoraTexto;
}

// "SELECT TOP 1 <columna> FROM Paises WHERE Codigo = <codigo>"; false when no row.
bool PrimeroDePaises(const QString& columna, long long codigo, QString& valor) {
    dao::Recordset rs = Estado().dbTablas.OpenRecordset(
        "SELECT " + columna + " FROM Paises WHERE Codigo = ? LIMIT 1", {codigo});
    if (rs.Eof()) return false;
    valor = Texto(rs.Fields(0).Value());
    return true;
}

// Fills the record from the current Exceptions row for P; false when there is none.
bool CaminoExcepcion(const QString& p, DatosPais& datos) {
    // Open-ended rows (Null or empty End) sort after the dated ones.
    dao::Recordset rs = Estado().dbTablas.OpenRecordset(
        "SELECT DXCC, CQZ, Cont, Lat, Lon FROM Exceptions WHERE Call = ? AND "
        "(\"End\" IS NULL OR \"End\" = '' OR \"End\" > ?) ORDER BY \"End\" DESC LIMIT 1",
        {p, AhoraGuardado()});
    if (rs.Eof()) return false;
    const long long codigo = Entero(rs.Fields(0).Value());
    const long long cqz = Entero(rs.Fields(1).Value());
    const QString cont = Texto(rs.Fields(2).Value());
    const double lat = Real(rs.Fields(3).Value());
    const double lon = Real(rs.Fields(4).Value());
    rs.Close();

    Trace("BuscaPais: " + p + " is a exception");
    datos.Codigo = codigo >= -32768 && codigo <= 32767 ? static_cast<qint16>(codigo) : 0;
    Trace("BuscaPais: Codigo" + NumeroEnTexto(codigo) + " asumido de tabla de excepciones");

    if (codigo < 0 || codigo > 600) {
        datos.DXCC = ErrorM;
        Trace("BuscaPais: No ha sido posible averiguar DXCC");
    } else {
        datos.DXCC = Estado().pais.TabDXCC[static_cast<size_t>(codigo)];
        Trace("BuscaPais: DXCC " + datos.DXCC + " asumido de TabDXCC");
    }

    if (cqz == 0) {
        QString zona;
        if (PrimeroDePaises("CQ", codigo, zona)) {
            datos.ZonaCQ = zona;
            Trace("BuscaPais: ZonaCQ " + zona + " asumido de tabla Paises");
        } else {
            datos.ZonaCQ.clear();
            Trace("BuscaPais: No ha sido posible asumir la ZonaCQ de tabla Paises");
        }
    } else {
        datos.ZonaCQ = QString::number(cqz);
        Trace("BuscaPais: ZonaCQ " + datos.ZonaCQ + " asumida de tabla de excepciones");
    }

    if (cont == QLatin1String("AN")) {
        datos.Continente.clear();
        Trace("BuscaPais: no asumo continente para AN (de tabla de excepciones)");
    } else if (cont.isEmpty()) {
        QString valor;
        if (!PrimeroDePaises("CONTIN", codigo, valor)) {
            datos.Continente.clear();
            Trace("BuscaPais: No ha sido posible asumir continente de tabla de Paises");
        } else if (valor == QLatin1String("AN")) {
            datos.Continente.clear();
            Trace("BuscaPais: no asumo continente para AN (de tabla de Paises)");
        } else {
            datos.Continente = valor;
            Trace("BuscaPais: Asumo continente " + valor + " de tabla de Paises");
        }
    } else {
        datos.Continente = cont;
        Trace("BuscaPais: Asumo continente " + cont + " de tabla de excepciones");
    }

    datos.Latitud = lat;
    Trace("BuscaPais: Asumo Latitud" + TextoNumero(lat) + " de tabla de excepciones");
    datos.Longitud = lon;
    Trace("BuscaPais: Asumo Longitud" + TextoNumero(lon) + " de tabla de excepciones");

    datos.NomArea.clear();

    QString itu;
    if (PrimeroDePaises("ITU", codigo, itu)) {
        datos.ZonaITU = itu;
        Trace("BuscaPais: Asumo ZonaITU " + itu + " de tabla de Paises");
    } else {
        datos.ZonaITU.clear();
        Trace("BuscaPais: No ha sido posible asumir ZonaITU de tabla de Paises");
    }

    datos.Equiv = Excepcion;
    return true;
}

// ---- Pattern path -------------------------------------------------------------------

void CaminoPatrones(QString w, QString p, DatosPais& datos) {
    for (int vuelta = 0;; ++vuelta) {
        BuscaPrefijoPaises(w, datos, true);
        if (datos.Equiv.isEmpty()) BuscaPrefijoPaises(p, datos, false);
        if (datos.Equiv.isEmpty() || datos.Equiv == Excepcion) return;

        QString plantilla = datos.Equiv;
        if (plantilla.startsWith(QChar('"'))) {
            // A lone quotation mark leaves no template to apply.
            if (plantilla.size() < 2) {
                datos.DXCC = ErrorM;
                return;
            }
            plantilla = plantilla.mid(1, plantilla.size() - 2);
        }
        const QString nuevo = AplicaEquivalencia(p, datos, plantilla);
        if (nuevo == p || vuelta + 1 >= MaxRedirecciones) {
            datos.DXCC = ErrorM;
            return;
        }
        w = p = nuevo;
    }
}

// True when the result depends on the callsign and the tables alone.
bool Resuelve(const QString& indicativo, DatosPais& datos) {
    const QString normal = QuitaCeroBarrado(indicativo.trimmed().toUpper());
    const QString w = normal;
    QString p = normal;

    const int barra = normal.lastIndexOf(QChar('/'));
    if (barra >= 0) {
        const QString sufijo = normal.mid(barra + 1);
        if (sufijo == QLatin1String("MM") || sufijo == QLatin1String("MA") || sufijo == QLatin1String("AM")) {
            datos.DXCC = QStringLiteral("ErrorQ");
            return true;
        }
        if (!EsPaisDeSufijo(normal, sufijo)) {
            p = CalculaPrefijo(normal);
            if (p == QLatin1String("Error4")) {
                p = QStringLiteral("EA");
            } else if (p.startsWith(QLatin1String("Error"))) {
                datos.DXCC = p;
                return true;
            }
        }
    }

    if (p.size() == 2 && (p[0] == QChar('R') || p[0] == QChar('U')) && EsDigito(p[1]))
        p = QStringLiteral("UA") + p[1];
    else if (p.startsWith(QLatin1String("KG4")) && p.size() != 5)
        p = QStringLiteral("KA4");

    bool soloTablas = true;
    if (EsPrefijoUSAExterior(p)) {
        soloTablas = false;
        if (EsLocatorUSAContinental(BuscaLocatorEstacion(w))) p = QStringLiteral("KA4");
    }

    // A row that names P may count now and not a moment later.
    if (PuedeSerExcepcion(p)) {
        soloTablas = false;
        if (CaminoExcepcion(p, datos)) return false;
    }
    CaminoPatrones(w, p, datos);
    return soloTablas;
}

// The result a living MemoriaPais keeps for the callsign, or none.
const DatosPais* Recordado(const QString& indicativo) {
    const std::optional<MemoriaPaisEstado>& memoria = Estado().pais.Memoria;
    if (!memoria) return nullptr;
    const auto it = memoria->Resultados.constFind(indicativo);
    return it == memoria->Resultados.cend() ? nullptr : &it.value();
}

}  // namespace

// ---- Public routines ----------------------------------------------------------------

void BuscaPais(const QString& indicativo, DatosPais& datos) {
    EstadoPais& st = Estado().pais;
    if (indicativo == st.UltimoIndicativoPais) {
        datos = st.UltimoDatosPais;
        return;
    }
    if (const DatosPais* recordado = Recordado(indicativo)) {
        datos = *recordado;
    } else {
        datos = DatosPais();
        if (Resuelve(indicativo, datos) && st.Memoria) st.Memoria->Resultados.insert(indicativo, datos);
    }
    st.UltimoDatosPais = datos;
    st.UltimoIndicativoPais = indicativo;
}

MemoriaPais::MemoriaPais() : propia_(!Estado().pais.Memoria) {
    if (propia_) Estado().pais.Memoria.emplace();
}

MemoriaPais::~MemoriaPais() {
    if (propia_) Estado().pais.Memoria.reset();
}

DatosPais BuscaPais(const QString& indicativo) {
    DatosPais datos;
    BuscaPais(indicativo, datos);
    return datos;
}

QString CalculaPrefijo(const QString& indicativo) {
    const QString s = indicativo.trimmed();
    if (!EsIndicativoValido(s)) return QStringLiteral("Error2");

    QString x = s;
    for (int barra = x.lastIndexOf(QChar('/')); barra >= 0; barra = x.lastIndexOf(QChar('/'))) {
        const QString t = x.mid(barra + 1).trimmed();
        static const QStringList quitables = {"LH", "R", "T", "E", "AE", "J", "QRPP", "QRP",
                                              "B", "A", "MA", "MM", "M", "P"};
        const bool sobra = (t.size() == 3 && EsSoloLetras(t)) || (t.size() >= 2 && EsNumerico(t)) ||
                           quitables.contains(t) ||
                           (t.size() == 3 && t[0] == QChar('P') && s.startsWith(QChar('F')));
        if (sobra) {
            x = x.left(barra);
            continue;
        }
        if (barra > 0 && x.lastIndexOf(QChar('/'), barra - 1) >= 0) return QStringLiteral("Error3");
        const QString h = x.left(barra).trimmed();
        const QString c = x.mid(barra + 1).trimmed();
        if (!TieneDigito(h))
            x = h;
        else if (!TieneDigito(c))
            x = c;
        else
            x = h.size() - PosUltimoDigito(h) <= c.size() - PosUltimoDigito(c) ? h : c;
    }

    const int f = PosPrimerDigito(x);
    const int l = PosUltimoDigito(x);
    if (f == 0) {
        if (x.size() == 1) return x;
        if (x.size() == 2 && ((x >= QLatin1String("AM") && x <= QLatin1String("AO")) ||
                              (x >= QLatin1String("EA") && x <= QLatin1String("EH"))))
            return QStringLiteral("Error4");
        return x.left(2);
    }
    if (l > f + 1 && !EsNumerico(QStringView(x).mid(f - 1, l - f + 1)) &&
        (f > 1 || !EsAlfanumerico(x.mid(f, l - f - 1))))
        return QStringLiteral("Error1");
    if (l == 1 && x.size() == 1) {
        for (int i = 1; i < s.size(); ++i)
            if (EsDigito(s[i])) return s.left(i) + x;
        return x;
    }
    if (l == 1) return x + QChar('0');
    return x;
}

QString BuscaLocatorEstacion(const QString& indicativo) {
    EstadoModulo& e = Estado();
    const QString c = QuitaCeroBarrado(indicativo);

    if (e.dbLog.IsOpen()) {
        dao::Recordset rs = e.dbLog.OpenRecordset(
            "SELECT Locator FROM log WHERE Estacion = ? AND Locator IS NOT NULL AND Locator <> '' "
            "ORDER BY FechaHora DESC LIMIT 1",
            {c});
        if (!rs.Eof()) {
            const QString loc = Texto(rs.Fields(0).Value());
            if (EsLocatorValido(loc)) return loc;
        }
    }

    QString locVhf;
    QDateTime fechaVhf = Fecha1901();
    if (e.dbVhf.IsOpen()) {
        dao::Recordset rs = e.dbVhf.OpenRecordset("SELECT Locator, \"UpDate\" FROM vhf WHERE Call = ? LIMIT 1", {c});
        if (!rs.Eof()) {
            locVhf = Texto(rs.Fields(0).Value());
            fechaVhf = FechaUpDate(Texto(rs.Fields(1).Value()));
        }
    }

    QString locCb;
    QDateTime fechaCb = Fecha1901();
    {
        // A row without a date counts from 1901, so its locator serves when nothing newer exists.
        dao::Recordset rs = e.dbTablas.OpenRecordset(
            "SELECT locator, FechAct FROM CallBook WHERE indicativo = ? LIMIT 1", {c});
        if (!rs.Eof()) {
            locCb = Texto(rs.Fields(0).Value());
            fechaCb = FechaDeValor(rs.Fields(1).Value());
        }
    }

    if (EsLocator4Valido(locVhf) && Reloj(fechaVhf) >= Reloj(fechaCb)) return locVhf;
    if (EsLocator4Valido(locCb) && Reloj(fechaCb) >= Reloj(fechaVhf)) return locCb;
    return QString();
}

QDateTime FechaUpDate(const QString& valor) {
    const QString v = valor.trimmed();
    QString texto;
    switch (v.size()) {
    case 2: texto = "01/01/" + v; break;
    case 4: texto = v[1] == QChar('/') ? "01/0" + v.left(1) + "/" + v.right(2) : "01/01/" + v; break;
    case 5: texto = "01/" + v.left(2) + "/" + v.right(2); break;
    case 7: texto = "01/" + v.left(2) + "/" + v.right(4); break;
    default: return Fecha1901();
    }
    return CDateInt(texto, false);
}

bool EsIndicativoValido(const QString& texto) {
    const bool barrado = Estado().BarrarCero;
    for (QChar c : texto) {
        if (EsLetra(c) || EsDigito(c) || c == QChar('/')) continue;
        if (barrado && c == CeroBarrado) continue;
        return false;
    }
    return true;
}

int PosUltimoDigito(const QString& texto) {
    for (int i = texto.size() - 1; i >= 0; --i)
        if (EsDigito(texto[i])) return i + 1;
    return 0;
}

int PosPrimerDigito(const QString& texto) {
    for (int i = 0; i < texto.size(); ++i)
        if (EsDigito(texto[i])) return i + 1;
    return 0;
}

int PosUltimoCaracter(QChar caracter, const QString& texto) { return texto.lastIndexOf(caracter) + 1; }

}  // namespace modulo
