#include "platform/db_pruebas.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dao {

DaoError::DaoError(int number, const QString& description)
    : std::runtime_error(QString("Error %1: %2").arg(number).arg(description).toStdString()),
      Number(number), Description(description) {}

// ---- Types and dates ------------------------------------------------------------------

QDateTime ZeroDate() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0, 0), Qt::UTC); }

int TypeFromDeclared(const QString& declared) {
    QString t = declared.trimmed().toUpper();
    const int paren = t.indexOf('(');
    if (paren >= 0) t = t.left(paren).trimmed();
    static const QHash<QString, int> exact = {
        {"BOOLEAN", dbBoolean}, {"BIT", dbBoolean}, {"YESNO", dbBoolean}, {"LOGICAL", dbBoolean},
        {"BYTE", dbByte}, {"TINYINT", dbByte},
        {"SMALLINT", dbInteger}, {"SHORT", dbInteger},
        {"INTEGER", dbLong}, {"INT", dbLong}, {"LONG", dbLong}, {"COUNTER", dbLong},
        {"AUTOINCREMENT", dbLong}, {"BIGINT", dbLong},
        {"CURRENCY", dbCurrency}, {"MONEY", dbCurrency},
        {"SINGLE", dbSingle}, {"REAL4", dbSingle}, {"FLOAT4", dbSingle},
        {"DOUBLE", dbDouble}, {"REAL", dbDouble}, {"FLOAT8", dbDouble},
        {"DATETIME", dbDate}, {"DATE", dbDate}, {"TIME", dbDate}, {"TIMESTAMP", dbDate},
        {"BINARY", dbBinary}, {"VARBINARY", dbBinary},
        {"TEXT", dbText}, {"VARCHAR", dbText}, {"CHAR", dbText}, {"STRING", dbText},
        {"LONGBINARY", dbLongBinary}, {"BLOB", dbLongBinary}, {"OLEOBJECT", dbLongBinary},
        {"IMAGE", dbLongBinary},
        {"MEMO", dbMemo}, {"LONGTEXT", dbMemo}, {"NOTE", dbMemo},
        {"NUMERIC", dbNumeric}, {"DECIMAL", dbDecimal}, {"FLOAT", dbFloat},
    };
    if (auto it = exact.find(t); it != exact.end()) return it.value();
    // Anything else by SQLite's affinity rules.
    if (t.contains("INT")) return dbLong;
    if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT")) return dbText;
    if (t.contains("BLOB")) return dbLongBinary;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB")) return dbDouble;
    return dbText;
}

QString DateToStored(const QDateTime& value) {
    const QDate d = value.date();
    const QTime t = value.time();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(),
                  t.minute(), t.second());
    return QString::fromLatin1(buffer);
}

namespace {

// "YYYY-MM-DD", optionally followed by " HH:MM" and ":SS" (or a "T" for the blank), on
// characters of either width: the stored bytes as they are, or a text.
template <typename Char>
QDateTime ParseStoredDate(const Char* t, qsizetype n) {
    auto digits = [t, n](qsizetype from, int count, int& value) {
        if (from + count > n) return false;
        value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            value = value * 10 + int(t[i] - '0');
        }
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0;
    if (!digits(0, 4, y) || n < 10 || t[4] != '-' || !digits(5, 2, mo) || t[7] != '-' || !digits(8, 2, d))
        return QDateTime();
    if (n > 10) {
        if ((t[10] != ' ' && t[10] != 'T') || !digits(11, 2, h) || n < 16 || t[13] != ':' || !digits(14, 2, mi))
            return QDateTime();
        if (n > 16 && (n != 19 || t[16] != ':' || !digits(17, 2, sec))) return QDateTime();
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec);
    if (!date.isValid() || !time.isValid()) return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

}  // namespace

QDateTime DateFromStored(const QString& text) {
    const QString t = text.trimmed();
    return ParseStoredDate(t.utf16(), t.size());
}

namespace {

bool IsNumericType(int type) {
    switch (type) {
    case dbCurrency: case dbSingle: case dbDouble: case dbNumeric: case dbDecimal: case dbFloat:
        return true;
    default:
        return false;
    }
}

// Old-engine dates kept as numbers: whole days since the zero date, counting back before
// it, and the fraction the time of that day whatever the sign (-1.25 is 29 Dec, 06:00).
QDateTime DateFromDays(double days) {
    constexpr qint64 Day = 86400000;
    const qint64 ms = std::llround(std::fabs(days) * Day);
    return ZeroDate().addDays(days < 0 ? -(ms / Day) : ms / Day).addMSecs(ms % Day);
}

// A column value as the callers expect it for the column's type.
QVariant ReadValue(sqlite3_stmt* st, int col, int type) {
    const int storage = sqlite3_column_type(st, col);
    if (storage == SQLITE_NULL) return QVariant();
    switch (type) {
    case dbBoolean:
        if (storage == SQLITE_TEXT) {
            const QString t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)));
            return QVariant(!(t == "0" || t.compare("false", Qt::CaseInsensitive) == 0 || t.isEmpty()));
        }
        return QVariant(sqlite3_column_double(st, col) != 0.0);
    case dbByte: case dbInteger: case dbLong:
        if (storage == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(st, col);
            if (v >= INT32_MIN && v <= INT32_MAX) return QVariant(static_cast<int>(v));
            return QVariant(static_cast<qlonglong>(v));
        }
        break;
    case dbDate:
        if (storage == SQLITE_TEXT) {
            // The stored form is read from its bytes; a text with blanks around it is read
            // as a text, below.
            if (const QDateTime d = ParseStoredDate(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                                    sqlite3_column_bytes(st, col));
                d.isValid())
                return QVariant(d);
            const QString t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)));
            const QDateTime d = DateFromStored(t);
            if (d.isValid()) return QVariant(d);
            return QVariant(t);  // not a date: hand the text over rather than lose it
        }
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
            return QVariant(DateFromDays(sqlite3_column_double(st, col)));
        break;
    default:
        if (IsNumericType(type) && (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT))
            return QVariant(sqlite3_column_double(st, col));
        break;
    }
    switch (storage) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(st, col);
        if (v >= INT32_MIN && v <= INT32_MAX) return QVariant(static_cast<int>(v));
        return QVariant(static_cast<qlonglong>(v));
    }
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, col));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, col)),
                                   sqlite3_column_bytes(st, col)));
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                          sqlite3_column_bytes(st, col)));
    }
}

