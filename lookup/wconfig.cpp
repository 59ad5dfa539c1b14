/*
 * The callbook configuration dialog. It chooses CD or Internet, the CD kind with its drive and
 * folder, and the proxy and account used on-line. It reads and writes the Bralto record and the
 * password store. Carga fills the controls from the stored record, then clears Modificado; every
 * later change sets it again. OK checks the CD folder, stores through GuardaConfigCallbook and
 * closes. Cancel, Escape, the close box and reject all go through QueryUnload, which offers to
 * save pending changes and may keep the dialog open. Cierra marks the dialog closed, and a closed
 * dialog is not asked again.
 */
#include "lookup/wconfig.h"

#include "lookup/clave_enlinea.h"
#include "lookup/modulocb.h"
#include "lookup/modulocb_registro.h"
#include "lookup/salir.h"
#include "lookup/protegido.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "platform/twips.h"
#include "platform/unidades.h"
#include "shared/modulo.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

using protegido::Protegido;

namespace {

// Looks up an interface text by a Latin-1 key.
QString T(const char* clave) { return modulo::TextoIdioma(QString::fromLatin1(clave)); }

void Critico(const QString& texto) { prompt::MsgBox(texto, prompt::OKOnly, prompt::Critical, T("Atencion")); }

// The last name of a path, compared without regard to letter case.
bool TerminaEn(const QString& carpeta, const QString& nombre) {
    // section(-1) takes what follows the last "/", so "/mnt/cd/data" ends in DATA, while
    // "/mnt/cd/data/" has an empty last name; callers strip the final "/" first.
    return carpeta.section(u'/', -1).compare(nombre, Qt::CaseInsensitive) == 0;
}

// carpeta + "/" + nombre, with one "/" between them even for the root.
QString Une(const QString& carpeta, const QString& nombre) { return modulo::QuitaBarraFinal(carpeta) + "/" + nombre; }

enum class Carpeta { Existe, NoExiste, Error };

// Whether the folder exists, its names taken without regard to case; the system's
// description of an error that keeps us from knowing.
Carpeta ExisteCarpeta(const QString& ruta, QString& error) {
    const QString real = paths::RutaSinCaso(ruta);
    struct stat st {};
    // A file that is not a folder counts as absent.
    if (::stat(QFile::encodeName(real).constData(), &st) == 0) return S_ISDIR(st.st_mode) ? Carpeta::Existe : Carpeta::NoExiste;
    // Any other errno, such as a denied permission, is handed back as the system's text.
    if (errno == ENOENT || errno == ENOTDIR) return Carpeta::NoExiste;
    error = QString::fromLocal8Bit(std::strerror(errno));
    return Carpeta::Error;
}

}  // namespace

