// A database opened or compacted by a user the folder is closed to: as root, through user
// 65534 (otrousuario), else as the user who runs the tests.
#pragma once

#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

// The folder open or closed to the user who opens its files, for as long as it lives.
// Root writes every folder: then the files are given to user 65534, who opens them
// through the helper, and the folder is root's.
class Carpeta {
public:
    // diarioAjeno: the journal cannot be written either.
    Carpeta(const testsupport::TempDir& dir, bool escribible, bool diarioAjeno = false)
        : carpeta_(QFile::encodeName(dir.path())) {
        if (::geteuid() != 0) {
            EXPECT_EQ(::chmod(carpeta_.constData(), escribible ? 0700 : 0555), 0);
            if (diarioAjeno) EXPECT_EQ(::chmod(QFile::encodeName(dir.file("log.mdb-journal")).constData(), 0444), 0);
            return;
        }
        EXPECT_EQ(::chmod(carpeta_.constData(), escribible ? 0777 : 0755), 0);
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            if (!diarioAjeno || !f.endsWith("-journal"))
                EXPECT_EQ(::chown(QFile::encodeName(dir.file(f)).constData(), 65534, 65534), 0);
    }
    ~Carpeta() { ::chmod(carpeta_.constData(), 0700); }

private:
    QByteArray carpeta_;
};

// What the engine answers another user, or the user the folder is closed to.
inline std::pair<int, QString> AbreComoOtro(const QString& path, const QString& modo) {
    QProcess p;
    p.start(testsupport::BinDir() + "/otrousuario", {"abre", path, modo});
    EXPECT_TRUE(p.waitForFinished(15000));
    const QString salida = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    bool numero = false;
    const int n = salida.section(' ', 0, 0).toInt(&numero);
    EXPECT_TRUE(numero) << salida.toStdString() << QString::fromUtf8(p.readAllStandardError()).toStdString();
    return {n, salida.section(' ', 1)};
}
