// Compacting a database file in place, as the maintenance does, with no moment in which
// the file is missing or half written, and none in which another process can write to
// it and see that write lost.
//
// - ExclusiveHold is the test that no one else has the file: it is opened exclusively
//   (3356 while another process has it open, 70 when it cannot be written, 3024 when it
//   is missing, 3343 when it is no database) and stays so until the hold ends. Meanwhile
//   every open by another process fails with 3356.
// - CompactAndReplace writes the compacted copy as temporaryName in the file's own
//   folder (the folder of the real file when the path is a link), so that the rename is
//   atomic and never crosses file systems; a leftover of an earlier run under that name
//   is removed first. It then closes the connection, which folds the file's write-ahead
//   log into it and removes the log, so no log is left to be replayed into the copy;
//   makes the copy durable, gives it the file's permissions, renames it over the file and
//   syncs the folder. The copy is held exclusively from before the rename on, so the
//   file stays held until the hold ends.
// - A failure leaves the file as it was and removes the copy: 75 when the folder cannot
//   be written or the rename fails, the engine's numbers otherwise (3049 for a damaged
//   file). A kill at any moment leaves the file or its complete copy in place, and at
//   most a temporary file that the next run removes.
// - beforeRename runs once the copy is durable and before it takes the file's place (the
//   maintenance traces there; tests stop there).
#pragma once

#include "platform/db.h"

#include <functional>

namespace dao {

// Error number of the old runtime for a path or file access error.
inline constexpr int ErrPathFileAccess = 75;

class ExclusiveHold {
public:
    explicit ExclusiveHold(const QString& path);
    ~ExclusiveHold();
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;

    QString Path() const { return path_; }
    // At most once per hold.
    void CompactAndReplace(const QString& temporaryName, const std::function<void()>& beforeRename = {});
    // Lets the file go; the destructor does it too.
    void Release();

private:
    QString path_;
    Database db_;
    int lockFd_ = -1;    // the file's lock once the connection is closed
    int copyFd_ = -1;    // the copy's lock, from before its rename
};

// The same for a file no test has taken yet: held for the compaction alone.
void CompactAndReplace(const QString& path, const QString& temporaryName,
                       const std::function<void()>& beforeRename = {});

}  // namespace dao
