// Pexwin's trace file: one line per event, in the line format of the logging program's
// other trace files, written only while tracing is on.
#include "spot/module1.h"

#include "platform/codepage.h"
#include "platform/paths.h"
#include "shared/modulo.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace module1 {

namespace {

// Created for the user alone; a link planted under the file's name is not followed.
int Abre(int modo) {
    const EstadoModulo& e = Estado();
    return ::open(QFile::encodeName(e.CarpetaTrace + FicheroTrace).constData(),
                  O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | modo, 0600);
}

}  // namespace

void Trace(const QString& texto) {
    if (!Estado().TraceActivo) return;
    const int fd = Abre(O_APPEND);
    if (fd < 0) return;
    const QByteArray linea = codepage::ToAnsi(modulo::LineaTrace(QDateTime::currentDateTime(), texto) + "\r\n");
    const ssize_t escrito = ::write(fd, linea.constData(), size_t(linea.size()));
    (void)escrito;  // a line that cannot be written is lost, nothing else
    ::close(fd);
}

void BorraTrace() {
    if (!Estado().TraceActivo) return;
    const int fd = Abre(O_TRUNC);
    if (fd >= 0) ::close(fd);
}

QString CarpetaTemporal() { return paths::TempPath(); }

}  // namespace module1
