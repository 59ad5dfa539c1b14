#include "platform/paths.h"

#include "platform/sincaso.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cerrno>
#include <cmath>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace paths {

namespace {

QString SinBarraFinal(QString carpeta) {
    while (carpeta.endsWith(u'/')) carpeta.chop(1);
    return carpeta;
}

}  // namespace

bool SoloDelUsuario(const QString& carpeta) {
    struct stat st {};
    return ::lstat(QFile::encodeName(carpeta).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QString CarpetaPrograma() {
    QString dir = qEnvironmentVariable("DORUNA_DIR");
    if (!dir.isEmpty() && QDir::isRelativePath(dir)) {
        // Made absolute once, against the folder current at start: a file picker may change it later.
        dir = QDir::cleanPath(QDir::current().absoluteFilePath(dir));
        qputenv("DORUNA_DIR", QFile::encodeName(dir));
    }
    if (!dir.isEmpty()) return SinBarraFinal(dir);
    if (QCoreApplication::instance()) return SinBarraFinal(QCoreApplication::applicationDirPath());
    // Before the application object exists (tools, early start-up).
    return SinBarraFinal(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
}

QString TempPath() {
    // Files of fixed names go where no other user can plant a link or a file of theirs.
    const QString runtime = SinBarraFinal(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    if (runtime.startsWith(u'/') && SoloDelUsuario(runtime)) return runtime + u'/';
    // Else the user's cache: under the home, where nobody else can make a folder first
    // (a folder of a shared one such as /tmp could have been made by anyone).
    QString cache = SinBarraFinal(qEnvironmentVariable("XDG_CACHE_HOME"));
    if (!cache.startsWith(u'/')) {
        QString home = SinBarraFinal(qEnvironmentVariable("HOME"));
        if (!home.startsWith(u'/')) {
            const passwd* cuenta = ::getpwuid(::geteuid());
            home = cuenta && cuenta->pw_dir ? SinBarraFinal(QFile::decodeName(cuenta->pw_dir)) : QString();
        }
        if (!home.startsWith(u'/')) return {};
        cache = home + "/.cache";
    }
    ::mkdir(QFile::encodeName(cache).constData(), 0700);  // a new account may have none yet
    const QString propia = cache + "/doruna";
    if (::mkdir(QFile::encodeName(propia).constData(), 0700) != 0 && errno != EEXIST) return {};
    return SoloDelUsuario(propia) ? propia + u'/' : QString();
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
