// The window's controls as it is created, its captions in Spanish and English, the
// browser's fit, the minimize button and the options stored at once.
#include "spot/form1.h"

#include "spot/module1.h"
#include "spot/navegacion.h"
#include "spot/spot.h"
#include "platform/fin.h"
#include "platform/navegador.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "platform/twips.h"
#include "shared/modulo.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

namespace {

// The hidden application window: a top-level window with a native window that is never
// shown; a close request to it ends the program as one to the main window does.
class VentanaAplicacion : public QWidget {
public:
    // Built with no parent and never shown; the main window's destructor deletes it.
    explicit VentanaAplicacion(Form1* principal) : principal_(principal) {
        setObjectName("Aplicacion");
        setWindowTitle("Pexwin");
        // Closing this window must not end the program through Qt's rule for the last window
        // closed; closeEvent passes the request to the main window's Descarga instead.
        setAttribute(Qt::WA_QuitOnClose, false);
        // Asking for the window id makes Qt create the native window now, although the widget is
        // never shown.
        winId();
    }
    // Other programs see the window go.
    void Destruye() { destroy(); }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        // The QPointer reads null once the main window is destroyed, so a close request that
        // arrives later does nothing; otherwise Descarga runs through fin::Guarda, just as from
        // the main window's own closeEvent.
        if (principal_) fin::Guarda([this] { principal_->Descarga(); });
    }

private:
    // Qt clears this pointer when the Form1 it watches is destroyed.
    QPointer<Form1> principal_;
};

using twips::Control;

// Nothing a reader would see: blanks, and the stand-ins of pictures that are not loaded.
bool SinTexto(const QString& texto) {
    // Any character other than whitespace, U+FFFC or U+200B counts as visible text. An empty page
    // therefore counts as having no text, and so does one holding only a blank and U+FFFC.
    for (QChar c : texto)
        if (!c.isSpace() && c != QChar::ObjectReplacementCharacter && c != QChar(0x200B)) return false;
    return true;
}

}  // namespace

// The font is set before the controls are made so that they take the 8-point face. The controls
// are built, and given their initial checked states, before ConectaEventos runs, so those settings
// store no option.
Form1::Form1(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Form1");
    setWindowTitle("Pexwin for Doruna 3.0b (and later)");
    setWindowIcon(Icono());
    // The measures were made for a small face.
    QFont letra = font();
    letra.setPointSize(8);
    setFont(letra);
    CreaControles();
    ConectaEventos();
    // Twips, which twips::PonTamanyoVentana turns into the window's size.
    PonTamanyo(11955, 8820);
    Aplicacion = new VentanaAplicacion(this);
    Navegador = new Navegacion(this);
    connect(Navegador, &Navegacion::Respuesta, this, [this](const QString& html, const QString& indicativo) {
        const QString& idioma = module1::Estado().Idioma;
        const QString hora = QDateTime::currentDateTimeUtc().toString("HH:mm:ss");
        MuestraEstado(idioma == QLatin1String("S") ? "El servicio de spots ha respondido a las " + hora + " UTC."
                                                   : "The spot service answered at " + hora + " UTC.");
        // The answer is shown first because SinTexto judges the text the browser actually renders,
        // not the raw HTML.
        WebBrowser1->MuestraHtml(html);
        // A blank page would say nothing of this spot; an earlier answer is gone with it.
        if (SinTexto(WebBrowser1->toPlainText())) {
            module1::Trace("Empty answer page for " + indicativo);
            WebBrowser1->MuestraHtml(spot::PaginaVacia(indicativo, idioma));
        }
        emit PaginaMostrada();
    });
    connect(Navegador, &Navegacion::Fallo, this,
            [this](int numero, const QString& descripcion, const QString& indicativo) {
                // NumeroEnTexto puts a blank before a number that is not negative. Number 404
                // gives "Error 404: ..." and -3 gives "Error-3: ...".
                const QString error = "Error" + modulo::NumeroEnTexto(numero) + ": " + descripcion;
                module1::Trace("Page load failed. " + error);
                const QString& idioma = module1::Estado().Idioma;
                MuestraEstado((idioma == QLatin1String("S") ? "El servicio de spots no ha respondido. "
                                                            : "The spot service did not answer. ") +
                              error);
                // The page must not go on showing the answer to an earlier spot.
                WebBrowser1->MuestraHtml(spot::PaginaFallo(indicativo, TextoEstado(), idioma));
                emit PaginaMostrada();
            });
}

Form1::~Form1() {
    // Never shown and without a parent: it goes with the window that owns it.
    delete Aplicacion;
}

