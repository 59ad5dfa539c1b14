/*
 * A modal notice dialog laid out at fixed twip measures. It records which button closed it in
 * Cancelar. Muestra runs Carga, which sets every text and unticks the box. It then centres the
 * dialog on the owner window, runs it modally, and calls fin::RelanzaSiTerminado once exec
 * returns. Each button beeps according to SenyalAcustica, stores the box's choice through
 * GuardaNoVerMas, and closes the dialog. Button clicks run inside fin::Guarda.
 */
#include "lookup/wavisofrec.h"

#include "platform/fin.h"
#include "platform/twips.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "shared/modulo.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>


WAvisoFrec::WAvisoFrec(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("WAvisoFrec");
    setModal(true);
    setWindowIcon(QIcon(":/icons/aviso.png"));
    // Twips are turned into pixels, and the size cannot be changed by the user.
    setFixedSize(paths::PixelsFromTwips(5970), paths::PixelsFromTwips(2820));

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName("Frame1");
    twips::Pon(Frame1, {120, 60, 5730, 1500});
    LTexto = new QLabel(Frame1);
    LTexto->setObjectName("LTexto");
    LTexto->setWordWrap(true);
    LTexto->setAlignment(Qt::AlignCenter);
    LTexto->setStyleSheet("color: red;");
    twips::Pon(LTexto, {120, 240, 5490, 1140});

    CBNoVerMas = new QCheckBox(this);
    CBNoVerMas->setObjectName("CBNoVerMas");
    twips::Pon(CBNoVerMas, {240, 1680, 5490, 300});

    BAceptar = new QPushButton(QIcon(":/icons/aceptar.png"), QString(), this);
    BAceptar->setObjectName("BAceptar");
    // OK takes Enter; Cancel never becomes the default, even when it has focus.
    BAceptar->setDefault(true);
    twips::Pon(BAceptar, {1560, 2130, 1275, 465});
    BCancelar = new QPushButton(QIcon(":/icons/cancelar.png"), QString(), this);
    BCancelar->setObjectName("BCancelar");
    BCancelar->setAutoDefault(false);
    twips::Pon(BCancelar, {3135, 2130, 1275, 465});

    connect(BAceptar, &QPushButton::clicked, this, [this] { fin::Guarda([this] { BAceptar_Click(); }); });
    connect(BCancelar, &QPushButton::clicked, this, [this] { fin::Guarda([this] { BCancelar_Click(); }); });
}

void WAvisoFrec::Muestra() {
    Carga();
    // Centred on the frame of the owner's top-level window, and only when there is an owner.
    if (parentWidget()) {
        const QRect dueno = parentWidget()->window()->frameGeometry();
        move(dueno.center() - rect().center());
    }
    exec();
    fin::RelanzaSiTerminado();
}

void WAvisoFrec::Carga() {
    setWindowTitle(modulo::TextoIdioma("Info"));
    BAceptar->setText(modulo::TextoIdioma("BAceptar"));
    BCancelar->setText(modulo::TextoIdioma("BCancelar"));
    LTexto->setText(TextoAviso);
    // Unticked on every showing, so a tick from an earlier showing never carries over.
    CBNoVerMas->setChecked(false);
    CBNoVerMas->setText(modulo::TextoIdioma("WCBNoVerMas"));
    BAceptar->setToolTip(modulo::TextoIdioma("TTTBAceptarSolo"));
    BCancelar->setToolTip(modulo::TextoIdioma("TTTBCancelarMsg"));
    CBNoVerMas->setToolTip(modulo::TextoIdioma("TTTCBNoVerMas"));
    // Each showing beeps once, counted in Pitidos.
    Pita();
}

void WAvisoFrec::BAceptar_Click() {
    // OK beeps unless SenyalAcustica is 3; Cancel beeps only for 0 or 1.
    if (modulo::Estado().SenyalAcustica != 3) Pita();
    GuardaNoVerMas();
    // Set before done, so the caller reads it once exec has returned.
    Cancelar = false;
    done(QDialog::Accepted);
}

void WAvisoFrec::BCancelar_Click() {
    const int senyal = modulo::Estado().SenyalAcustica;
    if (senyal == 0 || senyal == 1) Pita();
    GuardaNoVerMas();
    Cancelar = true;
    done(QDialog::Rejected);
}

void WAvisoFrec::GuardaNoVerMas() {
    // An unticked box stores nothing.
    if (!CBNoVerMas->isChecked()) return;
    // The exit notice read this record just before; a failure now (the file went
    // read-only, say) is told and the notice still closes.
    try {
        // The recordset's current record of table Configuracion gets CampoConfig set to false.
        dao::Recordset rs =
            modulo::Estado().dbConfig.OpenRecordset("SELECT " + CampoConfig + " FROM " + "Configuracion" + ";");
        rs.Edit();
        rs.Fields(CampoConfig) = false;
        rs.Update();
        rs.Close();
    } catch (const dao::DaoError& e) {
        const QString texto = "Error" + modulo::NumeroEnTexto(e.Number) + " " + e.Description;
        modulo::TraceCallbook(texto + " in GuardaNoVerMas");
        prompt::MsgBox(texto, prompt::OKOnly, prompt::Critical, modulo::TextoIdioma("Atencion"));
    }
}

void WAvisoFrec::keyPressEvent(QKeyEvent* event) {
    // Only a plain Escape; with a modifier the key goes to QDialog. Clicking runs the Cancel
    // handler, unlike QDialog's Escape, which would close without it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        BCancelar->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void WAvisoFrec::Pita() {
    ++Pitidos;
    QApplication::beep();
}