int TypeOfStorage(int storage) {
    switch (storage) {
    case SQLITE_INTEGER: return dbLong;
    case SQLITE_FLOAT: return dbDouble;
    case SQLITE_BLOB: return dbLongBinary;
    default: return dbText;
    }
}

// A value converted to what the column stores.
QVariant ForColumn(const QVariant& v, int type) {
    if (v.isNull() || !v.isValid()) return QVariant();
    if (type == dbBoolean) {
        if (v.typeId() == QMetaType::QString) {
            const QString t = v.toString();
            return QVariant(!(t == "0" || t.isEmpty() || t.compare("false", Qt::CaseInsensitive) == 0));
        }
        return QVariant(v.toDouble() != 0.0);
    }
    if (type == dbDate && v.typeId() == QMetaType::QString) {
        const QDateTime d = DateFromStored(v.toString());
        return d.isValid() ? QVariant(d) : v;
    }
    if (type == dbDate && v.typeId() == QMetaType::QDate)
        return QVariant(QDateTime(v.toDate(), QTime(0, 0), Qt::UTC));
    return v;
}

// Most texts are short and ASCII: their bytes are made on the stack, and SQLite copies
// them (SQLITE_TRANSIENT) either way.
void BindText(sqlite3_stmt* st, int index, const QString& s) {
    char corto[256];
    if (s.size() <= qsizetype(sizeof corto)) {
        qsizetype i = 0;
        for (; i < s.size() && s[i].unicode() < 0x80; ++i) corto[i] = char(s[i].unicode());
        if (i == s.size()) {
            sqlite3_bind_text(st, index, corto, int(i), SQLITE_TRANSIENT);
            return;
        }
    }
    const QByteArray t = s.toUtf8();
    sqlite3_bind_text(st, index, t.constData(), t.size(), SQLITE_TRANSIENT);
}

void Bind(sqlite3_stmt* st, int index, const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(st, index, v.toBool() ? 1 : 0);
        break;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::UChar: case QMetaType::SChar:
    case QMetaType::Long: case QMetaType::LongLong: case QMetaType::ULong: case QMetaType::ULongLong:
        sqlite3_bind_int64(st, index, v.toLongLong());
        break;
    case QMetaType::Double: case QMetaType::Float:
        sqlite3_bind_double(st, index, v.toDouble());
        break;
    case QMetaType::QDateTime:
        BindText(st, index, DateToStored(v.toDateTime()));
        break;
    case QMetaType::QDate:
        BindText(st, index, DateToStored(QDateTime(v.toDate(), QTime(0, 0))));
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, index, b.constData(), b.size(), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QString:
        BindText(st, index, *static_cast<const QString*>(v.constData()));
        break;
    default:
        BindText(st, index, v.toString());
        break;
    }
}

// The engine's own failures, in the numbers the callers know. A failure about the file
// itself names it (path: the file as the caller opened it), so a message tells the user
// which of several databases is damaged or busy.
[[noreturn]] void ThrowSqlite(sqlite3* db, int rc, const QString& what, const QString& path = QString()) {
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const QString text = what.isEmpty() || what == msg ? msg : what + ": " + msg;
    const QString file = "'" + path + "'";
    const bool named = !path.isEmpty();
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
        if (named) throw DaoError(ErrUnrecognizedFormat, "Unrecognized database format " + file + ".");
        throw DaoError(ErrUnrecognizedFormat, "Unrecognized database format. " + text);
    case SQLITE_CORRUPT:
        if (named) throw DaoError(ErrDamaged, "The database " + file + " is damaged and needs to be repaired (" + text + ").");
        throw DaoError(ErrDamaged, "The database is damaged. " + text);
    case SQLITE_BUSY: case SQLITE_LOCKED:
        if (named)
            throw DaoError(ErrRecordLocked, "The file " + file + " is in use by another program. Couldn't update; "
                                            "currently locked (" + text + ").");
        throw DaoError(ErrRecordLocked, "Couldn't update; currently locked by another program. " + text);
    case SQLITE_READONLY:
        throw DaoError(ErrReadOnly, "Cannot update. Database " + (named ? file + " " : QString()) + "is read-only. " + text);
    case SQLITE_CONSTRAINT: throw DaoError(ErrDuplicateValue, "The change would create a duplicate or invalid value. " + text);
    case SQLITE_FULL: throw DaoError(3035, "Disk full" + (named ? " writing " + file : QString()) + ". " + text);
    case SQLITE_CANTOPEN: case SQLITE_PERM:
        throw DaoError(ErrCannotOpenFile, "Cannot open the file" + (named ? " " + file : QString()) + ". " + text);
    case SQLITE_IOERR:
        if (named) throw DaoError(ErrGeneric, "Disk or network error on " + file + ". " + text);
        break;
    default: break;
    }
    if (msg.startsWith("no such table")) throw DaoError(ErrTableNotInQuery, "Cannot find the input table. " + text);
    if (msg.startsWith("no such column")) throw DaoError(ErrFieldNotInQuery, "Unknown field in the query. " + text);
    if (msg.contains("syntax error") || msg.startsWith("incomplete input"))
        throw DaoError(ErrQuerySyntax, "Syntax error in the query. " + text);
    throw DaoError(ErrGeneric, text);
}

