// Prefix table matching: the prefix cache of Paises rows by first letter, the pattern
// scores, equivalence templates and the area name of a designator.
#include "shared/pais.h"

#include "shared/modulo.h"

#include <algorithm>
#include <optional>

namespace modulo {

namespace {

bool EsDigito(QChar c) { return c >= QChar('0') && c <= QChar('9'); }
bool EsLetra(QChar c) { return c >= QChar('A') && c <= QChar('Z'); }

QString SinBlancosFinales(QString t) {
    qsizetype n = t.size();
    while (n > 0 && t[n - 1] == QChar(' ')) --n;
    t.truncate(n);
    return t;
}

QString Texto(const QVariant& v) { return v.isNull() ? QString() : SinBlancosFinales(v.toString()); }

qint16 Codigo(const QVariant& v) {
    if (v.isNull()) return 0;
    bool ok = false;
    const long long n = v.toLongLong(&ok);
    return ok && n >= -32768 && n <= 32767 ? static_cast<qint16>(n) : 0;
}

// The callsign's text after its last "/", blanks left out, equal to the pattern's suffix.
bool SufijoIgual(QStringView indicativo, QStringView sufijo) {
    const qsizetype barra = indicativo.lastIndexOf(QChar('/'));
    if (barra < 0) return false;
    qsizetype j = 0;
    for (qsizetype i = barra + 1; i < indicativo.size(); ++i) {
        if (indicativo[i] == QChar(' ')) continue;
        if (j >= sufijo.size() || indicativo[i] != sufijo[j]) return false;
        ++j;
    }
    return j == sufijo.size();
}

// The callsign is compared as if filled with blanks up to 16 characters; a longer one
// is walked to its end rather than cut, so its own characters still count.
int Puntua(QStringView k, QStringView q, bool plano) {
    if (plano) return k == q ? 999 : 0;
    const qsizetype largo = std::max<qsizetype>(16, k.size());
    int puntos = 0;
    for (qsizetype i = 0; i < largo; ++i) {
        if (i >= q.size()) return puntos;
        const QChar p = q[i];
        const QChar c = i < k.size() ? k[i] : QChar(' ');
        switch (p.unicode()) {
        case ' ':
            return puntos;
        case '*':
            if (i + 1 < q.size() && q[i + 1] == QChar('/'))
                return SufijoIgual(k, q.mid(i + 2)) ? puntos + 10 : puntos;
            return puntos + 1;
        case '#':
            if (!EsDigito(c)) return puntos;
            puntos += 1;
            break;
        case '@':
            if (!EsLetra(c)) return puntos;
            puntos += 1;
            break;
        case '?':
            puntos += 1;
            break;
        default:
            if (c != p) return 0;
            puntos += 3;
            break;
        }
    }
    return puntos;
}

// The second character a row's pattern needs in the callsign to score at all, or none
// when it may score whatever that character is. A plain pattern names one callsign; one
// of a single letter can only be a callsign of one character, seen here as a blank. A
// leading "*" ends the walk before the second character.
std::optional<char16_t> SegundoNecesario(const FilaPaises& f) {
    const QString& q = f.Indicat;
    if (f.Plano) return q.size() >= 2 ? q[1].unicode() : u' ';
    if (q.size() < 2 || q[0] == QChar('*')) return std::nullopt;
    switch (q[1].unicode()) {
    case ' ': case '*': case '#': case '@': case '?': return std::nullopt;
    default: return q[1].unicode();
    }
}

void Indexa(LetraPaises& e) {
    std::vector<std::optional<char16_t>> necesario;
    necesario.reserve(e.Filas.size());
    std::vector<char16_t> claves;
    for (const FilaPaises& f : e.Filas) {
        necesario.push_back(SegundoNecesario(f));
        if (necesario.back() && std::find(claves.begin(), claves.end(), *necesario.back()) == claves.end())
            claves.push_back(*necesario.back());
    }
    for (quint32 i = 0; i < necesario.size(); ++i)
        if (!necesario[i]) e.Comunes.push_back(i);
    for (char16_t c : claves) {
        std::vector<quint32> lista;
        for (quint32 i = 0; i < necesario.size(); ++i)
            if (!necesario[i] || *necesario[i] == c) lista.push_back(i);
        e.PorSegundo.emplace_back(c, std::move(lista));
    }
}

const std::vector<quint32>& Candidatas(const LetraPaises& e, const QString& indicativo) {
    const char16_t c = indicativo.size() >= 2 ? indicativo[1].unicode() : u' ';
    for (const auto& [clave, lista] : e.PorSegundo)
        if (clave == c) return lista;
    return e.Comunes;
}

// Reads the letter's Paises rows into a new cache entry; 0 when there are none.
int CargaLetra(const QString& letra) {
    QString patron = letra;
    if (letra == QLatin1String("%") || letra == QLatin1String("_") || letra == QLatin1String("\\"))
        patron.prepend(QChar('\\'));
    patron += QChar('%');
    // Ties go to the row read first, so the order is the table's own.
    dao::Recordset rs = Estado().dbTablas.OpenRecordset(
        "SELECT Indicat, Equiv, DXCC, CQ, Contin, Latitud, Longitud, ITU, NomArea, Codigo FROM Paises "
        "WHERE Indicat LIKE ? ESCAPE '\\' ORDER BY rowid",
        {patron});
    if (rs.Eof()) return 0;

    LetraPaises entrada;
    entrada.Letra = letra;
    for (; !rs.Eof(); rs.MoveNext()) {
        FilaPaises f;
        f.Indicat = Texto(rs.Fields(0).Value());
        f.Equiv = Texto(rs.Fields(1).Value());
        f.DXCC = Texto(rs.Fields(2).Value());
        f.CQ = Texto(rs.Fields(3).Value());
        f.Contin = Texto(rs.Fields(4).Value());
        f.Latitud = rs.Fields(5).Value().toDouble();
        f.Longitud = rs.Fields(6).Value().toDouble();
        f.ITU = Texto(rs.Fields(7).Value());
        f.NomArea = Texto(rs.Fields(8).Value());
        f.Codigo = Codigo(rs.Fields(9).Value());
        f.Plano = EsAlfanumerico(f.Indicat);
        entrada.Filas.push_back(std::move(f));
    }
    Indexa(entrada);
    auto& cache = Estado().pais.CacheLetras;
    cache.push_back(std::move(entrada));
    return static_cast<int>(cache.size()) - 1;
}

int BuscaLetra(QStringView letra) {
    const auto& cache = Estado().pais.CacheLetras;
    for (size_t i = 1; i < cache.size(); ++i)
        if (cache[i].Letra == letra) return static_cast<int>(i);
    return 0;
}

}  // namespace

void ReiniciaCachePrefijos() {
    EstadoPais& st = Estado().pais;
    st.CacheLetras.assign(1, LetraPaises());
    st.UltimaEntradaPuntuada = 0;
    // The tables may have changed: what the memory knows of them goes too.
    if (st.Memoria) *st.Memoria = MemoriaPaisEstado();
}

int BuscaLetraPaises(const QString& letra) { return BuscaLetra(letra); }

void BuscaPrefijoPaises(const QString& indicativo, DatosPais& datos, bool IndicativoCompleto) {
    if (indicativo.isEmpty()) {
        datos.DXCC = QStringLiteral("ErrorP");
        return;
    }
    int n = BuscaLetra(QStringView(indicativo).left(1));
    if (n == 0) n = CargaLetra(indicativo.left(1));
    if (n == 0) {
        datos.DXCC = QStringLiteral("ErrorP") + indicativo;
        return;
    }

    EstadoPais& st = Estado().pais;
    const LetraPaises& entrada = st.CacheLetras[static_cast<size_t>(n)];
    const FilaPaises* mejor = nullptr;
    if (n == st.UltimaEntradaPuntuada && indicativo == st.UltimoPuntuado) {
        // BuscaPais asks twice for a callsign without "/": the scores are the same.
        if (st.UltimaFilaPuntuada >= 0) mejor = &entrada.Filas[static_cast<size_t>(st.UltimaFilaPuntuada)];
    } else {
        int mejorPuntos = 0;
        for (const quint32 i : Candidatas(entrada, indicativo)) {
            const FilaPaises& f = entrada.Filas[i];
            const int puntos = Puntua(indicativo, f.Indicat, f.Plano);
            if (puntos > mejorPuntos) {
                mejorPuntos = puntos;
                mejor = &f;
            }
        }
        st.UltimoPuntuado = indicativo;
        st.UltimaEntradaPuntuada = n;
        st.UltimaFilaPuntuada = mejor ? mejor - entrada.Filas.data() : -1;
    }

    if (mejor && !mejor->Equiv.isEmpty()) {
        datos.DXCC = mejor->Indicat;
    } else if (mejor) {
        datos.DXCC = mejor->DXCC;
        datos.ZonaCQ = mejor->CQ;
        datos.Continente = mejor->Contin;
        datos.ZonaITU = mejor->ITU;
        datos.NomArea = mejor->NomArea;
        datos.Latitud = mejor->Latitud;
        datos.Longitud = mejor->Longitud;
        datos.Codigo = mejor->Codigo;
    } else {
        datos.DXCC = QStringLiteral("ErrorP") + indicativo;
    }

    if (!mejor || (IndicativoCompleto && mejor->Indicat != indicativo))
        datos.Equiv.clear();
    else
        datos.Equiv = mejor->Equiv;
}

int PuntuaPatron(const QString& indicativo, const QString& patron) {
    return Puntua(indicativo, patron, EsAlfanumerico(patron));
}

QString AplicaEquivalencia(const QString& indicativo, const DatosPais& datos, const QString& plantilla) {
    const int q = PosComodin(plantilla);
    if (q == 0) return plantilla;
    const QString& patron = datos.DXCC;
    QString r = plantilla.left(q - 1);
    for (qsizetype j = q - 1; j < plantilla.size(); ++j) {
        const QChar t = plantilla[j];
        if (t == QChar('#') || t == QChar('?') || t == QChar('@')) {
            const qsizetype m = patron.indexOf(t);
            if (m >= 0 && m < indicativo.size()) r += indicativo[m];
        } else if (t == QChar('*')) {
            const bool ultimo = j + 1 >= plantilla.size() || plantilla[j + 1] == QChar(' ');
            if (ultimo) {
                const qsizetype m = patron.indexOf(QChar('*'));
                if (m >= 0 && indicativo.size() > m) r += indicativo.mid(m);
                break;
            }
            r += indicativo.mid(j);
        } else {
            r += t;
        }
    }
    return r;
}

int PosComodin(const QString& texto) {
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c == QChar('*') || c == QChar('#') || c == QChar('?') || c == QChar('@')) return static_cast<int>(i) + 1;
    }
    return 0;
}