WConfig::WConfig(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName("WConfig");
    setModal(true);
    setWindowIcon(QIcon(":/icons/opciones.png"));
    // The measures were made for the main window's small, narrow face.
    QFont letra(QStringLiteral("Liberation Sans Narrow"));
    letra.setPointSize(8);
    setFont(letra);
    setFixedSize(paths::PixelsFromTwips(7920), paths::PixelsFromTwips(5475));

    // Names a control and places it in twips, returning it for the member.
    auto crea = [](auto* control, const char* nombre, const twips::Medidas& m) {
        control->setObjectName(QString::fromLatin1(nombre));
        twips::Pon(control, m);
        return control;
    };

    LSeleccione = crea(new QLabel(this), "LSeleccione", {120, 120, 7000, 255});
    QFont negrita = letra;
    negrita.setBold(true);
    LSeleccione->setFont(negrita);
    RBCD = crea(new QRadioButton("CD", this), "RBCD", {240, 420, 855, 255});
    RBInternet = crea(new QRadioButton("Internet", this), "RBInternet", {1155, 420, 1500, 255});
    // CD is chosen until Carga applies the stored choice.
    RBCD->setChecked(true);

    Frame1 = crea(new QGroupBox(this), "Frame1", {75, 660, 7785, 3810});
    RBarcb = crea(new QRadioButton("Radio Amateur Call Book", Frame1), "RBarcb", {285, 255, 3600, 255});
    RBqrz = crea(new QRadioButton("QRZ", Frame1), "RBqrz", {285, 510, 3600, 255});
    RBbuckmaster = crea(new QRadioButton("HamCall", Frame1), "RBbuckmaster", {285, 750, 3600, 255});
    // RAC is chosen until Carga applies the stored kind; an unknown kind keeps it.
    RBarcb->setChecked(true);
    RBarcb->setToolTip(RBarcb->text());
    LUnidad = crea(new QLabel(Frame1), "LUnidad", {90, 1125, 7590, 255});
    DRLB = crea(new ListaUnidades(Frame1), "DRLB", {75, 1365, 7590, 315});
    DLB = crea(new ListaCarpetas(Frame1), "DLB", {75, 1740, 7605, 1890});

    // Placed at the Load, where the drive prompt stands.
    CBProxy = crea(new QCheckBox(Frame1), "CBProxy", {0, 0, 4000, 255});
    LProxy = crea(new QLabel(Frame1), "LProxy", {0, 0, 1000, 255});
    LPuerto = crea(new QLabel(Frame1), "LPuerto", {0, 0, 1000, 255});
    LUsuario = crea(new QLabel(Frame1), "LUsuario", {0, 0, 1000, 255});
    LPassword = crea(new QLabel(Frame1), "LPassword", {0, 0, 1000, 255});
    TBProxy = crea(new QLineEdit(Frame1), "TBProxy", {0, 0, 4800, 315});
    TBPuerto = crea(new QLineEdit(Frame1), "TBPuerto", {0, 0, 900, 315});
    TBUsuario = crea(new QLineEdit(Frame1), "TBUsuario", {0, 0, 3000, 315});
    TBPassword = crea(new QLineEdit(Frame1), "TBPassword", {0, 0, 3000, 315});
    TBProxy->setMaxLength(64);
    TBPuerto->setMaxLength(5);
    TBUsuario->setMaxLength(32);
    TBPassword->setMaxLength(32);
    TBPassword->setEchoMode(QLineEdit::Password);
    TBPassword->setStyleSheet("lineedit-password-character: 42;");  // "*"

    BAceptar = crea(new QPushButton(QIcon(":/icons/aceptar.png"), QString(), this), "BAceptar", {1620, 4665, 1275, 465});
    BAceptar->setDefault(true);
    BCancelar = crea(new QPushButton(QIcon(":/icons/cancelar.png"), QString(), this), "BCancelar", {5040, 4650, 1275, 465});
    BCancelar->setAutoDefault(false);

    // The lists open on the user's own folder until the Load shows the stored one.
    DRLB->PonDrive(QDir::homePath());
    // A home folder that cannot be opened leaves the folder list as it is.
    try {
        DLB->PonPath(QDir::homePath());
    } catch (const unidades::ErrorCarpeta&) {
    }

    // Each handler runs under Protegido, so its failure is told and the dialog stays open.
    auto enlaza = [this](auto* emisor, auto senyal, void (WConfig::*metodo)()) {
        connect(emisor, senyal, this, [this, metodo] { Protegido([this, metodo] { (this->*metodo)(); }); });
    };
    // An option's Click comes when it becomes the selected one.
    auto alElegir = [this](QRadioButton* opcion, void (WConfig::*metodo)()) {
        // The option losing the selection sends toggled(false), which is ignored, so each change
        // runs its handler once.
        connect(opcion, &QRadioButton::toggled, this, [this, metodo](bool elegida) {
            if (elegida) Protegido([this, metodo] { (this->*metodo)(); });
        });
    };
    enlaza(BAceptar, &QPushButton::clicked, &WConfig::BAceptar_Click);
    enlaza(BCancelar, &QPushButton::clicked, &WConfig::BCancelar_Click);
    enlaza(CBProxy, &QCheckBox::toggled, &WConfig::CBProxy_Click);
    for (QRadioButton* o : {RBCD, RBInternet}) alElegir(o, &WConfig::RBOrigen_Click);
    for (QRadioButton* o : {RBarcb, RBqrz, RBbuckmaster}) alElegir(o, &WConfig::RBTipoCB_Click);
    enlaza(DRLB, &ListaUnidades::Change, &WConfig::DRLB_Change);
    enlaza(DLB, &ListaCarpetas::Change, &WConfig::DLB_Change);
    enlaza(TBPuerto, &QLineEdit::textChanged, &WConfig::TBPuerto_Change);
    for (QLineEdit* c : {TBProxy, TBUsuario, TBPassword}) enlaza(c, &QLineEdit::textChanged, &WConfig::Cambia_Change);
    // The drive list's other-folder entry asks for a folder through EligeCarpeta.
    enlaza(DRLB, &ListaUnidades::PideCarpeta, &WConfig::EligeCarpeta);
    // Reports, under fin::Guarda, a folder the list could not open, with its path and the system's
    // description.
    connect(DLB, &ListaCarpetas::FalloAlAbrir, this, [](const QString& carpeta, const QString& descripcion) {
        fin::Guarda(
            [&] { prompt::MsgBox(carpeta + "\r" + descripcion, prompt::OKOnly, prompt::Exclamation, T("Atencion")); });
    });
}

