// Pexwin's one window: the spot options, the minimize button and the browser that shows
// the spot service's answers. The window is the program.
//
// - Carga() is the window's Load: the whole start-up, run before the window is first
//   shown. A start-up that fails ends the program (fin::FinDelPrograma) once its message
//   has been shown.
// - A close request to the window or to the hidden application window titled "Pexwin"
//   runs Descarga() once: the place and state are stored, transfers still running are
//   aborted, the databases and workspaces are closed, both windows are destroyed and the
//   program ends. A sender that waits until a window is gone may then open the databases
//   exclusively.
// - The handlers run under the end's guard (platform/fin.h).
// - Timer1 polls the log every second (Timer1_Timer); a tick while an earlier poll
//   still runs (its confirmation box is open) does nothing.
// - Measures are twips: the window's inside through PosX/PosY/Alto/Ancho, the controls'
//   through twips::De/Pon. Controls are public members named as the window's controls,
//   each also its objectName.
#pragma once

#include "platform/db.h"

#include <QMainWindow>
#include <QSet>
#include <QString>

class QCheckBox;
class QIcon;
class QLabel;
class QPushButton;
class QRadioButton;
namespace navegador { class Navegador; }
class QTimer;
class Navegacion;

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    void Carga();
    // The Unload: ends the program, the first time.
    void Descarga();
    bool Descargado() const { return descargado_; }

    // ---- Handlers --------------------------------------------------------------------
    void Timer1_Timer();
    void BMinimizar_Click();
    void CBMode_Click();
    void CBWarning_Click();
    void OBLocator0_Click();
    void OBLocator4_Click();
    void OBLocator6_Click();
    // Fits the browser to the window's inside.
    void Redimensiona();

    // ---- The window's measures in twips and its state (0 normal, 1 minimized, 2 maximized)
    int PosX() const;
    int PosY() const;
    int Alto() const;
    int Ancho() const;
    void PonPosicion(int posX, int posY);
    void PonTamanyo(int ancho, int alto);
    int EstadoVentana() const;
    void PonEstadoVentana(int estado);
    // The locator option as the spot rules take it: 0, 4 or 6.
    int OpcionLocators() const;
    // The line under the browser: the newest state of the spots and the log, a failure
    // or the time the service last answered; empty before either.
    QString TextoEstado() const;
    // The window's icon, of Pexwin's own drawing.
    static QIcon Icono();

    // ---- Form state ------------------------------------------------------------------
    QString VersionPrograma;
    QString FicheroConfig;
    dao::Workspace WRKConfig;
    dao::Database dbConfig;
    // The hidden top-level window titled "Pexwin" by which other programs find Pexwin.
    QWidget* Aplicacion;
    // Fetches the pages off the window's thread.
    Navegacion* Navegador;

    // ---- Controls --------------------------------------------------------------------
    QCheckBox* CBWarning;
    QCheckBox* CBMode;
    QLabel* LLocators;
    QRadioButton* OBLocator0;
    QRadioButton* OBLocator4;
    QRadioButton* OBLocator6;
    QPushButton* BMinimizar;
    QTimer* Timer1;
    navegador::Navegador* WebBrowser1;

signals:
    // The browser now shows a page: the start page, an answer, or the text of a failed
    // request.
    void PaginaMostrada();
    // A poll has run to its end.
    void SondeoHecho();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void CreaControles();
    void ConectaEventos();
    void PonTextos();
    void MuestraPaginaInicio();
    void LeeAjustesSpot();
    void CierraBasesDatos();
    void DestruyeAplicacion();
    // Stores one option in Configuracion2 through a database opened for it.
    void GuardaOpcion(const QString& sentencia);
    // A failure of the poll's database steps: the status line, and a trace line once
    // per kind until a poll succeeds again.
    void FalloSondeo(int numero, const QString& descripcion);
    void SondeoCorrecto();
    void MuestraEstado(const QString& texto);

    bool enSondeo_ = false;
    bool descargado_ = false;
    bool falloSondeoVisible_ = false;
    QSet<int> fallosTrazados_;
    QLabel* estado_;
};
