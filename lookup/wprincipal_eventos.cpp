// The main window's events: result boxes, the QSL-manager grid, buttons, menus, toolbar
// and the boxes' Change rules.
#include "lookup/wprincipal.h"

#include "lookup/estacion.h"
#include "lookup/modulocb.h"
#include "lookup/protegido.h"
#include "lookup/wconfig.h"
#include "platform/prompt.h"
#include "shared/modulo.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

using protegido::Protegido;

namespace {

// A callbook's web page as an address to open: http and https only. A text without a
// scheme is a web address without one ("www.example.net"). Anything else would open a
// local file or start a program, and is refused (empty result).
QString DireccionWeb(const QString& texto) {
    if (texto.isEmpty()) return {};
    for (QChar c : texto)
        if (c.isSpace() || c.category() == QChar::Other_Control) return {};
    static const QRegularExpression conEsquema("^([A-Za-z][A-Za-z0-9+.-]*)://");
    const QRegularExpressionMatch m = conEsquema.match(texto);
    QString completa = texto;
    if (m.hasMatch()) {
        const QString esquema = m.captured(1).toLower();
        if (esquema != "http" && esquema != "https") return {};
    } else {
        completa = "http://" + texto;
    }
    const QUrl url(completa, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return {};
    const QString esquema = url.scheme().toLower();
    if (esquema != "http" && esquema != "https") return {};
    return url.toString(QUrl::FullyEncoded);
}

// While it is installed, an action's change reaches the menu bar and the toolbar as what
// it is here, an enabled state alone: the item is redrawn and its button follows.
// Qt treats every action change as a possible change of size and lays the whole window
// out anew, which costs more than the lookup that caused it.
class SoloHabilitado : public QObject {
public:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() != QEvent::ActionChanged) return false;
        QAction* accion = static_cast<QActionEvent*>(evento)->action();
        if (auto* barra = qobject_cast<QMenuBar*>(objeto)) {
            barra->update(barra->actionGeometry(accion));
            return true;
        }
        if (auto* boton = qobject_cast<QToolButton*>(objeto)) {
            if (boton->defaultAction() != accion) return false;
            boton->setEnabled(accion->isEnabled());
            return true;
        }
        return qobject_cast<QToolBar*>(objeto) != nullptr;
    }
};

}  // namespace

void WPrincipal::ConectaEventos() {
    auto enlaza = [this](auto* emisor, auto senyal, void (WPrincipal::*metodo)()) {
        connect(emisor, senyal, this, [this, metodo] { Protegido([this, metodo] { (this->*metodo)(); }); });
    };
    enlaza(TBIndicativo, &QLineEdit::textChanged, &WPrincipal::TBIndicativo_Change);
    enlaza(TBDireccion, &QPlainTextEdit::textChanged, &WPrincipal::TBDireccion_Change);
    enlaza(TBeMail, &QLineEdit::textChanged, &WPrincipal::TBeMail_Change);
    enlaza(TBURL, &QLineEdit::textChanged, &WPrincipal::TBURL_Change);
    enlaza(TBLocator, &QLineEdit::textChanged, &WPrincipal::TBLocator_Change);
    enlaza(TBZip, &QLineEdit::textChanged, &WPrincipal::TBZip_Change);

    enlaza(CBAceptar, &QPushButton::clicked, &WPrincipal::CBAceptar_Click);
    enlaza(BEMail, &QPushButton::clicked, &WPrincipal::BEMail_Click);
    enlaza(BURL, &QPushButton::clicked, &WPrincipal::BURL_Click);
    enlaza(BGMaps, &QPushButton::clicked, &WPrincipal::BGMaps_Click);

    enlaza(Cerrar, &QAction::triggered, &WPrincipal::Cerrar_Click);
    enlaza(Borrar, &QAction::triggered, &WPrincipal::Borrar_Click);
    enlaza(Origen, &QAction::triggered, &WPrincipal::Origen_Click);
    enlaza(Sobres, &QAction::triggered, &WPrincipal::Sobres_Click);
    enlaza(Etiquetas, &QAction::triggered, &WPrincipal::Etiquetas_Click);
    enlaza(Ayuda, &QAction::triggered, &WPrincipal::Ayuda_Click);

    connect(Toolbar1, &QToolBar::actionTriggered, this,
            [this](QAction* boton) { Protegido([&] { Toolbar1_ButtonClick(boton->data().toString()); }); });
    enlaza(GridManager, &QTableWidget::cellDoubleClicked, &WPrincipal::GridManager_DblClick);
    enlaza(SSTab1, &QTabWidget::currentChanged, &WPrincipal::SSTab1_Click);
    enlaza(TimerWebBrowser, &QTimer::timeout, &WPrincipal::TimerWebBrowser_Timer);
    enlaza(TimerBio, &QTimer::timeout, &WPrincipal::TimerBio_Timer);
    enlaza(Timer1, &QTimer::timeout, &WPrincipal::Timer1_Timer);
}

// ---- Results ----------------------------------------------------------------------------

