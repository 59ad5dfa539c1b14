// The main window's controls, menus and toolbar as the window is created.
#include "lookup/wprincipal.h"

#include "lookup/estacion.h"
#include "lookup/ritmo_pintado.h"
#include "lookup/wavisofrec.h"
#include "platform/navegador.h"
#include "platform/twips.h"
#include "shared/modulo.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>

namespace {

// The one main window that VentanaPrincipal returns: set at the end of the constructor and cleared
// by the destructor of that same window, so it stays null while the window is being built.
WPrincipal* gVentana = nullptr;

using twips::Control;

// Places a label by its twips measures and gives it its caption; the other helpers below build on
// the same Control call.
QLabel* Etiqueta(QWidget* padre, const char* nombre, const QString& caption, const twips::Medidas& m) {
    QLabel* l = Control<QLabel>(padre, nombre, m);
    l->setText(caption);
    return l;
}

// Result boxes show dark blue text, and hold what a station's parts are cut to.
QLineEdit* Caja(QWidget* padre, const char* nombre, const twips::Medidas& m) {
    // Setting the maximum length also cuts any longer text that is put in later, so a station part
    // longer than estacion::kLargoCaja shows only its first kLargoCaja characters.
    QLineEdit* c = Control<QLineEdit>(padre, nombre, m);
    c->setMaxLength(int(estacion::kLargoCaja));
    QPalette p = c->palette();
    p.setColor(QPalette::Text, QColor(0, 0, 128));
    c->setPalette(p);
    return c;
}

QGroupBox* Marco(QWidget* padre, const char* nombre, const QString& caption, const twips::Medidas& m) {
    QGroupBox* g = Control<QGroupBox>(padre, nombre, m);
    g->setTitle(caption);
    return g;
}

// The icon comes from the compiled resources under ":/icons/", e.g. "correo" gives
// ":/icons/correo.png"; auto-default is turned off, so the button is never the one that Enter
// presses.
QPushButton* BotonImagen(QWidget* padre, const char* nombre, const char* icono, const twips::Medidas& m) {
    QPushButton* b = Control<QPushButton>(padre, nombre, m);
    b->setIcon(QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(icono))));
    b->setAutoDefault(false);
    return b;
}

// The multi-line address box with the one-line boxes' inner margins (2 px beside the
// text, none above or below) in place of the document's wider one: the three lines of an
// address then fit its height, with no scroll bar.
class CajaDireccion : public QPlainTextEdit {
public:
    // With no document margin and viewport margins of 2, 0, 2, 0, the text starts where a
    // QLineEdit's would, so the address lines up with the one-line boxes beside it.
    explicit CajaDireccion(QWidget* padre) : QPlainTextEdit(padre) {
        document()->setDocumentMargin(0);
        setViewportMargins(2, 0, 2, 0);
        // The margins show the box's ground, not the window's.
        setAutoFillBackground(true);
        // The Window role is given the Base colour, so the strips left by the viewport margins are
        // painted like the text area and not in the window's grey.
        QPalette p = palette();
        p.setColor(QPalette::Window, p.color(QPalette::Base));
        setPalette(p);
    }
};

// A QSL route, "__" in green until a lookup fills it.
QLabel* Via(QWidget* padre, const char* nombre, const twips::Medidas& m) {
    // Builds on Etiqueta, so the route has the same placing as any label; only the text and its
    // colour differ.
    QLabel* l = Etiqueta(padre, nombre, "__", m);
    l->setStyleSheet("color: green;");
    return l;
}

}  // namespace

// Null before any WPrincipal has finished its constructor and after the registered one is
// destroyed; callers must check before use.
WPrincipal* VentanaPrincipal() { return gVentana; }

// Gives the text of a one-line or multi-line box; a multi-line box's line breaks become CR LF,
// e.g. "Main St\nApt 2" gives "Main St\r\nApt 2"; any other widget gives an empty string.
QString WPrincipal::TextoCaja(const QWidget* caja) {
    if (const auto* linea = qobject_cast<const QLineEdit*>(caja)) return linea->text();
    if (const auto* varias = qobject_cast<const QPlainTextEdit*>(caja))
        return varias->toPlainText().replace('\n', QStringLiteral("\r\n"));
    return {};
}

