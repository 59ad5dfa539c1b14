// The log database Pexwin polls, followed to a new file at its path.
#include "spot/module1.h"

#include <QFile>

#include <sys/stat.h>

namespace module1 {

namespace {

// The file's device and inode tell whether the path still names the file that was opened; the
// result is false when stat fails.
bool Identidad(const QString& ruta, unsigned long long& dispositivo, unsigned long long& inodo) {
    struct stat st {};
    if (::stat(QFile::encodeName(ruta).constData(), &st) != 0) return false;
    dispositivo = st.st_dev;
    inodo = st.st_ino;
    return true;
}

}  // namespace

void AbreLog(const QString& ruta) {
    EstadoModulo& e = Estado();
    e.RutaLog = ruta;
    e.DispositivoLog = e.InodoLog = 0;
    unsigned long long dispositivo = 0, inodo = 0;
    // The identity is taken before opening; when stat failed it stays 0 and 0, so the next check
    // finds a mismatch and reopens.
    const bool hay = Identidad(ruta, dispositivo, inodo);
    e.dbLog = e.WRKLog.OpenDatabase(ruta, false);
    if (hay) {
        e.DispositivoLog = dispositivo;
        e.InodoLog = inodo;
    }
}

void CompruebaLog() {
    EstadoModulo& e = Estado();
    unsigned long long dispositivo = 0, inodo = 0;
    if (!Identidad(e.RutaLog, dispositivo, inodo))
        throw dao::DaoError(dao::ErrFileNotFound, "Could not find file '" + e.RutaLog + "'.");
    // If the same file is still open, nothing is done; a replaced file, or a closed log, is closed
    // and opened again at the same path.
    if (e.dbLog.IsOpen() && dispositivo == e.DispositivoLog && inodo == e.InodoLog) return;
    e.dbLog.Close();
    AbreLog(e.RutaLog);
}

}  // namespace module1
