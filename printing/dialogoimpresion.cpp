// What the envelope and label dialogs share: the sample frame and its labels, the
// stored format, the buttons, and running a print job.
#include "printing/formato.h"

#include "platform/db.h"
#include "platform/fin.h"
#include "platform/paths.h"
#include "platform/printer.h"
#include "platform/prompt.h"
#include "platform/twips.h"
#include "shared/modulo.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

// The pictures live in this static library; a program must register them.
static void CargaRecursos() { Q_INIT_RESOURCE(imprimir); }

namespace {

// The stored value has red in the low byte, then green, then blue; the high byte is ignored. For
// example 0x00404080 gives red 0x80, green 0x40, blue 0x40.
QColor ColorRgb(qint32 rgb) {
    const quint32 v = quint32(rgb);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// A font every attribute of which is the widget's own, so none comes from the frame.
QFont FuentePropia(const QFont& base) {
    // Only the family, size, bold and italic are copied, and underline and strike-out are set off.
    // Each attribute set explicitly is one the widget does not inherit, so the frame's bold title
    // face does not pass down.
    QFont f(base.family());
    f.setPointSizeF(base.pointSizeF());
    f.setBold(base.bold());
    f.setItalic(base.italic());
    f.setUnderline(false);
    f.setStrikeOut(false);
    return f;
}

// A command button with its picture above its caption, as the old graphical buttons
// were drawn; otherwise a push button (default button, Enter, mnemonics).
class BotonConImagen : public QPushButton {
public:
    BotonConImagen(const QIcon& icono, const QString& texto, QWidget* padre) : QPushButton(icono, texto, padre) {
        // The pictures are drawn at 20 by 20 pixels.
        setIconSize(QSize(20, 20));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton o;
        initStyleOption(&o);
        // The style draws only the bevel. Text and icon are cleared, so it does not lay them out
        // side by side.
        o.text.clear();
        o.icon = QIcon();
        p.drawControl(QStyle::CE_PushButtonBevel, o);
        const QPixmap imagen = icon().pixmap(iconSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
        const int altoTexto = fontMetrics().height();
        // The picture and caption are centred together, with 2 pixels between them. At height 50,
        // icon 20 and text 13: (50-20-2-13)/2 = 7, so the picture starts at 7 and the caption at
        // 29.
        const int arriba = (height() - iconSize().height() - 2 - altoTexto) / 2;
        p.drawPixmap((width() - iconSize().width()) / 2, arriba, imagen);
        const QRect zonaTexto(2, arriba + iconSize().height() + 2, width() - 4, altoTexto);
        // With TextShowMnemonic, the & in the caption is drawn as an underline under the next
        // letter.
        style()->drawItemText(&p, zonaTexto, Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, palette(),
                              isEnabled(), text(), QPalette::ButtonText);
        if (hasFocus()) {
            QStyleOptionFocusRect foco;
            foco.initFrom(this);
            // The focus frame is drawn 4 pixels inside the bevel.
            foco.rect = rect().adjusted(4, 4, -4, -4);
            p.drawPrimitive(QStyle::PE_FrameFocusRect, foco);
        }
    }
};

}  // namespace

// ---- Sample labels ------------------------------------------------------------------------

EtiquetaMuestra::EtiquetaMuestra(const QString& nombre, const QString& texto, int left, int top, QWidget* padre)
    : QLabel(padre) {
    setObjectName(nombre);
    // A callbook's text is shown as it is, never as markup.
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(true);
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, Qt::white);
    paleta.setColor(QPalette::WindowText, Qt::black);
    setPalette(paleta);
    // The font comes from the dialog, not from the frame whose bold title face it would otherwise
    // inherit. It is set before the text, so the first size fits it.
    setFont(FuentePropia(padre->window()->font()));
    // Only Left and Top are given here; setText then sets the size.
    twips::Pon(this, {left, top, 0, 0});
    setText(texto);
}

void EtiquetaMuestra::setText(const QString& texto) {
    // Every change of caption resizes the label to fit its text.
    QLabel::setText(texto);
    AjustaTamanyo();
}

void EtiquetaMuestra::AjustaTamanyo() {
    // Left and Top are kept. Width and height follow sizeHint, converted from pixels to twips.
    twips::Medidas m = twips::De(this);
    const QSize tamanyo = sizeHint();
    // An empty caption takes no width.
    m.Width = paths::TwipsFromPixels(text().isEmpty() ? 0 : tamanyo.width());
    // An empty caption keeps the height of one line of its font.
    m.Height = paths::TwipsFromPixels(qMax(tamanyo.height(), fontMetrics().height()));
    twips::Pon(this, m);
}

void EtiquetaMuestra::PonFormato(const FormatoLinea& f) {
    QFont fuente(f.FontName);
    // A size of zero or less keeps the font's default point size.
    if (f.FontSize > 0) fuente.setPointSize(f.FontSize);
    fuente.setBold(f.FontBold);
    fuente.setItalic(f.FontItalic);
    fuente.setUnderline(f.FontUnderline);
    fuente.setStrikeOut(f.FontStrikethru);
    setFont(fuente);
    QPalette paleta = palette();
    paleta.setColor(QPalette::WindowText, ColorRgb(f.FontColor));
    setPalette(paleta);
    AjustaTamanyo();
}

// ---- The dialog ---------------------------------------------------------------------------

DialogoImpresion::DialogoImpresion(QWidget* padre, const QString& nombre, const QString& prefijo)
    : QDialog(padre), nombre_(nombre), prefijo_(prefijo) {
    // The pictures must be registered before the window icon and the buttons load them.
    CargaRecursos();
    setObjectName(nombre);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(":/imprimir/bralto.png"));
    // The main window's face: the measures were made for a small, narrow one.
    QFont letra(QStringLiteral("Liberation Sans Narrow"));
    letra.setPointSize(8);
    setFont(letra);

