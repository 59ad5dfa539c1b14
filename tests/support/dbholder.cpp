// Test helper: holds a database open from a second process.
// dbholder PATH shared|exclusive|writing — prints "ready" (or "error N") and keeps the
// file open until its standard input closes; "writing" opens it shared and holds a write
// transaction, so that no one else can write meanwhile. Each line it reads meanwhile is
// an SQL statement run on the database (as the logging program writes its log beside
// the programs that read it), answered with "ok" or "error N".
#include "platform/db.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dbholder PATH shared|exclusive|writing\n");
        return 2;
    }
    try {
        const std::string mode = argv[2];
        dao::Workspace ws = dao::DBEngine::Instance().CreateWorkspace("holder", "admin", "", 2);
        dao::Database db = ws.OpenDatabase(QString::fromLocal8Bit(argv[1]), mode == "exclusive");
        if (mode == "writing") {
            db.BeginTrans();
            db.Execute("CREATE TABLE dbholder_writing (x)");  // rolled back when the workspace closes
        }
        std::cout << "ready" << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line.empty()) continue;
            try {
                db.Execute(QString::fromStdString(line));
                std::cout << "ok" << std::endl;
            } catch (const dao::DaoError& e) {
                std::cout << "error " << e.Number << std::endl;
            }
        }
        ws.Close();
    } catch (const dao::DaoError& e) {
        std::cout << "error " << e.Number << std::endl;
        return 1;
    }
    return 0;
}