void WConfig::Muestra() {
    // A failed Carga has already closed the dialog, so it is not shown.
    if (!Carga()) return;
    if (parentWidget()) {
        const QRect dueno = parentWidget()->window()->frameGeometry();
        move(dueno.center() - rect().center());
    }
    exec();
    fin::RelanzaSiTerminado();
}

bool WConfig::Carga() {
    modulocb::EstadoCB& cb = modulocb::Estado();
    // Cargando stays set while the controls are filled and is cleared even when filling fails.
    cb.Cargando = true;
    const bool hecha = protegido::Informando([&] {
        setWindowTitle(T("WConfigBralto"));
        LSeleccione->setText(T("SelecOrigen"));
        ActualizaEtiquetaUnidad();
        CBProxy->setText(T("UsarProxy"));
        LProxy->setText(T("Proxy") + ":");
        LPuerto->setText(T("Puerto") + ":");
        LUsuario->setText(T("Usuario") + ":");
        LPassword->setText(T("Password") + ":");
        BAceptar->setText(T("BAceptar"));
        BCancelar->setText(T("BCancelar"));
        DRLB->PonEntradaOtraCarpeta(modulo::TextoPropio("OtraCarpetaCD", "Other folder..."));

        BAceptar->setToolTip(T("TTTBAceptar"));
        BCancelar->setToolTip(T("TTTBCancelar"));
        RBCD->setToolTip(T("TTTRBcd"));
        RBarcb->setToolTip(RBarcb->text());
        CBProxy->setToolTip(T("TTTUsarProxy"));
        TBProxy->setToolTip(T("TTTProxy"));
        TBPuerto->setToolTip(T("TTTPuertoProxy"));
        TBUsuario->setToolTip(T("TTTUsuario"));
        TBPassword->setToolTip(T("TTTPassword"));

        // Each part of the record is optional; a missing one gives an empty text or false.
        const modulocb::RegistroBralto r = modulocb::LeeRegistroBralto();
        const QString driveCD = r.DriveCD.value_or(QString());
        const QString tipo = r.CB.value_or(QString());
        // A QRZ CD copied to disk lies in a folder that is no drive: it is offered as one.
        if (tipo == "qrz" && !driveCD.isEmpty() && QFileInfo(driveCD).isDir()) DRLB->AnyadeCarpeta(driveCD);
        // Both lists follow the stored drive; a folder that cannot be opened leaves the folder
        // list where it was.
        DRLB->PonDrive(driveCD);
        try {
            DLB->PonPath(driveCD);
        } catch (const unidades::ErrorCarpeta&) {
        }
        // The drive DRLB_Change falls back to when a later drive cannot be read.
        UltimaUnidad = driveCD;

        (r.Origen.value_or(QString()) == "CD" ? RBCD : RBInternet)->setChecked(true);
        if (tipo == "arcb") RBarcb->setChecked(true);
        else if (tipo == "qrz") RBqrz->setChecked(true);
        else if (tipo == "buck") RBbuckmaster->setChecked(true);

        // Only proxy and port depend on the tick; user and password stay enabled.
        const bool usarProxy = r.UsarProxy.value_or(false);
        CBProxy->setChecked(usarProxy);
        for (QWidget* c : std::initializer_list<QWidget*>{LProxy, TBProxy, LPuerto, TBPuerto})
            c->setEnabled(usarProxy);

        TBProxy->setText(r.Proxy.value_or(QString()));
        // With no stored port the box stays empty rather than showing 0.
        TBPuerto->setText(r.Puerto ? QString::number(*r.Puerto) : QString());
        const QString usuario = r.Usuario.value_or(QString());
        TBUsuario->setText(usuario);
        // The loaded user and password are kept so that GuardaConfigCallbook writes the password
        // store only when they change.
        usuarioCargado_ = usuario;
        passwordCargada_ = clave::Lee(usuario, r.Password.value_or(QString()));
        TBPassword->setText(passwordCargada_);

        // The proxy group stands where the drive prompt stands.
        twips::PonTop(CBProxy, twips::De(LUnidad).Top);
        twips::PonLeft(CBProxy, twips::De(RBbuckmaster).Left);
        QWidget* encima = CBProxy;
        const std::pair<QLabel*, QLineEdit*> filas[] = {
            {LProxy, TBProxy}, {LPuerto, TBPuerto}, {LUsuario, TBUsuario}, {LPassword, TBPassword}};
        for (const auto& [etiqueta, caja] : filas) {
            // Each row sits 350 twips below the one above, and its box sits 50 higher and 1000 to
            // the right. Example: with CBProxy at top T, LProxy is at T+350 and TBProxy at T+300.
            twips::PonTop(etiqueta, twips::De(encima).Top + 350);
            twips::PonLeft(etiqueta, twips::De(encima).Left);
            twips::PonTop(caja, twips::De(etiqueta).Top - 50);
            twips::PonLeft(caja, twips::De(etiqueta).Left + 1000);
            encima = etiqueta;
        }

        MuestraControlesOrigen();
    });
    cb.Cargando = false;
    // Filling the controls fired their handlers, which set Modificado, so it is cleared here.
    Modificado = false;
    // A failure closes the dialog and marks it closed.
    if (!hecha) Cierra();
    return hecha;
}

