// The drive list and the folder list of the old platform, on Linux's mounted file systems.
//
// - A drive is a mounted file system: its mount point and its label. The drives are
//   the system's list of mounts, sorted by mount point, without the read-only images
//   that snap packages mount under /snap.
// - A drive's text, as the drive list shows it: the mount point, then the label in
//   brackets when the file system has one ("/media/ana/RAC2003 [RAC2003]").
// - A path belongs to the drive whose mount point is its longest prefix, name by name
//   ("/media/ana2" is not on "/media/ana"). Paths keep their letter case.
// - The folder list shows folders only, rooted at the drive of its folder: the folder's
//   ancestors down from the mount point, the folder itself, then its subfolders. A
//   click (or Enter) on an entry opens that folder.
// - The drive list may also offer folders of its own (a CD copied to disk), shown by
//   their path, and a last entry that asks for one: choosing it raises PideCarpeta and
//   leaves the list as it was.
// - Change is raised whenever the drive or the folder changes, by the user or by the
//   program, as the old controls raised it; never when it is set to what it already is.
#pragma once

#include <QComboBox>
#include <QString>
#include <QTreeWidget>

#include <stdexcept>
#include <vector>

namespace unidades {

struct Unidad {
    QString Raiz;      // the mount point, without a final "/" (but "/" itself)
    QString Etiqueta;  // the file system's label; empty when it has none
    QString Texto() const;
};

// The mounted file systems now.
std::vector<Unidad> Montajes();

// The index of the drive that holds `ruta` (an absolute path), -1 when none does.
int UnidadDe(const std::vector<Unidad>& lista, const QString& ruta);

// Whether the folder can be opened and read: empty when it can, otherwise the system's
// description of why not ("No such file or directory", "Permission denied"...).
QString PruebaCarpeta(const QString& carpeta);

// A folder that cannot be opened, with the system's description.
class ErrorCarpeta : public std::runtime_error {
public:
    explicit ErrorCarpeta(const QString& descripcion);
    QString Descripcion;
};

}  // namespace unidades

// The drive list (DriveListBox).
class ListaUnidades : public QComboBox {
    Q_OBJECT
public:
    explicit ListaUnidades(QWidget* padre = nullptr);

    // The text of the drive shown; empty when none.
    QString Drive() const;
    // Shows the drive whose text this is, or else the drive that holds this path. False
    // (nothing changes) when there is no such drive.
    bool PonDrive(const QString& textoORuta);
    // The index of the drive whose text this is, or else of the drive that holds this
    // path; -1 when none.
    int IndiceDe(const QString& textoORuta) const;
    // The mount point of the drive shown; empty when none.
    QString Raiz() const;
    int ListIndex() const { return currentIndex(); }
    int ListCount() const { return count(); }
    QString List(int indice) const { return itemText(indice); }
    QString RaizDe(int indice) const;

    // Reads the system's list again; the drive shown stays when it is still mounted.
    // The folders of its own and the entry that asks stay.
    void Actualiza();

    // Offers the folder as a drive of its own, unless a drive is mounted there; its index.
    int AnyadeCarpeta(const QString& carpeta);
    // The last entry, with this text, that asks for a folder.
    void PonEntradaOtraCarpeta(const QString& texto);

signals:
    void Change();
    // The user chose the entry that asks for a folder.
    void PideCarpeta();

protected:
    // A disc put in since the list was filled shows up when the list is opened.
    void showPopup() override;

private:
    void AlCambiarIndice(int indice);
    bool EsOtraCarpeta(int indice) const;
    QStringList carpetas_;
    QString otraCarpeta_;
    int anterior_ = -1;
};

// The folder list (DirListBox).
class ListaCarpetas : public QTreeWidget {
    Q_OBJECT
public:
    explicit ListaCarpetas(QWidget* padre = nullptr);

    QString Path() const { return path_; }
    // Opens the folder (an absolute path). Throws unidades::ErrorCarpeta when it cannot
    // be opened; the list then stays as it was.
    void PonPath(const QString& carpeta);

signals:
    void Change();
    // The user picked a folder that cannot be opened.
    void FalloAlAbrir(const QString& carpeta, const QString& descripcion);

protected:
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void Abre(QTreeWidgetItem* entrada);
    void Rellena();
    QString path_;
};
