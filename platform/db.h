// The database engine: the old DAO object model (engine, workspaces, databases,
// recordsets, fields) on SQLite files.
//
// - Every failure throws DaoError with the engine's error number and description;
//   callers branch on the numbers below.
// - A database is opened shared or exclusive. Exclusive takes an advisory flock on the
//   file, shared a shared one, so the two exclude each other across processes.
// - A recordset stands on its first row after opening. A select from one table is
//   updatable: Edit/AddNew, field assignments, Update. Such a recordset keeps the keys of
//   its rows and the values of only the last few rows visited, so walking a large table
//   holds a bounded number of rows; a row visited again is read as it is then. A
//   forward-only recordset (dbOpenForwardOnly) keeps nothing but the row it stands on,
//   read as it moves there: MoveNext only, never updatable; for walks over large tables.
// - Dates are stored as "YYYY-MM-DD HH:MM:SS" text, Booleans as 0/1; declared column
//   types give the DAO field type numbers.
// - Values from outside enter statements only as parameters ("?" in the SQL text).
// - Opening changes nothing in the file: a foreign file that is read and rejected keeps
//   every byte. The first write through a read-write handle turns the file to WAL (its
//   header changes), which keeps single-row updates cheap.
// - A read-only open (the old engine's read-only argument) serves a file the user may not
//   write, in a folder the user may not write, as long as the file is in a rollback
//   journal mode (WAL needs side files beside it); every write through it fails with 3027.
// - A journal left beside the file by a crash must be rolled back and removed before the
//   file is read. In a folder the user cannot write, any open then fails with 75, naming
//   the file and the folder; both files stay as they are.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <stdexcept>
#include <vector>

struct sqlite3;

namespace dao {

// Error numbers the callers rely on.
enum ErrorNumber : int {
    ErrPermissionDenied = 70,      // exclusive open of a file we may not write
    ErrPathFileAccess = 75,        // a folder that must be written cannot be, or a file cannot be synced
    ErrNoCurrentRecord = 3021,
    ErrFileNotFound = 3024,
    ErrRecordDeleted = 3167,       // the current row is no longer in its table
    ErrEngineCannotStart = 3028,
    ErrUpdateWithoutEdit = 3020,
    ErrDuplicateValue = 3022,      // a unique key or another constraint would be broken
    ErrReadOnly = 3027,            // writing through a database that cannot be written
    ErrNoTransaction = 3034,       // commit or rollback with no transaction begun
    ErrCannotOpenFile = 3051,      // read-only file, a folder, or no access
    ErrQuerySyntax = 3075,         // the SQL text is not valid
    ErrTableNotInQuery = 3078,     // the query names a table that does not exist
    ErrFieldNotInQuery = 3061,     // the query names a field that does not exist
    ErrRecordLocked = 3260,        // another process holds a write lock past the busy wait
    ErrItemNotFound = 3265,        // table or field not found
    ErrNotUpdatable = 3327,        // the recordset is not updatable
    ErrNotSupported = 3251,        // a move a forward-only recordset cannot make
    ErrDamaged = 3049,             // SQLite finds the file damaged
    ErrUnrecognizedFormat = 3343,  // the file is not a database
    ErrAlreadyOpen = 3356,         // held exclusively elsewhere, or open elsewhere for exclusive
    ErrGeneric = 3000,
};

// DAO field types.
enum FieldType : int {
    dbBoolean = 1, dbByte = 2, dbInteger = 3, dbLong = 4, dbCurrency = 5, dbSingle = 6,
    dbDouble = 7, dbDate = 8, dbBinary = 9, dbText = 10, dbLongBinary = 11, dbMemo = 12,
    dbNumeric = 19, dbDecimal = 20, dbFloat = 21,
};

// How OpenRecordset reads the rows.
enum RecordsetType : int { dbOpenDynaset = 2, dbOpenForwardOnly = 8 };

class DaoError : public std::runtime_error {
public:
    DaoError(int number, const QString& description);
    int Number;
    QString Description;
};

// The zero date of the old engine, 1899-12-30 00:00:00.
QDateTime ZeroDate();
// Declared SQL column type (as written in a schema) to a DAO type number.
int TypeFromDeclared(const QString& declared);
// Date texts as stored; an unparsable text gives an invalid QDateTime.
QString DateToStored(const QDateTime& value);
QDateTime DateFromStored(const QString& text);

class Recordset;
class Database;
class Workspace;

class Database;
namespace detail {
struct RecordsetState;
struct DatabaseState;
Database OpenDatabaseFile(const QString& path, bool exclusive, bool readOnly = false);
// For the platform's own modules that need more than the object model gives (the
// compaction in place): the open database's SQLite connection, and the descriptor of
// its file, which stays the database's (closing it would drop SQLite's locks).
sqlite3* Connection(const Database& db);
int FileDescriptor(const Database& db);
}

// A column of the current row. Value() is a null QVariant for an empty field.
class Field {
public:
    QString Name() const;
    int Type() const;
    QVariant Value() const;
    bool IsNull() const { return Value().isNull(); }
    // Assignment; only between Edit/AddNew and Update.
    void SetValue(const QVariant& value);
    Field& operator=(const QVariant& value) { SetValue(value); return *this; }

private:
    friend class Recordset;
    Field(detail::RecordsetState* rs, int index) : rs_(rs), index_(index) {}
    detail::RecordsetState* rs_;
    int index_;
};

class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;

