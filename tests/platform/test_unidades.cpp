// Drives and folders as the old platform gave them, on Linux: paths found without regard
// to the case of their names, the drive a path is on, and the folder list's entries.
#include "platform/paths.h"
#include "platform/sincaso.h"
#include "platform/unidades_pruebas.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

class SinCaso : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    void SetUp() override {
        for (const char* c : {"cd/DATA", "cd/ham0", "dos/Data", "dos/data"}) QDir().mkpath(dir.file(c));
        testsupport::WriteFile(dir.file("cd/DATA/CALLBOOK.DAT"), "x");
    }
    QString Resuelve(const QString& relativa) { return paths::RutaSinCaso(dir.file(relativa)); }
};

TEST_F(SinCaso, EachMissingNameIsTakenInTheCaseTheFolderHasIt) {
    const std::pair<QString, QString> casos[] = {
        {"cd/DATA/CALLBOOK.DAT", "cd/DATA/CALLBOOK.DAT"},
        {"cd/data/callbook.dat", "cd/DATA/CALLBOOK.DAT"},
        {"CD/Data/CallBook.Dat", "cd/DATA/CALLBOOK.DAT"},
        {"cd/HAM0/", "cd/ham0/"},
        {"cd/./ham0/../DATA", "cd/./ham0/../DATA"},
        // Several names of the same letters: the one written wins, else the first in byte order.
        {"dos/data", "dos/data"},
        {"dos/DATA", "dos/Data"},
        // No such path: as asked, so that a failure names it.
        {"cd/DATOS/CALLBOOK.DAT", "cd/DATOS/CALLBOOK.DAT"},
        {"cd/data/otro.dat", "cd/data/otro.dat"},
    };
    for (const auto& [pedida, hallada] : casos) EXPECT_EQ(Resuelve(pedida), dir.file(hallada)) << pedida.toStdString();
    EXPECT_TRUE(sincaso::Iguales("HaM0", "ham0"));
    EXPECT_FALSE(sincaso::Iguales("ham0", "ham"));
    EXPECT_EQ(sincaso::Resuelve(""), "");
}

TEST(Unidades, APathIsOnTheDriveOfItsLongestMountPoint) {
    const std::vector<unidades::Unidad> lista = {{"/", ""}, {"/media/ana", "A"}, {"/media/ana/cd", "CD"}, {"/home", ""}};
    const std::pair<QString, int> casos[] = {
        {"/media/ana/cd/DATA", 2}, {"/media/ana/cd", 2}, {"/media/ana/cdrom", 1}, {"/media/ana2", 0},
        {"/home/ana/", 3},         {"/", 0},             {"/media/ana/../x", 0},  {"relativa/x", -1},
    };
    for (const auto& [ruta, unidad] : casos) EXPECT_EQ(unidades::UnidadDe(lista, ruta), unidad) << ruta.toStdString();
    EXPECT_EQ(lista[1].Texto(), "/media/ana [A]");
    EXPECT_EQ(lista[0].Texto(), "/");
}

TEST(Unidades, TheSystemsMountsIncludeTheRoot) {
    unidades::PonFuenteMontajes(nullptr);
    const std::vector<unidades::Unidad> lista = unidades::Montajes();
    EXPECT_GE(unidades::UnidadDe(lista, "/"), 0);
    EXPECT_TRUE(std::is_sorted(lista.begin(), lista.end(), [](auto& a, auto& b) { return a.Raiz < b.Raiz; }));
}