// The icons are compiled into this static library; without this call the linker would
// leave them out of the programs.
static void CargaRecursos() { Q_INIT_RESOURCE(resources); }

// The order matters: menus and toolbar exist before the controls, and ConectaEventos runs only
// after every control, AvisoFrec and Ritmo are made, since it connects to them.
WPrincipal::WPrincipal(QWidget* parent) : QMainWindow(parent) {
    // Registers the icons before the first QIcon below reads ":/icons/bralto.png".
    CargaRecursos();
    setObjectName("WPrincipal");
    // Sizable, but no maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(":/icons/bralto.png"));
    setContextMenuPolicy(Qt::PreventContextMenu);  // the toolbar is not to be hidden
    // The measures were made for a small, narrow face: in it every caption of the three
    // languages fits its label (scripts_common.sh installs it).
    QFont letra(QStringLiteral("Liberation Sans Narrow"));
    // A fixed point size keeps the captions the same size as the face the measures were made for,
    // whatever the desktop's default font.
    letra.setPointSize(8);
    setFont(letra);

    // Menus come before the toolbar, whose buttons share their keys with the menu items' object
    // names.
    CreaMenus();
    CreaToolbar();
    CreaControles();
    AvisoFrec = new WAvisoFrec(this);
    Ritmo = new RitmoPintado(this);
    ConectaEventos();

    // Position and size are set only after every control exists, so the window opens at its final
    // measures.
    PonPosicion(165, 450);
    PonTamanyo(5940, 8760);
    // Only now does VentanaPrincipal see the window, once it is whole.
    gVentana = this;
    // Other code reads the callsign through this reader; the destructor removes it, so it never
    // reads a box of a destroyed window.
    modulo::PonLectorIndicativo([this] { return TBIndicativo->text(); });
}

// A window that was never registered, or was replaced by another, leaves the global and the reader
// alone, so destroying it does not cut off the window still in use.
WPrincipal::~WPrincipal() {
    if (gVentana != this) return;
    gVentana = nullptr;
    modulo::PonLectorIndicativo(nullptr);
}

// Only what changed: painting the whole window would cost more than the lookup it shows.
void WPrincipal::Refresca() { Ritmo->PintaYa(); }

// Each menu and action gets an object name equal to its member's name, so it can be found by name
// with findChild.
void WPrincipal::CreaMenus() {
    Ventana = menuBar()->addMenu("Window");
    Ventana->setObjectName("Ventana");
    Cerrar = Ventana->addAction("Close");
    Cerrar->setObjectName("Cerrar");
    // F3 triggers Close from anywhere in the window, as well as from the menu.
    Cerrar->setShortcut(QKeySequence(Qt::Key_F3));

    Editar = menuBar()->addMenu("Edit");
    Editar->setObjectName("Editar");
    Borrar = Editar->addAction("Clear");
    Borrar->setObjectName("Borrar");

    Opciones = menuBar()->addMenu("Options");
    Opciones->setObjectName("Opciones");
    Origen = Opciones->addAction("&Data source");
    Origen->setObjectName("Origen");

    Imprimir = menuBar()->addMenu("Print");
    Imprimir->setObjectName("Imprimir");
    Sobres = Imprimir->addAction("Envelope");
    Sobres->setObjectName("Sobres");
    Etiquetas = Imprimir->addAction("Labels");
    Etiquetas->setObjectName("Etiquetas");

    // A menu title without items: its click opens the help.
    Ayuda = menuBar()->addAction("Help");
    Ayuda->setObjectName("Ayuda");
}

