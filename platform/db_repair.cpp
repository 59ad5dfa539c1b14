/*
 * Repairs a damaged SQLite database file in place and keeps a copy of the file as it was.
 * RepairInPlace takes a shared flock on the resolved file and lets SQLite roll back any journal
 * left by a crash. Read then gathers what can be saved: the schema and rows through SQLite and,
 * where SQLite stops, records parsed straight from the file's b-tree pages by Pages, plus table
 * leaves that no root reaches. Build puts all of that into a fresh database in memory with the
 * file's page size, encoding and header numbers, and checks it with integrity_check. Only then is
 * the damaged file copied aside by KeepCopy and the sound content written onto the file with
 * SQLite's backup; if that fails or the file still reads as damaged, the file's bytes are replaced
 * with a serialized image.
 */
#include "platform/db_repair.h"

#include "platform/db.h"
#include "platform/fichero.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dao {

// Total rows written into the repaired database, over every table of the report.
long RepairReport::Rows() const {
    long n = 0;
    for (const Table& t : tables) n += t.rows;
    return n;
}

// Tables that got at least one row back; a table made again empty does not count.
long RepairReport::TablesWithRows() const {
    return long(std::count_if(tables.begin(), tables.end(), [](const Table& t) { return t.rows > 0; }));
}

// Both a damaged file (3049) and a file not recognised as a database (3343) count as damage to
// repair.
bool IsDamageError(int number) { return number == ErrDamaged || number == ErrUnrecognizedFormat; }

namespace {


// The low byte of a result code is its primary code, so any extended form of SQLITE_CORRUPT or
// SQLITE_NOTADB matches as well.
bool IsDamageCode(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }

// The default error is read from errno at the call; callers that make another system call first
// pass the number they saved.
[[noreturn]] void AccessError(const QString& what, int error = errno) {
    throw DaoError(ErrPathFileAccess, "Path/File access error: " + what + " (" + fichero::DescripcionError(error) + ").");
}

// One connection, closed whatever happens.
class Connection {
public:
    // On failure the handle SQLite may still have allocated is closed and get() gives null, with
    // the code kept for openError().
    Connection(const QString& path, int flags) {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            rc_ = rc;
            sqlite3_close_v2(db_);
            db_ = nullptr;
            return;
        }
        // Plain result codes and the engine's default busy wait, so a lock held by another program
        // is waited for before SQLITE_BUSY comes back.
        sqlite3_extended_result_codes(db_, 0);
        sqlite3_busy_timeout(db_, DBEngine::DefaultBusyWaitMs);
    }
    ~Connection() { sqlite3_close_v2(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* get() const { return db_; }
    int openError() const { return rc_; }
    // Result code only; SQLite's error text is not kept.
    int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* db_ = nullptr;
    int rc_ = SQLITE_OK;
};

class Statement {
public:
    // Prepare errors are kept, not thrown; ok() also needs a statement, which SQLite leaves null
    // for text with nothing to run.
    Statement(sqlite3* db, const QString& sql) {
        const QByteArray text = sql.toUtf8();
        rc_ = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st_, nullptr);
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return rc_ == SQLITE_OK && st_; }
    int prepareError() const { return rc_; }
    sqlite3_stmt* get() const { return st_; }

private:
    sqlite3_stmt* st_ = nullptr;
    int rc_ = SQLITE_OK;
};

// Identifier quoting: inner double quotes are doubled, so a"b becomes "a""b".
QString Quoted(const QString& name) { return "\"" + QString(name).replace('"', "\"\"") + "\""; }

// ---- What was read ---------------------------------------------------------------------

// A value as the file holds it.
struct Value {
    // One of SQLite's storage classes, with the field that holds its value.
    enum Kind { Null, Integer, Real, Text, Blob } kind = Null;
    qint64 i = 0;
    double r = 0;
    QByteArray bytes;  // text in UTF-8, or a blob
};
using Row = std::vector<Value>;

struct SchemaEntry {
    QString type, name, table, sql;
    qint64 rootpage = 0;       // 0: not known
    bool fromProject = false;  // the project's schema, not the file's: nothing of it to read by SQL
};

// Everything gathered for one table: its columns as Describe finds them and its rows from SQLite
// and from the pages.
struct TableRead {
    SchemaEntry entry;
    bool sqlComplete = false;        // SQLite read every row
    bool pagesWhole = false;         // every page of its b-tree was read from the file
    std::map<qint64, Row> rows;      // by rowid; rows read by SQLite first
    std::vector<Row> rowsNoRowid;    // a table without rowid, as SQLite read it
    int columns = 0;
    int aliasColumn = -1;            // the INTEGER PRIMARY KEY column, which is the rowid
    QStringList columnNames;
    bool withoutRowid = false;
};

// Text and blobs are copied out at once, since SQLite's pointers last only until the statement
// moves on.
Value FromColumn(sqlite3_stmt* st, int i) {
    Value v;
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: v.kind = Value::Integer; v.i = sqlite3_column_int64(st, i); break;
    case SQLITE_FLOAT: v.kind = Value::Real; v.r = sqlite3_column_double(st, i); break;
    case SQLITE_TEXT:
        v.kind = Value::Text;
        v.bytes = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
        break;
    case SQLITE_BLOB:
        v.kind = Value::Blob;
        v.bytes = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
        break;
    default: break;
    }
    return v;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the Value may go before the statement runs.
void Bind(sqlite3_stmt* st, int index, const Value& v) {
    switch (v.kind) {
    case Value::Integer: sqlite3_bind_int64(st, index, v.i); break;
    case Value::Real: sqlite3_bind_double(st, index, v.r); break;
    case Value::Text: sqlite3_bind_text(st, index, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT); break;
    case Value::Blob: sqlite3_bind_blob(st, index, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT); break;
    default: sqlite3_bind_null(st, index); break;
    }
}

// The rows of a query with the rowid first, by rowid from the first on and, past a
// read error, from the last back down to the last one read: what a damaged page leaves.
// True when the first pass read every row.
bool ReadByRowid(sqlite3* db, const QString& from, int columns,
                 const std::function<void(qint64, Row&&)>& take) {
    // Rowid of the last row the forward pass delivered; the backward pass stops above it.
    std::optional<qint64> last;
    auto pass = [&](const QString& sql, bool backward) {
        Statement st(db, sql);
        if (!st.ok()) return false;
        // The backward text has its placeholder only when the forward pass read a row, and only
        // then is it bound.
        if (backward && last) sqlite3_bind_int64(st.get(), 1, *last);
        for (;;) {
            const int rc = sqlite3_step(st.get());
            if (rc == SQLITE_DONE) return true;
            if (rc != SQLITE_ROW) return false;
            const qint64 rowid = sqlite3_column_int64(st.get(), 0);
            Row row;
            // At most `columns` values after the rowid; a select yielding more keeps only the
            // first ones.
            const int n = std::min(columns, sqlite3_column_count(st.get()) - 1);
            for (int i = 0; i < n; ++i) row.push_back(FromColumn(st.get(), i + 1));
            if (!backward) last = rowid;
            take(rowid, std::move(row));
        }
    };
    // Worked example: rowids 1 to 100 with a bad page holding 41 to 60. The forward pass delivers
    // 1 to 40 and fails, so last is 40; the backward pass delivers 100 down to 61 and fails on the
    // same page, leaving 41 to 60 to the page reader. With no row read forward, the backward pass
    // walks the whole table.
    if (pass("SELECT rowid, * FROM " + from + " ORDER BY rowid", false)) return true;
    pass("SELECT rowid, * FROM " + from + (last ? " WHERE rowid > ?" : QString()) + " ORDER BY rowid DESC", true);
    // Even a backward pass that completes leaves the result false: rows between the two passes may
    // be missing.
    return false;
}

// ---- The file's pages ------------------------------------------------------------------

// Reads the file's b-trees from its bytes, for what SQLite cannot reach through them.
class Pages {
public:
    // The page size the file's header gives; 0 when the header is lost.
    static int HeaderPageSize(const QByteArray& bytes) {
        // The 16 bytes compared include the literal's closing zero byte. The big-endian size at
        // offset 16 is 1 for 65536, so 0x1000 gives 4096, and only a power of two from 512 to
        // 65536 is accepted.
        const auto* d = reinterpret_cast<const quint8*>(bytes.constData());
        if (bytes.size() < 100 || std::memcmp(d, "SQLite format 3", 16) != 0) return 0;
        const int size = Be16(d + 16) == 1 ? 65536 : int(Be16(d + 16));
        return size >= 512 && size <= 65536 && (size & (size - 1)) == 0 ? size : 0;
    }