    // A white frame with a dark bold title, on which the labels are placed.
    FMuestra = new QGroupBox("Muestra", this);
    FMuestra->setObjectName("FMuestra");
    FMuestra->setAutoFillBackground(true);
    QPalette paleta = FMuestra->palette();
    paleta.setColor(QPalette::Window, Qt::white);
    paleta.setColor(QPalette::WindowText, ColorRgb(0x00404080));
    FMuestra->setPalette(paleta);
    QFont titulo("MS Sans Serif");
    titulo.setPointSizeF(8.25);
    titulo.setBold(true);
    FMuestra->setFont(titulo);

    // Positions in twips within FMuestra. LGuion is not among the lines that Muestra returns;
    // ActualizaMuestra places it between the call sign and the name.
    Lindicativo = new EtiquetaMuestra("Lindicativo", "Indicativo", 240, 360, FMuestra);
    LGuion = new EtiquetaMuestra("LGuion", "-", 1080, 360, FMuestra);
    LNombre = new EtiquetaMuestra("LNombre", "Nombre", 1320, 360, FMuestra);
    LLinea1 = new EtiquetaMuestra("LLinea1", "Linea 1", 240, 720, FMuestra);
    LLinea2 = new EtiquetaMuestra("LLinea2", "Linea 2", 240, 1080, FMuestra);
    LLinea3 = new EtiquetaMuestra("LLinea3", "Linea 3", 240, 1440, FMuestra);
    LPais = new EtiquetaMuestra("LPais", "Pais", 840, 1920, FMuestra);

    auto boton = [this](const char* nombreBoton, const char* texto, const char* icono) {
        QPushButton* b = new BotonConImagen(QIcon(QStringLiteral(":/imprimir/%1.png").arg(QLatin1String(icono))),
                                            QString::fromUtf8(texto), this);
        b->setObjectName(nombreBoton);
        return b;
    };
    BImprimir = boton("BImprimir", "&Imprimir", "imprimir");
    BCancelar = boton("BCancelar", "&Cancelar", "cancelar");
    BCambiarFormato = boton("BCambiarFormato", "Cambiar &formato", "formato");
    // Enter presses Imprimir unless another button has the focus.
    BImprimir->setDefault(true);