// A journal left by a crash must be rolled back and removed before the file can be read,
// and removing it writes the folder: where the user cannot write the folder, the folder
// is what stands in the way, not the disk or the file.
void ThrowIfJournalInClosedFolder(const QString& path, int rc) {
    const int base = rc & 0xff;
    if (base != SQLITE_IOERR && base != SQLITE_CANTOPEN && base != SQLITE_READONLY && base != SQLITE_PERM) return;
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QString journal = real + "-journal";
    const QString folder = QFileInfo(real).absolutePath();
    if (!QFileInfo(journal).isFile() || ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK, AT_EACCESS) == 0)
        return;
    throw DaoError(ErrPathFileAccess, "Path/File access error: '" + path + "' has a journal left by an interrupted change ('" +
                                          journal + "') that cannot be rolled back, because the folder '" + folder +
                                          "' cannot be written.");
}

// What tests may change of the engine (platform/db_pruebas.h).
struct Pruebas {
    bool falloArranque = false;
    int esperaOcupadoMs = DBEngine::DefaultBusyWaitMs;
};

Pruebas& EstadoPruebas() {
    static Pruebas p;
    return p;
}

}  // namespace

// ---- Shared states --------------------------------------------------------------------

namespace {

// A process's record locks belong to the process and the file, not to a descriptor:
// closing any descriptor of a database file drops the locks SQLite holds on it for every
// other connection of this process, and another program then takes itself for the last
// one and deletes the write-ahead log under them (their later writes are lost). So a
// lock descriptor is closed only when no other of this process's is open on the file;
// until then it is kept, its flock released.
struct LockFiles {
    struct Open {
        int inUse = 0;
        std::vector<int> kept;
    };
    std::mutex mutex;
    std::map<std::pair<dev_t, ino_t>, Open> files;
};

// Never destroyed: connections held by other statics close after it would be.
LockFiles& Locks() {
    static LockFiles* l = new LockFiles;
    return *l;
}

bool FileOf(int fd, std::pair<dev_t, ino_t>& id) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

// The descriptor now serves a connection (or is about to).
void LockFdTaken(int fd) {
    std::pair<dev_t, ino_t> id;
    if (!FileOf(fd, id)) return;
    std::lock_guard<std::mutex> g(Locks().mutex);
    ++Locks().files[id].inUse;
}

// Ends the descriptor's use by a connection. `handOver`: the caller keeps it, flock and
// all; otherwise its flock goes at once, and the descriptor itself as soon as its file has
// no other in use here.
void LockFdReleased(int fd, bool handOver = false) {
    if (!handOver) flock(fd, LOCK_UN);
    std::vector<int> toClose;
    if (!handOver) toClose.push_back(fd);
    std::pair<dev_t, ino_t> id;
    if (FileOf(fd, id)) {
        std::lock_guard<std::mutex> g(Locks().mutex);
        auto it = Locks().files.find(id);
        if (it != Locks().files.end() && --it->second.inUse > 0) {
            if (!handOver) it->second.kept.push_back(fd);
            return;
        }
        if (it != Locks().files.end()) {
            toClose.insert(toClose.end(), it->second.kept.begin(), it->second.kept.end());
            Locks().files.erase(it);
        }
    }
    for (int k : toClose) ::close(k);
}

}  // namespace

namespace detail {

struct RecordsetState;

struct Column {
    QString name;    // as the select list names it
    QString origin;  // the table column it comes from, when it does
    QString table;
    int type = 0;    // 0: no declared type, decided by the stored value
};

struct Plan {
    QString sql;
    int firstColumn = 0;
    bool updatable = false;
    QString table;
    std::vector<Column> cols;
    QString rowSql;  // the columns of one row by its row id, when updatable
    // The UPDATE by row id, or the INSERT, of each set of assigned columns met so far:
    // made once per set, not at every Update of every recordset of this text.
    struct Escritura {
        bool insertar;
        std::vector<bool> columnas;
        QString sql;
    };
    mutable std::vector<Escritura> escrituras;

    const QString& TextoEscritura(bool insertar, const std::vector<bool>& columnas) const {
        for (const Escritura& e : escrituras)
            if (e.insertar == insertar && e.columnas == columnas) return e.sql;
        QStringList names;
        for (size_t i = 0; i < cols.size(); ++i)
            if (columnas[i]) names << "\"" + QString(cols[i].origin).replace("\"", "\"\"") + "\"";
        const QString tabla = "\"" + QString(table).replace("\"", "\"\"") + "\"";
        QString sql;
        if (!insertar) {
            sql = "UPDATE " + tabla + " SET " + names.join("=?, ") + "=? WHERE rowid=?";
        } else if (names.isEmpty()) {
            sql = "INSERT INTO " + tabla + " DEFAULT VALUES";
        } else {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i) marks << "?";
            sql = "INSERT INTO " + tabla + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")";
        }
        escrituras.push_back({insertar, columnas, sql});
        return escrituras.back().sql;
    }
};

struct DatabaseState {
    sqlite3* db = nullptr;
    int lockFd = -1;
    QString path;
    bool exclusive = false;
    bool walPending = false;  // read-write, and nothing written through it yet
    int transDepth = 0;
    QHash<QString, sqlite3_stmt*> idle;  // prepared statements not in use, by SQL text
    QHash<QString, std::shared_ptr<const Plan>> plans;   // how each query text is read
    std::set<RecordsetState*> recordsets;

    ~DatabaseState() { Close(); }

    sqlite3_stmt* Take(const QString& sql) {
        if (auto it = idle.find(sql); it != idle.end()) {
            sqlite3_stmt* st = it.value();
            idle.erase(it);
            return st;
        }
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(db, text.constData(), text.size(), &st, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            ThrowSqlite(db, rc, QString(), path);
        }
        return st;
    }

    void Give(const QString& sql, sqlite3_stmt* st) {
        if (!st) return;
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (!db || idle.contains(sql) || idle.size() >= 64) {
            sqlite3_finalize(st);
            return;
        }
        idle.insert(sql, st);
    }

    // WAL keeps single-row updates cheap. It changes the file's header, so it waits for
    // the first write: a file that is only read (or rejected) stays as it was. The mode
    // cannot change inside a transaction or while a read is under way, so the switch
    // waits for a write outside both; one that fails (another program holds the file)
    // leaves the rollback journal, slower but just as sound.
    void WalBeforeWriting() {
        if (!walPending || !sqlite3_get_autocommit(db)) return;
        for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
            if (sqlite3_stmt_busy(st)) return;
        walPending = false;
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    }