    // With a readable header, the usable size leaves out the reserved bytes per page given at
    // offset 20, and the encoding, user version and application id are taken for Build to copy; a
    // usable size under 480 counts as no header.
    explicit Pages(QByteArray bytes) : bytes_(std::move(bytes)) {
        const auto* d = Data(0);
        if (const int size = HeaderPageSize(bytes_)) {
            pageSize_ = size;
            usable_ = size - d[20];
            headerValid_ = usable_ >= 480;
            encoding_ = int(Be32(d + 56));
            userVersion_ = qint32(Be32(d + 60));
            applicationId_ = qint32(Be32(d + 68));
        }
        // Without a header the page size is guessed and no bytes are taken as reserved.
        if (!headerValid_) GuessPageSize();
        // Whole pages only; ReadPages has already filled a cut-off tail up to a full page.
        pageCount_ = pageSize_ ? qint64(bytes_.size() / pageSize_) : 0;
        // The free list's first trunk comes from the header, so the free list is marked only when
        // the header is valid.
        if (headerValid_) MarkFreelist();
    }

    int PageSize() const { return pageSize_; }
    bool HeaderValid() const { return headerValid_; }
    int Encoding() const { return encoding_; }
    qint32 UserVersion() const { return userVersion_; }
    qint32 ApplicationId() const { return applicationId_; }
    qint64 PageCount() const { return pageCount_; }

    // Every page of the b-tree under root: its table leaves go to leaves. True when every
    // page it reached was sound.
    bool Walk(qint64 root, std::vector<qint64>* leaves) {
        // Depth-first with its own stack, so a deep or looping tree cannot overflow the call
        // stack. A page met twice (a loop, or a page shared by two parents) or one whose header
        // does not check out makes the walk not whole and is not followed.
        std::vector<qint64> stack{root};
        QSet<qint64> seen;
        bool whole = true;
        while (!stack.empty()) {
            const qint64 n = stack.back();
            stack.pop_back();
            if (seen.contains(n)) {
                whole = false;
                continue;
            }
            seen.insert(n);
            const std::optional<Header> h = ReadHeader(n);
            if (!h) {
                whole = false;
                continue;
            }
            // Every page reached with a sound header becomes owned, which is what keeps it out of
            // Orphans; walks must therefore come before Orphans.
            owned_.insert(n);
            // Type 13 is a table leaf. Types 5 and 2 are inner pages whose cells each start with a
            // child page number, followed by the right-most child from the header; the other
            // accepted type, 10, has no children to follow.
            if (h->type == 13) {
                if (leaves) leaves->push_back(n);
            } else if (h->type == 5 || h->type == 2) {
                const quint8* p = Page(n);
                for (int c = 0; c < h->cells; ++c) stack.push_back(Be32(p + CellOffset(n, *h, c)));
                stack.push_back(h->right);
            }
        }
        return whole;
    }

    // Table leaf pages no b-tree of the schema reaches, nor the free list.
    std::vector<qint64> Orphans() {
        // Meaningful only after every Walk and the LeafRows calls that mark overflow pages, since
        // it scans every page for table leaves not owned.
        std::vector<qint64> orphans;
        for (qint64 n = 1; n <= pageCount_; ++n) {
            if (owned_.contains(n)) continue;
            const std::optional<Header> h = ReadHeader(n);
            if (h && h->type == 13) orphans.push_back(n);
        }
        return orphans;
    }

    // The rows of a table leaf page whose records parse whole; a cell that does not is left.
    std::vector<std::pair<qint64, Row>> LeafRows(qint64 n) {
        std::vector<std::pair<qint64, Row>> rows;
        const std::optional<Header> h = ReadHeader(n);
        if (!h || h->type != 13) return rows;
        const quint8* p = Page(n);
        for (int c = 0; c < h->cells; ++c) {
            int at = CellOffset(n, *h, c);
            quint64 payload = 0, rowid = 0;
            if (!Varint(p, usable_, at, payload) || !Varint(p, usable_, at, rowid)) continue;
            std::optional<QByteArray> record = Payload(p, at, payload);
            if (!record) continue;
            std::optional<Row> row = Record(*record);
            if (row) rows.emplace_back(qint64(rowid), std::move(*row));
        }
        return rows;
    }

private:
    struct Header {
        int type = 0, cells = 0;
        qint64 right = 0;
        int offset = 0;  // of the page header: 100 on the first page
    };