void WConfig::ActualizaEtiquetaUnidad() {
    // HamCall's key is used whenever neither RAC nor QRZ is chosen.
    const char* clave = RBarcb->isChecked() ? "UnidadARCB" : RBqrz->isChecked() ? "UnidadQRZ" : "UnidadBuck";
    LUnidad->setText(T(clave));
    DRLB->setToolTip(LUnidad->text());
    DLB->setToolTip(LUnidad->text());
}

void WConfig::MuestraControlesOrigen() {
    const bool cd = RBCD->isChecked();
    // Internet allows only QRZ. Choosing it runs RBTipoCB_Click, which sets Modificado.
    if (!cd) RBqrz->setChecked(true);
    RBarcb->setEnabled(cd);
    RBbuckmaster->setEnabled(cd);
    LUnidad->setVisible(cd);
    DRLB->setVisible(cd);
    // QRZ reads from the drive's root, so the folder list shows only for the other CD kinds.
    DLB->setVisible(cd && !RBqrz->isChecked());
    // The proxy and account controls show only for Internet.
    for (QWidget* c : std::initializer_list<QWidget*>{CBProxy, LProxy, TBProxy, LPuerto, TBPuerto, LUsuario, TBUsuario,
                                                      LPassword, TBPassword})
        c->setVisible(!cd);
}

// ---- Events ------------------------------------------------------------------------------

void WConfig::RBOrigen_Click() {
    Modificado = true;
    MuestraControlesOrigen();
}

void WConfig::RBTipoCB_Click() {
    DLB->setVisible(RBarcb->isChecked() || RBbuckmaster->isChecked());
    Modificado = true;
    ActualizaEtiquetaUnidad();
}

void WConfig::CBProxy_Click() {
    Modificado = true;
    const bool usar = CBProxy->isChecked();
    for (QWidget* c : std::initializer_list<QWidget*>{LProxy, TBProxy, LPuerto, TBPuerto}) c->setEnabled(usar);
}

void WConfig::TBPuerto_Change() {
    modulo::FiltraTextoNumerico(TBPuerto, 5, 0);
    Modificado = true;
}

void WConfig::Cambia_Change() { Modificado = true; }

void WConfig::DLB_Change() { Modificado = true; }