    // Under the end's guard: their messages wait on the user in loops of their own, in
    // which the program may end.
    connect(BImprimir, &QPushButton::clicked, this, [this] { fin::Guarda([this] { BImprimir_Click(); }); });
    connect(BCancelar, &QPushButton::clicked, this, [this] { fin::Guarda([this] { BCancelar_Click(); }); });
    connect(BCambiarFormato, &QPushButton::clicked, this, [this] { fin::Guarda([this] { BCambiarFormato_Click(); }); });
}

EtiquetaMuestra* DialogoImpresion::Muestra(int linea) const {
    // Formato[k] and YdImpr[k] are applied to Muestra(k), so this order must follow the line
    // order. linea must be below NumLineas.
    EtiquetaMuestra* const etiquetas[NumLineas] = {Lindicativo, LNombre, LLinea1, LLinea2, LLinea3, LPais};
    return etiquetas[linea];
}

void DialogoImpresion::PonTextosComunes() {
    using modulo::TextoIdioma;
    setWindowTitle(TextoIdioma("WImprDirBralto"));
    FMuestra->setTitle(TextoIdioma("WConfigImprDireccFMuestra"));
    BImprimir->setText(TextoIdioma("BImprimir"));
    BImprimir->setToolTip(TextoIdioma("TTTBImprimir"));
    BCancelar->setText(TextoIdioma("BCancelar"));
    BCancelar->setToolTip(TextoIdioma("TTTBCancelarSolo"));
    BCambiarFormato->setText(TextoIdioma("BCambiarFmto"));
    BCambiarFormato->setToolTip(TextoIdioma("TTTBCambiarFmto"));
}

bool DialogoImpresion::CargaValoresCampos() {
    const QStringList campos = formato::CamposFormato(prefijo_) + CamposFinales();
    dao::Recordset rs = modulo::Estado().dbConfig.OpenRecordset("SELECT " + campos.join(", ") + " FROM Configuracion");
    if (rs.Eof()) {
        rs.Close();
        // Without a row, FaltaRegistro ends the program and returns false.
        return FaltaRegistro("CargaValoresCampos");
    }
    // The call sign's text is also kept in Formato. ActualizaMuestra empties the label when the
    // call sign is hidden, and restores the text from here.
    Formato[Indicativo].TextoLinea = modulo::MuestraCeroBarrado(rs.Fields(0).Value());
    Lindicativo->setText(Formato[Indicativo].TextoLinea);
    EtiquetaMuestra* const propias[] = {LNombre, LLinea1, LLinea2, LLinea3, LPais};
    for (int i = 0; i < 5; ++i) propias[i]->setText(rs.Fields(1 + i).Value().toString());
    for (int k = 0; k < NumLineas; ++k) {
        const int c = 6 + 8 * k;
        YdImpr[k] = formato::ComoBooleano(rs.Fields(c).Value());
        FormatoLinea& f = Formato[k];
        f.FontName = rs.Fields(c + 1).Value().toString();
        f.FontSize = formato::RedondeaPar(rs.Fields(c + 2).Value().toDouble());
        f.FontBold = formato::ComoBooleano(rs.Fields(c + 3).Value());
        f.FontItalic = formato::ComoBooleano(rs.Fields(c + 4).Value());
        f.FontUnderline = formato::ComoBooleano(rs.Fields(c + 5).Value());
        f.FontStrikethru = formato::ComoBooleano(rs.Fields(c + 6).Value());
        // The value is read as 64 bits and cut to 32.
        f.FontColor = qint32(rs.Fields(c + 7).Value().toLongLong());
    }
    LeeCamposFinales(rs);
    rs.Close();
    return true;
}

