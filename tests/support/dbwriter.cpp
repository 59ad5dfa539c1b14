// Test helper: another program writing to a database while it may be compacted.
// dbwriter PATH N — prints "ready", then writes N rows into table log (Estacion "W<i>"),
// each through its own shared open; an open refused with 3356 is tried again. Prints
// "done N" at the end, or "error N" on any other failure.
#include "platform/db.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dbwriter PATH N\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int n = std::stoi(argv[2]);
    std::cout << "ready" << std::endl;
    try {
        dao::Workspace ws = dao::DBEngine::Instance().CreateWorkspace("writer", "admin", "", 2);
        for (int i = 0; i < n; ++i) {
            for (;;) {
                try {
                    dao::Database db = ws.OpenDatabase(path, false);
                    db.Execute("INSERT INTO log (Estacion) VALUES (?)", {QString("W%1").arg(i)});
                    db.Close();
                    // A program writes its rows apart, not back to back: the pause leaves the
                    // file free now and then, even to a compaction on a busy machine.
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    break;
                } catch (const dao::DaoError& e) {
                    if (e.Number != dao::ErrAlreadyOpen) throw;
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
        }
    } catch (const dao::DaoError& e) {
        std::cout << "error " << e.Number << " " << e.Description.toStdString() << std::endl;
        return 1;
    }
    std::cout << "done " << n << std::endl;
    return 0;
}
