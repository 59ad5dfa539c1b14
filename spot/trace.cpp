// Pexwin's trace file: one line per event, in the line format of the logging program's
// other trace files, written only while tracing is on.
#include "spot/module1.h"

#include "platform/paths.h"
#include "shared/modulo.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace module1 {

namespace {

QString Fichero() { return Estado().CarpetaTrace + FicheroTrace; }

}  // namespace

void Trace(const QString& texto) {
    if (Estado().TraceActivo) modulo::AnyadeLineaTrace(Fichero(), texto);
}

// As the trace lines: for the user alone, and never through a link.
void BorraTrace() {
    // Without a folder of the user's own there is no trace to empty.
    if (!Estado().TraceActivo || !Fichero().startsWith(u'/')) return;
    const int fd = ::open(QFile::encodeName(Fichero()).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

QString CarpetaTemporal() { return paths::TempPath(); }

}  // namespace module1