bool EsAlfanumerico(const QString& texto) {
    for (QChar c : texto) {
        const QChar u = c.toUpper();
        if (!EsLetra(u) && !EsDigito(u)) return false;
    }
    return true;
}

bool EsSoloLetras(const QString& texto) {
    for (QChar c : texto)
        if (!EsLetra(c.toUpper())) return false;
    return true;
}

QString NombreAreaDXCC(const QString& designador) {
    dao::Recordset rs = Estado().dbTablas.OpenRecordset(
        "SELECT Indicat, NomArea FROM Paises WHERE DXCC = ? ORDER BY rowid", {designador});
    std::vector<std::pair<QString, QString>> filas;
    for (; !rs.Eof(); rs.MoveNext())
        filas.emplace_back(Texto(rs.Fields(0).Value()), rs.Fields(1).Value().toString());
    if (filas.empty()) return QString();

    // Several rows: the one whose pattern is the designator and "*"; failing that, the
    // first row, as all rows of one designator normally carry one name.
    QString nombre = filas.front().second;
    if (filas.size() > 1) {
        const QString propio = designador + QChar('*');
        // Found as the engine finds a row: without regard to case.
        for (const auto& [indicat, nom] : filas)
            if (indicat.compare(propio, Qt::CaseInsensitive) == 0) {
                nombre = nom;
                break;
            }
    }
    for (qsizetype i = nombre.size() - 1; i >= 0; --i)
        if (EsLetra(nombre[i].toUpper())) return nombre.left(i + 1);
    return nombre;
}

}  // namespace modulo