void WConfig::DRLB_Change() {
    // The loop retries for as long as the user answers Yes.
    for (;;) {
        const QString entrada = DRLB->List(DRLB->ListIndex());
        QString descripcion;
        try {
            // The folder list then shows the drive's own folder, its mount point.
            DLB->PonPath(DRLB->Raiz());
            Modificado = true;
            // Only a drive whose root opened becomes the last readable one.
            UltimaUnidad = DRLB->Drive();
            return;
        } catch (const unidades::ErrorCarpeta& e) {
            descripcion = e.Descripcion;
        }
        const QString fallo = T("ErrorAccediendoUnidad") + " " + entrada + "\r" + descripcion;
        // The drive of last resort failed too: said once, and asked no more.
        if (DRLB->Raiz() == UnidadRespaldo) {
            prompt::MsgBox(fallo, prompt::OKOnly, prompt::Exclamation, T("Atencion"));
            return;
        }
        if (prompt::MsgBox(fallo + "\r" + T("QuiereReintentar?"), prompt::YesNo, prompt::Exclamation, T("Atencion")) ==
            prompt::Yes)
            continue;
        // Back to the last drive that could be read; when that very drive failed, to the root.
        const int ultima = DRLB->IndiceDe(UltimaUnidad);
        // When the last readable drive is unknown or is the one that failed, the list goes to
        // UnidadRespaldo; a failure to set it there is told once.
        if (ultima >= 0 && ultima != DRLB->ListIndex()) {
            DRLB->setCurrentIndex(ultima);
            return;
        }
        if (!DRLB->PonDrive(UnidadRespaldo)) prompt::MsgBox(fallo, prompt::OKOnly, prompt::Exclamation, T("Atencion"));
        return;
    }
}

void WConfig::EligeCarpeta() {
    // The dialog starts at the drive's root for QRZ, and at the folder list's path otherwise.
    const QString inicial = RBqrz->isChecked() ? DRLB->Raiz() : DLB->Path();
    const std::optional<QString> carpeta =
        prompt::ShowFolder(modulo::TextoPropio("EligeCarpetaCD", "Choose the folder of the callbook CD"), inicial);
    // A cancelled choice changes nothing.
    if (!carpeta) return;
    // A new drive of its own: its change opens it in the folder list too.
    DRLB->setCurrentIndex(DRLB->AnyadeCarpeta(*carpeta));
}

// ---- Checking and saving -----------------------------------------------------------------

bool WConfig::ValidaDirectorioCD() {
    QString carpeta;
    QString claveFalta;
    // RAC: the folder must be DATA or hold one. "/mnt/cd/data" passes at once, while "/mnt/cd"
    // checks "/mnt/cd/DATA" without regard to case.
    if (RBarcb->isChecked()) {
        const QString p = modulo::QuitaBarraFinal(DLB->Path());
        if (TerminaEn(p, "DATA")) return true;
        carpeta = Une(p, "DATA");
        claveFalta = "NoRACBdata";
    } else if (RBqrz->isChecked()) {
        // QRZ: the drive's root must hold CALLBK; the folder list is not consulted.
        carpeta = Une(DRLB->Raiz(), "CALLBK");
        claveFalta = "NoQRZdata";
    } else {
        // HamCall: the folder must be HAM0 or hold one.
        const QString p = modulo::QuitaBarraFinal(DLB->Path());
        if (TerminaEn(p, "HAM0")) return true;
        carpeta = Une(p, "HAM0");
        claveFalta = "NoBuckData";
    }
    QString error;
    switch (ExisteCarpeta(carpeta, error)) {
    case Carpeta::Existe: return true;
    case Carpeta::NoExiste: Critico(modulo::TextoIdioma(claveFalta)); return false;
    case Carpeta::Error: Critico(error); return false;
    }
    // Reached only for a value outside the enum.
    return false;
}

QString WConfig::DriveCDElegido() const {
    if (RBqrz->isChecked()) return DRLB->Raiz();
    QString p = modulo::QuitaBarraFinal(DLB->Path());
    if (RBarcb->isChecked()) {
        // The data folder itself stands for the folder that holds it, kept with its "/".
        if (TerminaEn(p, "DATA")) p.chop(4);
        return p;
    }
    // HamCall stores the HAM0 folder itself: "/x" gives "/x/HAM0".
    return TerminaEn(p, "HAM0") ? p : p + "/HAM0";
}