bool DialogoImpresion::FaltaRegistro(const QString& rutina) {
    const QString texto = "Configuration data record not found";
    prompt::MsgBox(texto, prompt::OKOnly, prompt::Critical, "Configuration error");
    modulo::TraceCallbook(texto + " in " + nombre_ + "." + rutina);
    // The program ends after the message and the trace. The false result lets the caller return it
    // at once.
    modulo::FinPrograma();
    return false;
}

void DialogoImpresion::ActualizaMuestra() {
    for (int k = 0; k < NumLineas; ++k)
        if (!Formato[k].FontName.isEmpty()) Muestra(k)->PonFormato(Formato[k]);

    const bool indicativo = YdImpr[Indicativo], nombre = YdImpr[Nombre];
    if (indicativo) {
        Lindicativo->setText(Formato[Indicativo].TextoLinea);
        LGuion->setText(" - ");
        const twips::Medidas ind = twips::De(Lindicativo), guion = twips::De(LGuion);
        // The name is placed from the dash's width, which is measured after its " - " caption is
        // set. With the call sign at 240 and 900 wide, and the dash 120 wide, the dash goes to
        // 1155 and the name to 1275.
        twips::PonLeft(LNombre, ind.Left + ind.Width + guion.Width + 15);
        twips::PonLeft(LGuion, ind.Left + ind.Width + 15);
        Lindicativo->show();
        LGuion->show();
    } else {
        Lindicativo->setText(QString());
        LGuion->setText(QString());
        // Without the call sign, the name takes the call sign's place.
        twips::PonLeft(LNombre, twips::De(Lindicativo).Left);
        Lindicativo->hide();
        LGuion->hide();
    }
    if (nombre) {
        LNombre->show();
        LGuion->show();
        const int altoNombre = twips::De(LNombre).Height, altoIndicativo = twips::De(Lindicativo).Height;
        // A name shorter than the call sign is lowered so both bottoms line up. Heights of 300 and
        // 240 put the name 60 twips below TopIndicativo.
        if (indicativo && altoNombre < altoIndicativo) twips::PonTop(LNombre, TopIndicativo + altoIndicativo - altoNombre);
        // The separator keeps its small face; on the top of the name it would read as a dot.
        const int baseNombre = paths::TwipsFromPixels(Base(LNombre)), baseGuion = paths::TwipsFromPixels(Base(LGuion));
        twips::PonTop(LGuion, twips::De(LNombre).Top + baseNombre - baseGuion);
    } else {
        LNombre->hide();
        LGuion->hide();
    }
    // The address lines are shown by their flags alone; ApilaDireccion then stacks them.
    for (int k = Linea1; k <= Pais; ++k) Muestra(k)->setVisible(YdImpr[k]);
    ApilaDireccion();
}

void DialogoImpresion::ApilaDireccion() {
    const bool indicativo = YdImpr[Indicativo], nombre = YdImpr[Nombre];
    auto bajo = [](const QWidget* w) { return twips::De(w).Top + twips::De(w).Height; };
    // With neither the call sign nor the name printed, the first address line starts near the call
    // sign's top.
    int B = twips::De(Lindicativo).Top;
    if (indicativo && nombre) B = std::max(bajo(LNombre), bajo(Lindicativo));
    else if (indicativo) B = bajo(Lindicativo);
    else if (nombre) B = bajo(LNombre);
    for (int k = Linea1; k <= Pais; ++k) {
        EtiquetaMuestra* l = Muestra(k);
        // Each address line is placed 25 twips under B. B moves down only past a line that prints,
        // so an unprinted line takes no room and the next one goes in its place. With B at 600 and
        // Linea1 240 high, Linea1 goes to 625 and B becomes 865. If Linea2 is empty, it and Linea3
        // both go to 890.
        twips::PonTop(l, B + 25);
        if (SeImprime(k)) B = bajo(l);
    }
}

bool DialogoImpresion::SeImprime(int linea) const {
    // The call sign and the name print whenever they are flagged. An address line also needs text
    // that is not blank.
    return YdImpr[linea] && (linea < Linea1 || !Muestra(linea)->text().trimmed().isEmpty());
}

