// The engine's hot paths: a one-row query, reading its fields, and Edit/Update of one row
// in a 100,000-row table, alone and inside one held transaction.
//
// Beside each, in the same run, its limit: the same work straight through SQLite, on a
// connection of its own to the same file opened as the engine opens it (WAL,
// synchronous=NORMAL), with its statements prepared once (Directo below):
//   query        bind, step: the row is there
//   fields       and its four columns read, the texts as QString, the date parsed
//   edit         a prepared select of the row (its row id and the columns the recordset
//                selects) and a prepared update of the one changed column by row id
//   rewrite all  the same walk in FechaHora order and one prepared update per row
// Every write changes what the row holds (a locator that alternates per row, the QSL
// flag turned over): SQLite leaves a page alone when a row is written with its own
// value, so a limit that wrote what the engine had just written would write nothing.
// Counters: limit_ns (limit_ms for the rewrite), ratio = the engine's time / the limit's,
// both wall time over the same rows.
#include "platform/db.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <vector>

namespace {

using Reloj = std::chrono::steady_clock;

double Ns(Reloj::time_point desde) { return std::chrono::duration<double, std::nano>(Reloj::now() - desde).count(); }

// Raw SQLite on the benchmark's file.
class Directo {
public:
    explicit Directo(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_busy_timeout(db_, 5000);
        sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    ~Directo() {
        for (sqlite3_stmt* st : {consulta_, campos_, fila_, cambia_, recorre_, marca_}) sqlite3_finalize(st);
        sqlite3_close_v2(db_);
    }
    Directo(const Directo&) = delete;
    Directo& operator=(const Directo&) = delete;

    void Consulta(int id) {
        Prepara(consulta_, "SELECT Estacion, FechaHora, Frec FROM log WHERE Id = ?");
        sqlite3_bind_int(consulta_, 1, id);
        benchmark::DoNotOptimize(sqlite3_step(consulta_));
        sqlite3_reset(consulta_);
    }

    void Campos(int id) {
        Prepara(campos_, "SELECT Estacion, FechaHora, Frec, QSL FROM log WHERE Id = ?");
        sqlite3_bind_int(campos_, 1, id);
        if (sqlite3_step(campos_) == SQLITE_ROW) {
            benchmark::DoNotOptimize(Texto(campos_, 0));
            benchmark::DoNotOptimize(dao::DateFromStored(Texto(campos_, 1)));
            benchmark::DoNotOptimize(sqlite3_column_double(campos_, 2));
            benchmark::DoNotOptimize(sqlite3_column_int(campos_, 3) != 0);
        }
        sqlite3_reset(campos_);
    }

    void Edita(int id, const char* locator) {
        Prepara(fila_, "SELECT rowid, Locator, QSL FROM log WHERE Id = ?");
        Prepara(cambia_, "UPDATE log SET Locator = ? WHERE rowid = ?");
        sqlite3_bind_int(fila_, 1, id);
        if (sqlite3_step(fila_) == SQLITE_ROW) {
            sqlite3_bind_text(cambia_, 1, locator, -1, SQLITE_STATIC);
            sqlite3_bind_int64(cambia_, 2, sqlite3_column_int64(fila_, 0));
            sqlite3_reset(fila_);
            sqlite3_step(cambia_);
            sqlite3_reset(cambia_);
        } else {
            sqlite3_reset(fila_);
        }
    }

    void ReescribeTodo() {
        Prepara(recorre_, "SELECT rowid, QSL FROM log ORDER BY FechaHora");
        Prepara(marca_, "UPDATE log SET QSL = ? WHERE rowid = ?");
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        while (sqlite3_step(recorre_) == SQLITE_ROW) {
            sqlite3_bind_int(marca_, 1, sqlite3_column_int(recorre_, 1) == 0);
            sqlite3_bind_int64(marca_, 2, sqlite3_column_int64(recorre_, 0));
            sqlite3_step(marca_);
            sqlite3_reset(marca_);
        }
        sqlite3_reset(recorre_);
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }

    void Empieza() { sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr); }
    void Termina() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }

private:
    void Prepara(sqlite3_stmt*& st, const char* sql) {
        if (!st) sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    }
    static QString Texto(sqlite3_stmt* st, int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
    }
    sqlite3* db_ = nullptr;
    sqlite3_stmt *consulta_ = nullptr, *campos_ = nullptr, *fila_ = nullptr, *cambia_ = nullptr, *recorre_ = nullptr,
                 *marca_ = nullptr;
};