void WPrincipal::LimpiaCampos() {
    TBDireccion->clear();
    // An empty box is left alone: emptying it again changes nothing on the screen, raises
    // no change, and costs Qt a new layout of its text.
    const auto vacia = [](QLineEdit* c) {
        if (!c->text().isEmpty()) c->clear();
    };
    for (QLineEdit* c : {TBApellido, TBCiudad, TBZip, TBEstado, TBClase, TBEmision, TBCaduca, TBLatitud,
                         TBLongitud, TBLocator, TBCodArea, TBCondado, TBZonaHoraria, TBFechaNacimiento, TBDXCC,
                         TBPais, TBIndicativoA, TBClaseA})
        vacia(c);
    LVanityCall->hide();
    for (QLineEdit* c : {TBComentario, TBFaxNr, TBeMail, TBNombre, TBUltCambio, TBTranType, TBLicId, TBFRN})
        vacia(c);
    LVanityElig->setText(QString());
    for (QLineEdit* c : {TBTelefono, TBURL, TBTenTen, TBiota, TBnomIOTA, TBzCQ, TBzITU}) vacia(c);
    for (QLabel* l : {LByMail, LeQSL, LLOTW}) l->setText("__");
    InicializaGridManager();
    if (!WebBio->document()->isEmpty()) WebBio->setHtml(QString());
    Imagen->hide();
    // The previous station's biography is not to arrive after its results are gone.
    TimerBio->stop();
    ++ResultadosVaciados;
}

void WPrincipal::InicializaGridManager() {
    // An empty grid stays as it is: emptying it again would reset its whole view.
    if (GridManager->rowCount() > 0) {
        GridManager->clearContents();
        GridManager->setRowCount(0);
    }
    GridManager->setCurrentCell(-1, -1);
    // Emptying the rows leaves the header row; it is built anew only for another language.
    const int idioma = modulo::Estado().Idioma;
    if (idioma != IdiomaCabecerasGrid) {
        const char* claves[] = {"Indicativo", "Observaciones", "DBUpDate"};
        for (int col = 0; col < 3; ++col) {
            auto* cabecera = new QTableWidgetItem(modulo::TextoIdioma(QString::fromLatin1(claves[col])));
            QFont negrita = GridManager->font();
            negrita.setBold(true);
            cabecera->setFont(negrita);
            cabecera->setForeground(Qt::white);
            cabecera->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            GridManager->setHorizontalHeaderItem(col, cabecera);
        }
        IdiomaCabecerasGrid = idioma;
    }
    TBManager1->clear();
    TBManager2->clear();
}

void WPrincipal::AnyadeFilaGrid(const QString& fila) {
    const QStringList celdas = fila.split('\t');
    const int r = GridManager->rowCount();
    GridManager->insertRow(r);
    for (int col = 0; col < 3; ++col) {
        auto* celda = new QTableWidgetItem(col < celdas.size() ? celdas[col] : QString());
        celda->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        GridManager->setItem(r, col, celda);
    }
}

int WPrincipal::FilasGrid() const { return GridManager->rowCount() + 1; }

QString WPrincipal::TextoGrid(int fila, int columna) const {
    if (fila == 0) {
        const QTableWidgetItem* c = GridManager->horizontalHeaderItem(columna);
        return c ? c->text() : QString();
    }
    const QTableWidgetItem* c = GridManager->item(fila - 1, columna);
    return c ? c->text() : QString();
}

// ---- Buttons and menus -----------------------------------------------------------------

void WPrincipal::CBAceptar_Click() {
    TBFinBusqueda->setText(QString());
    BuscaRenovandoSesion();
    TBIndicativo->setFocus();
}

void WPrincipal::BuscaRenovandoSesion() {
    const modulocb::EstadoCB& cb = modulocb::Estado();
    const bool conSesion = !cb.SesionQrz.isEmpty();
    BuscaIndicativo();
    // The service dropped the session during the lookup: once more, as a new lookup,
    // which opens a new session. A session that could not be opened is not asked again
    // (a wrong password would be told twice).
    if (cb.Origen == "IN" && cb.CB == "qrz" && conSesion && cb.SesionQrz.isEmpty()) {
        TBFinBusqueda->setText(QString());
        UltimoIndicativo.clear();
        BuscaIndicativo();
    }
}

void WPrincipal::Cerrar_Click() { close(); }

void WPrincipal::Borrar_Click() {
    TBIndicativo->setText(QString());
    CBAceptar_Click();
}

void WPrincipal::Origen_Click() {
    WConfig dialogo(this);
    dialogo.Muestra();
    // A proxy saved in the dialog serves from the next request on.
    AplicaProxy();
}

void WPrincipal::Ayuda_Click() { modulo::AbreAyuda(); }

void WPrincipal::BEMail_Click() {
    // The address is percent-encoded so that a callbook text cannot add headers or
    // attachments to the message ("?attach=…").
    const QString direccion = TBeMail->text().trimmed();
    modulo::AbrirConShell("mailto:" + QString::fromLatin1(QUrl::toPercentEncoding(direccion, "@+!$'*,;=")));
}

