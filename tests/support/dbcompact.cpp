// Test helper: compacts a database in place from a second process, so a test can kill it
// at any moment. dbcompact PATH TEMPNAME [pause] — prints "copying" before the copy
// starts; with pause it prints "copied" once the copy is durable and waits, before the
// rename, until its standard input closes; prints "done" at the end, "error N" on failure.
#include "platform/db_replace.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: dbcompact PATH TEMPNAME [pause]\n");
        return 2;
    }
    const bool pause = argc == 4 && std::string(argv[3]) == "pause";
    try {
        dao::ExclusiveHold hold(QString::fromLocal8Bit(argv[1]));
        std::cout << "copying" << std::endl;
        hold.CompactAndReplace(QString::fromLocal8Bit(argv[2]), [pause] {
            if (!pause) return;
            std::cout << "copied" << std::endl;
            std::string line;
            while (std::getline(std::cin, line)) {}
        });
    } catch (const dao::DaoError& e) {
        std::cout << "error " << e.Number << std::endl;
        return 1;
    }
    std::cout << "done" << std::endl;
    return 0;
}
