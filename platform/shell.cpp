#include "platform/shell_pruebas.h"

#include "platform/fin.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace shell {

namespace {
ShellRecorder* gActual = nullptr;

const QString kAbridor = QStringLiteral("xdg-open");
// What is kept of the opener's stderr: its last words, not a browser's whole log.
constexpr qsizetype kMaxDicho = 4096;

// "http://…", "mailto:…" and "file:…" are addresses; anything else is a path. A scheme of
// one letter would be a drive letter, which names no address here either. A path is made
// absolute, so no target can pass for one of the opener's options.
QString Argumento(const QString& target) { return EsFichero(target) ? QFileInfo(target).absoluteFilePath() : target; }

QString UltimaLinea(const QByteArray& dicho) {
    const QList<QByteArray> lineas = dicho.trimmed().split('\n');
    return QString::fromLocal8Bit(lineas.last().trimmed());
}
}  // namespace

bool EsFichero(const QString& target) {
    const QUrl url(target, QUrl::StrictMode);
    return !(url.isValid() && url.scheme().size() > 1);
}

bool ShellExecuteOpen(const QString& target, AlFallar alFallar) {
    if (target.isEmpty()) return false;
    if (ShellRecorder* r = ShellRecorder::Current()) {
        r->Opened.append(target);
        if (!r->Failure.isEmpty() && alFallar) alFallar(r->Failure);
        return true;
    }

    // No parent: the opener may outlive the window that asked (a browser it waits for),
    // and is never killed with it.
    auto* abridor = new QProcess;
    abridor->setStandardInputFile(QProcess::nullDevice());
    abridor->setStandardOutputFile(QProcess::nullDevice());
    auto dicho = std::make_shared<QByteArray>();
    QObject::connect(abridor, &QProcess::readyReadStandardError, abridor, [abridor, dicho] {
        dicho->append(abridor->readAllStandardError());
        if (dicho->size() > kMaxDicho) dicho->remove(0, dicho->size() - kMaxDicho);
    });
    QObject::connect(abridor, &QProcess::finished, abridor,
                     [abridor, dicho, alFallar](int codigo, QProcess::ExitStatus estado) {
                         dicho->append(abridor->readAllStandardError());
                         abridor->deleteLater();
                         if (estado == QProcess::NormalExit && codigo == 0) return;
                         QString motivo = UltimaLinea(*dicho);
                         if (motivo.isEmpty())
                             motivo = estado == QProcess::NormalExit
                                          ? kAbridor + QStringLiteral(": exit status %1").arg(codigo)
                                          : kAbridor + QStringLiteral(": ") + abridor->errorString();
                         if (alFallar) fin::Guarda([&] { alFallar(motivo); });
                     });
    abridor->start(kAbridor, {Argumento(target)});
    if (abridor->waitForStarted()) return true;
    const QString motivo = kAbridor + QStringLiteral(": ") + abridor->errorString();
    abridor->deleteLater();
    if (alFallar) alFallar(motivo);
    return false;
}

ShellRecorder::ShellRecorder() : previous_(gActual) { gActual = this; }
ShellRecorder::~ShellRecorder() { gActual = previous_; }
ShellRecorder* ShellRecorder::Current() { return gActual; }

}  // namespace shell
