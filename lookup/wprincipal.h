// Bralto's main window: the callsign box, the search button, the result boxes on four
// tabs, the menus and the toolbar.
//
// - Carga() is the window's Load: the whole start-up, run before the window is first
//   shown. closeEvent is QueryUnload (the exit notice, which may cancel) and Unload
//   (SalirPrograma).
// - Controls are public members named as the window's controls are named; each is also
//   its objectName. Change events are the boxes' textChanged signals, raised by typing
//   and by program changes alike.
// - Measures are in twips (platform/twips.h): the window's own through PosX/PosY/Alto/
//   Ancho, the controls' through twips::De/Pon. Alto and Ancho are the window's inside
//   (menu bar and toolbar included, the window manager's frame not).
// - The window's state (the form's variables) lives in the object; VentanaPrincipal()
//   is the one main window while it exists.
#pragma once

#include "platform/db.h"
#include "platform/inet.h"
#include "platform/navegador.h"

#include <QMainWindow>
#include <functional>
#include <QString>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTextBrowser;
class QTimer;
class QToolBar;
class EnlaceDDE;
class RitmoPintado;
class WAvisoFrec;

class WPrincipal : public QMainWindow {
    Q_OBJECT
public:
    explicit WPrincipal(QWidget* parent = nullptr);
    ~WPrincipal() override;

    // ---- Start-up and end ------------------------------------------------------------
    // The Load event. A start-up that fails ends the program (fin::FinDelPrograma).
    void Carga();
    // The exit notice: shows WAvisoFrec when SacarAvCallb is set.
    void AvisoSalir();
    // Sets Inet1's proxy from the callbook settings (UsarProxy, Proxy, Puerto): at
    // start-up and again whenever the data-source dialog closes.
    void AplicaProxy();

    // ---- Results ---------------------------------------------------------------------
    void LimpiaCampos();
    void InicializaGridManager();
    // The lookup of the callsign in TBIndicativo; ends with TBFinBusqueda = "SI".
    void BuscaIndicativo();
    // The lookup, run once more when the on-line service dropped its session during it
    // (the search button's and the deferred lookup's; otherwise the second answer is
    // "SI" over empty results for a station that exists).
    void BuscaRenovandoSesion();
    // Grid rows as the grid's AddItem takes them: "callsign<TAB>remark<TAB>date".
    void AnyadeFilaGrid(const QString& fila);
    // Rows of the grid counted as the old grid counts them: the header row is row 0.
    int FilasGrid() const;
    QString TextoGrid(int fila, int columna) const;
    // A text box's text as the old boxes held it: the lines of the multi-line address box
    // end in CR LF, while the widget keeps "\n". Readers of the boxes (the DDE link, the
    // envelope) take their text from here. Empty for a control that is not a text box.
    static QString TextoCaja(const QWidget* caja);

    // ---- Handlers --------------------------------------------------------------------
    void CBAceptar_Click();
    void Cerrar_Click();
    void Borrar_Click();
    void Origen_Click();
    void Sobres_Click();
    void Etiquetas_Click();
    void Ayuda_Click();
    void BEMail_Click();
    void BURL_Click();
    void BGMaps_Click();
    // Keys are compared exactly; any other key does nothing.
    void Toolbar1_ButtonClick(const QString& clave);
    void GridManager_DblClick();
    void SSTab1_Click();
    // Loads the biography page and the picture the last on-line answer named.
    void TimerBio_Timer();
    void TimerWebBrowser_Timer();
    // The command link (enlace_dde.cpp). Cancel is -1 on entry; 0 accepts the command.
    void LinkExecute(const QString& CmdStr, int& Cancel);
    void Timer1_Timer();

    void TBIndicativo_Change();
    void TBDireccion_Change();
    void TBeMail_Change();
    void TBURL_Change();
    void TBLocator_Change();
    void TBZip_Change();

    // The Resize handling: stretches the tab control and lays out the shown tab.
    void Redimensiona();
    // The window's Refresh: what has changed is painted now, no other event being
    // processed: the busy label before a lookup, whose CD library call blocks the window
    // thread (an on-line request's wait paints as it goes, platform/inet.h). Every other
    // change is painted by the event loop, at most once a frame (Ritmo).
    void Refresca();

    // ---- The window's measures in twips and its state (0 normal, 1 minimized, 2 maximized)
    int PosX() const;  // Left
    int PosY() const;  // Top
    int Alto() const;  // Height
    int Ancho() const; // Width
    void PonPosicion(int posX, int posY);
    void PonTamanyo(int ancho, int alto);
    int EstadoVentana() const;
    void PonEstadoVentana(int estado);

    // The toolbar button with this key, or nullptr.
    QAction* BotonToolbar(const QString& clave) const;