struct Fixture {
    QTemporaryDir dir;
    QString path;
    dao::Workspace ws;
    dao::Database db;
    Fixture() {
        path = dir.path() + "/log.mdb";
        dao::Database made = dao::DBEngine::Instance().CreateDatabase(path);
        made.Execute("CREATE TABLE log (Id INTEGER PRIMARY KEY, Estacion TEXT, FechaHora DATETIME, Banda SMALLINT, "
                     "Frec DOUBLE, QSL BOOLEAN, Locator TEXT, Nota MEMO)");
        made.Execute("CREATE INDEX log_fecha ON log (FechaHora)");
        made.BeginTrans();
        for (int i = 0; i < 100000; ++i)
            made.Execute("INSERT INTO log (Estacion, FechaHora, Banda, Frec, QSL, Locator) VALUES (?, ?, ?, ?, ?, ?)",
                         {QString("EA%1XYZ").arg(i % 10), QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i * 60),
                          20, 14.2, i % 2, "JN11CJ"});
        made.CommitTrans();
        made.Close();
        ws = dao::DBEngine::Instance().CreateWorkspace("bench", "admin", "", 2);
        db = ws.OpenDatabase(path);
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

// The locator each edit writes: the other one than the row holds (every row starts with
// JN11CJ).
constexpr const char* kLocators[2] = {"IN80DK", "JN11CJ"};
int Siguiente(int id) {
    static std::vector<unsigned char> escritas(100001, 0);
    return escritas[size_t(id)]++ % 2;
}

// Runs `una(id)` of the engine for each iteration, then the limit's `directa` over the
// same rows (ids 1, 2, ... as the engine's ran), and sets the counters. With
// `transaccion`, each side runs inside one transaction of its own.
void Mide(benchmark::State& state, const std::function<void(int)>& una,
          const std::function<void(Directo&, int)>& directa, bool transaccion = false) {
    auto& f = F();
    int id = 1;
    if (transaccion) f.db.BeginTrans();
    const auto inicio = Reloj::now();
    for (auto _ : state) {
        una(id);
        id = id % 100000 + 1;
    }
    const double medido = Ns(inicio) / double(state.iterations());
    if (transaccion) f.db.CommitTrans();

    Directo directo(f.path);
    id = 1;
    if (transaccion) directo.Empieza();
    const auto inicioLimite = Reloj::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        directa(directo, id);
        id = id % 100000 + 1;
    }
    const double limite = Ns(inicioLimite) / double(state.iterations());
    if (transaccion) directo.Termina();
    state.counters["limit_ns"] = limite;
    state.counters["ratio"] = medido / limite;
}

void BM_OpenOneRowQuery(benchmark::State& state) {
    Mide(
        state,
        [](int id) {
            dao::Recordset rs = F().db.OpenRecordset("SELECT Estacion, FechaHora, Frec FROM log WHERE Id = ?", {id});
            benchmark::DoNotOptimize(rs.Eof());
        },
        [](Directo& d, int id) { d.Consulta(id); });
}
BENCHMARK(BM_OpenOneRowQuery);

void BM_OpenAndReadFields(benchmark::State& state) {
    Mide(
        state,
        [](int id) {
            dao::Recordset rs = F().db.OpenRecordset("SELECT Estacion, FechaHora, Frec, QSL FROM log WHERE Id = ?", {id});
            benchmark::DoNotOptimize(rs.Fields("Estacion").Value());
            benchmark::DoNotOptimize(rs.Fields("FechaHora").Value());
            benchmark::DoNotOptimize(rs.Fields("Frec").Value());
            benchmark::DoNotOptimize(rs.Fields("QSL").Value());
        },
        [](Directo& d, int id) { d.Campos(id); });
}
BENCHMARK(BM_OpenAndReadFields);

void EditaUna(int id) {
    static const QString locators[2] = {kLocators[0], kLocators[1]};
    dao::Recordset rs = F().db.OpenRecordset("SELECT Locator, QSL FROM log WHERE Id = ?", {id});
    rs.Edit();
    rs.Fields("Locator") = locators[Siguiente(id)];
    rs.Update();
}

void BM_EditUpdateOneRow(benchmark::State& state) {
    Mide(
        state,
        [](int id) { EditaUna(id); }, [](Directo& d, int id) { d.Edita(id, kLocators[Siguiente(id)]); });
}
BENCHMARK(BM_EditUpdateOneRow);

void BM_EditUpdateOneRowInHeldTransaction(benchmark::State& state) {
    Mide(
        state,
        [](int id) { EditaUna(id); }, [](Directo& d, int id) { d.Edita(id, kLocators[Siguiente(id)]); }, true);
}
BENCHMARK(BM_EditUpdateOneRowInHeldTransaction);

// Walking the whole table and rewriting every row, as a statistics rebuild does (each
// row's QSL flag turned over).
void BM_RewriteAllRowsInOneTransaction(benchmark::State& state) {
    auto& f = F();
    const auto inicio = Reloj::now();
    for (auto _ : state) {
        f.db.BeginTrans();
        dao::Recordset rs = f.db.OpenRecordset("SELECT Locator, QSL FROM log ORDER BY FechaHora");
        for (; !rs.Eof(); rs.MoveNext()) {
            rs.Edit();
            rs.Fields("QSL") = !rs.Fields("QSL").Value().toBool();
            rs.Update();
        }
        f.db.CommitTrans();
    }
    const double medido = Ns(inicio);
    Directo directo(f.path);
    const auto inicioLimite = Reloj::now();
    directo.ReescribeTodo();
    const double limite = Ns(inicioLimite);
    state.counters["limit_ms"] = limite / 1e6;
    state.counters["ratio"] = medido / limite;
}
BENCHMARK(BM_RewriteAllRowsInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
