/*
 * Lists the mounted file systems as drives and shows them in a drop-down list and a folder tree.
 * Montajes reads the mounts through QStorageInfo, unless a test has installed its own source.
 * UnidadDe gives a path to the drive whose mount point is its longest prefix, name by name.
 * ListaUnidades builds its entries from Montajes, then its own folders, then an optional last
 * entry that asks for a folder; anterior_ holds the index to go back to when that entry is chosen.
 * ListaCarpetas checks a folder with opendir before it accepts it as path_, then rebuilds its
 * whole tree from the mount point down.
 */
#include "platform/unidades_pruebas.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStorageInfo>
#include <QStyle>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace unidades {

namespace {

// A function-local static, so the source exists on first use. While it is empty, Montajes reads
// the system's list.
std::function<std::vector<Unidad>()>& Fuente() {
    static std::function<std::vector<Unidad>()> fuente;
    return fuente;
}

// Skips invalid volumes, empty roots and snap images. A mount point listed twice keeps only its
// first label. The sort by Raiz keeps the order stable from one call to the next.
std::vector<Unidad> DelSistema() {
    std::vector<Unidad> lista;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid()) continue;
        QString raiz = QDir::cleanPath(s.rootPath());
        if (raiz.isEmpty()) continue;
        if (s.fileSystemType() == "squashfs" && raiz.startsWith(QLatin1String("/snap/"))) continue;
        if (std::any_of(lista.begin(), lista.end(), [&](const Unidad& u) { return u.Raiz == raiz; })) continue;
        lista.push_back({raiz, s.name()});
    }
    std::sort(lista.begin(), lista.end(), [](const Unidad& a, const Unidad& b) { return a.Raiz < b.Raiz; });
    return lista;
}

// An empty root holds nothing; IndiceDe relies on this to keep the asking entry out of the match.
// "/" holds every absolute path. Any other root holds itself and what lies below it, so
// "/media/ana" holds "/media/ana/x" but not "/media/ana2".
bool Contiene(const QString& raiz, const QString& ruta) {
    if (raiz.isEmpty()) return false;
    if (raiz == QLatin1String("/")) return ruta.startsWith(u'/');
    return ruta == raiz || ruta.startsWith(raiz + u'/');
}

}  // namespace

QString Unidad::Texto() const { return Etiqueta.isEmpty() ? Raiz : Raiz + " [" + Etiqueta + "]"; }

std::vector<Unidad> Montajes() { return Fuente() ? Fuente()() : DelSistema(); }

void PonFuenteMontajes(std::function<std::vector<Unidad>()> fuente) { Fuente() = std::move(fuente); }

int UnidadDe(const std::vector<Unidad>& lista, const QString& ruta) {
    // The path is cleaned first, so "/media/ana/" and "/media/ana/./x" match like "/media/ana" and
    // "/media/ana/x".
    const QString limpia = QDir::cleanPath(ruta);
    int mejor = -1;
    // The longest matching root wins. With "/" and "/media/ana" listed, "/media/ana/x" gets the
    // index of "/media/ana". On equal lengths the first one stays.
    for (int i = 0; i < int(lista.size()); ++i)
        if (Contiene(lista[i].Raiz, limpia) && (mejor < 0 || lista[i].Raiz.size() > lista[mejor].Raiz.size()))
            mejor = i;
    return mejor;
}

QString PruebaCarpeta(const QString& carpeta) {
    // An empty name gets the text for ENOENT and is never passed to opendir.
    if (carpeta.isEmpty()) return QString::fromLocal8Bit(std::strerror(ENOENT));
    // opendir fails both for a missing folder and for one that cannot be read. The handle is
    // closed at once, and errno is read right after the failure.
    DIR* d = ::opendir(QFile::encodeName(carpeta).constData());
    if (!d) return QString::fromLocal8Bit(std::strerror(errno));
    ::closedir(d);
    return {};
}

ErrorCarpeta::ErrorCarpeta(const QString& descripcion)
    : std::runtime_error(descripcion.toStdString()), Descripcion(descripcion) {}

}  // namespace unidades

// ---- The drive list -------------------------------------------------------------------

ListaUnidades::ListaUnidades(QWidget* padre) : QComboBox(padre) {
    setEditable(false);
    Actualiza();
    connect(this, &QComboBox::currentIndexChanged, this, &ListaUnidades::AlCambiarIndice);
}

