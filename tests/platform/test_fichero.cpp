// Replacing a file whole through a temporary file and a rename.
#include "platform/fichero.h"
#include "platform/durable_pruebas.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <vector>

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Returns the permission and special bits of the path itself, not of what a link there points to,
// or 0 when lstat fails, so a missing file reads as mode 0.
mode_t Modo(const QString& ruta) {
    struct stat st {};
    return ::lstat(QFile::encodeName(ruta).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Inode of the name itself via lstat, or 0 if it cannot be read; comparing it before and after a
// call shows whether the name now belongs to a different file.
ino_t Inodo(const QString& ruta) {
    struct stat st {};
    return ::lstat(QFile::encodeName(ruta).constData(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST(Fichero, TheNameItselfIsReplacedAndWhatALinkThereNamedIsNeverTouched) {
    // A second folder puts each link's target outside the folder being written, where a file made
    // or left through the link can be seen.
    testsupport::TempDir dir, fuera;
    const QString destino = dir.file("qrz.jpg");
    const QString objetivo = fuera.file("importante.txt");
    const struct {
        const char* caso;
        std::function<void()> prepara;
    } casos[] = {
        {"no file", [] {}},
        {"a file", [&] { WriteFile(destino, "old bytes, more of them than the new"); }},
        {"a link to a file outside", [&] { ASSERT_TRUE(QFile::link(objetivo, destino)); }},
        {"a link to nothing", [&] { ASSERT_TRUE(QFile::link(fuera.file("nada"), destino)); }},
        {"a link to a folder", [&] { ASSERT_TRUE(QFile::link(fuera.path(), destino)); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Each case starts with no entry at the name and the outside target rewritten, so one
        // case's effects cannot carry over into the next.
        QFile::remove(destino);
        WriteFile(objetivo, "lo que importa");
        c.prepara();
        // Sustituye returns 0 on success and a system error number otherwise.
        ASSERT_EQ(fichero::Sustituye(destino, "new"), 0);
        EXPECT_FALSE(QFileInfo(destino).isSymLink());
        EXPECT_EQ(ReadFile(destino), "new");
        EXPECT_EQ(ReadFile(objetivo), "lo que importa");
        // Only the target remains outside: nothing was written or created by following the link.
        EXPECT_EQ(QDir(fuera.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"importante.txt"}));
        // Counting hidden and system entries too means a leftover temporary file would show here,
        // and only the one name may remain.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList({"qrz.jpg"}));
    }
}

TEST(Fichero, TheNewFileTakesTheModeAskedForOrThatOfANewFile) {
    testsupport::TempDir dir;
    const QString destino = dir.file("f");
    // With the mask fixed at 022, a new file with no mode asked for is expected to come out 0644;
    // the old mask is put back at the end.
    const mode_t mascara = ::umask(022);
    EXPECT_EQ(fichero::Sustituye(destino, "a"), 0);
    EXPECT_EQ(Modo(destino), mode_t(0644));
    // Each asked-for mode is applied in full, and the next call with another mode changes it
    // again, so the old file's mode is not carried over.
    EXPECT_EQ(fichero::Sustituye(destino, "b", 0600), 0);
    EXPECT_EQ(Modo(destino), mode_t(0600));
    EXPECT_EQ(fichero::Sustituye(destino, "c", 0640), 0);
    EXPECT_EQ(Modo(destino), mode_t(0640));
    ::umask(mascara);
}

TEST(Fichero, AFailureGivesTheSystemsReasonAndLeavesWhatWasThere) {
    testsupport::TempDir dir;
    // A nonempty folder holds the name carpeta, so a replacement that removed it would show at the
    // isDir check below.
    ASSERT_TRUE(QDir(dir.path()).mkpath("carpeta/dentro"));
    WriteFile(dir.file("fichero"), "x");
    const struct {
        QString ruta;
        int error;
    } casos[] = {
        {dir.file("carpeta"), EISDIR},            // a folder holds the name
        {dir.file("fichero/qrz.jpg"), ENOTDIR},  // the folder is a file
        {dir.file("falta/qrz.jpg"), ENOENT},
        {dir.file(QString(300, u'n')), ENAMETOOLONG},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ruta.toStdString());
        // Each failure returns the system's error number for its case.
        EXPECT_EQ(fichero::Sustituye(c.ruta, "new"), c.error);
    }
    EXPECT_EQ(ReadFile(dir.file("fichero")), "x");
    EXPECT_TRUE(QFileInfo(dir.file("carpeta/dentro")).isDir());
    // After all four failures no new or temporary entry was left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"carpeta", "fichero"}));
    // DescripcionError turns an error number into the system's text for it.
    EXPECT_EQ(fichero::DescripcionError(ENOSPC), "No space left on device");
}

// What the disk is asked to keep, in order: the new file whole while the name is still the
// old one's, then the folder once the name is the new file's. A new file that cannot be
// made durable never takes the name.
TEST(Fichero, TheNewFileIsSyncedBeforeItTakesTheNameAndOneThatCannotBeIsNoReplacement) {
    testsupport::TempDir dir;
    const QString destino = dir.file("Doruna.ini");
    WriteFile(destino, "old");
    // One record per sync: the inode synced, whether it was a folder, the bytes synced through
    // that descriptor and what the destination name held at that moment.
    struct Sincronizado {
        ino_t inodo;
        bool carpeta;
        QByteArray contenido, enElNombre;
    };
    std::vector<Sincronizado> hechos;
    int falla = -1;
    // While sincroniza lives, every sync Sustituye asks for comes through this lambda.
    durable::SincronizaDePrueba sincroniza([&](int fd) {
        struct stat st {};
        ::fstat(fd, &st);
        const bool carpeta = S_ISDIR(st.st_mode);
        // The synced file is read through its descriptor under /proc, since the test knows no name
        // for the temporary file.
        hechos.push_back({st.st_ino, carpeta, carpeta ? QByteArray() : ReadFile("/proc/self/fd/" + QString::number(fd)),
                          ReadFile(destino)});
        // falla is the zero-based index of the call to fail; -1 never matches, so the first
        // replacement sees every sync succeed.
        if (int(hechos.size()) - 1 == falla) {
            // Fails the way a real sync does: -1 with errno set.
            errno = EIO;
            return -1;
        }
        return 0;
    });

    ASSERT_EQ(fichero::Sustituye(destino, "new bytes"), 0);
    ASSERT_EQ(hechos.size(), 2u);
    EXPECT_FALSE(hechos[0].carpeta);
    // The file synced is the one that now holds the name, so the synced file itself was renamed.
    EXPECT_EQ(hechos[0].inodo, Inodo(destino));
    EXPECT_EQ(hechos[0].contenido, "new bytes");
    // The name still held the old bytes while the new file was synced, so the sync came before the
    // rename.
    EXPECT_EQ(hechos[0].enElNombre, "old");
    EXPECT_TRUE(hechos[1].carpeta);
    EXPECT_EQ(hechos[1].inodo, Inodo(dir.path()));
    // The folder was synced only once the name held the new bytes.
    EXPECT_EQ(hechos[1].enElNombre, "new bytes");

    hechos.clear();
    // Failing call 0, the new file's sync, must give EIO and leave the old inode, its bytes and no
    // temporary file.
    falla = 0;
    const ino_t antes = Inodo(destino);
    EXPECT_EQ(fichero::Sustituye(destino, "newer"), EIO);
    EXPECT_EQ(Inodo(destino), antes);
    EXPECT_EQ(ReadFile(destino), "new bytes");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList({"Doruna.ini"}));
}
