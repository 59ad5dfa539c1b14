#include "platform/shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace shell {

namespace {
ShellRecorder* gActual = nullptr;

// "http://…", "mailto:…" and "file:…" are addresses; anything else is a path. A scheme of
// one letter would be a drive letter, which names no address here either.
QUrl Destino(const QString& target) {
    const QUrl url(target, QUrl::StrictMode);
    if (url.isValid() && url.scheme().size() > 1) return url;
    return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
}
}  // namespace

bool ShellExecuteOpen(const QString& target) {
    if (target.isEmpty()) return false;
    if (ShellRecorder* r = ShellRecorder::Current()) {
        r->Opened.append(target);
        return true;
    }
    return QDesktopServices::openUrl(Destino(target));
}

ShellRecorder::ShellRecorder() : previous_(gActual) { gActual = this; }
ShellRecorder::~ShellRecorder() { gActual = previous_; }
ShellRecorder* ShellRecorder::Current() { return gActual; }

}  // namespace shell
