// Pexwin's program-wide state and its own copies of the shared services: the trace file
// "Trace_Pexwin.trz", emptied at each start, and the readers of the two database paths
// in "Doruna.ini", whose log reader ends the program where Bralto's falls back.
// The module's variables live in one state object, Estado(), so that a test can start
// from a fresh one with ReiniciaEstado().
#pragma once

#include "platform/db.h"

#include <QDateTime>
#include <QString>

namespace module1 {

struct EstadoModulo {
    dao::Workspace WRKLog;
    dao::Database dbLog;
    QString RutaLog;  // the log database's path, for reopening it when it is replaced
    // The file dbLog was opened on (device and inode), 0 when none.
    unsigned long long DispositivoLog = 0, InodoLog = 0;
    // The latest time of the last QSO the poll handled.
    QDateTime UltFechaHora;
    QString IndDefecto;
    QString LocDefecto;
    QString Idioma = QStringLiteral("E");  // "S" or "E"
    // The spot service's host and the own callsign sent as the marker; Configuracion2.
    QString ServidorSpots;
    QString IndYoMismo;

    bool TraceActivo = false;
    QString CarpetaTrace;
};

EstadoModulo& Estado();
void ReiniciaEstado();

// ---- The log database ------------------------------------------------------------------
// How long a poll's read of the log waits for another program's lock: a commit of the
// logging program is waited out, a longer lock fails that poll (3260) instead of
// stopping the window for seconds, and the next tick tries again.
inline constexpr int EsperaBloqueoLogMs = 250;
// Opens the log shared in WRKLog into dbLog and notes which file it is.
void AbreLog(const QString& ruta);
// Before each poll: a log whose file is gone from its path is a failure (3024, the
// database stays open in case it comes back); a different file at the path (the log
// restored or replaced) is opened in its place. Throws dao::DaoError.
void CompruebaLog();

// ---- Trace -----------------------------------------------------------------------------
inline constexpr const char* FicheroTrace = "Trace_Pexwin.trz";
// One time-stamped line, when tracing is on; every failure ignored. The file is created
// for the user alone and a link in its place is not followed.
void Trace(const QString& texto);
// Empties the trace file, when tracing is on.
void BorraTrace();
// The user's own temporary folder, with its final "/".
QString CarpetaTemporal();

// ---- INI file --------------------------------------------------------------------------
QString FicheroIni();  // program folder + "/Doruna.ini"
// The configuration database's path; after the failure message, "config.mdb" of the
// program folder.
QString LeeIniConfig();
// The log database's path; after the failure message the program ends (fin::Termina).
QString LeeIniLog();

}  // namespace module1
