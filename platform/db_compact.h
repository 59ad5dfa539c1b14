// Compacting a database file in place, as the maintenance does, safe beside any other
// program that uses the file through SQLite, ours or not.
//
// - CompactInPlace rewrites the file with SQLite's own VACUUM on the file itself. It
//   takes SQLite's locks, as every SQLite program does: a program writing meanwhile waits
//   for it, or it for the program. It is crash-safe through the file's own rollback
//   journal or write-ahead log: a kill or a power cut at any moment leaves the file
//   sound, as it was or compacted, with every committed row. Nothing is copied, renamed
//   or deleted: the file keeps its inode, its permissions and its journal mode, and a
//   program that merely has it open goes on using it and sees the compacted file.
// - It is opened shared, as any program of ours opens it: a program of ours holding it
//   exclusively keeps the compaction out (3356).
// - A write-ahead log is folded back into the file when no reader holds it up (else the
//   next checkpoint does it); then the file and its folder are synced.
// - A path that is a symbolic link compacts the link's target where it lies; the link
//   stays as it is.
// - Failures leave the file as it was, committed rows and all: 3024 missing, 3343 no
//   database, 3049 damaged, 70 a file that cannot be written, 3356 held exclusively by a
//   program of ours, 3260 while another program holds a transaction on it past the
//   engine's busy wait (the description names the file), 75 when its folder cannot be
//   written. 75 also when the compacted file cannot be synced: it is compacted then, but
//   not known to be on the disk.
#pragma once

#include "platform/db.h"

namespace dao {

void CompactInPlace(const QString& path);

}  // namespace dao