void Form1::CreaControles() {
    auto* contenido = new QWidget(this);
    contenido->setObjectName("Contenido");
    setCentralWidget(contenido);
    // Each resize of the central widget reaches eventFilter, which refits the browser.
    contenido->installEventFilter(this);

    CBWarning = Control<QCheckBox>(contenido, "CBWarning", {120, 135, 6180, 225});
    // Both boxes start checked; the stored options are written only when the user changes one.
    CBWarning->setChecked(true);
    CBMode = Control<QCheckBox>(contenido, "CBMode", {120, 405, 6180, 225});
    CBMode->setChecked(true);
    // On the option buttons' line, so that its text stands level with their captions.
    LLocators = Control<QLabel>(contenido, "LLocators", {135, 750, 810, 210});
    LLocators->setText("Locators:");
    OBLocator0 = Control<QRadioButton>(contenido, "OBLocator0", {1140, 750, 1980, 195});
    OBLocator4 = Control<QRadioButton>(contenido, "OBLocator4", {3240, 750, 1860, 210});
    OBLocator6 = Control<QRadioButton>(contenido, "OBLocator6", {5340, 750, 2325, 210});
    BMinimizar = Control<QPushButton>(contenido, "BMinimizar", {6675, 75, 4920, 645});
    // With auto-default off, Enter on a focused button does not press it; Escape presses it
    // through keyPressEvent.
    BMinimizar->setAutoDefault(false);
    BMinimizar->setStyleSheet("QPushButton { background-color: rgb(255, 224, 192); border: 1px solid gray; }"
                              "QPushButton:pressed { background-color: rgb(235, 204, 172); }");
    WebBrowser1 = Control<navegador::Navegador>(contenido, "WebBrowser1", {135, 1035, 11595, 7665});

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Each tick comes one second after the last for as long as the timer runs. Nothing in this
    // constructor starts it.
    Timer1->setInterval(1000);

    estado_ = new QLabel(this);
    estado_->setObjectName("LEstado");
    statusBar()->addWidget(estado_, 1);
    // Its text begins where the browser does.
    const int margen = paths::PixelsFromTwips(135);
    statusBar()->setContentsMargins(margen, 0, margen, 0);
    statusBar()->setSizeGripEnabled(false);
    // Hidden while empty; MuestraEstado shows it whenever it has text.
    statusBar()->hide();
}

void Form1::ConectaEventos() {
    // Each handler runs inside fin::Guarda. The signal's own argument is dropped, so each handler
    // reads the control's state itself.
    auto enlaza = [this](auto* emisor, auto senyal, void (Form1::*metodo)()) {
        connect(emisor, senyal, this, [this, metodo] { fin::Guarda([this, metodo] { (this->*metodo)(); }); });
    };
    enlaza(Timer1, &QTimer::timeout, &Form1::Timer1_Timer);
    enlaza(BMinimizar, &QPushButton::clicked, &Form1::BMinimizar_Click);
    enlaza(CBMode, &QCheckBox::toggled, &Form1::CBMode_Click);
    enlaza(CBWarning, &QCheckBox::toggled, &Form1::CBWarning_Click);
    enlaza(OBLocator0, &QRadioButton::toggled, &Form1::OBLocator0_Click);
    enlaza(OBLocator4, &QRadioButton::toggled, &Form1::OBLocator4_Click);
    enlaza(OBLocator6, &QRadioButton::toggled, &Form1::OBLocator6_Click);
}

void Form1::PonTextos() {
    // Only Idioma "S" gives the Spanish texts; any other value gives English.
    const bool espanyol = module1::Estado().Idioma == QLatin1String("S");
    setWindowTitle(espanyol ? "Pexwin " + VersionPrograma + " para Doruna 3.1 build 451 (y posteriores)"
                            : "Pexwin " + VersionPrograma + " for Doruna 3.1 build 451 (and later)");
    MuestraPaginaInicio();
    CBWarning->setText(espanyol ? "Solicitar confirmación antes de enviar cada DX-Spot"
                                : "Request confirmation before sending every DX-Spot");
    CBMode->setText(espanyol ? "Añadir modo al DX-Spot" : "Add mode to the DX-Spot");
    BMinimizar->setText(espanyol ? "&Minimizar Pexwin, pero continuar enviando DX-Spots"
                                 : "Minimize Pexwin, but continue sending DX-Spots");
    OBLocator0->setText(espanyol ? "No enviar" : "Don't send");
    OBLocator4->setText(espanyol ? "4 caracteres" : "4 characters");
    OBLocator6->setText(espanyol ? "6 caracteres" : "6 characters");
    OBLocator0->setToolTip(espanyol ? "No enviar los locators en el spot" : "Don't send locators in spot");
    OBLocator4->setToolTip(espanyol ? "Limitar a 4 caracteres los locators en el spot"
                                    : "Limit to 4 characters the locators in the spot");
    OBLocator6->setToolTip(espanyol ? "No limitar la longitud de los locators en el spot"
                                    : "Don't limit the length of locators in the spot");
}

// ---- The window's measures -------------------------------------------------------------

int Form1::PosX() const { return twips::DeVentana(this).Left; }
int Form1::PosY() const { return twips::DeVentana(this).Top; }
int Form1::Alto() const { return twips::DeVentana(this).Height; }
int Form1::Ancho() const { return twips::DeVentana(this).Width; }

