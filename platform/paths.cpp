#include "platform/paths.h"

#include "platform/sincaso.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace paths {

namespace {

QString SinBarraFinal(QString carpeta) {
    while (carpeta.endsWith(u'/')) carpeta.chop(1);
    return carpeta;
}

}  // namespace

QString CarpetaPrograma() {
    const QString dir = qEnvironmentVariable("DORUNA_DIR");
    if (!dir.isEmpty()) return SinBarraFinal(dir);
    if (QCoreApplication::instance()) return SinBarraFinal(QCoreApplication::applicationDirPath());
    // Before the application object exists (tools, early start-up).
    return SinBarraFinal(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
}

QString TempPath() {
    const QString dir = QDir::tempPath();  // $TMPDIR, else /tmp
    if (dir.isEmpty()) return {};
    return SinBarraFinal(dir) + u'/';
}

QString RutaSinCaso(const QString& ruta) {
    return QFile::decodeName(QByteArray::fromStdString(sincaso::Resuelve(QFile::encodeName(ruta).toStdString())));
}

int TwipsPerPixel() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 15;
    const QScreen* pantalla = QGuiApplication::primaryScreen();
    if (!pantalla) return 15;
    const double dpi = pantalla->logicalDotsPerInch();
    if (!(dpi > 0)) return 15;
    return std::max(1, int(std::lround(1440.0 / dpi)));
}

int PixelsFromTwips(int twips) { return int(std::lround(double(twips) / TwipsPerPixel())); }

int TwipsFromPixels(int pixels) { return pixels * TwipsPerPixel(); }

}  // namespace paths