    void Close();
};

struct RecordsetState {
    std::shared_ptr<DatabaseState> db;
    QString sql;        // as prepared (with the row id in front when updatable)
    QVariantList params;
    sqlite3_stmt* st = nullptr;
    bool done = false;
    bool updatable = false;
    QString table;
    int firstColumn = 0;  // 1 when column 0 is the row id
    std::shared_ptr<const Plan> plan;  // names and origins of the columns
    std::vector<int> types;            // decided per column; 0 until a value shows it
    long fetched = 0;                  // rows stepped so far
    // A read-only recordset keeps every row it has read. One with row ids keeps only the
    // key of each row, as the old engine's dynaset did, and the values of the few rows
    // visited last: a row visited again after that is read again by its key. So a walk
    // over a large table holds a bounded number of rows.
    std::vector<std::vector<QVariant>> rows;
    std::vector<qint64> rowids;
    static constexpr size_t kKeptRows = 16;
    std::deque<std::pair<long, std::vector<QVariant>>> kept;
    long pos = 0;
    enum Mode { None, Editing, Adding } mode = None;
    std::vector<QVariant> buffer;
    std::vector<bool> changed;
    bool noMatch = true;
    bool forwardOnly = false;
    std::vector<QVariant> row;  // a forward-only recordset's only row

    ~RecordsetState() { Release(); }

    void Release() {
        if (db) {
            if (st) db->Give(sql, st);
            db->recordsets.erase(this);
        }
        st = nullptr;
        done = true;
    }

    void Check() const {
        if (!db || !db->db) throw DaoError(3420, "Object invalid or no longer set.");
    }

    bool Keyed() const { return firstColumn == 1; }

    std::vector<QVariant> Decode(sqlite3_stmt* from, int offset) {
        std::vector<QVariant> values;
        DecodeInto(from, offset, values);
        return values;
    }

    void DecodeInto(sqlite3_stmt* from, int offset, std::vector<QVariant>& values) {
        values.resize(types.size());
        for (size_t i = 0; i < types.size(); ++i) {
            const int c = static_cast<int>(i) + offset;
            int type = types[i];
            if (type == 0 && sqlite3_column_type(from, c) != SQLITE_NULL)
                types[i] = type = TypeOfStorage(sqlite3_column_type(from, c));
            values[i] = ReadValue(from, c, type);
        }
    }

    const std::vector<QVariant>& Keep(long at, std::vector<QVariant> row) {
        for (auto& [p, r] : kept)
            if (p == at) return r = std::move(row);
        if (kept.size() >= kKeptRows) kept.pop_front();
        kept.emplace_back(at, std::move(row));
        return kept.back().second;
    }

    // Steps the statement for one more row; false when there is none. A keyed row's
    // values are read only when it is the row the recordset moves to.
    bool FetchOne() {
        if (done) return false;
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            if (forwardOnly) {
                DecodeInto(st, 0, row);
            } else if (Keyed()) {
                rowids.push_back(sqlite3_column_int64(st, 0));
                if (fetched == pos) Keep(fetched, Decode(st, 1));
            } else {
                rows.push_back(Decode(st, 0));
            }
            ++fetched;
            return true;
        }
        const int errorRc = rc;
        sqlite3* handle = db->db;
        const QString message = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(handle));
        db->Give(sql, st);
        st = nullptr;
        done = true;
        if (errorRc != SQLITE_DONE) ThrowSqlite(handle, errorRc, message, db->path);
        return false;
    }

    void FetchAll() {
        while (FetchOne()) {}
    }

    bool AtRow() {
        while (pos >= fetched && FetchOne()) {}
        return pos < fetched;
    }

    // The values of the current row (AtRow true).
    const std::vector<QVariant>& Current() {
        if (forwardOnly) return row;
        if (!Keyed()) return rows[pos];
        for (const auto& [p, r] : kept)
            if (p == pos) return r;
        sqlite3_stmt* byKey = db->Take(plan->rowSql);
        sqlite3_bind_int64(byKey, 1, rowids[pos]);
        const int rc = sqlite3_step(byKey);
        if (rc != SQLITE_ROW) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(db->db));
            db->Give(plan->rowSql, byKey);
            if (rc != SQLITE_DONE) ThrowSqlite(db->db, rc, message, db->path);
            throw DaoError(ErrRecordDeleted, "Record is deleted.");
        }
        std::vector<QVariant> row = Decode(byKey, 0);
        db->Give(plan->rowSql, byKey);
        return Keep(pos, std::move(row));
    }

    int ColumnIndex(const QString& name) const {
        const std::vector<Column>& cols = plan->cols;
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
        for (size_t i = 0; i < cols.size(); ++i)
            if (!cols[i].origin.isEmpty() && cols[i].origin.compare(name, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        return -1;
    }
};

void DatabaseState::Close() {
    for (RecordsetState* rs : std::set<RecordsetState*>(recordsets)) rs->Release();
    recordsets.clear();
    for (sqlite3_stmt* st : idle) sqlite3_finalize(st);
    idle.clear();
    plans.clear();
    if (db) {
        sqlite3_close_v2(db);
        db = nullptr;
    }
    if (lockFd >= 0) {
        LockFdReleased(lockFd);
        lockFd = -1;
    }
}

struct WorkspaceState {
    QString name;
    bool open = true;
    std::vector<Database> databases;
};

}  // namespace detail

namespace {

// Runs a statement that returns no rows, `enlaza` binding its `n` parameters; the number
// of rows it changed.
long Ejecuta(detail::DatabaseState& d, const QString& sql, qsizetype n, const std::function<void(sqlite3_stmt*)>& enlaza) {
    sqlite3_stmt* st = d.Take(sql);
    if (sqlite3_bind_parameter_count(st) != n) {
        const int expected = sqlite3_bind_parameter_count(st);
        d.Give(sql, st);
        throw DaoError(ErrFieldNotInQuery,
                       QString("Too few or too many parameters: expected %1, got %2.").arg(expected).arg(n));
    }
    // A compaction (VACUUM) has no use for WAL.
    if (!sqlite3_stmt_readonly(st) && !QStringView(sql).trimmed().startsWith(QLatin1String("VACUUM"), Qt::CaseInsensitive))
        d.WalBeforeWriting();
    enlaza(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
    // The message of a failure, read before the reset can change it.
    const QString message = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(d.db));
    d.Give(sql, st);
    if (rc != SQLITE_DONE) ThrowSqlite(d.db, rc, message, d.path);
    return static_cast<long>(sqlite3_changes(d.db));
}

}  // namespace

