// The conversion of cty.csv into Paises, Exceptions and DXCC rows (rules: README.md).
#include "ctyconv.h"

#include "platform/db.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <optional>

namespace ctyconv {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()) {}

QString FicheroCtyDebian() { return QStringLiteral("/usr/share/hamradio-files/cty.csv"); }

namespace {

// What an entry of the prefix list may carry besides its text.
struct Token {
    QString texto;
    bool exacto = false;  // "=CALL": one whole callsign
    std::optional<int> cq, itu;
    std::optional<QString> cont;
    std::optional<double> lat, lon;  // lon east positive
};

struct Entrada {
    int linea = 0;
    QString designador;  // without the "*" of an entry that is no DXCC entity
    bool soloWae = false;
    QString nombre;
    int numero = 0;
    QString cont;
    int cq = 0, itu = 0;
    double lat = 0, lon = 0;  // lon east positive
    std::vector<Token> tokens;
};

// The file's longitudes are positive to the west.
double AlEste(double oeste) { return oeste == 0 ? 0.0 : -oeste; }

bool EsAlfanumerico(const QString& t) {
    for (QChar c : t)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

bool EsTextoDeIndicativo(const QString& t) {
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/')) return false;
    return true;
}

class Lector {
public:
    Lector(const QString& origen, int linea) : origen_(origen), linea_(linea) {}

    [[noreturn]] void Falla(const QString& que) const {
        throw Error(QStringLiteral("%1, line %2: %3").arg(origen_).arg(linea_).arg(que));
    }
    int Entero(const QString& t, const char* que) const {
        bool ok = false;
        const int v = t.trimmed().toInt(&ok);
        if (!ok) Falla(QStringLiteral("%1 \"%2\" is not a whole number").arg(QLatin1String(que), t));
        return v;
    }
    double Real(const QString& t, const char* que) const {
        bool ok = false;
        const double v = t.trimmed().toDouble(&ok);
        if (!ok) Falla(QStringLiteral("%1 \"%2\" is not a number").arg(QLatin1String(que), t));
        return v;
    }

    // "=CALL(cq)[itu]<lat/lon>{cont}~tz~", every part after the text optional.
    Token LeeToken(const QString& t) const {
        Token r;
        int i = 0;
        if (t.startsWith('=')) {
            r.exacto = true;
            i = 1;
        }
        const int inicio = i;
        while (i < t.size() && !QStringLiteral("([<{~").contains(t[i])) ++i;
        r.texto = t.mid(inicio, i - inicio);
        if (!EsTextoDeIndicativo(r.texto)) Falla(QStringLiteral("unexpected prefix \"%1\"").arg(t));
        while (i < t.size()) {
            const QChar abre = t[i];
            const QChar cierra = abre == '(' ? ')' : abre == '[' ? ']' : abre == '<' ? '>' : abre == '{' ? '}' : '~';
            const int fin = t.indexOf(cierra, i + 1);
            if (fin < 0) Falla(QStringLiteral("unclosed \"%1\" in \"%2\"").arg(abre).arg(t));
            const QString dentro = t.mid(i + 1, fin - i - 1);
            if (abre == '(') r.cq = Entero(dentro, "CQ zone");
            else if (abre == '[') r.itu = Entero(dentro, "ITU zone");
            else if (abre == '{') r.cont = dentro;
            else if (abre == '<') {
                const QStringList partes = dentro.split('/');
                if (partes.size() != 2) Falla(QStringLiteral("bad coordinates in \"%1\"").arg(t));
                r.lat = Real(partes[0], "latitude");
                r.lon = AlEste(Real(partes[1], "longitude"));
            }
            i = fin + 1;
        }
        return r;
    }

    // Primary prefix, name, entity, continent, CQ, ITU, latitude, longitude (west),
    // UTC offset, and the prefix list ending in ";".
    Entrada LeeEntrada(const QString& linea) const {
        const QStringList campos = linea.split(',');
        if (campos.size() < 10) Falla(QStringLiteral("%1 fields where 10 are expected").arg(campos.size()));
        const int n = static_cast<int>(campos.size());
        Entrada e;
        e.linea = linea_;
        e.designador = campos[0].trimmed();
        if (e.designador.startsWith('*')) {
            e.soloWae = true;
            e.designador.remove(0, 1);
        }
        if (e.designador.isEmpty()) Falla(QStringLiteral("no primary prefix"));
        e.nombre = campos.mid(1, n - 9).join(',').trimmed();  // a name may hold commas
        e.numero = Entero(campos[n - 8], "entity number");
        e.cont = campos[n - 7].trimmed();
        e.cq = Entero(campos[n - 6], "CQ zone");
        e.itu = Entero(campos[n - 5], "ITU zone");
        e.lat = Real(campos[n - 4], "latitude");
        e.lon = AlEste(Real(campos[n - 3], "longitude"));
        QString lista = campos[n - 1].trimmed();
        if (lista.endsWith(';')) lista.chop(1);
        for (const QString& t : lista.split(' ', Qt::SkipEmptyParts)) e.tokens.push_back(LeeToken(t));
        return e;
    }

private:
    QString origen_;
    int linea_;
};

// The values a token gives its row: its own where it has them, else its entry's.
FilaPaises FilaDe(const Entrada& e, const Token& t, const QString& designador, const QString& nombre) {
    FilaPaises f;
    f.DXCC = designador;
    f.CQ = QString::number(t.cq.value_or(e.cq));
    f.ITU = QString::number(t.itu.value_or(e.itu));
    f.Contin = t.cont.value_or(e.cont);
    f.Latitud = t.lat.value_or(e.lat);
    f.Longitud = t.lon.value_or(e.lon);
    f.NomArea = nombre;
    f.Codigo = e.numero;
    return f;
}

bool TieneDatosPropios(const Token& t) { return t.cq || t.itu || t.cont || t.lat || t.lon; }

bool MismasZonas(const FilaPaises& a, const FilaPaises& b) {
    return a.CQ == b.CQ && a.ITU == b.ITU && a.Contin == b.Contin;
}

// Maritime and aeronautical mobile: answered by the resolver before any table.
bool EsMovilMaritimo(const QString& indicativo) {
    const QString sufijo = indicativo.section('/', -1);
    return sufijo == QLatin1String("MM") || sufijo == QLatin1String("MA") || sufijo == QLatin1String("AM");
}

// One DXCC entity with the rows it gathers, its own and those of its folded entries.
struct Bloque {
    const Entrada* entidad = nullptr;
    std::vector<const Entrada*> entradas;  // the entity first, then the folded ones
    // Filled by the first pass of the conversion.
    std::optional<FilaPaises> filaDesignador;
    std::vector<FilaPaises> propias, conDatos, sufijos;
    bool destinoGeneral = false;
};

// The resolver keeps the whole callsign as the deciding part for these suffixes (its
// suffix countries): only a pattern with the suffix gives them the entity it names.
const struct { const char* patron; const char* designador; } SufijosPais[] = {
    {"FR*/G", "FT/g"}, {"FR*/J", "FT/j"}, {"FR*/E", "FT/j"}, {"FR*/T", "FT/t"},
    {"FK*/C", "FK/c"}, {"FO*/A", "FO/a"}, {"FO*/M", "FO/m"}, {"GM*/S", "GM/s"},
    {"JD1*/O", "JD/o"}, {"JW*/B", "JW/b"}, {"SV*/A", "SV/a"}, {"VP8*/G", "VP8/g"},
    {"VP8*/S", "VP8/s"}, {"ZK1*/N", "E5/n"},
};

}  // namespace

Conversion ConvierteCty(const QString& texto, const QString& origen) {
    std::vector<Entrada> entradas;
    const QStringList lineas = texto.split('\n');
    for (int i = 0; i < lineas.size(); ++i) {
        const QString l = lineas[i].trimmed();
        if (l.isEmpty()) continue;
        entradas.push_back(Lector(origen, i + 1).LeeEntrada(l));
    }
    if (entradas.empty()) throw Error(origen + ": no entities");

    // Entries that are no DXCC entity of their own join the entity with their number.
    std::vector<Bloque> bloques;
    QHash<int, size_t> porNumero;
    for (const Entrada& e : entradas) {
        if (e.soloWae) continue;
        if (porNumero.contains(e.numero))
            throw Error(QStringLiteral("%1, line %2: entity %3 appears twice").arg(origen).arg(e.linea).arg(e.numero));
        porNumero.insert(e.numero, bloques.size());
        Bloque b;
        b.entidad = &e;
        b.entradas = {&e};
        bloques.push_back(std::move(b));
    }
    for (const Entrada& e : entradas) {
        if (!e.soloWae) continue;
        const auto it = porNumero.constFind(e.numero);
        if (it == porNumero.constEnd())
            throw Error(QStringLiteral("%1, line %2: no entity %3 to join").arg(origen).arg(e.linea).arg(e.numero));
        bloques[*it].entradas.push_back(&e);
    }

    // First pass: the prefix rows and the rows named by a designator of every entity,
    // so that the redirections below know every row a target could meet.
    QSet<QString> patrones;
    QHash<QString, int> filasDesignador;  // "BS7/" and the like: the entity they belong to
    for (Bloque& b : bloques) {
        const Entrada& ent = *b.entidad;
        const QString& designador = ent.designador;

        // The entity's own values first, so the first row of an entity code always
        // carries the entity's zones and continent.
        for (const Entrada* e : b.entradas)
            for (const Token& t : e->tokens) {
                if (t.exacto) continue;
                FilaPaises f = FilaDe(*e, t, designador, ent.nombre);
                f.Indicat = t.texto + '*';
                if (patrones.contains(f.Indicat)) continue;
                patrones.insert(f.Indicat);
                (e == &ent && !TieneDatosPropios(t) ? b.propias : b.conDatos).push_back(std::move(f));
            }

        // Without a prefix row of its own designator, the entity gets a row named by the
        // designator alone: the target of its equivalences and its first row.
        b.destinoGeneral = std::any_of(b.propias.begin(), b.propias.end(),
                                       [&](const FilaPaises& f) { return f.Indicat == designador + '*'; });
        // A designator of letters and digits alone would be a plain pattern, which names one
        // whole callsign: the "/" makes it a prefix that no redirection target misses.
        const QString propio = EsAlfanumerico(designador) ? designador + '/' : designador;
        if (!b.destinoGeneral && !patrones.contains(propio)) {
            FilaPaises f = FilaDe(ent, Token(), designador, ent.nombre);
            f.Indicat = propio;
            patrones.insert(propio);
            filasDesignador.insert(propio, ent.numero);
            b.filaDesignador = std::move(f);
            b.destinoGeneral = true;
        }

        for (const auto& s : SufijosPais)
            for (const Entrada* e : b.entradas) {
                if (e->designador != QLatin1String(s.designador) || patrones.contains(QLatin1String(s.patron))) continue;
                FilaPaises f = FilaDe(*e, Token(), designador, ent.nombre);
                f.Indicat = QLatin1String(s.patron);
                patrones.insert(f.Indicat);
                b.sufijos.push_back(std::move(f));
            }
    }

    Conversion c;
    QSet<QString> llamadas;
    for (const Bloque& b : bloques) {
        const Entrada& ent = *b.entidad;
        const QString& designador = ent.designador;
        c.Entidades.push_back({ent.numero, designador, ent.nombre});

        if (b.filaDesignador) c.Paises.push_back(*b.filaDesignador);
        for (const auto* grupo : {&b.propias, &b.conDatos, &b.sufijos})
            for (const FilaPaises& f : *grupo) c.Paises.push_back(f);

        // Whole callsigns: without "/" into Exceptions; with "/" as a row for exactly
        // that callsign that redirects to a prefix of the entity with the same zones.
        const FilaPaises general = FilaDe(ent, Token(), designador, ent.nombre);
        for (const Entrada* e : b.entradas)
            for (const Token& t : e->tokens) {
                if (!t.exacto) continue;
                FilaPaises f = FilaDe(*e, t, designador, ent.nombre);
                if (!t.texto.contains('/')) {
                    if (llamadas.contains(t.texto)) continue;
                    llamadas.insert(t.texto);
                    c.Excepciones.push_back({t.texto, ent.numero, f.CQ.toInt(), f.Contin, f.Latitud, f.Longitud});
                    continue;
                }
                if (EsMovilMaritimo(t.texto) || patrones.contains(t.texto)) continue;
                // The designator itself when it has these zones, unless a shorter prefix does.
                QString destino = b.destinoGeneral ? designador : QString();
                int largo = b.destinoGeneral && MismasZonas(general, f) ? static_cast<int>(designador.size()) : INT_MAX;
                for (const auto* grupo : {&b.propias, &b.conDatos})
                    for (const FilaPaises& p : *grupo) {
                        if (p.Indicat.size() - 1 >= largo || !MismasZonas(p, f)) continue;
                        const QString prefijo = p.Indicat.chopped(1);
                        // "CE9/" may be the row named by another entity's designator, which
                        // outscores this entity's "CE9*" there.
                        const auto otra = filasDesignador.constFind(prefijo + '/');
                        if (otra != filasDesignador.constEnd() && *otra != ent.numero) continue;
                        destino = prefijo;
                        largo = static_cast<int>(destino.size());
                    }
                if (destino.isEmpty()) continue;  // nothing of this entity to point at
                // The target ends in "/", which no deciding part of a callsign does: a target
                // equal to it would read as a rewrite into itself.
                f.Indicat = t.texto;
                f.Equiv = destino + '/';
                patrones.insert(f.Indicat);
                c.Paises.push_back(std::move(f));
            }
    }
    return c;
}

Conversion LeeCty(const QString& ctyCsv) {
    QFile f(ctyCsv);
    if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Cannot read the country file %1: %2").arg(ctyCsv, f.errorString()));
    return ConvierteCty(QString::fromUtf8(f.readAll()), ctyCsv);
}

namespace {

const char* const InsertaPaises =
    "INSERT INTO Paises (Indicat, Equiv, DXCC, CQ, Contin, Latitud, Longitud, ITU, NomArea, Codigo) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char* const InsertaExcepcion =
    "INSERT INTO Exceptions (Call, \"End\", DXCC, CQZ, Cont, Lat, Lon) VALUES (?, NULL, ?, ?, ?, ?, ?)";
const char* const InsertaDxcc =
    "INSERT INTO DXCC (Codigo, Prefijo, Nombre, FechaAlta, FechaBaja) "
    "VALUES (?, ?, ?, '1945-11-15 00:00:00', '1899-12-30 00:00:00')";

QVariant TextoONulo(const QString& t) { return t.isEmpty() ? QVariant() : QVariant(t); }

QVariantList Valores(const FilaPaises& f) {
    return {f.Indicat, TextoONulo(f.Equiv), f.DXCC, f.CQ, TextoONulo(f.Contin), f.Latitud, f.Longitud,
            f.ITU, f.NomArea, f.Codigo};
}

QVariantList Valores(const FilaExcepcion& e) { return {e.Call, e.DXCC, e.CQZ, TextoONulo(e.Cont), e.Lat, e.Lon}; }

// A statement prepared once and run for each row.
class Sentencia {
public:
    Sentencia(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) Falla(sql);
    }
    ~Sentencia() { sqlite3_finalize(st_); }
    Sentencia(const Sentencia&) = delete;
    Sentencia& operator=(const Sentencia&) = delete;