TEST(Unidades, TheFolderListShowsTheWayDownFromTheDriveAndTheSubfolders) {
    testsupport::TempDir dir;
    for (const char* c : {"cd/rac/DATA", "cd/rac/b", "cd/rac/.oculta", "cd/otra"}) QDir().mkpath(dir.file(c));
    testsupport::WriteFile(dir.file("cd/rac/fichero"), "x");
    unidades::PonFuenteMontajes([&] { return std::vector<unidades::Unidad>{{dir.file("cd"), "CD"}}; });
    ListaCarpetas lista;
    int cambios = 0;
    QObject::connect(&lista, &ListaCarpetas::Change, [&] { ++cambios; });
    lista.PonPath(dir.file("cd/rac/"));
    EXPECT_EQ(lista.Path(), dir.file("cd/rac"));
    QStringList vistas;
    for (QTreeWidgetItemIterator it(&lista); *it; ++it) vistas << (*it)->text(0);
    EXPECT_EQ(vistas, QStringList({dir.file("cd"), "rac", "b", "DATA"}));
    EXPECT_EQ(lista.currentItem()->text(0), "rac");

    lista.PonPath(dir.file("cd/rac"));
    EXPECT_EQ(cambios, 1);  // the same folder again is no change

    // A click opens a folder; one that cannot be opened is told and changes nothing.
    QString fallida;
    QObject::connect(&lista, &ListaCarpetas::FalloAlAbrir, [&](const QString& c, const QString&) { fallida = c; });
    QTreeWidgetItem* datos = lista.findItems("DATA", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(datos, nullptr);
    QDir().rmdir(dir.file("cd/rac/DATA"));
    emit lista.itemClicked(datos, 0);
    EXPECT_EQ(fallida, dir.file("cd/rac/DATA"));
    EXPECT_EQ(lista.Path(), dir.file("cd/rac"));
    emit lista.itemClicked(lista.findItems("b", Qt::MatchExactly | Qt::MatchRecursive).value(0), 0);
    EXPECT_EQ(lista.Path(), dir.file("cd/rac/b"));
    EXPECT_EQ(cambios, 2);

    EXPECT_THROW(lista.PonPath(dir.file("no/hay")), unidades::ErrorCarpeta);
    EXPECT_THROW(lista.PonPath(""), unidades::ErrorCarpeta);
    EXPECT_EQ(lista.Path(), dir.file("cd/rac/b"));
    unidades::PonFuenteMontajes(nullptr);
}

TEST(Unidades, TheDriveListAlsoOffersFoldersOfItsOwnAndAnEntryThatAsksForOne) {
    testsupport::TempDir dir;
    for (const char* c : {"raiz/copia/qrz/CALLBK", "cd"}) QDir().mkpath(dir.file(c));
    const QString raiz = dir.file("raiz"), cd = dir.file("cd"), copia = dir.file("raiz/copia/qrz");
    unidades::PonFuenteMontajes([&] { return std::vector<unidades::Unidad>{{raiz, ""}, {cd, "CD"}}; });
    ListaUnidades lista;
    int cambios = 0, pedidas = 0;
    QObject::connect(&lista, &ListaUnidades::Change, [&] { ++cambios; });
    QObject::connect(&lista, &ListaUnidades::PideCarpeta, [&] { ++pedidas; });
    lista.PonEntradaOtraCarpeta("Other folder...");
    auto textos = [&] {
        QStringList t;
        for (int i = 0; i < lista.ListCount(); ++i) t << lista.List(i);
        return t;
    };

    const int i = lista.AnyadeCarpeta(copia + "/");
    EXPECT_EQ(lista.RaizDe(i), copia);
    EXPECT_EQ(lista.AnyadeCarpeta(copia), i) << "offered once";
    EXPECT_EQ(lista.AnyadeCarpeta(cd), lista.IndiceDe(cd + " [CD]")) << "a drive is no folder of its own";
    EXPECT_EQ(textos(), QStringList({raiz, cd + " [CD]", copia, "Other folder..."}));

    // A path below the folder is on it, not on the drive that holds the folder.
    EXPECT_TRUE(lista.PonDrive(copia + "/CALLBK"));
    EXPECT_EQ(lista.Raiz(), copia);
    EXPECT_EQ(lista.Drive(), copia);
    EXPECT_EQ(lista.IndiceDe(dir.file("otra")), -1) << "the entry that asks is nobody's drive";
    EXPECT_EQ(cambios, 1);

    // The entry that asks raises its signal and leaves the list as it was.
    lista.setCurrentIndex(lista.ListCount() - 1);
    EXPECT_EQ(pedidas, 1);
    EXPECT_EQ(lista.Raiz(), copia);
    EXPECT_EQ(cambios, 1);

    // Read again: the folder and the entry stay, and so does the choice.
    lista.Actualiza();
    EXPECT_EQ(textos(), QStringList({raiz, cd + " [CD]", copia, "Other folder..."}));
    EXPECT_EQ(lista.Raiz(), copia);
    EXPECT_EQ(cambios, 1);
    unidades::PonFuenteMontajes(nullptr);
}

}  // namespace
