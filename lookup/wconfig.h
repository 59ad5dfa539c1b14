// The data-source dialog: one of the three CD callbooks with the drive or folder that
// holds it, or the on-line service with an optional proxy and the user's account. It
// edits the one record of table Bralto and reloads the callbook settings of ModuloCB.
//
// - Muestra() loads the dialog and shows it modally; it returns when the dialog has
//   closed. Carga() is the Load: the stored settings select the options and fill the
//   boxes through their own handlers, and Modificado is false after it.
// - Every way out but a successful OK (BCancelar, Esc, the close box, the program
//   unloading its windows) passes through QueryUnload: with unsaved changes the user
//   saves, discards or stays.
// - Drives are the mounted file systems and folders are Linux paths in the case the user
//   chose (platform/unidades.h). The names the callbooks need ("DATA", "CALLBK", "HAM0")
//   are found and compared without regard to letter case, and only as whole names:
//   a folder "METADATA" is no RAC data folder.
// - A CD copied to disk: the drive list also offers the stored QRZ folder, and any folder
//   through its last entry, which opens a folder chooser; a folder chosen there is taken
//   as a drive of its own (and the folder list opens it), checked as a drive is.
// - A drive that cannot be read: the user may retry, or the list goes back to the last
//   drive that could be read; when that one fails too, to UnidadRespaldo ("/"); when
//   that fails as well, the dialog says so once and stops asking.
// - The password goes to the desktop's secret store (lookup/clave_enlinea.h); the
//   table's Password field is written empty. A new user name or password forgets the
//   on-line session key.
#pragma once

#include <QDialog>
#include <QString>

class ListaCarpetas;
class ListaUnidades;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class WConfig : public QDialog {
    Q_OBJECT
public:
    explicit WConfig(QWidget* owner = nullptr);

    // Loads the dialog and shows it modally; returns when it has closed.
    void Muestra();
    // The Load event. False when a failure was told (the dialog closes); a missing
    // settings record ends the program.
    bool Carga();

    void ActualizaEtiquetaUnidad();
    void MuestraControlesOrigen();
    // The chosen place holds the chosen CD callbook; otherwise a message and false.
    bool ValidaDirectorioCD();
    // Writes table Bralto and reloads the callbook settings; a missing settings record
    // ends the program.
    void GuardaConfigCallbook();
    // The question on closing with unsaved changes. True when closing is cancelled.
    bool QueryUnload();

    // ---- Handlers --------------------------------------------------------------------
    void BAceptar_Click();
    void BCancelar_Click();
    void CBProxy_Click();
    void RBOrigen_Click();   // RBCD, RBInternet
    void RBTipoCB_Click();   // RBarcb, RBqrz, RBbuckmaster
    void DRLB_Change();
    void DLB_Change();
    void TBPuerto_Change();
    void Cambia_Change();    // TBProxy, TBUsuario, TBPassword
    // The drive list's entry that asks for a folder: the folder chooser.
    void EligeCarpeta();

    // The DriveCD value that the selected kind stores.
    QString DriveCDElegido() const;

    // ---- Form state --------------------------------------------------------------------
    bool Modificado = false;
    QString UltimaUnidad;
    // The drive of last resort after drives that cannot be read.
    QString UnidadRespaldo = QStringLiteral("/");
    // Beeps made since the dialog was created (what a test can hear).
    int Pitidos = 0;

    // ---- Controls ------------------------------------------------------------------------
    QLabel* LSeleccione;
    QRadioButton *RBCD, *RBInternet;
    QGroupBox* Frame1;
    QRadioButton *RBarcb, *RBqrz, *RBbuckmaster;
    QLabel* LUnidad;
    ListaUnidades* DRLB;
    ListaCarpetas* DLB;
    QCheckBox* CBProxy;
    QLabel *LProxy, *LPuerto, *LUsuario, *LPassword;
    QLineEdit *TBProxy, *TBPuerto, *TBUsuario, *TBPassword;
    QPushButton *BAceptar, *BCancelar;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape presses the cancel button, as a cancel button does; F1 opens the help.
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    // Any other way the toolkit closes a dialog goes through QueryUnload too.
    void reject() override;

private:
    // Unload: QueryUnload, then the dialog closes unless it was cancelled.
    void Descarga();
    // Closes without asking (after a save, or when the program ended).
    void Cierra();
    void Pita();
    void CambiaUnidad();

    bool cerrado_ = false;
    // The account as the Load found it.
    QString usuarioCargado_, passwordCargada_;
};
