// The envelope dialog WImprDirecc and the label dialog WImprEtiqDirecc.
//
// The main window makes one, runs its Load (Carga), writes the looked-up station into
// the six sample captions (Lindicativo, LNombre, LLinea1, LLinea2, LLinea3, LPais) and
// shows it modal (exec). What those captions hold is what the dialog prints.
//
// - Carga reads the print format of table Configuracion (fields "CID..." for the
//   envelope, "CIED..." for the labels) and the user's own address into the sample, and
//   lays the sample out. False when the configuration record is missing: the user has
//   been told, FinPrograma has returned, and the dialog is closed and not to be shown.
// - Printing goes to printer::ThePrinter(). No printer, a refused setting or a failure
//   while printing is told to the user and written to the callbook trace; the
//   envelope puts the printer's orientation back, the labels its paper size, on every
//   path.
// - An address line or country whose caption is empty or blank takes no room, in the
//   sample (laid out again when the dialog is shown) and on the page. An envelope block
//   that would end within 360 twips of the page's right edge, or outside the printer's
//   printable area, starts further left, just enough for its longest line, never left
//   of 360 twips.
// - Stored values: font sizes are rounded to whole points (halves to even), Null
//   fields read as empty text, 0 or false. Label lengths are millimetres x 56.7 twips.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QString>

#include <functional>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace dao { class Recordset; }
namespace printer { class Printer; }

// The format of one print line.
struct FormatoLinea {
    QString TextoLinea;  // callsign line only: the user's own callsign as shown
    QString FontName;    // empty: the sample keeps its font and colour
    int FontSize = 0;    // points
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool FontStrikethru = false;  // the sample only; printed text is never struck through
    qint32 FontColor = 0;         // Windows RGB, red in the low byte
};

// A label sheet in twips (the sheet in effect) or, as the user's own sheet is stored,
// in millimetres.
template <typename Longitud>
struct Hoja {
    Longitud MargenIzq = 0;  // left edge of the first column
    Longitud MargenSup = 0;  // top edge of the first row
    int NroEtiqH = 0;        // labels across
    int NroEtiqV = 0;        // rows a sheet
    Longitud AltoEtiq = 0;
    Longitud AnchoEtiq = 0;
    Longitud SepH = 0;       // gap between columns
    Longitud SepV = 0;       // gap between rows
    bool PapContinuo = false;
    int Papel = 0;           // paper-size code
};
using HojaTwips = Hoja<double>;
using HojaMilimetros = Hoja<float>;

// A sample label: sizes itself to its text, white background, plain text only.
class EtiquetaMuestra : public QLabel {
    Q_OBJECT
public:
    EtiquetaMuestra(const QString& nombre, const QString& texto, int left, int top, QWidget* padre);
    // The caption. Hides QLabel::setText so that every writer resizes the label.
    void setText(const QString& texto);
    // Font and colour of a format (name, size, bold, italic, underline, strikethrough).
    void PonFormato(const FormatoLinea& formato);
    void AjustaTamanyo();
};

class DialogoImpresion : public QDialog {
    Q_OBJECT
public:
    enum LineaImpresion { Indicativo = 0, Nombre, Linea1, Linea2, Linea3, Pais, NumLineas };

    virtual bool Carga() = 0;
    // The sample label of a print line.
    EtiquetaMuestra* Muestra(int linea) const;

    // ---- Form state ------------------------------------------------------------------
    FormatoLinea Formato[NumLineas];
    bool YdImpr[NumLineas] = {};
    int TopIndicativo = 0;

    // ---- Controls --------------------------------------------------------------------
    QGroupBox* FMuestra;
    EtiquetaMuestra *Lindicativo, *LGuion, *LNombre, *LLinea1, *LLinea2, *LLinea3, *LPais;
    QPushButton *BImprimir, *BCancelar, *BCambiarFormato;

    virtual void BImprimir_Click() = 0;
    void BCancelar_Click();
    void BCambiarFormato_Click();

protected:
    // nombre: the form's name ("WImprDirecc"), prefijo: its fields' ("CID").
    DialogoImpresion(QWidget* padre, const QString& nombre, const QString& prefijo);

    // The title, the frame's caption and the three buttons from the language texts.
    void PonTextosComunes();
    // Reads the own address and the six formats, then the dialog's own last fields
    // (CamposFinales, read by LeeCamposFinales at their positions from 54 on).
    bool CargaValoresCampos();
    virtual QStringList CamposFinales() const = 0;
    virtual void LeeCamposFinales(dao::Recordset& rs) = 0;
    void ActualizaMuestra();
    // The address lines one below the other under the first line; a line that prints
    // nothing takes no room.
    void ApilaDireccion();
    // The line is on and, for an address line or the country, has something to print.
    bool SeImprime(int linea) const;
    // Pixels from a label's top to its text's baseline.
    static int Base(const QLabel* l);
    void showEvent(QShowEvent* evento) override;
    // The missing configuration record: message, trace line naming the routine, then
    // FinPrograma. Always false, for the Load to stop on.
    bool FaltaRegistro(const QString& rutina);

    // Runs a print job on the program's printer: nothing but a message when there is
    // no printer; a printer failure drops the document and is told.
    void Imprime(const std::function<void(printer::Printer&)>& trabajo);
    // The printer font and text colour of a line's format.
    void PonFormatoImpresora(printer::Printer& p, int linea) const;
    // Colour when any line has a colour, else monochrome.
    int ModoColor() const;
    // Twips height of a sample label.
    int Alto(int linea) const;
    // A message of ours and its trace line (" in <form>.<routine>" appended).
    void Avisa(const QString& texto, const QString& traza, const QString& rutina);

    void keyPressEvent(QKeyEvent* evento) override;

    QString nombre_;
    QString prefijo_;
};

class WImprDirecc : public DialogoImpresion {
    Q_OBJECT
public:
    explicit WImprDirecc(QWidget* padre = nullptr);
    bool Carga() override;
    void BImprimir_Click() override;

    bool CIDOrientacion = false;  // true: landscape envelope

protected:
    QStringList CamposFinales() const override;
    void LeeCamposFinales(dao::Recordset& rs) override;
    // The width of the printed lines from the block's left edge, twips.
    double AnchoBloque(printer::Printer& p) const;
};

class WImprEtiqDirecc : public DialogoImpresion {
    Q_OBJECT
public:
    explicit WImprEtiqDirecc(QWidget* padre = nullptr);
    bool Carga() override;
    void BImprimir_Click() override;

    bool CargaEtiquetaUsuario();
    void AsignaTipoEtiqueta();
    void ConvierteEtiquetaUsuario();
    void ActualizaMuestra();
    // One label with its top left corner at (X, Y), twips.
    void ImprimeEtiqueta(printer::Printer& p, int X, int Y);

    bool CIEDUltimaLinea = false;
    HojaTwips HojaEtiquetas;
    HojaMilimetros HojaEtiquetasUsuario;

    QLabel *LTipoEtiq, *LNroEtiq, *LPrimeraEtiqueta;
    QLineEdit *TBTipoEtiq, *TBNroEtiq, *TBPrimeraEtiqueta;

protected:
    QStringList CamposFinales() const override;
    void LeeCamposFinales(dao::Recordset& rs) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};