void WPrincipal::BURL_Click() {
    const QString texto = TBURL->text().trimmed();
    const QString destino = DireccionWeb(texto);
    if (destino.isEmpty()) {
        modulo::TraceCallbook("Not a web address, not opened: " + texto);
        return;
    }
    modulo::AbrirConShell(destino);
}

void WPrincipal::BGMaps_Click() {
    const int idioma = modulo::Estado().Idioma;
    const QString clave = idioma == 2 || idioma == 4 ? "URL_GMAPS_I" : "URL_GMAPS_E";
    const QString locator = modulo::QuitaCeroBarrado(TBLocator->text());
    modulo::AbrirConShell(modulo::TextoURL(clave) + "&Loc=" + QString::fromLatin1(QUrl::toPercentEncoding(locator)));
}

void WPrincipal::Toolbar1_ButtonClick(const QString& clave) {
    if (clave == "Opciones") Origen_Click();
    else if (clave == "Borrar") Borrar_Click();
    else if (clave == "Sobres") Sobres_Click();
    else if (clave == "Etiquetas") Etiquetas_Click();
    else if (clave == "Cerrar") Cerrar_Click();
    else if (clave == "Ayuda") Ayuda_Click();
}

void WPrincipal::GridManager_DblClick() {
    const int fila = GridManager->currentRow() + 1;
    if (fila < 1) return;
    TBIndicativo->setText(modulo::MuestraCeroBarrado(TextoGrid(fila, 0)));
    SSTab1->setCurrentIndex(0);
    CBAceptar_Click();
}

void WPrincipal::SSTab1_Click() {
    if (TBIndicativo->isVisible() && TBIndicativo->isEnabled()) TBIndicativo->setFocus();
    Redimensiona();
}

void WPrincipal::TimerWebBrowser_Timer() {
    TimerWebBrowser->stop();
    // The browser never runs scripts or shows dialogs of its own; this only records it.
    WebBioSilencioso = true;
}

// ---- Change rules ----------------------------------------------------------------------

void WPrincipal::TBIndicativo_Change() {
    if (modulo::Estado().BarrarCero) {
        const int caret = TBIndicativo->cursorPosition();
        const QString mostrado = modulo::MuestraCeroBarrado(TBIndicativo->text());
        // The nested Change of this replacement finds the text already shown so.
        if (mostrado != TBIndicativo->text()) {
            TBIndicativo->setText(mostrado);
            TBIndicativo->setCursorPosition(caret);
        }
    }
    LimpiaCampos();
    // The results are gone, so the next search of this text must run, even of the text
    // last looked up. A lookup's own change of the box (to the base callsign) keeps the
    // text that started it.
    if (BusquedasEnCurso == 0) UltimoIndicativo.clear();
}

void WPrincipal::TBDireccion_Change() {
    // Every emptying of the box comes here, also of an empty one; a change of the menu
    // costs a repaint of its item and of both buttons.
    const bool hay = !TBDireccion->document()->isEmpty();
    QAction* sobres = BotonToolbar("Sobres");
    QAction* etiquetas = BotonToolbar("Etiquetas");
    if (Imprimir->isEnabled() == hay && Imprimir->menuAction()->isEnabled() == hay && sobres->isEnabled() == hay &&
        etiquetas->isEnabled() == hay)
        return;
    SoloHabilitado filtro;
    const QList<QObject*> receptores = {menuBar(), Toolbar1, Toolbar1->widgetForAction(sobres),
                                        Toolbar1->widgetForAction(etiquetas)};
    for (QObject* r : receptores)
        if (r) r->installEventFilter(&filtro);
    Imprimir->setEnabled(hay);
    Imprimir->menuAction()->setEnabled(hay);
    sobres->setEnabled(hay);
    etiquetas->setEnabled(hay);
    for (QObject* r : receptores)
        if (r) r->removeEventFilter(&filtro);
}

void WPrincipal::TBeMail_Change() { BEMail->setEnabled(!TBeMail->text().isEmpty()); }

void WPrincipal::TBURL_Change() { BURL->setEnabled(!TBURL->text().isEmpty()); }

void WPrincipal::TBLocator_Change() { BGMaps->setEnabled(modulo::EsLocatorValido(TBLocator->text())); }

void WPrincipal::TBZip_Change() {
    const QString zip = estacion::ZipMostrado(TBZip->text());
    if (zip != TBZip->text()) TBZip->setText(zip);
}

// ---- Keyboard and mouse ----------------------------------------------------------------

void WPrincipal::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        Protegido([this] { Ayuda_Click(); });
        return;
    }
    // Enter presses the button that has the focus; elsewhere it presses the search
    // button, the window's default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto* enfocado = qobject_cast<QAbstractButton*>(focusWidget());
        QAbstractButton* boton = enfocado ? enfocado : CBAceptar;
        if (boton->isEnabled()) {
            boton->click();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

bool WPrincipal::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton) {
        QPushButton* boton = objeto == TBeMail ? BEMail : objeto == TBURL ? BURL : objeto == TBLocator ? BGMaps : nullptr;
        if (boton && boton->isEnabled()) boton->click();
    }
    return QMainWindow::eventFilter(objeto, evento);
}