    const quint8* Data(qint64 offset) const { return reinterpret_cast<const quint8*>(bytes_.constData()) + offset; }
    // Pages count from 1; page n starts (n-1) page sizes into the bytes.
    const quint8* Page(qint64 n) const { return Data((n - 1) * pageSize_); }
    static quint32 Be16(const quint8* p) { return quint32(p[0]) << 8 | p[1]; }
    static quint32 Be32(const quint8* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }

    // SQLite's varint: up to eight bytes give seven bits each while the high bit is set, and a
    // ninth gives all eight. Example: 0x81 0x00 gives 1, then 1<<7|0 = 128. False when it would
    // read at or past end.
    static bool Varint(const quint8* p, int end, int& at, quint64& value) {
        value = 0;
        for (int i = 0; i < 9; ++i) {
            if (at >= end) return false;
            const quint8 b = p[at++];
            if (i == 8) {
                value = (value << 8) | b;
                return true;
            }
            value = (value << 7) | (b & 0x7f);
            if (!(b & 0x80)) return true;
        }
        return true;
    }

    // Checks only the header and the cell pointer array against the usable size: the page number,
    // one of the four b-tree types, a pointer array that fits, a content area that starts after
    // it, and each cell offset after the array with at least four bytes before the end.
    std::optional<Header> ReadHeader(qint64 n) const {
        if (n < 1 || n > pageCount_) return std::nullopt;
        const quint8* p = Page(n);
        Header h;
        // Page 1 carries the 100-byte file header before its page header; cell offsets still count
        // from the page's start.
        h.offset = n == 1 ? 100 : 0;
        const quint8* q = p + h.offset;
        h.type = q[0];
        if (h.type != 2 && h.type != 5 && h.type != 10 && h.type != 13) return std::nullopt;
        h.cells = int(Be16(q + 3));
        // Inner pages have a 12-byte header ending in the right-most child pointer; leaves have an
        // 8-byte one.
        const int size = h.type == 2 || h.type == 5 ? 12 : 8;
        if (size == 12) h.right = Be32(q + 8);
        const int pointers = h.offset + size;
        if (pointers + 2 * h.cells > usable_) return std::nullopt;
        // A stored content start of 0 means 65536.
        const int content = Be16(q + 5) == 0 ? 65536 : int(Be16(q + 5));
        if (h.cells > 0 && (content < pointers + 2 * h.cells || content > usable_)) return std::nullopt;
        for (int c = 0; c < h.cells; ++c) {
            const int at = int(Be16(p + pointers + 2 * c));
            if (at < pointers + 2 * h.cells || at >= usable_ - 4) return std::nullopt;
        }
        return h;
    }

    // Relies on a header ReadHeader has checked, so the offset read lies within the page.
    int CellOffset(qint64 n, const Header& h, int c) const {
        const int size = h.type == 2 || h.type == 5 ? 12 : 8;
        return int(Be16(Page(n) + h.offset + size + 2 * c));
    }

    // A table leaf cell's whole payload, from the page and its overflow pages.
    std::optional<QByteArray> Payload(const quint8* p, int at, quint64 size) {
        // A payload larger than every usable byte of the file cannot be real, and would otherwise
        // size an allocation.
        if (size > quint64(pageCount_) * quint64(usable_)) return std::nullopt;
        // How much of the payload stays on the leaf, as SQLite splits it. Worked example with
        // usable 4096 and a payload of 10000: X is 4061, M is 4084*32/255-23 = 489, and K is 489 +
        // (9511 % 4092) = 1816, which fits under X. So 1816 bytes stay on the leaf and 8184 go to
        // exactly two overflow pages.
        const qint64 x = usable_ - 35;
        qint64 local = qint64(size);
        if (local > x) {
            const qint64 m = ((usable_ - 12) * 32 / 255) - 23;
            const qint64 k = m + ((qint64(size) - m) % (usable_ - 4));
            local = k <= x ? k : m;
        }
        if (at + local > usable_) return std::nullopt;
        QByteArray out(reinterpret_cast<const char*>(p + at), int(local));
        if (local == qint64(size)) return out;
        // The first overflow page number is the four bytes right after the local part.
        if (at + local + 4 > usable_) return std::nullopt;
        qint64 next = Be32(p + at + local);
        QSet<qint64> seen;
        while (out.size() < qint64(size)) {
            // A chain that ends (0), leaves the file or loops before the payload is whole yields
            // no payload.
            if (next < 1 || next > pageCount_ || seen.contains(next)) return std::nullopt;
            seen.insert(next);
            const quint8* o = Page(next);
            // Each overflow page holds its next page number in its first four bytes and up to
            // usable-4 bytes of payload.
            const qint64 take = std::min<qint64>(usable_ - 4, qint64(size) - out.size());
            out.append(reinterpret_cast<const char*>(o + 4), int(take));
            // Overflow pages become owned so that Orphans does not scan them as leaves.
            owned_.insert(next);
            next = Be32(o);
        }
        return out;
    }

