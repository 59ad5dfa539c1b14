// Replacing a file whole: the new bytes go to a temporary file of the same folder, are
// synced, and the temporary file is renamed over the name. A reader sees the old file or
// the new one, never part of either; a failure leaves the old file and no temporary one.
// The name itself is replaced: a symbolic link there is replaced by the new file and the
// file it pointed at is never opened.
#pragma once

#include <QByteArray>
#include <QString>

namespace fichero {

// 0 when done, else the system's errno. `modo` is the new file's mode exactly; -1 gives
// it the mode of a new file (0666 less the umask).
int Sustituye(const QString& ruta, const QByteArray& datos, int modo = -1);
// Writes every byte to the open file, through short writes and signals; false with errno.
bool EscribeTodo(int fd, const QByteArray& datos);
// The system's text for an errno ("No space left on device").
QString DescripcionError(int numero);

}  // namespace fichero