    void Ejecuta(const QVariantList& valores) {
        for (int i = 0; i < valores.size(); ++i) {
            const QVariant& v = valores[i];
            const int n = i + 1;
            if (v.isNull()) sqlite3_bind_null(st_, n);
            else if (v.typeId() == QMetaType::Int) sqlite3_bind_int(st_, n, v.toInt());
            else if (v.typeId() == QMetaType::Double) sqlite3_bind_double(st_, n, v.toDouble());
            else {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text(st_, n, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
            }
        }
        const int rc = sqlite3_step(st_);
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        if (rc != SQLITE_DONE) Falla("a row");
    }

private:
    [[noreturn]] void Falla(const char* que) const {
        throw Error(QStringLiteral("Cannot write %1: %2").arg(QLatin1String(que), QString::fromUtf8(sqlite3_errmsg(db_))));
    }
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

}  // namespace

void LlenaPaisesDesdeCty(dao::Database& tablas, const QString& ctyCsv) {
    const Conversion c = LeeCty(ctyCsv);
    tablas.BeginTrans();
    try {
        for (const FilaPaises& f : c.Paises) tablas.Execute(InsertaPaises, Valores(f));
        for (const FilaExcepcion& e : c.Excepciones) tablas.Execute(InsertaExcepcion, Valores(e));
        tablas.CommitTrans();
    } catch (const dao::DaoError& e) {
        tablas.Rollback();
        throw Error(QStringLiteral("Cannot write the country tables: %1").arg(e.Description));
    }
}

void LlenaPaisesDesdeCty(sqlite3* tablas, const QString& ctyCsv, bool conDxcc) {
    const Conversion c = LeeCty(ctyCsv);
    // A savepoint undoes a failure halfway, inside the caller's transaction or alone.
    sqlite3_exec(tablas, "SAVEPOINT ctyconv", nullptr, nullptr, nullptr);
    try {
        Sentencia paises(tablas, InsertaPaises);
        for (const FilaPaises& f : c.Paises) paises.Ejecuta(Valores(f));
        Sentencia excepciones(tablas, InsertaExcepcion);
        for (const FilaExcepcion& e : c.Excepciones) excepciones.Ejecuta(Valores(e));
        if (conDxcc) {
            Sentencia dxcc(tablas, InsertaDxcc);
            for (const Entidad& e : c.Entidades) dxcc.Ejecuta({e.Codigo, e.Prefijo, e.Nombre});
        }
    } catch (...) {
        sqlite3_exec(tablas, "ROLLBACK TO ctyconv", nullptr, nullptr, nullptr);
        sqlite3_exec(tablas, "RELEASE ctyconv", nullptr, nullptr, nullptr);
        throw;
    }
    sqlite3_exec(tablas, "RELEASE ctyconv", nullptr, nullptr, nullptr);
}

}  // namespace ctyconv