int DialogoImpresion::Base(const QLabel* l) {
    const QFontMetrics fm = l->fontMetrics();
    // A label draws its text centred vertically, so its baseline is the top margin plus the
    // ascent, in pixels.
    return (l->height() - fm.height()) / 2 + fm.ascent();
}

void DialogoImpresion::showEvent(QShowEvent* evento) {
    // The captions the main window wrote after the Load.
    ApilaDireccion();
    QDialog::showEvent(evento);
}

void DialogoImpresion::BCancelar_Click() {
    const int senyal = modulo::Estado().SenyalAcustica;
    // The beep depends only on the stored SenyalAcustica value, 0 or 1 here.
    if (senyal == 0 || senyal == 1) QApplication::beep();
    close();
}

void DialogoImpresion::BCambiarFormato_Click() {
    if (modulo::Estado().SenyalAcustica == 0) QApplication::beep();
    prompt::MsgBox(modulo::TextoIdioma("IrADoruna"), prompt::OKOnly, prompt::Information, modulo::TextoIdioma("Info"));
}

void DialogoImpresion::keyPressEvent(QKeyEvent* evento) {
    switch (evento->key()) {
    case Qt::Key_Escape:
        // Escape goes through the button's click, so it passes the same guard as a mouse click.
        BCancelar->click();
        return;
    case Qt::Key_F1:
        // Help opens under the same guard, since it may wait on the user in a loop of its own.
        fin::Guarda(modulo::AbreAyuda);
        return;
    default:
        // Enter presses the focused button or the default one, once.
        QDialog::keyPressEvent(evento);
    }
}

// ---- Printing -----------------------------------------------------------------------------

void DialogoImpresion::Avisa(const QString& texto, const QString& traza, const QString& rutina) {
    // The trace is written before the message box, which waits on the user.
    modulo::TraceCallbook(traza + " in " + nombre_ + "." + rutina);
    prompt::MsgBox(texto, prompt::OKOnly, prompt::Exclamation, modulo::TextoIdioma("Atencion"));
}

void DialogoImpresion::Imprime(const std::function<void(printer::Printer&)>& trabajo) {
    printer::Printer& p = printer::ThePrinter();
    // With no printer available, the job is never started.
    if (!p.Available()) {
        Avisa(modulo::TextoPropio("SinImpresora", "There is no default printer: nothing was printed."),
              "No default printer", "BImprimir_Click");
        return;
    }
    try {
        trabajo(p);
    } catch (const printer::Error& e) {
        // The document is abandoned on a printer error, so no partial page is sent. Only
        // printer::Error is caught; any other exception goes on to the caller.
        p.KillDoc();
        const QString error = "Error" + modulo::NumeroEnTexto(e.Number) + " " + e.Description;
        Avisa(modulo::TextoPropio("ErrorImpresora", "The printer failed; nothing was printed.") + "\n" + error, error,
              "BImprimir_Click");
    }
}

void DialogoImpresion::PonFormatoImpresora(printer::Printer& p, int linea) const {
    // The old object's order: setting the name again keeps the attributes set before it.
    const FormatoLinea& f = Formato[linea];
    p.SetFontName(f.FontName);
    p.SetFontBold(f.FontBold);
    p.SetFontItalic(f.FontItalic);
    p.SetFontUnderline(f.FontUnderline);
    p.SetFontName(f.FontName);
    // Size and colour come after the second name, and so are set on the final face.
    p.SetFontSize(f.FontSize);
    p.SetTextColor(f.FontColor);
}

int DialogoImpresion::ModoColor() const {
    // One line with a colour other than 0 makes the whole job colour, even if that line is not
    // printed.
    for (const FormatoLinea& f : Formato)
        if (f.FontColor != 0) return printer::vbPRCMColor;
    return printer::vbPRCMMonochrome;
}

// The printed line takes its height, in twips, from its sample label, so the label must already
// carry the line's format.
int DialogoImpresion::Alto(int linea) const { return twips::De(Muestra(linea)).Height; }