    // A record whose header and body agree to the byte; anything else is not one.
    std::optional<Row> Record(const QByteArray& r) const {
        const auto* p = reinterpret_cast<const quint8*>(r.constData());
        const int end = int(r.size());
        int at = 0;
        quint64 headerSize = 0;
        // The header size may not be smaller than its own varint nor reach past the record's end.
        if (!Varint(p, end, at, headerSize) || headerSize < quint64(at) || headerSize > quint64(end)) return std::nullopt;
        std::vector<quint64> types;
        while (at < int(headerSize)) {
            quint64 t = 0;
            // Serial types 10 and 11 are reserved, so a record naming them is not one.
            if (!Varint(p, int(headerSize), at, t) || t == 10 || t == 11) return std::nullopt;
            types.push_back(t);
        }
        if (at != int(headerSize)) return std::nullopt;
        qint64 body = qint64(headerSize);
        Row row;
        for (quint64 t : types) {
            // Bytes per serial type below 10: 0 is null; 1 to 6 are integers of 1, 2, 3, 4, 6 and
            // 8 bytes; 7 is an 8-byte float; 8 and 9 are the constants 0 and 1. From 12 on the
            // length is (t-12)/2, even for a blob and odd for text, so 19 is three bytes of text.
            static const int sizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
            const qint64 n = t < 10 ? sizes[t] : qint64((t - 12) / 2);
            if (body + n > end) return std::nullopt;
            const quint8* v = p + body;
            Value value;
            if (t >= 1 && t <= 6) {
                // Big-endian and sign-extended from the first byte: 0xff 0xfe as a 2-byte integer
                // gives -2.
                qint64 i = qint8(v[0]);
                for (int k = 1; k < n; ++k) i = (i << 8) | v[k];
                value.kind = Value::Integer;
                value.i = i;
            } else if (t == 7) {
                quint64 bits = 0;
                // The 8 bytes are the double's bit pattern, big-endian, copied into a host double.
                for (int k = 0; k < 8; ++k) bits = (bits << 8) | v[k];
                double d;
                std::memcpy(&d, &bits, sizeof d);
                value.kind = Value::Real;
                value.r = d;
            } else if (t == 8 || t == 9) {
                value.kind = Value::Integer;
                value.i = t == 9;
            } else if (t >= 12) {
                const QByteArray raw(reinterpret_cast<const char*>(v), int(n));
                value.kind = t % 2 == 0 ? Value::Blob : Value::Text;
                // Text ends up as UTF-8 whatever the file's encoding: encoding 2 is read as UTF-16
                // in the host's byte order, and 3 with each byte pair swapped first.
                if (value.kind == Value::Text && encoding_ == 2)
                    value.bytes = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2).toUtf8();
                else if (value.kind == Value::Text && encoding_ == 3) {
                    QByteArray swapped = raw;
                    for (int k = 0; k + 1 < swapped.size(); k += 2) std::swap(swapped[k], swapped[k + 1]);
                    value.bytes = QString::fromUtf16(reinterpret_cast<const char16_t*>(swapped.constData()), swapped.size() / 2).toUtf8();
                } else {
                    value.bytes = raw;
                }
            }
            body += n;
            row.push_back(std::move(value));
        }
        // Bytes left over after the last field also mean it is not a record.
        if (body != end) return std::nullopt;
        return row;
    }

    // With the first page lost, the size whose pages look most like b-tree pages.
    void GuessPageSize() {
        // Each candidate size is tried on pages 2 onward, and the one with the most sound b-tree
        // headers wins; since only a larger count replaces the best, 4096 wins a tie. A file
        // smaller than two pages of every size leaves the size at 0 and no pages to read.
        int best = 0;
        qint64 bestCount = -1;
        for (int size : {4096, 1024, 2048, 8192, 16384, 32768, 65536, 512}) {
            if (bytes_.size() < 2 * size) continue;
            pageSize_ = usable_ = size;
            pageCount_ = bytes_.size() / size;
            qint64 count = 0;
            for (qint64 n = 2; n <= pageCount_; ++n)
                if (ReadHeader(n)) ++count;
            if (count > bestCount) best = size, bestCount = count;
        }
        pageSize_ = usable_ = best;
    }

    // Free-list trunk and leaf pages are marked owned, so a freed page that still parses as a
    // table leaf is not taken for an orphan. Each trunk holds the next trunk at offset 0, its leaf
    // count at 4 (clamped to what fits) and the leaf numbers from 8; a loop or an out-of-range
    // trunk ends the list.
    void MarkFreelist() {
        qint64 trunk = Be32(Data(32));
        QSet<qint64> seen;
        while (trunk >= 1 && trunk <= pageCount_ && !seen.contains(trunk)) {
            seen.insert(trunk);
            owned_.insert(trunk);
            const quint8* p = Page(trunk);
            const quint32 count = std::min<quint32>(Be32(p + 4), quint32((usable_ - 8) / 4));
            for (quint32 i = 0; i < count; ++i) owned_.insert(Be32(p + 8 + 4 * i));
            trunk = Be32(p);
        }
    }

    QByteArray bytes_;
    int pageSize_ = 0, usable_ = 0;
    bool headerValid_ = false;
    int encoding_ = 1;
    qint32 userVersion_ = 0, applicationId_ = 0;
    qint64 pageCount_ = 0;
    // Pages reached by walks, overflow chains and the free list.
    QSet<qint64> owned_;
};

// ---- Reading the damaged file ----------------------------------------------------------

struct Salvage {
    std::vector<SchemaEntry> others;  // indexes, views, triggers, in the file's order
    std::vector<TableRead> tables;
    bool schemaRead = false;
    int pageSize = 0, encoding = 1;
    qint32 userVersion = 0, applicationId = 0;

    // A schema read with no rows still counts, so the tables are made again, empty.
    bool AnythingRead() const {
        if (schemaRead) return true;
        for (const TableRead& t : tables)
            if (!t.rows.empty() || !t.rowsNoRowid.empty()) return true;
        return false;
    }
};

// Every table named sqlite_ something is left out of the salvage, except sqlite_sequence, whose
// rows are carried over.
bool IsInternal(const QString& name) {
    return name.startsWith("sqlite_", Qt::CaseInsensitive) && name.compare("sqlite_sequence", Qt::CaseInsensitive) != 0;
}

// The schema's entries from the rows of a schema table (type, name, tbl_name, rootpage, sql).
std::vector<SchemaEntry> Entries(const std::map<qint64, Row>& rows) {
    std::vector<SchemaEntry> entries;
    for (const auto& [rowid, row] : rows) {
        // Rows from page leaves may have any shape: only five-field rows of a known type with a
        // name become entries, and a root page that is not an integer becomes 0.
        if (row.size() != 5) continue;
        SchemaEntry e;
        e.type = QString::fromUtf8(row[0].bytes);
        e.name = QString::fromUtf8(row[1].bytes);
        e.table = QString::fromUtf8(row[2].bytes);
        e.rootpage = row[3].kind == Value::Integer ? row[3].i : 0;
        e.sql = QString::fromUtf8(row[4].bytes);
        static const QStringList types = {"table", "index", "view", "trigger"};
        if (!types.contains(e.type) || e.name.isEmpty()) continue;
        entries.push_back(e);
    }
    return entries;
}

