// Test helper: compacts a database in place from a second process, so a test can kill it
// at any moment. dbcompact PATH — prints "compacting" as it starts, "done" at the end,
// "error N" on failure.
#include "platform/db_compact.h"

#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dbcompact PATH\n");
        return 2;
    }
    try {
        std::cout << "compacting" << std::endl;
        dao::CompactInPlace(QString::fromLocal8Bit(argv[1]));
    } catch (const dao::DaoError& e) {
        std::cout << "error " << e.Number << std::endl;
        return 1;
    }
    std::cout << "done" << std::endl;
    return 0;
}