// ---- Field ----------------------------------------------------------------------------

QString Field::Name() const { return rs_->plan->cols[index_].name; }

int Field::Type() const {
    const int t = rs_->types[index_];
    return t == 0 ? dbText : t;
}

QVariant Field::Value() const {
    if (rs_->mode != detail::RecordsetState::None) return rs_->buffer[index_];
    rs_->Check();
    if (!rs_->AtRow()) throw DaoError(ErrNoCurrentRecord, "No current record.");
    return rs_->Current()[index_];
}

void Field::SetValue(const QVariant& value) {
    if (rs_->mode == detail::RecordsetState::None)
        throw DaoError(ErrUpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit.");
    if (!rs_->updatable || rs_->plan->cols[index_].origin.isEmpty())
        throw DaoError(ErrNotUpdatable, "Field '" + Name() + "' cannot be updated.");
    rs_->buffer[index_] = ForColumn(value, rs_->types[index_]);
    rs_->changed[index_] = true;
}

// ---- Recordset ------------------------------------------------------------------------

Recordset::Recordset() = default;
Recordset::~Recordset() = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

namespace {
detail::RecordsetState& Open(const std::unique_ptr<detail::RecordsetState>& s) {
    if (!s) throw DaoError(3420, "Object invalid or no longer set.");
    s->Check();
    return *s;
}
}  // namespace

bool Recordset::IsOpen() const { return s_ && s_->db && s_->db->db; }

bool Recordset::Eof() const {
    auto& s = Open(s_);
    return !s.AtRow();
}

int Recordset::FieldCount() const { return static_cast<int>(Open(s_).types.size()); }

Field Recordset::Fields(const QString& name) {
    auto& s = Open(s_);
    const int i = s.ColumnIndex(name);
    if (i < 0) throw DaoError(ErrItemNotFound, "Item not found in this collection: " + name);
    return Field(&s, i);
}

Field Recordset::Fields(int index) {
    auto& s = Open(s_);
    if (index < 0 || index >= static_cast<int>(s.types.size()))
        throw DaoError(ErrItemNotFound, QString("Item not found in this collection: %1").arg(index));
    return Field(&s, index);
}

namespace {
// A move back, or over the whole result, needs a recordset that is not forward-only.
void RequiereDesplazable(const detail::RecordsetState& s) {
    if (s.forwardOnly) throw DaoError(ErrNotSupported, "Operation is not supported for this type of object.");
}
}  // namespace

void Recordset::MoveFirst() {
    auto& s = Open(s_);
    if (s.pos > 0) RequiereDesplazable(s);
    s.mode = detail::RecordsetState::None;
    s.pos = 0;
    if (!s.AtRow()) throw DaoError(ErrNoCurrentRecord, "No current record.");
}

void Recordset::MoveNext() {
    auto& s = Open(s_);
    s.mode = detail::RecordsetState::None;
    if (!s.AtRow()) throw DaoError(ErrNoCurrentRecord, "No current record.");
    ++s.pos;
}

void Recordset::MoveLast() {
    auto& s = Open(s_);
    RequiereDesplazable(s);
    s.mode = detail::RecordsetState::None;
    s.FetchAll();
    if (s.fetched == 0) throw DaoError(ErrNoCurrentRecord, "No current record.");
    s.pos = s.fetched - 1;
}

long Recordset::RecordCount() const {
    auto& s = Open(s_);
    s.AtRow();
    return s.fetched;
}

bool Recordset::NoMatch() const { return Open(s_).noMatch; }

bool Recordset::Updatable() const { return Open(s_).updatable; }

void Recordset::FindFirst(const QString& criterion, const QVariantList& params) {
    auto& s = Open(s_);
    RequiereDesplazable(s);
    s.mode = detail::RecordsetState::None;
    s.FetchAll();
    // The criterion is evaluated by the engine over the same query, row for row.
    const QString sql = "SELECT (" + criterion + ") FROM (" + s.sql + ")";
    // The criterion's parameters stand first in that text, the query's after them.
    QVariantList all = params;
    all += s.params;
    sqlite3_stmt* st = s.db->Take(sql);
    if (sqlite3_bind_parameter_count(st) != all.size()) {
        const int expected = sqlite3_bind_parameter_count(st) - static_cast<int>(s.params.size());
        s.db->Give(sql, st);
        throw DaoError(ErrFieldNotInQuery, QString("Too few or too many parameters in the criterion: expected %1, got %2.")
                                               .arg(expected).arg(params.size()));
    }
    for (int i = 0; i < all.size(); ++i) Bind(st, i + 1, all[i]);
    long index = 0;
    long found = -1;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (sqlite3_column_type(st, 0) != SQLITE_NULL && sqlite3_column_int64(st, 0) != 0) {
            found = index;
            break;
        }
        ++index;
    }
    const QString message = QString::fromUtf8(sqlite3_errmsg(s.db->db));
    s.db->Give(sql, st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) ThrowSqlite(s.db->db, rc, message, s.db->path);
    s.noMatch = found < 0 || found >= s.fetched;
    if (!s.noMatch) s.pos = found;
}

void Recordset::Edit() {
    auto& s = Open(s_);
    if (!s.updatable) throw DaoError(ErrNotUpdatable, "Operation is not supported: the recordset is not updatable.");
    if (!s.AtRow()) throw DaoError(ErrNoCurrentRecord, "No current record.");
    s.buffer = s.Current();
    s.changed.assign(s.types.size(), false);
    s.mode = detail::RecordsetState::Editing;
}

