#include "platform/db_compact.h"

#include "platform/durable.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace dao {

namespace {

[[noreturn]] void AccessError(const QString& what) {
    const QString why = QString::fromLocal8Bit(strerror(errno));
    throw DaoError(ErrPathFileAccess, "Path/File access error: " + what + " (" + why + ").");
}

// Compacting writes the file: one that cannot be opened for writing is refused as the
// old engine's exclusive test refused it.
Database OpenForCompaction(const QString& path) {
    try {
        return detail::OpenDatabaseFile(path, false);
    } catch (const DaoError& e) {
        if (e.Number == ErrCannotOpenFile && QFileInfo(path).isFile()) throw DaoError(ErrPermissionDenied, e.Description);
        throw;
    }
}

void SyncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) AccessError("cannot open the folder '" + folder + "'");
    const int rc = durable::Sincroniza(fd);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    if (rc != 0) AccessError("cannot write the folder '" + folder + "' to disk");
}

}  // namespace

void CompactInPlace(const QString& path) {
    Database db = OpenForCompaction(path);
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QString folder = QFileInfo(real).absolutePath();
    // The journal and the write-ahead log are made beside the real file.
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0) AccessError("cannot write in '" + folder + "'");

    sqlite3* connection = detail::Connection(db);
    // Every page is rewritten: its journal reaches the disk, and so does its removal.
    sqlite3_exec(connection, "PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr);
    try {
        db.Execute("VACUUM");
    } catch (const DaoError& e) {
        if (e.Number != ErrRecordLocked) throw;
        throw DaoError(ErrRecordLocked, "Couldn't compact '" + path + "'; currently locked by another program.");
    }
    // Readers still on older pages hold this up; the log's data is safe in it meanwhile.
    sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (durable::Sincroniza(detail::FileDescriptor(db)) != 0) AccessError("cannot write '" + real + "' to disk");
    SyncFolder(folder);
    db.Close();
}

}  // namespace dao
