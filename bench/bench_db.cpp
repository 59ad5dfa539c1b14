// The engine's hot paths: a one-row query, reading its fields, and Edit/Update of one row
// in a 100,000-row table, alone and inside one held transaction.
#include "platform/db.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct Fixture {
    QTemporaryDir dir;
    dao::Workspace ws;
    dao::Database db;
    Fixture() {
        const QString path = dir.path() + "/log.mdb";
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

void BM_OpenOneRowQuery(benchmark::State& state) {
    auto& f = F();
    int id = 1;
    for (auto _ : state) {
        dao::Recordset rs = f.db.OpenRecordset("SELECT Estacion, FechaHora, Frec FROM log WHERE Id = ?", {id});
        benchmark::DoNotOptimize(rs.Eof());
        id = id % 100000 + 1;
    }
}
BENCHMARK(BM_OpenOneRowQuery);

void BM_OpenAndReadFields(benchmark::State& state) {
    auto& f = F();
    int id = 1;
    for (auto _ : state) {
        dao::Recordset rs = f.db.OpenRecordset("SELECT Estacion, FechaHora, Frec, QSL FROM log WHERE Id = ?", {id});
        benchmark::DoNotOptimize(rs.Fields("Estacion").Value());
        benchmark::DoNotOptimize(rs.Fields("FechaHora").Value());
        benchmark::DoNotOptimize(rs.Fields("Frec").Value());
        benchmark::DoNotOptimize(rs.Fields("QSL").Value());
        id = id % 100000 + 1;
    }
}
BENCHMARK(BM_OpenAndReadFields);

void BM_EditUpdateOneRow(benchmark::State& state) {
    auto& f = F();
    int id = 1;
    for (auto _ : state) {
        dao::Recordset rs = f.db.OpenRecordset("SELECT Locator, QSL FROM log WHERE Id = ?", {id});
        rs.Edit();
        rs.Fields("Locator") = QString("IN80DK");
        rs.Update();
        id = id % 100000 + 1;
    }
}
BENCHMARK(BM_EditUpdateOneRow);

void BM_EditUpdateOneRowInHeldTransaction(benchmark::State& state) {
    auto& f = F();
    int id = 1;
    f.db.BeginTrans();
    for (auto _ : state) {
        dao::Recordset rs = f.db.OpenRecordset("SELECT Locator, QSL FROM log WHERE Id = ?", {id});
        rs.Edit();
        rs.Fields("Locator") = QString("JN11CJ");
        rs.Update();
        id = id % 100000 + 1;
    }
    f.db.CommitTrans();
}
BENCHMARK(BM_EditUpdateOneRowInHeldTransaction);

// Walking the whole table and rewriting every row, as a statistics rebuild does.
void BM_RewriteAllRowsInOneTransaction(benchmark::State& state) {
    auto& f = F();
    for (auto _ : state) {
        f.db.BeginTrans();
        dao::Recordset rs = f.db.OpenRecordset("SELECT Locator, QSL FROM log ORDER BY FechaHora");
        for (; !rs.Eof(); rs.MoveNext()) {
            rs.Edit();
            rs.Fields("QSL") = true;
            rs.Update();
        }
        f.db.CommitTrans();
    }
}
BENCHMARK(BM_RewriteAllRowsInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
