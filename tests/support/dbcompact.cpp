// Test helper: compacts or repairs a database in place from a second process, so a test
// can kill it at any moment.
//   dbcompact PATH                      compacts
//   dbcompact --repair PATH SCHEMA.sql  repairs a damaged file by salvage
// Prints "compacting" (or "repairing") as it starts, "done" at the end, "error N" on failure.
#include "platform/db_compact.h"
#include "platform/db_repair.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    const bool repair = argc == 4 && std::strcmp(argv[1], "--repair") == 0;
    if (argc != 2 && !repair) {
        std::fprintf(stderr, "usage: dbcompact PATH | dbcompact --repair PATH SCHEMA.sql\n");
        return 2;
    }
    try {
        if (repair) {
            QFile schema(QString::fromLocal8Bit(argv[3]));
            if (!schema.open(QIODevice::ReadOnly)) return 2;
            std::cout << "repairing" << std::endl;
            dao::RepairInPlace(QString::fromLocal8Bit(argv[2]), QString::fromUtf8(schema.readAll()));
        } else {
            std::cout << "compacting" << std::endl;
            dao::CompactInPlace(QString::fromLocal8Bit(argv[1]));
        }
    } catch (const dao::DaoError& e) {
        std::cout << "error " << e.Number << std::endl;
        return 1;
    }
    std::cout << "done" << std::endl;
    return 0;
}
