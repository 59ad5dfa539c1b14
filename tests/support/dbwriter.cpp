// Test helper: another program that writes to a database knowing only SQLite's own locks,
// as any other logging program does; it uses libsqlite3 directly, not our engine.
// dbwriter PATH wal|delete N — puts the file in that journal mode, prints "ready", then
//   commits N rows into table log (Estacion "W<i>"), one transaction each, a few ms
//   apart, waiting while the file is busy; prints "done N", or "error <message>".
// dbwriter PATH hold SQL — begins a write transaction, runs the statement in it, prints
//   "holding" and keeps the transaction until its standard input closes; then commits
//   and prints "committed".
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

sqlite3* g_db = nullptr;

int Exec(const std::string& sql) { return sqlite3_exec(g_db, sql.c_str(), nullptr, nullptr, nullptr); }

[[noreturn]] void Fail(const std::string& what) {
    std::cout << "error " << what << ": " << sqlite3_errmsg(g_db) << std::endl;
    std::exit(1);
}

// One row in its own transaction; a busy file past the wait is tried again, as a
// program that must not lose its QSO would.
void Commit(const std::string& estacion) {
    const std::string insert = "INSERT INTO log (Estacion) VALUES ('" + estacion + "')";
    for (;;) {
        int rc = Exec("BEGIN IMMEDIATE");
        if (rc == SQLITE_OK) rc = Exec(insert);
        if (rc == SQLITE_OK) rc = Exec("COMMIT");
        if (rc == SQLITE_OK) return;
        if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) Fail(insert);
        Exec("ROLLBACK");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc >= 3 ? argv[2] : "";
    if (argc != 4 || (mode != "wal" && mode != "delete" && mode != "hold")) {
        std::fprintf(stderr, "usage: dbwriter PATH wal|delete N | dbwriter PATH hold SQL\n");
        return 2;
    }
    if (sqlite3_open_v2(argv[1], &g_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) Fail("open");
    sqlite3_busy_timeout(g_db, 20000);
    Exec("PRAGMA synchronous=FULL");
    if (mode == "hold") {
        if (Exec("BEGIN IMMEDIATE") != SQLITE_OK || Exec(argv[3]) != SQLITE_OK)
            Fail("hold");
        std::cout << "holding" << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {}
        if (Exec("COMMIT") != SQLITE_OK) Fail("commit");
        std::cout << "committed" << std::endl;
    } else {
        if (Exec("PRAGMA journal_mode=" + mode) != SQLITE_OK) Fail("journal_mode");
        const int n = std::stoi(argv[3]);
        std::cout << "ready" << std::endl;
        for (int i = 0; i < n; ++i) {
            Commit("W" + std::to_string(i));
            // A program writes its rows apart, not back to back.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::cout << "done " << n << std::endl;
    }
    sqlite3_close(g_db);
    return 0;
}