    // ---- Form state --------------------------------------------------------------------
    // The text of the last lookup; forgotten whenever a change of the callsign box empties
    // the results (except the lookup's own change to the base callsign).
    QString UltimoIndicativo;
    QString UltimoComandoDDE;
    EnlaceDDE* Enlace = nullptr;  // the command link while one serves this window
    int BusquedasEnCurso = 0;     // BuscaIndicativo runs (EnlaceDDE::BusquedaEnCurso counts)
    int ResultadosVaciados = 0;   // LimpiaCampos runs: a biography still downloading is then stale
    dao::Workspace WRKIOTA;
    dao::Database dbIOTA;
    bool HayIOTA = false;
    // Where tablas.mdb and the IOTA database come from when the program folder has no
    // tablas.mdb. A setting of the program.
    QString CarpetaDatosAlternativa = QStringLiteral("/usr/share/doruna");
    QString CarpetaDatos;  // the data folder chosen at start-up
    // The transfer control of the on-line lookup and the biography download.
    inet::Inet Inet1;
    // Set when the window is first shown: a window that never showed (a start-up that
    // failed) has no place of its own to store.
    bool SeHaMostrado = false;
    bool WebBioSilencioso = false;

    // The language the grid's header row was built in (-1: not built).
    int IdiomaCabecerasGrid = -1;

    WAvisoFrec* AvisoFrec;
    RitmoPintado* Ritmo;

    // ---- Controls ------------------------------------------------------------------------
    QToolBar* Toolbar1;
    QFrame* Line1;
    QLabel* LIndicativo;
    QLineEdit* TBIndicativo;
    QPushButton* CBAceptar;
    QLabel* LBuscando;
    QLineEdit* TBFinBusqueda;
    QTimer* Timer1;
    QTimer* TimerBio;
    QTimer* TimerWebBrowser;
    QTabWidget* SSTab1;

    // Tab 0: personal data.
    QLabel *LNombre, *LApellido, *LDireccion, *LCiudad, *LZIP, *LEstado, *LPais, *LFechaNacimiento, *LTenTen,
        *LComent, *LTelefono, *LFaxNr, *LeMail, *LURL;
    QLineEdit *TBNombre, *TBApellido, *TBCiudad, *TBZip, *TBEstado, *TBPais, *TBFechaNacimiento, *TBTenTen,
        *TBComentario, *TBTelefono, *TBFaxNr, *TBeMail, *TBURL;
    QPlainTextEdit* TBDireccion;
    QPushButton *BEMail, *BURL;
    QGroupBox* FLocalizacion;
    QLabel *LLatitud, *LLongitud, *LLocator, *LCodArea, *LzCQ, *LzITU, *LZonaHoraria, *LDXCC, *LCondado, *Liota;
    QLineEdit *TBLatitud, *TBLongitud, *TBLocator, *TBCodArea, *TBzCQ, *TBzITU, *TBZonaHoraria, *TBDXCC,
        *TBCondado, *TBiota, *TBnomIOTA;
    QPushButton* BGMaps;

    // Tab 1: QSL.
    QGroupBox* Frame1;
    QLabel *Lbm, *LByMail, *Leq, *LeQSL, *llt, *LLOTW, *LManager;
    QTableWidget* GridManager;
    QLineEdit *TBManager1, *TBManager2;

    // Tab 2: licence.
    QGroupBox *FActual, *FAnterior, *FFCC, *FVanity;
    QLabel *LClase, *LEmision, *LCaduca, *LUltCambio, *LVanityCall, *LIndicativoA, *LClaseA, *LTranType, *LLicId,
        *LFrn, *LVanityElig;
    QLineEdit *TBClase, *TBEmision, *TBCaduca, *TBUltCambio, *TBIndicativoA, *TBClaseA, *TBTranType, *TBLicId,
        *TBFRN;

    // Tab 3: biography and picture.
    QLabel* Imagen;
    QLabel* Picture1;
    navegador::Navegador* WebBio;

    // Menus.
    QMenu* Ventana;
    QAction* Cerrar;
    QMenu* Editar;
    QAction* Borrar;
    QMenu* Opciones;
    QAction* Origen;
    QMenu* Imprimir;
    QAction* Sobres;
    QAction* Etiquetas;
    QAction* Ayuda;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void CreaControles();
    void CreaMenus();
    void CreaToolbar();
    void ConectaEventos();
    void PonTextosIdioma();
    // The database steps of the start-up, each retried after the maintenance when the
    // user asks, or else the end of the program.
    // A database step and its handler; ruta: the file the step opens, if one.
    void PasoBaseDatos(const std::function<void()>& paso, const QString& ruta = QString());
    void TrataFalloBaseDatos(int numero, const QString& descripcion, const QString& ruta);
    void PasosConfiguracion();
    void LayoutPestanya0(int W);
    void LayoutPestanya1(int W, int H);
    void LayoutPestanya2(int W);
    void LayoutPestanya3(int W, int H);
};

// The main window while one exists, else nullptr.
WPrincipal* VentanaPrincipal();