// The project's schema for the tables the file's own lacks: each statement as written.
std::vector<SchemaEntry> ProjectEntries(const QString& schemaSql) {
    // The project's statements are run on an empty database in memory and read back from its
    // schema, so names and tables come out as SQLite parses them. Entries without text are left
    // out, and if any statement fails the list is empty; their root page stays 0.
    std::vector<SchemaEntry> entries;
    Connection db(":memory:", SQLITE_OPEN_READWRITE);
    if (!db.get() || sqlite3_exec(db.get(), schemaSql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return entries;
    Statement st(db.get(), "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid");
    while (st.ok() && sqlite3_step(st.get()) == SQLITE_ROW) {
        SchemaEntry e;
        e.type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        e.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
        e.table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 2)));
        e.sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 3)));
        entries.push_back(e);
    }
    return entries;
}

// A table's columns as a sound database of its statement has them (scratch: an empty
// database in memory, where each table of the file is made once).
bool Describe(sqlite3* scratch, TableRead& t) {
    // A statement the scratch database refuses (including a second table of the same name there)
    // leaves the table out.
    if (!scratch || sqlite3_exec(scratch, t.entry.sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    Statement info(scratch, "SELECT name, type, pk FROM pragma_table_info(?)");
    if (!info.ok()) return false;
    const QByteArray name = t.entry.name.toUtf8();
    sqlite3_bind_text(info.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    int pks = 0, pkColumn = -1;
    QString pkType;
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
        t.columnNames << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0)));
        // pk is the column's position in the primary key, 0 when it is not part of it.
        if (sqlite3_column_int(info.get(), 2) > 0) {
            ++pks;
            pkColumn = int(t.columnNames.size()) - 1;
            pkType = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)));
        }
    }
    t.columns = int(t.columnNames.size());
    t.withoutRowid = t.entry.sql.contains(QRegularExpression(R"(\)\s*WITHOUT\s+ROWID\s*;?\s*$)",
                                                             QRegularExpression::CaseInsensitiveOption));
    // The rowid alias is the sole primary key column declared exactly INTEGER in a table with
    // rowids; its value is then the rowid, and the record stores it as NULL.
    if (pks == 1 && pkType.compare("INTEGER", Qt::CaseInsensitive) == 0 && !t.withoutRowid) t.aliasColumn = pkColumn;
    return t.columns > 0;
}

// The whole file is read into memory.
QByteArray ReadWhole(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) AccessError("cannot read '" + path + "'");
    return f.readAll();
}

// The file's bytes. SQLite reads a page the file ends within as if zeros made it whole,
// and finds rows of nothing in those zeros; bytes that no record can hold make up the
// page instead, so that only the records the file holds whole are read from it.
QByteArray ReadPages(const QString& path, bool* cut) {
    QByteArray bytes = ReadWhole(path);
    const int size = Pages::HeaderPageSize(bytes);
    *cut = size > 0 && bytes.size() % size != 0;
    // Worked example: page size 4096 and a file of 10000 bytes. 10000 % 4096 is 1808, so 2288
    // bytes of 0xff make it 12288 bytes, three pages. With no readable header there is no size,
    // nothing is padded and cut is false.
    if (*cut) bytes.append(QByteArray(size - int(bytes.size() % size), '\xff'));
    return bytes;
}

std::unique_ptr<Connection> OpenForReading(const QString& path, const QByteArray& bytes, bool cut) {
    // A file that ends on a page boundary is read read-only where it lies; a cut one is read
    // through a read-only image of the padded bytes in memory.
    if (!cut) return std::make_unique<Connection>(path, SQLITE_OPEN_READONLY);
    auto db = std::make_unique<Connection>(":memory:", SQLITE_OPEN_READWRITE);
    // SQLite's allocator is used because FREEONCLOSE has SQLite free the buffer with the
    // connection; a failed allocation leaves an empty database to read, so only the pages are
    // read.
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(bytes.size())));
    if (!db->get() || !copy) return db;
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    sqlite3_deserialize(db->get(), "main", copy, bytes.size(), bytes.size(),
                        SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
    return db;
}