void Recordset::AddNew() {
    auto& s = Open(s_);
    if (!s.updatable) throw DaoError(ErrNotUpdatable, "Operation is not supported: the recordset is not updatable.");
    s.buffer.assign(s.types.size(), QVariant());
    s.changed.assign(s.types.size(), false);
    s.mode = detail::RecordsetState::Adding;
}

void Recordset::Update() {
    auto& s = Open(s_);
    if (s.mode == detail::RecordsetState::None)
        throw DaoError(ErrUpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit.");
    // Finish reading first, so the write cannot move rows under a running scan.
    s.FetchAll();
    const bool editando = s.mode == detail::RecordsetState::Editing;
    int n = 0;
    for (const bool c : s.changed) n += c;
    if (editando && n == 0) {
        s.mode = detail::RecordsetState::None;
        return;
    }
    Ejecuta(*s.db, s.plan->TextoEscritura(!editando, s.changed), n + (editando ? 1 : 0), [&s, editando](sqlite3_stmt* st) {
        int k = 0;
        for (size_t i = 0; i < s.changed.size(); ++i)
            if (s.changed[i]) Bind(st, ++k, s.buffer[i]);
        if (editando) sqlite3_bind_int64(st, k + 1, s.rowids[s.pos]);
    });
    if (editando) s.Keep(s.pos, s.buffer);
    s.mode = detail::RecordsetState::None;
}

void Recordset::Close() {
    if (s_) s_->Release();
    s_.reset();
}

// ---- Database -------------------------------------------------------------------------

Database::Database() = default;

bool Database::IsOpen() const { return s_ && s_->db; }
QString Database::Name() const { return s_ ? s_->path : QString(); }
bool Database::Exclusive() const { return s_ && s_->exclusive; }

void Database::SetBusyWait(int ms) {
    if (s_ && s_->db) sqlite3_busy_timeout(s_->db, ms);
}

namespace {
detail::DatabaseState& Open(const std::shared_ptr<detail::DatabaseState>& s) {
    if (!s || !s->db) throw DaoError(3420, "Object invalid or no longer set.");
    return *s;
}

// Only a plain select from one table can be written back row by row.
bool LooksPlainSelect(const QString& sql) {
    static const QRegularExpression start("^\\s*SELECT\\s", QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression excluded("\\b(DISTINCT|GROUP\\s+BY|UNION|INTERSECT|EXCEPT|JOIN|HAVING)\\b",
                                             QRegularExpression::CaseInsensitiveOption);
    return start.match(sql).hasMatch() && !excluded.match(sql).hasMatch();
}

// Works out how a query text is read: with the row id in front when it selects from one
// table only, so its rows can be written back.
detail::Plan Plan(detail::DatabaseState& d, const QString& sql, bool writable) {
    detail::Plan plan;
    sqlite3_stmt* st = nullptr;
    if (writable && LooksPlainSelect(sql)) {
        static const QRegularExpression select("^\\s*SELECT\\s", QRegularExpression::CaseInsensitiveOption);
        QString withId = sql;
        withId.replace(select, "SELECT rowid AS \"__rowid__\", ");
        try {
            st = d.Take(withId);
            plan.sql = withId;
            plan.firstColumn = 1;
        } catch (const DaoError&) {
            st = nullptr;  // more than one table: read-only
        }
    }
    if (!st) {
        st = d.Take(sql);
        plan.sql = sql;
    }
    const int n = sqlite3_column_count(st);
    QString table;
    bool oneTable = plan.firstColumn == 1 && n > 1;
    for (int c = plan.firstColumn; c < n; ++c) {
        detail::Column col;
        col.name = QString::fromUtf8(sqlite3_column_name(st, c));
        const char* origin = sqlite3_column_origin_name(st, c);
        const char* tab = sqlite3_column_table_name(st, c);
        const char* decl = sqlite3_column_decltype(st, c);
        if (origin) col.origin = QString::fromUtf8(origin);
        if (tab) col.table = QString::fromUtf8(tab);
        if (decl) col.type = TypeFromDeclared(QString::fromUtf8(decl));
        if (!tab || (!table.isEmpty() && table != col.table)) oneTable = false;
        if (tab) table = col.table;
        plan.cols.push_back(col);
    }
    plan.updatable = oneTable;
    plan.table = table;
    if (oneTable) {
        QStringList names;
        for (const detail::Column& c : plan.cols) names << "\"" + QString(c.origin).replace("\"", "\"\"") + "\"";
        plan.rowSql = "SELECT " + names.join(", ") + " FROM \"" + QString(table).replace("\"", "\"\"") +
                      "\" WHERE rowid = ?";
    }
    d.Give(plan.sql, st);
    if (!oneTable && plan.firstColumn == 1) {
        // Not writable after all: read without the row id.
        plan.sql = sql;
        plan.firstColumn = 0;
        d.Give(sql, d.Take(sql));
    }
    return plan;
}
}  // namespace

Recordset Database::OpenRecordset(const QString& sql, const QVariantList& params, int type) {
    auto& d = Open(s_);
    auto rs = std::make_unique<detail::RecordsetState>();
    rs->db = s_;
    rs->params = params;
    rs->forwardOnly = type == dbOpenForwardOnly;

    // What a query text is (its columns, whether it can be written back) is worked out once.
    // A forward-only read is never written back: its plan reads the text as it stands.
    const QString key = rs->forwardOnly ? QStringLiteral("\x01") + sql : sql;
    auto known = d.plans.find(key);
    if (known == d.plans.end())
        known = d.plans.insert(key, std::make_shared<const detail::Plan>(Plan(d, sql, !rs->forwardOnly)));
    rs->plan = known.value();
    const detail::Plan& plan = *rs->plan;
    rs->sql = plan.sql;
    rs->firstColumn = plan.firstColumn;
    rs->updatable = plan.updatable;
    rs->table = plan.table;
    rs->types.reserve(plan.cols.size());
    for (const detail::Column& c : plan.cols) rs->types.push_back(c.type);
    rs->st = d.Take(plan.sql);
    d.recordsets.insert(rs.get());

    if (sqlite3_bind_parameter_count(rs->st) != params.size())
        throw DaoError(ErrFieldNotInQuery,
                       QString("Too few or too many parameters: expected %1, got %2.")
                           .arg(sqlite3_bind_parameter_count(rs->st)).arg(params.size()));
    for (int i = 0; i < params.size(); ++i) Bind(rs->st, i + 1, params[i]);

    Recordset result;
    result.s_ = std::move(rs);
    result.s_->AtRow();  // stand on the first row
    return result;
}

long Database::Execute(const QString& sql, const QVariantList& params) {
    return Ejecuta(Open(s_), sql, params.size(), [&params](sqlite3_stmt* st) {
        for (int i = 0; i < params.size(); ++i) Bind(st, i + 1, params[i]);
    });
}

long Database::ExecuteSecureDelete(const QString& sql, const QVariantList& params, bool* completo) {
    auto& d = Open(s_);
    // Some builds delete securely by default: the setting found is the one left behind.
    int antes = 0;
    sqlite3_stmt* consulta = nullptr;
    if (sqlite3_prepare_v2(d.db, "PRAGMA secure_delete", -1, &consulta, nullptr) == SQLITE_OK &&
        sqlite3_step(consulta) == SQLITE_ROW)
        antes = sqlite3_column_int(consulta, 0);
    sqlite3_finalize(consulta);
    const QByteArray restaura = "PRAGMA secure_delete=" + QByteArray::number(antes);
    sqlite3_exec(d.db, "PRAGMA secure_delete=1", nullptr, nullptr, nullptr);
    long n = 0;
    try {
        n = Execute(sql, params);
    } catch (...) {
        sqlite3_exec(d.db, restaura.constData(), nullptr, nullptr, nullptr);
        throw;
    }
    sqlite3_exec(d.db, restaura.constData(), nullptr, nullptr, nullptr);
    // In WAL mode the file keeps the page as it was until a checkpoint copies the new one
    // over it. Inside a transaction nothing is committed yet: the caller checkpoints later.
    int rc = SQLITE_OK;
    if (d.transDepth == 0) rc = sqlite3_wal_checkpoint_v2(d.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (completo) *completo = d.transDepth == 0 && rc == SQLITE_OK;
    return n;
}

std::vector<TableDefField> Database::TableFields(const QString& table) {
    Recordset t = OpenRecordset("SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name = ? COLLATE NOCASE", {table});
    if (t.Eof()) throw DaoError(ErrItemNotFound, "Item not found in this collection: " + table);
    const QString real = t.Fields(0).Value().toString();
    t.Close();
    std::vector<TableDefField> fields;
    Recordset rs = OpenRecordset("SELECT name, type FROM pragma_table_info(?)", {real});
    for (; !rs.Eof(); rs.MoveNext())
        fields.push_back({rs.Fields(0).Value().toString(), TypeFromDeclared(rs.Fields(1).Value().toString())});
    return fields;
}

QString Database::TableDefFieldName(const QString& table, const QString& field) {
    for (const TableDefField& f : TableFields(table))
        if (f.Name.compare(field, Qt::CaseInsensitive) == 0) return f.Name;
    throw DaoError(ErrItemNotFound, "Item not found in this collection: " + field);
}

void Database::BeginTrans() {
    auto& d = Open(s_);
    d.WalBeforeWriting();  // a transaction is held to write; the mode cannot change inside it
    Execute(d.transDepth == 0 ? QStringLiteral("BEGIN") : QString("SAVEPOINT t%1").arg(d.transDepth));
    ++d.transDepth;
}

void Database::CommitTrans() {
    auto& d = Open(s_);
    if (d.transDepth == 0) throw DaoError(ErrNoTransaction, "You tried to commit or rollback without first beginning a transaction.");
    --d.transDepth;
    Execute(d.transDepth == 0 ? QStringLiteral("COMMIT") : QString("RELEASE t%1").arg(d.transDepth));
}

void Database::Rollback() {
    auto& d = Open(s_);
    if (d.transDepth == 0) throw DaoError(ErrNoTransaction, "You tried to commit or rollback without first beginning a transaction.");
    --d.transDepth;
    if (d.transDepth == 0) {
        Execute(QStringLiteral("ROLLBACK"));
    } else {
        Execute(QString("ROLLBACK TO t%1").arg(d.transDepth));
        Execute(QString("RELEASE t%1").arg(d.transDepth));
    }
}

void Database::Close() {
    if (!s_) return;
    if (s_->db && s_->transDepth > 0) {
        sqlite3_exec(s_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        s_->transDepth = 0;
    }
    s_->Close();
}

// ---- Opening --------------------------------------------------------------------------

namespace detail {

Database OpenDatabaseFile(const QString& path, bool exclusive, bool readOnly) {
    DBEngine::Instance();
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // An empty path never reaches stat(), so errno says nothing about it.
    if (path.isEmpty()) throw DaoError(ErrFileNotFound, "Could not find file ''.");
    if (::stat(native.constData(), &info) != 0) {
        if (errno == EACCES) throw DaoError(exclusive ? ErrPermissionDenied : ErrCannotOpenFile, "Permission denied: '" + path + "'.");
        throw DaoError(ErrFileNotFound, "Could not find file '" + path + "'.");
    }
    if (S_ISDIR(info.st_mode)) throw DaoError(ErrCannotOpenFile, "'" + path + "' is a folder, not a database file.");
    // A file without any write bit is the read-only file of the old platform, for root too.
    const bool noWriteBit = !readOnly && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    int fd = -1;
    // A file put in the path's place by a rename meanwhile (a backup restored): a lock
    // taken on the file that was there before is no lock on the file there now.
    for (int attempt = 0;; ++attempt) {
        fd = noWriteBit ? -1 : ::open(native.constData(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
        if (fd < 0) {
            const QString why = noWriteBit ? QStringLiteral("the file is read-only") : QString::fromLocal8Bit(strerror(errno));
            if (exclusive) throw DaoError(ErrPermissionDenied, "Permission denied: '" + path + "' (" + why + ").");
            throw DaoError(ErrCannotOpenFile, "Cannot open the file '" + path +
                                                  (readOnly ? "' for reading: " : "' for reading and writing: ") + why + ".");
        }
        LockFdTaken(fd);
        if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            LockFdReleased(fd);
            throw DaoError(ErrAlreadyOpen, "Could not use '" + path + "'; file already in use.");
        }
        struct stat locked {}, now {};
        if (::fstat(fd, &locked) == 0 && ::stat(native.constData(), &now) == 0 && locked.st_dev == now.st_dev &&
            locked.st_ino == now.st_ino)
            break;
        LockFdReleased(fd);
        if (attempt == 10) throw DaoError(ErrAlreadyOpen, "Could not use '" + path + "'; file already in use.");
    }
    // Check the header before the engine touches the file, so a stranger is never written to.
    char header[16] = {};
    const ssize_t got = ::pread(fd, header, sizeof header, 0);
    if (got != static_cast<ssize_t>(sizeof header) || memcmp(header, "SQLite format 3", 16) != 0) {
        LockFdReleased(fd);
        throw DaoError(ErrUnrecognizedFormat, "Unrecognized database format '" + path + "'.");
    }

    auto state = std::make_shared<detail::DatabaseState>();
    state->path = path;
    state->exclusive = exclusive;
    state->lockFd = fd;
    state->walPending = !readOnly;
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(native.constData(), &state->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = state->db ? QString::fromUtf8(sqlite3_errmsg(state->db)) : QString();
        state->Close();
        ThrowIfJournalInClosedFolder(path, rc);
        ThrowSqlite(nullptr, rc, msg, path);
    }
    sqlite3_busy_timeout(state->db, EstadoPruebas().esperaOcupadoMs);
    sqlite3_extended_result_codes(state->db, 0);
    // Reading the schema proves it is a database; nothing in the file changes here.
    char* err = nullptr;
    const int rc2 = sqlite3_exec(state->db, "SELECT count(*) FROM sqlite_master; PRAGMA synchronous=NORMAL;",
                                 nullptr, nullptr, &err);
    if (rc2 != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString();
        sqlite3_free(err);
        state->Close();
        if ((rc2 & 0xff) == SQLITE_NOTADB || (rc2 & 0xff) == SQLITE_CORRUPT)
            throw DaoError(ErrUnrecognizedFormat, "Unrecognized database format '" + path + "'.");
        ThrowIfJournalInClosedFolder(path, rc2);
        ThrowSqlite(nullptr, rc2, msg, path);
    }
    Database db;
    db.s_ = state;
    return db;
}

sqlite3* Connection(const Database& db) {
    if (!db.s_ || !db.s_->db) throw DaoError(3420, "Object invalid or no longer set: the database is not open.");
    return db.s_->db;
}

int FileDescriptor(const Database& db) {
    if (!db.s_ || db.s_->lockFd < 0) throw DaoError(3420, "Object invalid or no longer set: the database is not open.");
    return db.s_->lockFd;
}

}  // namespace detail

// ---- Workspace ------------------------------------------------------------------------

Workspace::Workspace() = default;

QString Workspace::Name() const { return s_ ? s_->name : QString(); }
bool Workspace::IsOpen() const { return s_ && s_->open; }

Database Workspace::OpenDatabase(const QString& path, bool exclusive, bool readOnly) {
    if (!s_ || !s_->open) throw DaoError(3420, "Object invalid or no longer set: the workspace is not open.");
    Database db = detail::OpenDatabaseFile(path, exclusive, readOnly);
    // Forget databases closed meanwhile.
    std::erase_if(s_->databases, [](const Database& d) { return !d.IsOpen(); });
    s_->databases.push_back(db);
    return db;
}

void Workspace::Close() {
    if (!s_) return;
    for (Database& db : s_->databases) db.Close();
    s_->databases.clear();
    s_->open = false;
}

// ---- Engine ---------------------------------------------------------------------------

DBEngine::DBEngine() {
    default_.s_ = std::make_shared<detail::WorkspaceState>();
    default_.s_->name = "#Default Workspace#";
}

DBEngine& DBEngine::Instance() {
    if (EstadoPruebas().falloArranque || sqlite3_initialize() != SQLITE_OK)
        throw DaoError(ErrEngineCannotStart, "Couldn't initialize the database engine.");
    static DBEngine engine;
    return engine;
}

void InjectStartFailureForTest(bool fail) { EstadoPruebas().falloArranque = fail; }

void SetBusyWaitForTest(int ms) { EstadoPruebas().esperaOcupadoMs = ms; }

Workspace DBEngine::CreateWorkspace(const QString& name, const QString& user, const QString& password, int type) {
    if (user.compare("admin", Qt::CaseInsensitive) != 0 || !password.isEmpty())
        throw DaoError(3029, "Not a valid account name or password.");
    if (type != 2) throw DaoError(3251, "Operation is not supported for this type of workspace.");
    Workspace ws;
    ws.s_ = std::make_shared<detail::WorkspaceState>();
    ws.s_->name = name;
    return ws;
}

Workspace& DBEngine::DefaultWorkspace() {
    if (!default_.s_->open) default_.s_->open = true;
    return default_;
}

Database DBEngine::OpenDatabase(const QString& path, bool exclusive, bool readOnly) {
    return DefaultWorkspace().OpenDatabase(path, exclusive, readOnly);
}

Database DBEngine::CreateDatabase(const QString& path) {
    if (QFile::exists(path)) throw DaoError(3204, "Database '" + path + "' already exists.");
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // An empty file is no database yet: writing the schema version makes it one.
    const int rc2 = rc == SQLITE_OK ? sqlite3_exec(db, "PRAGMA user_version=1;", nullptr, nullptr, nullptr) : rc;
    sqlite3_close_v2(db);
    if (rc2 != SQLITE_OK) throw DaoError(ErrCannotOpenFile, "Cannot create the database '" + path + "'.");
    return DefaultWorkspace().OpenDatabase(path, false);
}

}  // namespace dao
