// Private-profile INI files with the old platform's semantics: sections and keys match
// without regard to case; a missing file, section or key gives the default; a value is
// cut to the buffer (size - 1 characters); writing creates the file, the section or the
// key and keeps every other line as it was.
// A file that is valid UTF-8 is read as UTF-8, any other as Windows-1252; a UTF-8
// byte-order mark at its start is skipped (and kept on writing). A write keeps the file's
// code page while it holds every text; a value it cannot hold turns the whole file into
// UTF-8 (an all-ASCII file that needs neither stays byte for byte).
// Blanks around names and values do not count, a value's enclosing quotes are dropped on
// read, and lines starting with ";" are comments. A new key goes after the last key of its
// section, a new section at the end of the file; new lines take the line end the file
// uses (CR LF in a new file).
// A write replaces the file through a temporary file beside it. A symbolic link at the
// name is the user's own setting (one INI shared by several folders): the file it names
// is the one replaced, and the link stays; a link that names nothing is not followed.
#pragma once

#include <QString>

namespace ini {

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                int bufferSize, const QString& fileName);
// False when the file cannot be written; errno-like code through LastError(). Whatever
// would not read back exactly as written is refused (EINVAL) and the file is left alone:
// a line break, a key the reader would take for another line, text no encoding holds.
// Values the reader would trim or unquote are written inside quotes.
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& fileName);
// The error code of the last write (the system's errno), 0 when it succeeded.
int LastError();

}  // namespace ini