Salvage Read(const QString& path, const QString& fallbackSchema) {
    Salvage s;
    bool cut = false;
    const QByteArray bytes = ReadPages(path, &cut);
    Pages pages(bytes);
    s.pageSize = pages.PageSize();
    s.encoding = pages.Encoding();
    s.userVersion = pages.UserVersion();
    s.applicationId = pages.ApplicationId();

    const std::unique_ptr<Connection> reading = OpenForReading(path, bytes, cut);
    Connection& db = *reading;
    // c is null when the file could not be opened; everything then comes from the pages.
    sqlite3* c = db.get();
    // As SQLite's own dump: a schema that does not parse whole is read as far as it goes.
    if (c) {
        db.exec("PRAGMA writable_schema=ON");
        // Defensive mode is turned off, since it keeps writable_schema from taking effect.
        sqlite3_db_config(c, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    }

    // The schema, through SQLite and from the schema's own pages.
    std::map<qint64, Row> schemaRows;
    bool schemaWhole = false;
    if (c) schemaWhole = ReadByRowid(c, "sqlite_master", 5, [&](qint64 id, Row&& r) { schemaRows.emplace(id, std::move(r)); });
    // emplace keeps a rowid already read, so rows SQLite read win over those parsed from page 1's
    // tree.
    if (!schemaWhole && pages.HeaderValid()) {
        std::vector<qint64> leaves;
        pages.Walk(1, &leaves);
        for (qint64 n : leaves)
            for (auto& [id, row] : pages.LeafRows(n)) schemaRows.emplace(id, std::move(row));
    }
    std::vector<SchemaEntry> entries = Entries(schemaRows);
    s.schemaRead = !entries.empty();

    QSet<QString> known;
    for (const SchemaEntry& e : entries) known.insert(e.name.toLower());
    // own keeps the file's own names only, while known grows as the project's entries are added.
    const QSet<QString> own = known;
    // The project's entries fill in only names the file lacks: a project table missing from the
    // file is made again, empty unless orphan leaves are given to it.
    for (const SchemaEntry& e : ProjectEntries(fallbackSchema)) {
        if (known.contains(e.name.toLower())) continue;
        // An index or trigger of a table the file has on its own terms is the file's business.
        if (e.type != "table" && own.contains(e.table.toLower())) continue;
        entries.push_back(e);
        entries.back().fromProject = true;
        known.insert(e.name.toLower());
    }

    const Connection scratch(":memory:", SQLITE_OPEN_READWRITE);
    for (const SchemaEntry& e : entries) {
        // Indexes, views and triggers with text are kept for Build; walking their roots marks
        // their pages owned, automatic indexes included.
        if (e.type != "table") {
            if (!e.sql.isEmpty()) s.others.push_back(e);
            if (e.rootpage > 0) pages.Walk(e.rootpage, nullptr);
            continue;
        }
        // Internal tables, entries without text and virtual tables are not rebuilt.
        if (IsInternal(e.name) || e.sql.isEmpty() || e.sql.startsWith("CREATE VIRTUAL", Qt::CaseInsensitive)) continue;
        TableRead t;
        t.entry = e;
        if (!Describe(scratch.get(), t)) continue;
        // Only the file's own tables are read by SQL; a project table has no rows in the file
        // under its name.
        if (c && !e.fromProject) {
            const QString from = Quoted(e.name);
            if (t.withoutRowid) {
                // A table without rowid is read in one pass, with no key to resume from; it is
                // complete only when the select reaches its end.
                Statement st(c, "SELECT * FROM " + from);
                int rc = st.ok() ? SQLITE_ROW : SQLITE_ERROR;
                while (st.ok() && (rc = sqlite3_step(st.get())) == SQLITE_ROW) {
                    Row row;
                    for (int i = 0; i < t.columns; ++i) row.push_back(FromColumn(st.get(), i));
                    t.rowsNoRowid.push_back(std::move(row));
                }
                t.sqlComplete = rc == SQLITE_DONE;
            } else {
                t.sqlComplete = ReadByRowid(c, from, t.columns, [&](qint64 id, Row&& r) {
                    // The alias column's value is the rowid, kept as the map key; it is nulled to
                    // match records parsed from pages, and Build leaves the column out.
                    if (t.aliasColumn >= 0 && size_t(t.aliasColumn) < r.size()) r[size_t(t.aliasColumn)] = Value{};
                    t.rows.emplace(id, std::move(r));
                });
            }
        }
        s.tables.push_back(std::move(t));
    }

    // What SQLite could not read: the sound leaves under each table's root first.
    std::vector<TableRead*> lacking;
    for (TableRead& t : s.tables) {
        // Tables read whole, and tables without rowid (never parsed from pages), only have their
        // pages marked owned.
        if (t.sqlComplete || t.withoutRowid) {
            if (t.entry.rootpage > 0) pages.Walk(t.entry.rootpage, nullptr);
            continue;
        }
        lacking.push_back(&t);
        // A table with no root, such as a project table, can get rows only from orphan leaves.
        if (t.entry.rootpage <= 0) continue;
        std::vector<qint64> leaves;
        // Its pages all sound, what SQLite stumbled on was no row of it.
        t.pagesWhole = pages.Walk(t.entry.rootpage, &leaves);
        // A rowid SQLite already read is kept; a record with more fields than the table has
        // columns is not taken for one of its rows.
        for (qint64 n : leaves)
            for (auto& [id, row] : pages.LeafRows(n))
                if (int(row.size()) <= t.columns) t.rows.emplace(id, std::move(row));
    }
    // Then the leaves no root reaches (under a lost inner page, or of a lost schema), each
    // to the one table lacking rows whose records have its number of fields.
    if (!lacking.empty()) {
        // Orphans comes after every walk, so no page a root reaches is included. A leaf goes whole
        // or not at all: all its records must share one field count, and exactly one lacking table
        // must have that many columns. Example: with lacking tables of 3, 5 and 5 columns, a leaf
        // of 3-field records goes to the first table and a leaf of 5-field records goes to none.
        for (qint64 n : pages.Orphans()) {
            std::vector<std::pair<qint64, Row>> rows = pages.LeafRows(n);
            if (rows.empty()) continue;
            const size_t fields = rows.front().second.size();
            if (!std::all_of(rows.begin(), rows.end(), [&](const auto& r) { return r.second.size() == fields; })) continue;
            TableRead* owner = nullptr;
            int candidates = 0;
            for (TableRead* t : lacking)
                if (size_t(t->columns) == fields) owner = t, ++candidates;
            if (candidates != 1) continue;
            for (auto& [id, row] : rows) owner->rows.emplace(id, std::move(row));
        }
    }
    return s;
}

// ---- The sound database ----------------------------------------------------------------

struct Built {
    // The rebuilt database in memory, and the reports of its tables in the order they were filled.
    std::unique_ptr<Connection> db;
    std::vector<RepairReport::Table> tables;
};

Built Build(Salvage& s) {
    Built b;
    b.db = std::make_unique<Connection>(":memory:", SQLITE_OPEN_READWRITE);
    sqlite3* c = b.db->get();
    if (!c) throw DaoError(3000, "Cannot make a database in memory for the repair.");
    // Page size and encoding take effect only before anything is created, so they are set first,
    // from the damaged file's header.
    if (s.pageSize) b.db->exec(QString("PRAGMA page_size=%1").arg(s.pageSize).toUtf8().constData());
    if (s.encoding == 2) b.db->exec("PRAGMA encoding='UTF-16le'");
    if (s.encoding == 3) b.db->exec("PRAGMA encoding='UTF-16be'");
    // Everything goes into one transaction, committed at the end.
    b.db->exec("BEGIN");
    std::vector<TableRead*> made;
    for (TableRead& t : s.tables) {
        // SQLite makes its own sequence table with the first table that counts on it.
        if (t.entry.name.compare("sqlite_sequence", Qt::CaseInsensitive) == 0) continue;
        // A table whose statement fails here is left out, with no entry in the report.
        if (sqlite3_exec(c, t.entry.sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) continue;
        made.push_back(&t);
    }
    // sqlite_sequence joins only if one of the tables made created it; its saved rows then bring
    // the sequence values back.
    for (TableRead& t : s.tables) {
        if (t.entry.name.compare("sqlite_sequence", Qt::CaseInsensitive) != 0) continue;
        Statement there(c, "SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'");
        if (there.ok() && sqlite3_step(there.get()) == SQLITE_ROW) made.push_back(&t);
    }
    // Indexes before the rows: a row that breaks a unique key is one the file held twice.
    for (const SchemaEntry& e : s.others)
        if (e.type == "index") sqlite3_exec(c, e.sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    for (TableRead* t : made) {
        QStringList names;
        std::vector<int> positions;
        for (int i = 0; i < t->columns; ++i) {
            // The alias column is left out: its value arrives as the rowid.
            if (i == t->aliasColumn) continue;
            names << Quoted(t->columnNames[i]);
            positions.push_back(i);
        }
        RepairReport::Table report;
        report.name = t->entry.name;
        report.complete = t->sqlComplete || t->pagesWhole;
        // Example: for T(a, id INTEGER PRIMARY KEY, b) this is INSERT OR IGNORE INTO "T" (rowid,
        // "a", "b") VALUES (?, ?, ?); OR IGNORE skips a row that a unique key or another
        // constraint refuses.
        const QString sqlRowid = "INSERT OR IGNORE INTO " + Quoted(t->entry.name) + " (" +
                                 (QStringList{"rowid"} + names).join(", ") + ") VALUES (" +
                                 QString("?, ").repeated(int(names.size()) + 1).chopped(2) + ")";
        const QString sqlPlain = "INSERT OR IGNORE INTO " + Quoted(t->entry.name) + " (" + names.join(", ") +
                                 ") VALUES (" + QString("?, ").repeated(int(names.size())).chopped(2) + ")";
        Statement st(c, t->withoutRowid ? sqlPlain : sqlRowid);
        if (!st.ok()) continue;
        // Value parameters start after the rowid's when there is one.
        const int first = t->withoutRowid ? 1 : 2;
        auto put = [&](const qint64* rowid, const Row& row) {
            // Resetting and clearing the bindings lets a row with fewer fields than columns leave
            // the rest null instead of keeping the previous row's values; a row counts only when
            // it was actually inserted.
            sqlite3_reset(st.get());
            sqlite3_clear_bindings(st.get());
            if (rowid) sqlite3_bind_int64(st.get(), 1, *rowid);
            for (size_t k = 0; k < positions.size(); ++k)
                if (size_t(positions[k]) < row.size()) Bind(st.get(), first + int(k), row[size_t(positions[k])]);
            if (sqlite3_step(st.get()) == SQLITE_DONE && sqlite3_changes(c) > 0) ++report.rows;
        };
        for (const auto& [rowid, row] : t->rows) put(&rowid, row);
        for (const Row& row : t->rowsNoRowid) put(nullptr, row);
        // A table counts as unreadable when it got no row back and is not known to be complete.
        report.unreadable = report.rows == 0 && !report.complete;
        b.tables.push_back(report);
    }
    // Views and triggers are made after the rows, so no trigger runs on the rows put back; one
    // that fails is left out.
    for (const SchemaEntry& e : s.others)
        if (e.type != "index") sqlite3_exec(c, e.sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    // The damaged file's header numbers (0 when its header was lost) carry over.
    b.db->exec(QString("PRAGMA user_version=%1").arg(s.userVersion).toUtf8().constData());
    b.db->exec(QString("PRAGMA application_id=%1").arg(s.applicationId).toUtf8().constData());
    // A failed commit throws before any file is touched.
    if (b.db->exec("COMMIT") != SQLITE_OK) throw DaoError(3000, "The repaired database could not be written: " +
                                                              QString::fromUtf8(sqlite3_errmsg(c)));
    // The rebuilt database must pass the full integrity check, whose first row reads ok, or
    // nothing is written.
    Statement check(c, "PRAGMA integrity_check");
    if (!check.ok() || sqlite3_step(check.get()) != SQLITE_ROW ||
        qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0)), "ok") != 0)
        throw DaoError(ErrDamaged, "The repaired database did not pass SQLite's check.");
    return b;
}

// ---- Writing ---------------------------------------------------------------------------

void SyncPath(const QString& path, bool folder) {
    // Best effort: a path that cannot be opened or synced is not reported.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// An exact copy of a file under a new name, synced; false when there is no file to copy.
bool CopyFile(const QString& from, const QString& to, mode_t mode) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        if (errno == ENOENT) return false;
        AccessError("cannot read '" + from + "'");
    }
    // O_EXCL and O_NOFOLLOW: the copy never overwrites a file and never writes through a link at
    // the target.
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        AccessError("cannot write '" + to + "'", e);
    }
    char buffer[1 << 16];
    bool fine = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        // An interrupted read is retried; 0 ends the copy and an error fails it.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fine = n == 0;
            break;
        }
        if (!fichero::EscribeTodo(out, QByteArray::fromRawData(buffer, int(n)))) {
            fine = false;
            break;
        }
    }
    const int e = errno;
    fine = fine && ::fsync(out) == 0;
    ::close(out);
    ::close(in);
    // A failed copy is removed before the error is thrown.
    if (!fine) {
        ::unlink(QFile::encodeName(to).constData());
        AccessError("cannot copy '" + from + "' to '" + to + "'", e);
    }
    return true;
}