// The toolbar is fixed at the top: it can neither be moved nor floated, and the window's context
// menu, which could hide it, is off.
void WPrincipal::CreaToolbar() {
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName("Toolbar1");
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setIconSize(QSize(20, 20));
    addToolBar(Qt::TopToolBarArea, Toolbar1);
    // A separator goes before Sobres and before Cerrar, which makes three groups: options and
    // clear, envelope and labels, close and help.
    struct Boton { const char* clave; const char* icono; bool separadorAntes; };
    for (const Boton& b : {Boton{"Opciones", "opciones", false}, Boton{"Borrar", "borrar", false},
                           Boton{"Sobres", "sobre", true}, Boton{"Etiquetas", "etiquetas", false},
                           Boton{"Cerrar", "cerrar", true}, Boton{"Ayuda", "ayuda", false}}) {
        if (b.separadorAntes) Toolbar1->addSeparator();
        // The key serves as the button's text and its data; the icon name differs from the key,
        // e.g. key "Sobres" with icon "sobre".
        QAction* a = Toolbar1->addAction(QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(b.icono))),
                                         QString::fromLatin1(b.clave));
        // Object names take the form "Toolbar1_<key>", e.g. "Toolbar1_Borrar".
        a->setObjectName(QStringLiteral("Toolbar1_%1").arg(QLatin1String(b.clave)));
        a->setData(QString::fromLatin1(b.clave));
    }
}

// Finds a toolbar button by the key stored in its data, not by its caption: "Borrar" gives the
// clear button, but "Clear" gives nullptr. Separators are skipped, and a key that matches no
// button gives nullptr.
QAction* WPrincipal::BotonToolbar(const QString& clave) const {
    for (QAction* a : Toolbar1->actions())
        if (!a->isSeparator() && a->data().toString() == clave) return a;
    return nullptr;
}