void Form1::PonPosicion(int posX, int posY) { twips::PonPosicionVentana(this, posX, posY); }

void Form1::PonTamanyo(int ancho, int alto) { twips::PonTamanyoVentana(this, ancho, alto); }

int Form1::EstadoVentana() const { return twips::EstadoVentana(this); }

void Form1::PonEstadoVentana(int estado) { twips::PonEstadoVentana(this, estado); }

// Gives 6 when neither of the other buttons is checked, and that includes the case where no button
// is checked at all.
int Form1::OpcionLocators() const {
    if (OBLocator0->isChecked()) return 0;
    if (OBLocator4->isChecked()) return 4;
    return 6;
}

void Form1::Redimensiona() {
    // The inside less the status line, when one is shown.
    const QWidget* contenido = centralWidget();
    // Heights are in twips. The browser's top sits at 1035, so taking 1050 off leaves a 15-twip
    // margin below it. An inside height of 9000 gives a browser height of 7950.
    const int alto = paths::TwipsFromPixels(contenido->height());
    const int ancho = paths::TwipsFromPixels(contenido->width());
    // At or below a threshold the browser keeps its last size, so it never gets a zero or negative
    // measure.
    if (alto > 1050) twips::PonHeight(WebBrowser1, alto - 1050);
    // 250 is the browser's left edge of 135 plus a 115-twip right margin.
    if (ancho > 250) twips::PonWidth(WebBrowser1, ancho - 250);
}

bool Form1::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == centralWidget() && evento->type() == QEvent::Resize) Redimensiona();
    // The event is always passed on, so the central widget still handles its own resize.
    return QMainWindow::eventFilter(objeto, evento);
}

// ---- Status line and pages ---------------------------------------------------------------

QString Form1::TextoEstado() const { return estado_->text(); }

void Form1::MuestraEstado(const QString& texto) {
    // A failure of the log's is no longer the line's once anything else is.
    falloSondeoVisible_ = false;
    estado_->setText(texto);
    statusBar()->setVisible(!texto.isEmpty());
}

// ---- Handlers ------------------------------------------------------------------------------

void Form1::BMinimizar_Click() { PonEstadoVentana(1); }

void Form1::keyPressEvent(QKeyEvent* event) {
    // The minimize button is the window's cancel button.
    if (event->key() == Qt::Key_Escape) {
        BMinimizar->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void Form1::GuardaOpcion(const QString& sentencia) {
    try {
        // The configuration database is opened for each change and closed straight afterwards;
        // nothing stays open between clicks.
        dao::Database db = WRKConfig.OpenDatabase(FicheroConfig, false);
        db.Execute(sentencia);
        db.Close();
    } catch (const std::exception& fallo) {
        // DaoError supplies its own number and description. Any other exception is reported under
        // dao::ErrGeneric with the text from what(), and it is traced before the message box
        // appears.
        const auto* dao = dynamic_cast<const dao::DaoError*>(&fallo);
        const QString texto = "Error" + modulo::NumeroEnTexto(dao ? dao->Number : dao::ErrGeneric) +
                              " storing the option in " + FicheroConfig + ": " +
                              (dao ? dao->Description : QString::fromLocal8Bit(fallo.what()));
        module1::Trace(texto);
        prompt::MsgBox(texto, prompt::OKOnly, prompt::Critical, "Pexwin");
    }
}

void Form1::CBMode_Click() {
    // toggled is emitted after the state has changed, so isChecked already holds the new value
    // that is stored.
    GuardaOpcion(CBMode->isChecked() ? "UPDATE Configuracion2 SET ModePexwin = TRUE;"
                                     : "UPDATE Configuracion2 SET ModePexwin = FALSE;");
}

void Form1::CBWarning_Click() {
    GuardaOpcion(CBWarning->isChecked() ? "UPDATE Configuracion2 SET WarnPexwin = TRUE;"
                                        : "UPDATE Configuracion2 SET WarnPexwin = FALSE;");
}

void Form1::OBLocator0_Click() {
    // toggled also fires on the button being unchecked. This guard lets only the newly checked
    // button write, so one click gives one update.
    if (OBLocator0->isChecked()) GuardaOpcion("UPDATE Configuracion2 SET LocatorPexwin = 0;");
}

void Form1::OBLocator4_Click() {
    if (OBLocator4->isChecked()) GuardaOpcion("UPDATE Configuracion2 SET LocatorPexwin = 4;");
}

void Form1::OBLocator6_Click() {
    if (OBLocator6->isChecked()) GuardaOpcion("UPDATE Configuracion2 SET LocatorPexwin = 6;");
}

void Form1::closeEvent(QCloseEvent* event) {
    // The event is accepted before Descarga runs, so the window closes whatever happens inside the
    // guarded call.
    event->accept();
    fin::Guarda([this] { Descarga(); });
}

// The cast holds because the constructor always creates Aplicacion as a VentanaAplicacion.
void Form1::DestruyeAplicacion() { static_cast<VentanaAplicacion*>(Aplicacion)->Destruye(); }