// Whole or not at all: each file is copied under a passing name and then linked to its
// own, which never takes the place of a file there. The side files go first, under the
// names SQLite looks for beside the copy.
QString KeepCopy(const QString& real, mode_t mode) {
    // The copy is named after the real file with .damaged- and the time stamp; a name already used
    // by that copy or its side files, or by a dangling link, gets -2, -3 and so on.
    const QString stamp = QDateTime::currentDateTime().toString("yyyy-MM-dd-HHmmss");
    QString name = real + ".damaged-" + stamp;
    auto taken = [](const QString& n) { return QFileInfo::exists(n) || QFileInfo(n).isSymLink(); };
    for (int n = 2; taken(name) || taken(name + "-wal") || taken(name + "-journal"); ++n)
        name = real + ".damaged-" + stamp + "-" + QString::number(n);
    // One passing name serves every file in turn.
    const QString passing = real + ".damaged.part";
    const QByteArray part = QFile::encodeName(passing);
    for (const char* side : {"-wal", "-journal", ""}) {
        // An empty side file holds nothing of the database.
        if (*side && QFileInfo(real + side).size() == 0) continue;
        ::unlink(part.constData());  // a copy a kill cut short
        // A missing side file is skipped.
        if (!CopyFile(real + side, passing, mode)) continue;
        // The main file is linked last, so a copy under its name exists only once its side files
        // do.
        const int linked = ::link(part.constData(), QFile::encodeName(name + side).constData());
        const int e = errno;
        ::unlink(part.constData());
        if (linked != 0) AccessError("cannot write '" + name + side + "'", e);
    }
    // The folder is synced so the new names last.
    SyncPath(QFileInfo(real).absolutePath(), true);
    return name;
}