// Every control is placed by twips measures relative to its parent: the central widget, a tab page
// or a frame, e.g. the location frame's boxes are measured from its own corner.
void WPrincipal::CreaControles() {
    auto* centro = new QWidget(this);
    centro->setObjectName("centro");
    setCentralWidget(centro);

    Line1 = Control<QFrame>(centro, "Line1", {0, 30, 5840, 30});
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);

    LIndicativo = Etiqueta(centro, "LIndicativo", "Callsign:", {120, 255, 1000, 240});
    TBIndicativo = Control<QLineEdit>(centro, "TBIndicativo", {1150, 210, 2100, 330});
    TBIndicativo->setMaxLength(15);
    CBAceptar = BotonImagen(centro, "CBAceptar", "buscar", {3360, 165, 480, 420});
    CBAceptar->setIconSize(QSize(20, 20));
    // Takes the same rectangle as TBIndicativo and starts hidden, so while it is shown it covers
    // the callsign box.
    LBuscando = Etiqueta(centro, "LBuscando", "Searching....", {1150, 210, 2100, 330});
    LBuscando->setStyleSheet("color: red; font-weight: bold;");
    LBuscando->hide();
    TBFinBusqueda = Caja(centro, "TBFinBusqueda", {4000, 210, 600, 300});
    TBFinBusqueda->hide();

    // All three timers are single-shot: each start gives one timeout, after 300, 100 and 5 ms.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    Timer1->setInterval(300);
    TimerBio = new QTimer(this);
    TimerBio->setObjectName("TimerBio");
    TimerBio->setSingleShot(true);
    TimerBio->setInterval(100);
    TimerWebBrowser = new QTimer(this);
    TimerWebBrowser->setObjectName("TimerWebBrowser");
    TimerWebBrowser->setSingleShot(true);
    TimerWebBrowser->setInterval(5);

    SSTab1 = Control<QTabWidget>(centro, "SSTab1", {100, 690, 5740, 6810});
    // Tabs are added in call order, so the pages get indices 0 to 3 in the order they are made
    // below.
    auto pagina = [this](const char* nombre, const QString& caption) {
        auto* p = new QWidget;
        p->setObjectName(QString::fromLatin1(nombre));
        SSTab1->addTab(p, caption);
        return p;
    };

    // ---- Tab 0: personal data, address and location.
    QWidget* t0 = pagina("SSTab1Pestanya0", "Personal");
    LNombre = Etiqueta(t0, "LNombre", "Name:", {60, 120, 900, 240});
    TBNombre = Caja(t0, "TBNombre", {1000, 90, 1435, 300});
    LApellido = Etiqueta(t0, "LApellido", "Surname:", {2485, 120, 700, 240});
    TBApellido = Caja(t0, "TBApellido", {3235, 90, 2345, 300});
    LDireccion = Etiqueta(t0, "LDireccion", "Address:", {60, 465, 900, 240});
    // Not built through Caja, so it gets the same dark blue text here but has no maximum length.
    TBDireccion = Control<CajaDireccion>(t0, "TBDireccion", {1000, 435, 4240, 645});
    {
        QPalette p = TBDireccion->palette();
        p.setColor(QPalette::Text, QColor(0, 0, 128));
        TBDireccion->setPalette(p);
        // The box only shows an address; Tab moves the focus on instead of typing a tab into it.
        TBDireccion->setReadOnly(true);
        TBDireccion->setTabChangesFocus(true);
    }
    LCiudad = Etiqueta(t0, "LCiudad", "City:", {60, 1155, 900, 240});
    TBCiudad = Caja(t0, "TBCiudad", {1000, 1125, 4240, 300});
    LZIP = Etiqueta(t0, "LZIP", "ZIP code:", {60, 1500, 900, 240});
    TBZip = Caja(t0, "TBZip", {1000, 1470, 1435, 300});
    LEstado = Etiqueta(t0, "LEstado", "State:", {2485, 1500, 700, 240});
    TBEstado = Caja(t0, "TBEstado", {3235, 1470, 2345, 300});
    LPais = Etiqueta(t0, "LPais", "Country:", {60, 1845, 900, 240});
    TBPais = Caja(t0, "TBPais", {1000, 1815, 2870, 300});
    LFechaNacimiento = Etiqueta(t0, "LFechaNacimiento", "Born:", {60, 2190, 900, 240});
    TBFechaNacimiento = Caja(t0, "TBFechaNacimiento", {1000, 2160, 1435, 300});
    LTenTen = Etiqueta(t0, "LTenTen", "10-10 #", {2485, 2190, 700, 240});
    TBTenTen = Caja(t0, "TBTenTen", {3235, 2160, 2345, 300});
    LComent = Etiqueta(t0, "LComent", "Comment:", {60, 2535, 900, 240});
    TBComentario = Caja(t0, "TBComentario", {1000, 2505, 4240, 300});
    LTelefono = Etiqueta(t0, "LTelefono", "Phone:", {60, 2880, 900, 240});
    TBTelefono = Caja(t0, "TBTelefono", {1000, 2850, 1435, 300});
    LFaxNr = Etiqueta(t0, "LFaxNr", "Fax:", {2485, 2880, 700, 240});
    TBFaxNr = Caja(t0, "TBFaxNr", {3235, 2850, 2345, 300});
    LeMail = Etiqueta(t0, "LeMail", "E-mail:", {60, 3225, 900, 240});
    TBeMail = Caja(t0, "TBeMail", {1000, 3195, 3940, 300});
    BEMail = BotonImagen(t0, "BEMail", "correo", {4990, 3195, 300, 300});
    LURL = Etiqueta(t0, "LURL", "Web page:", {60, 3570, 900, 240});
    TBURL = Caja(t0, "TBURL", {1000, 3540, 3940, 300});
    BURL = BotonImagen(t0, "BURL", "web", {4990, 3540, 300, 300});

    // The frame is its own parent for the controls inside it, so their measures start at the
    // frame's corner.
    FLocalizacion = Marco(t0, "FLocalizacion", "Location", {100, 3930, 5540, 2430});
    QWidget* fl = FLocalizacion;
    LLatitud = Etiqueta(fl, "LLatitud", "Latitude:", {60, 300, 830, 240});
    TBLatitud = Caja(fl, "TBLatitud", {900, 270, 1148, 300});
    LLongitud = Etiqueta(fl, "LLongitud", "Longitude:", {3048, 300, 780, 240});
    TBLongitud = Caja(fl, "TBLongitud", {3848, 270, 1148, 300});
    LLocator = Etiqueta(fl, "LLocator", "Locator:", {60, 645, 830, 240});
    TBLocator = Caja(fl, "TBLocator", {900, 615, 1148, 300});
    BGMaps = BotonImagen(fl, "BGMaps", "mapa", {2098, 615, 300, 300});
    // The map button starts disabled.
    BGMaps->setEnabled(false);
    LCodArea = Etiqueta(fl, "LCodArea", "Area code:", {3048, 645, 780, 240});
    TBCodArea = Caja(fl, "TBCodArea", {3848, 615, 1148, 300});
    LzCQ = Etiqueta(fl, "LzCQ", "CQ zone:", {60, 990, 830, 240});
    TBzCQ = Caja(fl, "TBzCQ", {900, 960, 1148, 300});
    LzITU = Etiqueta(fl, "LzITU", "ITU zone:", {2448, 990, 700, 240});
    TBzITU = Caja(fl, "TBzITU", {3248, 960, 1148, 300});
    LZonaHoraria = Etiqueta(fl, "LZonaHoraria", "Time zone:", {60, 1335, 830, 240});
    TBZonaHoraria = Caja(fl, "TBZonaHoraria", {900, 1305, 574, 300});
    LDXCC = Etiqueta(fl, "LDXCC", "DXCC:", {1674, 1335, 600, 240});
    TBDXCC = Caja(fl, "TBDXCC", {2374, 1305, 2966, 300});
    LCondado = Etiqueta(fl, "LCondado", "County:", {60, 1680, 830, 240});
    TBCondado = Caja(fl, "TBCondado", {900, 1650, 4440, 300});
    Liota = Etiqueta(fl, "Liota", "IOTA:", {60, 2025, 830, 240});
    TBiota = Caja(fl, "TBiota", {900, 1995, 900, 300});
    TBnomIOTA = Caja(fl, "TBnomIOTA", {1850, 1995, 3490, 300});

    // Boxes a click on which acts as their button.
    for (QLineEdit* c : {TBeMail, TBURL, TBLocator}) {
        c->setCursor(Qt::PointingHandCursor);
        c->installEventFilter(this);
    }

    // ---- Tab 1: QSL routes and managers.
    QWidget* t1 = pagina("SSTab1Pestanya1", "QSL");
    // The frame has no title; it only groups the three QSL routes.
    Frame1 = Marco(t1, "Frame1", QString(), {100, 30, 5540, 480});
    Lbm = Etiqueta(Frame1, "Lbm", "By mail:", {120, 210, 800, 240});
    LByMail = Via(Frame1, "LByMail", {940, 210, 700, 240});
    Leq = Etiqueta(Frame1, "Leq", "eQSL:", {1800, 210, 600, 240});
    LeQSL = Via(Frame1, "LeQSL", {2420, 210, 700, 240});
    llt = Etiqueta(Frame1, "llt", "LoTW:", {3300, 210, 600, 240});
    LLOTW = Via(Frame1, "LLOTW", {3920, 210, 700, 240});
    LManager = Etiqueta(t1, "LManager", "QSL managers", {120, 540, 3000, 240});
    // The manager grid starts with three columns and no rows. Cells cannot be edited, the headers
    // are grey with white text and cannot be clicked, and a click selects one whole row.
    GridManager = Control<QTableWidget>(t1, "GridManager", {120, 810, 5500, 5560});
    GridManager->setColumnCount(3);
    GridManager->setRowCount(0);
    GridManager->verticalHeader()->hide();
    GridManager->horizontalHeader()->setSectionsClickable(false);
    GridManager->horizontalHeader()->setStyleSheet(
        "QHeaderView::section { background-color: #808080; color: white; padding-left: 3px; }");
    GridManager->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridManager->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridManager->setSelectionMode(QAbstractItemView::SingleSelection);
    // Both manager boxes are created hidden and stay out of sight.
    TBManager1 = Caja(t1, "TBManager1", {3300, 540, 1000, 300});
    TBManager1->hide();
    TBManager2 = Caja(t1, "TBManager2", {4400, 540, 1000, 300});
    TBManager2->hide();

    // ---- Tab 2: licence.
    QWidget* t2 = pagina("SSTab1Pestanya2", "Licence");
    FActual = Marco(t2, "FActual", "Current", {100, 60, 5540, 1380});
    LClase = Etiqueta(FActual, "LClase", "Class:", {120, 300, 960, 240});
    TBClase = Caja(FActual, "TBClase", {1100, 270, 861, 300});
    LVanityCall = Etiqueta(FActual, "LVanityCall", "(Vanity call)", {2161, 300, 1500, 240});
    LVanityCall->setStyleSheet("font-weight: bold;");
    LEmision = Etiqueta(FActual, "LEmision", "Issued:", {120, 645, 960, 240});
    TBEmision = Caja(FActual, "TBEmision", {1100, 615, 1320, 300});
    LCaduca = Etiqueta(FActual, "LCaduca", "Expires:", {2620, 645, 950, 240});
    TBCaduca = Caja(FActual, "TBCaduca", {3620, 615, 1320, 300});
    LUltCambio = Etiqueta(FActual, "LUltCambio", "Changed:", {120, 990, 960, 240});
    TBUltCambio = Caja(FActual, "TBUltCambio", {1100, 960, 1320, 300});
    FAnterior = Marco(t2, "FAnterior", "Previous", {100, 1500, 5540, 720});
    LIndicativoA = Etiqueta(FAnterior, "LIndicativoA", "Callsign:", {120, 300, 780, 240});
    TBIndicativoA = Caja(FAnterior, "TBIndicativoA", {900, 270, 861, 300});
    LClaseA = Etiqueta(FAnterior, "LClaseA", "Class:", {1961, 300, 580, 240});
    TBClaseA = Caja(FAnterior, "TBClaseA", {2561, 270, 861, 300});
    FFCC = Marco(t2, "FFCC", "FCC", {100, 2280, 5540, 1380});
    LTranType = Etiqueta(FFCC, "LTranType", "Transaction:", {120, 300, 1360, 240});
    TBTranType = Caja(FFCC, "TBTranType", {1500, 270, 1500, 300});
    LLicId = Etiqueta(FFCC, "LLicId", "Licence id:", {120, 645, 1360, 240});
    TBLicId = Caja(FFCC, "TBLicId", {1500, 615, 1500, 300});
    LFrn = Etiqueta(FFCC, "LFrn", "FRN:", {120, 990, 1360, 240});
    TBFRN = Caja(FFCC, "TBFRN", {1500, 960, 1500, 300});
    FVanity = Marco(t2, "FVanity", "Vanity eligibility", {100, 3720, 5540, 1100});
    // The eligibility label starts empty; its text wraps and sits at the top left of its
    // 720-twip-high area.
    LVanityElig = Etiqueta(FVanity, "LVanityElig", QString(), {120, 270, 5300, 720});
    LVanityElig->setWordWrap(true);
    LVanityElig->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // ---- Tab 3: biography and picture.
    QWidget* t3 = pagina("SSTab1Pestanya3", "More..");
    // Imagen stretches its picture to fill the whole label.
    Imagen = Control<QLabel>(t3, "Imagen", {100, 100, 3780, 2790});
    Imagen->setScaledContents(true);
    // Picture1 has the same rectangle as Imagen and starts hidden, so only Imagen shows in that
    // place.
    Picture1 = Control<QLabel>(t3, "Picture1", {100, 100, 3780, 2790});
    Picture1->hide();
    // Shows the biography page and loads nothing it names.
    WebBio = Control<navegador::Navegador>(t3, "WebBio", {100, 2700, 4095, 2580});
}
