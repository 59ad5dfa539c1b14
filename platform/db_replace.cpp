/*
 * Replaces a held database file with a compacted copy of itself. An ExclusiveHold opens the file
 * through detail::OpenDatabaseFile and later keeps two descriptors: the file's lock once its
 * connection is closed, and the copy's lock. CompactAndReplace needs the connection still open. It
 * writes the copy with VACUUM INTO, closes the connection while keeping the lock, then opens,
 * syncs and locks the copy before renaming it over the resolved file. Release closes the
 * connection and both descriptors. The free function wraps one hold around one compaction.
 */
#include "platform/db_replace.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dao {

namespace {

// Reads errno at the moment of the call, so it must run before any other call that could change
// errno; AccessError calls it at once.
QString Why() { return QString::fromLocal8Bit(strerror(errno)); }

[[noreturn]] void AccessError(const QString& what) {
    throw DaoError(ErrPathFileAccess, "Path/File access error: " + what + " (" + Why() + ").");
}

// The files SQLite may keep beside a database.
const char* const kSideFiles[] = {"", "-journal", "-wal", "-shm"};

// Any failure other than a missing file stops with 75, so a leftover copy that cannot be removed
// halts the compaction before VACUUM INTO writes to that name.
void RemoveWithSideFiles(const QString& path) {
    for (const char* side : kSideFiles) {
        const QByteArray name = QFile::encodeName(path + side);
        if (::unlink(name.constData()) != 0 && errno != ENOENT) AccessError("cannot remove '" + path + side + "'");
    }
}

// Runs on the failure path, where a second error would hide the first, so failures of unlink are
// ignored.
void RemoveQuietly(const QString& path) {
    for (const char* side : kSideFiles) ::unlink(QFile::encodeName(path + side).constData());
}

// Syncing the folder makes the renamed entry durable. A folder that cannot be opened is skipped
// without error, because the rename has already taken place.
void SyncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

ExclusiveHold::ExclusiveHold(const QString& path) : path_(path), db_(detail::OpenDatabaseFile(path, true)) {}

ExclusiveHold::~ExclusiveHold() { Release(); }

// Can run more than once, because each descriptor is set to -1 once it is closed. The destructor
// calls it again after an explicit Release.
void ExclusiveHold::Release() {
    db_.Close();
    for (int* fd : {&copyFd_, &lockFd_}) {
        if (*fd < 0) continue;
        ::close(*fd);
        *fd = -1;
    }
}

void ExclusiveHold::CompactAndReplace(const QString& temporaryName, const std::function<void()>& beforeRename) {
    if (!db_.IsOpen()) throw DaoError(3420, "Object invalid or no longer set: '" + path_ + "' is not held.");
    const QFileInfo info(path_);
    // QFileInfo gives an empty canonical path for a path that does not resolve, so the absolute
    // path is used then. Otherwise the rename targets the link's real file, not the link.
    const QString real = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QString folder = QFileInfo(real).absolutePath();
    const QString copy = folder + "/" + temporaryName;
    // A name holding a slash would leave the folder, and a name equal to the file would make the
    // cleanup remove the file itself.
    if (temporaryName.isEmpty() || temporaryName.contains('/') || copy == real)
        throw DaoError(ErrPathFileAccess, "Path/File access error: '" + temporaryName + "' is no name for a copy.");
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0) AccessError("cannot write in '" + folder + "'");

    RemoveWithSideFiles(copy);
    bool replaced = false;
    try {
        db_.Execute("VACUUM INTO ?", {copy});
        lockFd_ = detail::CloseKeepingLock(db_);
        QFile log(real + "-wal");
        // A log that still holds frames after the close would lie beside the renamed copy, so the
        // compaction stops and the copy is removed.
        if (log.exists() && log.size() > 0)
            throw DaoError(ErrGeneric, "The changes logged in '" + real + "-wal' could not be written into the file.");

        const QByteArray copyName = QFile::encodeName(copy);
        copyFd_ = ::open(copyName.constData(), O_RDWR | O_CLOEXEC);
        if (copyFd_ < 0) AccessError("cannot open the copy '" + copy + "'");
        struct stat original {};
        // Only the permission bits are carried over. If fstat fails, the copy keeps the mode it
        // was created with.
        if (::fstat(lockFd_, &original) == 0) ::fchmod(copyFd_, original.st_mode & 07777);
        if (::fsync(copyFd_) != 0) AccessError("cannot write the copy '" + copy + "' to disk");
        // LOCK_NB makes this fail at once, instead of waiting, when another process already locks
        // the copy.
        if (flock(copyFd_, LOCK_EX | LOCK_NB) != 0) AccessError("cannot lock the copy '" + copy + "'");
        if (beforeRename) beforeRename();
        if (::rename(copyName.constData(), QFile::encodeName(real).constData()) != 0)
            AccessError("cannot rename '" + copy + "' as '" + real + "'");
        // Once renamed, the copy's name no longer exists, so the failure path removes nothing from
        // here on.
        replaced = true;
        SyncFolder(folder);
    } catch (...) {
        if (!replaced) RemoveQuietly(copy);
        throw;
    }
}

// The hold's destructor releases the connection and both locks, whether the compaction returns or
// throws.
void CompactAndReplace(const QString& path, const QString& temporaryName, const std::function<void()>& beforeRename) {
    ExclusiveHold hold(path);
    hold.CompactAndReplace(temporaryName, beforeRename);
}

}  // namespace dao