    bool Eof() const;             // past the last row (true at once when there is none)
    Field Fields(const QString& name);  // throws 3265 when the field is not in the query
    Field Fields(int index);            // from 0, select-list order
    int FieldCount() const;

    void MoveFirst();
    void MoveNext();
    void MoveLast();
    // Rows visited so far; the total after MoveLast, as in the old engine.
    long RecordCount() const;
    // Moves to the first row that matches the criterion (an SQL expression over the
    // query's columns, with "?" parameters). NoMatch() tells whether one was found;
    // without a match the position stays where it was.
    void FindFirst(const QString& criterion, const QVariantList& params = {});
    bool NoMatch() const;

    void Edit();
    void AddNew();
    void Update();
    bool Updatable() const;
    void Close();
    bool IsOpen() const;

private:
    friend class Database;
    std::unique_ptr<detail::RecordsetState> s_;
};

struct TableDefField { QString Name; int Type; };

// A handle: copies refer to one open database, and closing it (or its workspace)
// closes it for every copy.
class Database {
public:
    Database();

    bool IsOpen() const;
    QString Name() const;  // the path it was opened with
    bool Exclusive() const;
    // How long its statements wait for another program's lock before 3260 (from the
    // engine's busy wait at opening); a reader on the window's thread waits less.
    void SetBusyWait(int ms);

    // Stands on the first row. Statements are prepared once per SQL text and reused.
    Recordset OpenRecordset(const QString& sql, const QVariantList& params = {}, int type = dbOpenDynaset);
    // Runs a statement that returns no rows; the number of rows it changed.
    long Execute(const QString& sql, const QVariantList& params = {});
    // Execute for a statement that clears a secret: the old content is overwritten in the
    // file (the engine's secure delete, for this statement only) and the change is
    // checkpointed into the file at once, so neither the file's free space nor its WAL
    // keeps it. `completo` says whether the checkpoint reached the file (another program
    // reading at that moment holds it back until its own next checkpoint).
    long ExecuteSecureDelete(const QString& sql, const QVariantList& params = {}, bool* completo = nullptr);

    // Validity test of the old engine: TableDefs(table).Fields(field).Name; 3265
    // when either is missing. Names compare without regard to case.
    QString TableDefFieldName(const QString& table, const QString& field);
    std::vector<TableDefField> TableFields(const QString& table);  // 3265 if missing

    // A transaction a caller may hold across many updates.
    void BeginTrans();
    void CommitTrans();
    void Rollback();

    void Close();

private:
    friend class Recordset;
    friend Database detail::OpenDatabaseFile(const QString&, bool, bool);
    friend sqlite3* detail::Connection(const Database&);
    friend int detail::FileDescriptor(const Database&);
    std::shared_ptr<detail::DatabaseState> s_;
};

namespace detail { struct WorkspaceState; }

// A handle like Database. A default-constructed one is a workspace never created.
class Workspace {
public:
    Workspace();
    QString Name() const;
    bool IsOpen() const;
    // Opens read-write, or read-only when asked; exclusive for the maintenance's test that
    // no one else holds it (a read-only open takes its share of the lock all the same).
    Database OpenDatabase(const QString& path, bool exclusive = false, bool readOnly = false);
    // Closes every database opened in it; harmless on a workspace never created.
    void Close();

private:
    friend class DBEngine;
    std::shared_ptr<detail::WorkspaceState> s_;
};

class DBEngine {
public:
    // The engine, created at its first use; 3028 when it cannot start.
    static DBEngine& Instance();
    Workspace CreateWorkspace(const QString& name, const QString& user, const QString& password,
                              int type);
    // The default workspace, for the user language database.
    Workspace& DefaultWorkspace();
    Database OpenDatabase(const QString& path, bool exclusive = false, bool readOnly = false);
    // A new empty database file, opened shared; 3204 when the file exists.
    Database CreateDatabase(const QString& path);

    // How long a write waits for another program's lock before 3260.
    static constexpr int DefaultBusyWaitMs = 5000;

private:
    DBEngine();
    Workspace default_;
};

}  // namespace dao