void ListaUnidades::AlCambiarIndice(int indice) {
    // Choosing a real entry makes it the one to return to, and raises Change.
    if (!EsOtraCarpeta(indice)) {
        anterior_ = indice;
        emit Change();
        return;
    }
    {
        // The previous entry is put back with signals blocked. This keeps the handler from running
        // again and raises no Change for the return.
        const QSignalBlocker bloqueo(this);
        setCurrentIndex(anterior_);
    }
    emit PideCarpeta();
}

bool ListaUnidades::EsOtraCarpeta(int indice) const {
    // The asking entry exists only while otraCarpeta_ has text, and it is always the last one.
    return !otraCarpeta_.isEmpty() && indice >= 0 && indice == count() - 1;
}

QString ListaUnidades::Drive() const { return currentText(); }

QString ListaUnidades::Raiz() const { return RaizDe(currentIndex()); }

QString ListaUnidades::RaizDe(int indice) const {
    // Out of range gives an empty string. So does the asking entry, which has no data.
    return indice >= 0 && indice < count() ? itemData(indice).toString() : QString();
}

int ListaUnidades::IndiceDe(const QString& textoORuta) const {
    const int indice = findText(textoORuta, Qt::MatchExactly);
    // An exact text match comes first. Only an absolute path falls back to the drive that holds
    // it.
    if (indice >= 0 || !textoORuta.startsWith(u'/')) return indice;
    std::vector<unidades::Unidad> lista;
    // The list runs parallel to the entries, so its index is the entry's index. With "/",
    // "/media/ana [X]" and "/home/ana/cd" listed, "/home/ana/cd/a" gives 2.
    for (int i = 0; i < count(); ++i) lista.push_back({EsOtraCarpeta(i) ? QString() : RaizDe(i), {}});
    return unidades::UnidadDe(lista, textoORuta);
}

bool ListaUnidades::PonDrive(const QString& textoORuta) {
    const int indice = IndiceDe(textoORuta);
    if (indice < 0) return false;
    // QComboBox raises currentIndexChanged only when the index differs, so showing the same drive
    // again raises no Change.
    setCurrentIndex(indice);
    return true;
}

void ListaUnidades::Actualiza() {
    const QString antes = Raiz();
    // The blocker silences the rebuild. clear and addItem would otherwise each raise
    // currentIndexChanged.
    QSignalBlocker bloqueo(this);
    clear();
    for (const unidades::Unidad& u : unidades::Montajes()) addItem(u.Texto(), u.Raiz);
    for (const QString& c : carpetas_)
        if (findData(c) < 0) addItem(c, c);
    if (!otraCarpeta_.isEmpty()) addItem(otraCarpeta_);
    const int indice = findData(antes);
    // The previous drive is found by its root. Failing that, the first entry is shown unless it is
    // the asking entry, which would be the only one; then nothing is shown.
    setCurrentIndex(indice >= 0 ? indice : (count() > 0 && !EsOtraCarpeta(0) ? 0 : -1));
    anterior_ = currentIndex();
    // A drive that went away: the list shows another one, which is a change.
    if (!antes.isEmpty() && Raiz() != antes) {
        // The blocker also silences this object's own signals, so it is released before Change.
        bloqueo.unblock();
        emit Change();
    }
}

int ListaUnidades::AnyadeCarpeta(const QString& carpeta) {
    // A folder that is already listed, as a drive or as an own folder, is not added twice; its
    // index is returned.
    const QString limpia = QDir::cleanPath(carpeta);
    const int hay = findData(limpia);
    if (hay >= 0) return hay;
    carpetas_ << limpia;
    const QSignalBlocker bloqueo(this);
    // The folder goes in before the asking entry, so that entry stays last.
    const int indice = otraCarpeta_.isEmpty() ? count() : count() - 1;
    insertItem(indice, limpia, limpia);
    // Inserting at or before the current entry shifts its index while signals are blocked, so
    // anterior_ is read again.
    anterior_ = currentIndex();
    return indice;
}

void ListaUnidades::PonEntradaOtraCarpeta(const QString& texto) {
    const QSignalBlocker bloqueo(this);
    // The old asking entry is the last one. Empty text leaves the list without one.
    if (!otraCarpeta_.isEmpty()) removeItem(count() - 1);
    otraCarpeta_ = texto;
    if (!texto.isEmpty()) addItem(texto);
    anterior_ = currentIndex();
}