void WConfig::GuardaConfigCallbook() {
    modulocb::EstadoCB& cb = modulocb::Estado();
    const QString driveCD = DriveCDElegido();
    const QString origen = RBCD->isChecked() ? "CD" : "IN";
    const QString tipo = RBarcb->isChecked() ? "arcb" : RBqrz->isChecked() ? "qrz" : "buck";
    const bool usarProxy = CBProxy->isChecked();
    const QString proxy = TBProxy->text().trimmed();
    // An empty or non-numeric port gives 0.
    const int puerto = TBPuerto->text().toInt();
    const QString usuario = TBUsuario->text().trimmed();
    const QString password = TBPassword->text().trimmed();

    modulocb::RegistroBralto r;
    r.DriveCD = driveCD;
    r.Origen = origen;
    r.CB = tipo;
    r.UsarProxy = usarProxy;
    r.Proxy = proxy;
    r.Puerto = puerto;
    r.Usuario = usuario;
    // Never in the clear in the table: the password has a place of its own.
    r.Password = QString();
    // SalirPrograma does not return, so a failed store ends the program before anything below
    // runs.
    if (!modulocb::GuardaRegistroBralto(r)) SalirPrograma();

    // A session opened for another account, or with another password, is not this one's.
    if (usuario != cb.Usuario || password != cb.Password) cb.SesionQrz.clear();
    // The store is written only for a change: it may ask the user to unlock it.
    if (usuario != usuarioCargado_ || password != passwordCargada_) {
        clave::Guarda(usuario, password);
        usuarioCargado_ = usuario;
        passwordCargada_ = password;
    }
    // The live state takes the new settings only after the record has been stored.
    cb.CB = tipo;
    cb.Origen = origen;
    cb.UsarProxy = usarProxy;
    cb.Proxy = proxy;
    cb.Puerto = puerto;
    cb.Usuario = usuario;
    cb.Password = password;
    cb.DriveCD = driveCD;
}

// ---- Leaving -----------------------------------------------------------------------------

void WConfig::BAceptar_Click() {
    // Beeps as the notice dialog does: OK unless SenyalAcustica is 3.
    if (modulo::Estado().SenyalAcustica != 3) Pita();
    // The folder is checked only for CD; a failed check keeps the dialog open with nothing stored.
    if (!RBInternet->isChecked() && !ValidaDirectorioCD()) return;
    GuardaConfigCallbook();
    // With Modificado cleared, Descarga's QueryUnload closes without asking.
    Modificado = false;
    Descarga();
}

void WConfig::BCancelar_Click() {
    const int senyal = modulo::Estado().SenyalAcustica;
    if (senyal == 0 || senyal == 1) Pita();
    Descarga();
}

// True keeps the dialog open. Yes saves, unless the folder check or the store fails; No drops the
// changes; Cancel stays.
bool WConfig::QueryUnload() {
    if (!Modificado) return false;
    const prompt::Answer r =
        prompt::MsgBox(T("DatosModificados"), prompt::YesNoCancel, prompt::Question, T("Atencion"));
    if (r == prompt::No) return false;
    if (r == prompt::Cancel) return true;
    if (!RBInternet->isChecked() && !ValidaDirectorioCD()) return true;
    if (!protegido::Informando([&] { GuardaConfigCallbook(); })) return true;
    Modificado = false;
    return false;
}

void WConfig::Descarga() {
    // An already closed dialog, or one whose unload went ahead, closes.
    if (cerrado_ || !QueryUnload()) Cierra();
}

void WConfig::Cierra() {
    // Set first, so any closing that follows skips QueryUnload.
    cerrado_ = true;
    QDialog::done(QDialog::Rejected);
}

void WConfig::reject() {
    // Runs the same unload as Cancel, without its beep.
    fin::Guarda([this] { Descarga(); });
}

void WConfig::closeEvent(QCloseEvent* event) {
    bool cancela = false;
    // A failure inside QueryUnload leaves cancela false, so the dialog closes.
    if (!cerrado_) Protegido([&] { cancela = QueryUnload(); });
    if (cancela) {
        event->ignore();
        return;
    }
    event->accept();
    Cierra();
}

void WConfig::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape clicks Cancel, so it beeps and unloads as Cancel does.
        BCancelar->click();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        // F1 opens the help under fin::Guarda.
        fin::Guarda(modulo::AbreAyuda);
        return;
    }
    QDialog::keyPressEvent(event);
}

void WConfig::Pita() {
    ++Pitidos;
    QApplication::beep();
}