// The sound content onto the file itself, in one transaction of the file's own journal.
// SQLITE_OK, or what stopped it: the file is then as it was.
int BackupOnto(const QString& real, sqlite3* sound) {
    // SQLite opens the file as any program would, with the default busy wait.
    Connection dest(real, SQLITE_OPEN_READWRITE);
    if (!dest.get()) return dest.openError();
    // A file cut short holds fewer pages than its header says: SQLite writes it all the same.
    dest.exec("PRAGMA writable_schema=ON");
    sqlite3_backup* b = sqlite3_backup_init(dest.get(), "main", sound, "main");
    if (!b) return sqlite3_errcode(dest.get());
    // -1 copies every page in one step, which is one write transaction on the file through its own
    // journal or log.
    const int step = sqlite3_backup_step(b, -1);
    const int finish = sqlite3_backup_finish(b);
    // The step's error is reported before the finish's.
    if (step != SQLITE_DONE) return step;
    if (finish != SQLITE_OK) return finish;
    // A write-ahead log is folded back into the file when no reader holds it up.
    sqlite3_wal_checkpoint_v2(dest.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    return SQLITE_OK;
}

// Writes the rebuilt database over the file as bytes. Side files of the damaged file are removed
// first (absent ones are fine; any other failure throws 75), then the content is written.
void Replace(const QString& real, sqlite3* sound, mode_t mode) {
    sqlite3_int64 size = 0;
    // A copy of the in-memory database's bytes, freed once taken into the QByteArray.
    unsigned char* data = sqlite3_serialize(sound, "main", &size, 0);
    if (!data) throw DaoError(3000, "The repaired database could not be written out.");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    sqlite3_free(data);
    // Side files of the damaged file would be taken for the new one's; the copy keeps them.
    for (const char* side : {"-wal", "-shm", "-journal"})
        if (::unlink(QFile::encodeName(real + side).constData()) != 0 && errno != ENOENT)
            AccessError("cannot remove '" + real + side + "'");
    // fichero::Sustituye returns an error number, 0 when the content was written with the file's
    // permission bits.
    if (const int e = fichero::Sustituye(real, bytes, int(mode & 07777)); e != 0)
        AccessError("cannot write '" + real + "'", e);
}

// A journal left by a crash is part of the file: SQLite rolls it back on a read-write
// open, and a read-only one would not read the file at all.
void Settle(const QString& path) {
    // A missing or empty journal has size 0 and needs nothing.
    if (QFileInfo(path + "-journal").size() <= 0) return;
    Connection settle(path, SQLITE_OPEN_READWRITE);
    // Reading the schema version makes the read-write connection roll back the journal; if the
    // open fails, the journal is left as it is.
    if (settle.get()) settle.exec("PRAGMA schema_version");
}

}  // namespace

bool IsDamaged(const QString& path) {
    // Anything but a regular file is not damaged.
    if (!QFileInfo(path).isFile()) return false;
    Settle(path);
    Connection db(path, SQLITE_OPEN_READONLY);
    // Only corruption or a non-database answer counts: a busy or inaccessible file is not called
    // damaged.
    if (!db.get()) return IsDamageCode(db.openError());
    Statement st(db.get(), "PRAGMA quick_check");
    if (!st.ok()) return IsDamageCode(st.prepareError()) || IsDamageCode(sqlite3_errcode(db.get()));
    const int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW) return IsDamageCode(rc) || IsDamageCode(sqlite3_errcode(db.get()));
    // quick_check's first row reads ok only for a sound file.
    return qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)), "ok") != 0;
}

RepairReport RepairInPlace(const QString& path, const QString& fallbackSchema) {
    const QFileInfo info(path);
    if (!info.isFile()) throw DaoError(ErrFileNotFound, "Could not find file '" + path + "'.");
    // The real file behind any link, so copies and writes land beside the target; the absolute
    // path is used when it cannot be resolved.
    const QString real = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    struct stat st {};
    // Its permission bits are given to the copies and to a replaced file.
    if (::stat(QFile::encodeName(real).constData(), &st) != 0) AccessError("cannot read '" + real + "'");
    // A program of ours that holds the file exclusively keeps the repair out, as it keeps
    // every other open out.
    const int lock = ::open(QFile::encodeName(real).constData(), O_RDONLY | O_CLOEXEC);
    if (lock < 0) AccessError("cannot read '" + real + "'");
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{lock};
    // A shared, non-blocking flock: it fails at once when one of ours holds the file exclusively,
    // and coexists with shared opens. Unlock closes the descriptor on every exit, which drops the
    // lock.
    if (::flock(lock, LOCK_SH | LOCK_NB) != 0)
        throw DaoError(ErrAlreadyOpen, "Could not use '" + path + "'; file already in use.");
    Settle(real);

    Salvage salvage = Read(real, fallbackSchema);
    RepairReport report;
    // Nothing readable at all: the report is returned as it was made, and the file is not touched.
    if (!salvage.AnythingRead()) return report;

    // Build throws on failure before any file is written.
    Built built = Build(salvage);
    report.tables = built.tables;
    if (::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) != 0)
        AccessError("cannot write in '" + info.absolutePath() + "'");
    // The damaged file is copied aside before it is written.
    report.copy = KeepCopy(real, st.st_mode & 0777);

    const int rc = BackupOnto(real, built.db->get());
    // Another program held its lock past the busy wait; the failed backup left the file as it was.
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        throw DaoError(ErrRecordLocked, "Couldn't repair '" + path + "'; currently locked by another program.");
    // The backup is kept only when the file then passes the quick check; the file is then synced
    // along with its folder.
    if (rc == SQLITE_OK && !IsDamaged(real)) {
        SyncPath(real, false);
        SyncPath(QFileInfo(real).absolutePath(), true);
    } else {
        // Otherwise the whole file is replaced with the rebuilt image and checked again.
        Replace(real, built.db->get(), st.st_mode);
        report.replaced = true;
        if (IsDamaged(real)) throw DaoError(ErrDamaged, "The database '" + path + "' is still damaged after its repair.");
    }
    report.repaired = true;
    return report;
}

}  // namespace dao
