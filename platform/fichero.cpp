/*
 * Replaces a file whole through a uniquely named temporary beside it: Sustituye creates it, sets
 * its mode, writes every byte, syncs, renames it over the name and syncs the folder, unlinking the
 * temporary and returning errno on any failure.
 */
#include "platform/fichero.h"

#include "platform/durable.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fichero {

namespace {

// A name of its own beside the final one; O_EXCL never opens what is already there.
int CreaTemporal(const QByteArray& ruta, QByteArray& temporal, mode_t permisos) {
    static const char letras[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Up to 100 random eight-character suffixes are tried; only a name already taken moves on, and
    // any other failure returns -1 at once.
    for (int intento = 0; intento < 100; ++intento) {
        temporal = ruta + '.';
        for (int i = 0; i < 8; ++i) temporal += letras[QRandomGenerator::system()->bounded(int(sizeof letras - 1))];
        const int fd = ::open(temporal.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permisos);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Syncs the folder that holds the name, so that the rename itself reaches the disk; a folder that
// cannot be opened is skipped.
void SincronizaCarpeta(const QByteArray& ruta) {
    const int fd = ::open(QFile::encodeName(QFileInfo(QFile::decodeName(ruta)).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    durable::Sincroniza(fd);
    ::close(fd);
}

}  // namespace

bool EscribeTodo(int fd, const QByteArray& datos) {
    const char* p = datos.constData();
    qsizetype resto = datos.size();
    while (resto > 0) {
        const ssize_t n = ::write(fd, p, size_t(resto));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        resto -= n;
    }
    return true;
}

int Sustituye(const QString& ruta, const QByteArray& datos, int modo) {
    const QByteArray nombre = QFile::encodeName(ruta);
    QByteArray temporal;
    // A mode asked for is never wider than the owner's until it is set, before any byte.
    const int fd = CreaTemporal(nombre, temporal, modo < 0 ? 0666 : mode_t(modo) & 0600);
    // A failure that left errno at 0 is still reported, as EIO.
    if (fd < 0) return errno ? errno : EIO;
    // Each step runs only when the one before succeeded, so errno is that of the first step that
    // failed.
    bool bien = (modo < 0 || ::fchmod(fd, mode_t(modo)) == 0) && EscribeTodo(fd, datos) && durable::Sincroniza(fd) == 0;
    int error = bien ? 0 : errno;
    // A failing close also fails the replacement, but an earlier error keeps its own errno.
    if (::close(fd) != 0 && bien) bien = false, error = errno;
    if (bien && ::rename(temporal.constData(), nombre.constData()) != 0) bien = false, error = errno;
    if (!bien) {
        ::unlink(temporal.constData());
        return error ? error : EIO;
    }
    // Its result is not reported: the new file is already in place under the name.
    SincronizaCarpeta(nombre);
    return 0;
}

QString DescripcionError(int numero) { return QString::fromLocal8Bit(std::strerror(numero)); }

}  // namespace fichero
