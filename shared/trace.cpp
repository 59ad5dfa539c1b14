// The trace files: one time-stamped line per event, written only while tracing is on.
#include "shared/modulo.h"

#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/prompt.h"

#include <QFile>
#include <QLocale>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace modulo {

namespace {

// The separator the user's locale puts between the parts of a date or a time. Direction
// marks around it (Arabic formats carry them) are no separator.
QString Separador(const QString& formato, const QString& porDefecto) {
    for (QChar c : formato)
        if (!c.isLetter() && c != '\'' && !c.isSpace() && c.category() != QChar::Other_Format) return QString(c);
    return porDefecto;
}

void Escribe(const QString& fichero, const QString& texto) {
    const EstadoModulo& e = Estado();
    if (e.TraceActivo && !e.CarpetaTrace.isEmpty()) AnyadeLineaTrace(e.CarpetaTrace + fichero, texto);
}

}  // namespace

// Created for the user alone; a link planted under the file's name is not followed. A
// name without a folder would land in the current folder, which may be anyone's.
void AnyadeLineaTrace(const QString& fichero, const QString& texto) {
    if (!fichero.startsWith(u'/')) return;
    const int fd = ::open(QFile::encodeName(fichero).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const QByteArray linea = codepage::ToAnsi(LineaTrace(QDateTime::currentDateTime(), texto) + "\r\n");
    const ssize_t escrito = ::write(fd, linea.constData(), size_t(linea.size()));
    (void)escrito;  // a line that cannot be written is lost, nothing else
    ::close(fd);
}

QString NumeroEnTexto(long long n) { return n < 0 ? QString::number(n) : " " + QString::number(n); }

QString LineaTrace(const QDateTime& momento, const QString& texto, const QLocale& local) {
    const QString fecha = Separador(local.dateFormat(QLocale::ShortFormat), "/");
    const QString hora = Separador(local.timeFormat(QLocale::ShortFormat), ":");
    const QString patron = "dd" + fecha + "MM" + fecha + "yyyy HH" + hora + "mm" + hora + "ss";
    const int ms = momento.time().msec();
    // Number pattern "00#": zero is "00", every other value three digits.
    const QString milis = ms == 0 ? QStringLiteral("00") : QString("%1").arg(ms, 3, 10, QChar('0'));
    return QLocale::c().toString(momento, patron) + "." + milis + " " + texto;
}

void Trace(const QString& texto) { Escribe("Trace_Doruna.trz", texto); }

void TraceCallbook(const QString& texto) { Escribe("Trace_Doruna_Callbook.trz", texto); }

QString CarpetaTemporal() { return paths::TempPath(); }

void AvisaTraceSinCarpeta(bool traceActivo, const QString& carpeta, const QString& titulo) {
    if (!traceActivo || !carpeta.isEmpty()) return;
    const QString texto = TextoPropio("TraceSinCarpeta",
                                      "Tracing is on (TRACE.YES), but there is no folder of your own for the trace "
                                      "files ($XDG_RUNTIME_DIR or ~/.cache/doruna): no trace is written.");
    std::fprintf(stderr, "%s: %s\n", qPrintable(titulo), texto.toLocal8Bit().constData());
    prompt::MsgBox(texto, prompt::OKOnly, prompt::Exclamation, titulo);
}

}  // namespace modulo
