// Repairing a damaged database file by salvage, as the maintenance does where SQLite
// finds a file damaged (SQLITE_CORRUPT) or no database at all (SQLITE_NOTADB).
//
// - IsDamaged runs SQLite's quick check on the file, read only: a sound file is never
//   touched.
// - RepairInPlace reads every row that can still be read, from every table:
//   - through SQLite, by rowid from the first row on and, past a read error, from the
//     last row back (the rows before and after a damaged page);
//   - and, for a table SQLite could not read whole, from the file's own pages: every
//     sound leaf page of that table (found from its root, or, where the schema or an
//     inner page is lost, by the shape of its records) gives its rows.
//   The schema is the file's own where it can be read, `fallbackSchema` (the project's
//   SQL for that file) for the tables it lacks. The rows go into a new sound database of
//   that schema, which is checked, then written into the file in place (SQLite's backup
//   onto it, in one transaction of the file's own journal): the file keeps its inode,
//   owner and mode, and a program that has it open sees the repaired one. Where the file
//   cannot be written as a database at all (its first page is lost), the sound database
//   replaces it through platform/fichero.
// - Before the file is changed, an exact copy of it (and of its -wal and -journal) is
//   kept beside it under a dated name: "log.mdb.damaged-2026-12-17-030512". Nothing here
//   ever deletes such a copy.
// - A kill at any moment leaves the damaged file or the repaired one, and the copy.
// - When nothing at all can be read (no schema, no row: random bytes, another program's
//   file), the file is left as it was and no copy is made.
// - Failures throw DaoError: 3024 missing, 75 the copy or the file cannot be written,
//   3260 another program holds it in a transaction. The file is then as it was.
#pragma once

#include "platform/db.h"

#include <QString>

#include <vector>

namespace dao {

struct RepairReport {
    struct Table {
        QString name;
        long rows = 0;          // rows now in the repaired file
        bool complete = true;     // every page of it was read: nothing of it was lost
        bool unreadable = false;  // not one row could be read, and the table may have had some
    };
    bool repaired = false;      // a sound file now stands at the path
    QString copy;               // the dated copy of the damaged file; empty when none was made
    bool replaced = false;      // the file was replaced, not written in place
    std::vector<Table> tables;  // in the order of the schema
    long Rows() const;
    long TablesWithRows() const;
};

// SQLite's quick check fails on the file, or cannot read it as a database at all. A
// file that is missing or cannot be opened is not damaged: its failure is another one.
bool IsDamaged(const QString& path);
// The error numbers of a damaged file (ErrDamaged) and of a file that is no database (3343).
bool IsDamageError(int number);

RepairReport RepairInPlace(const QString& path, const QString& fallbackSchema);

}  // namespace dao