void ListaUnidades::showPopup() {
    // The mounts are read again on each opening.
    Actualiza();
    QComboBox::showPopup();
}

// ---- The folder list ------------------------------------------------------------------

ListaCarpetas::ListaCarpetas(QWidget* padre) : QTreeWidget(padre) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setIndentation(12);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* e) { Abre(e); });
}

void ListaCarpetas::PonPath(const QString& carpeta) {
    const QString limpia = QDir::cleanPath(carpeta);
    // A relative path is refused with the text for ENOENT, before path_ or the tree changes.
    if (!limpia.startsWith(u'/')) throw unidades::ErrorCarpeta(QString::fromLocal8Bit(std::strerror(ENOENT)));
    const QString fallo = unidades::PruebaCarpeta(limpia);
    if (!fallo.isEmpty()) throw unidades::ErrorCarpeta(fallo);
    // Setting the same folder again still refills the tree, which picks up new subfolders, but
    // raises no Change.
    const bool cambia = limpia != path_;
    path_ = limpia;
    Rellena();
    if (cambia) emit Change();
}

void ListaCarpetas::Abre(QTreeWidgetItem* entrada) {
    if (!entrada) return;
    const QString carpeta = entrada->data(0, Qt::UserRole).toString();
    // The error is caught here, so a click on a folder that has gone raises FalloAlAbrir instead
    // of throwing out of the click handler.
    try {
        PonPath(carpeta);
    } catch (const unidades::ErrorCarpeta& e) {
        emit FalloAlAbrir(carpeta, e.Descripcion);
    }
}

void ListaCarpetas::Rellena() {
    clear();
    const std::vector<unidades::Unidad> lista = unidades::Montajes();
    const int u = unidades::UnidadDe(lista, path_);
    // A path on no listed drive is shown from "/".
    const QString raiz = u >= 0 ? lista[u].Raiz : QStringLiteral("/");

    // The chain from the mount point down to the folder, one level each.
    QStringList cadena{raiz};
    // The part of the path below the mount point. With root "/media/ana" and path
    // "/media/ana/fotos/viejas", resto is "fotos/viejas" and the chain is "/media/ana",
    // "/media/ana/fotos", "/media/ana/fotos/viejas". When the path is the root, resto is empty.
    const QString resto = path_.mid(raiz == QLatin1String("/") ? 1 : raiz.size() + 1);
    if (!resto.isEmpty())
        for (const QString& nombre : resto.split(u'/', Qt::SkipEmptyParts))
            cadena << (cadena.last() == QLatin1String("/") ? "/" + nombre : cadena.last() + "/" + nombre);

    const QIcon abierta = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon cerrada = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QTreeWidgetItem* padre = nullptr;
    for (int i = 0; i < cadena.size(); ++i) {
        // The first entry shows the whole mount point; each later one shows only its last name.
        const QString texto = i == 0 ? cadena[i] : cadena[i].section(u'/', -1);
        auto* e = padre ? new QTreeWidgetItem(padre, {texto}) : new QTreeWidgetItem(this, {texto});
        e->setData(0, Qt::UserRole, cadena[i]);
        e->setIcon(0, abierta);
        e->setExpanded(true);
        padre = e;
    }
    QTreeWidgetItem* actual = padre;
    const QDir dir(path_);
    // QDir::Dirs without QDir::Hidden leaves hidden folders out. The folders are sorted by name,
    // ignoring case.
    for (const QFileInfo& f : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        auto* e = new QTreeWidgetItem(actual, {f.fileName()});
        e->setData(0, Qt::UserRole, f.absoluteFilePath());
        e->setIcon(0, cerrada);
    }
    // Every ancestor is expanded, so the subfolders of the open folder are visible.
    for (QTreeWidgetItem* e = actual; e; e = e->parent()) e->setExpanded(true);
    setCurrentItem(actual);
    scrollToItem(actual);
}

void ListaCarpetas::keyPressEvent(QKeyEvent* evento) {
    // Enter opens the folder under the cursor; it does not press the dialog's default button.
    if ((evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) && currentItem()) {
        Abre(currentItem());
        evento->accept();
        return;
    }
    QTreeWidget::keyPressEvent(evento);
}
