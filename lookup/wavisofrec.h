// The notice dialog: a notice with OK and Cancel and a "don't show this message again"
// box that clears a Boolean field of table Configuracion.
//
// The caller sets TextoAviso and CampoConfig, sets Cancelar to false, calls Muestra()
// and reads Cancelar afterwards. The three variables keep their values between showings;
// every showing loads the dialog afresh (texts, an unticked box, a beep). Leaving by the
// close box runs neither button: Cancelar keeps what the caller set and nothing is stored.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

class WAvisoFrec : public QDialog {
    Q_OBJECT
public:
    explicit WAvisoFrec(QWidget* owner = nullptr);

    // Public variables of the dialog.
    QString TextoAviso;
    QString CampoConfig;  // a field name set by the program, never text from outside
    bool Cancelar = false;

    // Loads the dialog and shows it modally; returns when it has closed.
    void Muestra();

    void Carga();  // Load event
    void BAceptar_Click();
    void BCancelar_Click();
    void GuardaNoVerMas();

    // Beeps made since the dialog was created (what a test can hear).
    int Pitidos = 0;

    QGroupBox* Frame1;
    QLabel* LTexto;
    QCheckBox* CBNoVerMas;
    QPushButton* BAceptar;
    QPushButton* BCancelar;

protected:
    // Escape presses the cancel button, as a cancel button does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Pita();
};
