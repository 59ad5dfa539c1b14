// The label dialog: a run of labels with one address on sheets of the stored type,
// beginning at a chosen position of the first sheet.
#include "printing/formato.h"

#include "platform/db.h"
#include "platform/paths.h"
#include "platform/printer.h"
#include "platform/twips.h"
#include "shared/modulo.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

// Adds the label type, count and first-position boxes above the shared sample frame, which sits
// lower than in the envelope dialog.
WImprEtiqDirecc::WImprEtiqDirecc(QWidget* padre) : DialogoImpresion(padre, "WImprEtiqDirecc", "CIED") {
    setFixedSize(paths::PixelsFromTwips(6645), paths::PixelsFromTwips(5580));
    auto etiqueta = [this](const char* nombre, const char* texto, const twips::Medidas& m) {
        auto* l = new QLabel(QString::fromUtf8(texto), this);
        l->setObjectName(nombre);
        twips::Pon(l, m);
        return l;
    };
    auto caja = [this](const char* nombre, const char* texto, const twips::Medidas& m) {
        auto* c = new QLineEdit(QString::fromUtf8(texto), this);
        c->setObjectName(nombre);
        twips::Pon(c, m);
        return c;
    };
    LTipoEtiq = etiqueta("LTipoEtiq", "Tipo de etiqueta:", {360, 120, 1455, 255});
    TBTipoEtiq = caja("TBTipoEtiq", "", {1785, 90, 4575, 285});
    // Only LeeCamposFinales writes the type box; the user cannot change the type here.
    TBTipoEtiq->setReadOnly(true);
    TBTipoEtiq->setEnabled(false);
    LNroEtiq = etiqueta("LNroEtiq", "&Numero de etiquetas a imprimir:", {360, 525, 2415, 255});
    TBNroEtiq = caja("TBNroEtiq", "", {2880, 465, 615, 285});
    LNroEtiq->setBuddy(TBNroEtiq);
    LPrimeraEtiqueta = etiqueta("LPrimeraEtiqueta", "Nro. primera etiqueta a imprimir", {345, 900, 2415, 255});
    TBPrimeraEtiqueta = caja("TBPrimeraEtiqueta", "1", {2865, 840, 615, 285});
    twips::Pon(FMuestra, {240, 1320, 6135, 3135});
    twips::Pon(BImprimir, {2520, 4695, 1515, 675});
    twips::Pon(BCancelar, {4680, 4695, 1545, 660});
    twips::Pon(BCambiarFormato, {360, 4680, 1545, 660});
    setTabOrder(TBNroEtiq, TBPrimeraEtiqueta);
    setTabOrder(TBPrimeraEtiqueta, BImprimir);

    // Each change to either box goes through modulo::FiltraTextoNumerico, which keeps entries
    // under the box's object name in TextosNumericos; AsignaTipoEtiqueta clears them.
    connect(TBNroEtiq, &QLineEdit::textChanged, this, [this] { modulo::FiltraTextoNumerico(TBNroEtiq, 4, 0); });
    connect(TBPrimeraEtiqueta, &QLineEdit::textChanged, this,
            [this] { modulo::FiltraTextoNumerico(TBPrimeraEtiqueta, 4, 0); });
    // The event filter selects the count's text whenever the box gains focus.
    TBNroEtiq->installEventFilter(this);
}

bool WImprEtiqDirecc::Carga() {
    using modulo::TextoIdioma;
    TopIndicativo = twips::De(Lindicativo).Top;
    PonTextosComunes();
    LTipoEtiq->setText(TextoIdioma("TipoDeEtiqueta:"));
    LNroEtiq->setText(TextoIdioma("NroEtiquetas:"));
    TBNroEtiq->setToolTip(TextoIdioma("TTTNroEtiq"));
    LPrimeraEtiqueta->setText(TextoIdioma("NroPrimEtiq") + ":");
    TBPrimeraEtiqueta->setToolTip(TextoIdioma("TTTNroPrimEtiq"));
    // The user sheet is read only when the format record was found.
    if (!CargaValoresCampos() || !CargaEtiquetaUsuario()) {
        close();
        return false;
    }
    // Must follow CargaValoresCampos, which puts the type text in TBTipoEtiq, and precede
    // ActualizaMuestra, which sizes the frame from HojaEtiquetas.
    AsignaTipoEtiqueta();
    ActualizaMuestra();
    // Through the filter, so that a text it refuses goes back to this 1.
    TBPrimeraEtiqueta->clear();
    TBPrimeraEtiqueta->setText("1");
    // The user types the count first.
    TBNroEtiq->setFocus();
    // Centred on the screen, whereas the envelope dialog centres on its parent.
    if (const QScreen* pantalla = screen()) move(pantalla->availableGeometry().center() - rect().center());
    return true;
}

QStringList WImprEtiqDirecc::CamposFinales() const { return {"CIEDTipoEtiq", "CIEDUltimaLinea"}; }

void WImprEtiqDirecc::LeeCamposFinales(dao::Recordset& rs) {
    // Type 999 is the user's own sheet; any other number n shows the language text "TipoEtiqn",
    // e.g. 2 gives "TipoEtiq2".
    const int tipo = rs.Fields(54).Value().toInt();
    TBTipoEtiq->setText(modulo::TextoIdioma(tipo == 999 ? QStringLiteral("TipoEtiqUsuario")
                                                        : QStringLiteral("TipoEtiq") + QString::number(tipo)));
    // Position 55, the second field after the common ones.
    CIEDUltimaLinea = formato::ComoBooleano(rs.Fields(55).Value());
}

bool WImprEtiqDirecc::CargaEtiquetaUsuario() {
    // The ten user-sheet fields come in the order of Hoja and are read below by index 0 to 9.
    dao::Recordset rs = modulo::Estado().dbConfig.OpenRecordset(
        "SELECT CIEDMargenIzqU, CIEDMargenSupU, CIEDNroEtiqHU, CIEDNroEtiqVU, CIEDAltoEtiqU, CIEDAnchoEtiqU, "
        "CIEDSepHU, CIEDSepVU, CIEDPapContinuoU, CIEDPapelU FROM Configuracion");
    if (rs.Eof()) {
        rs.Close();
        return FaltaRegistro("CargaEtiquetaUsuario");
    }
    auto longitud = [&rs](int i) { return rs.Fields(i).Value().toFloat(); };
    // Counts and paper code keep only 16 bits, so a stored 70000 reads as 4464.
    auto entero = [&rs](int i) { return int(qint16(rs.Fields(i).Value().toInt())); };
    HojaMilimetros& u = HojaEtiquetasUsuario;
    u.MargenIzq = longitud(0);
    u.MargenSup = longitud(1);
    u.NroEtiqH = entero(2);
    u.NroEtiqV = entero(3);
    u.AltoEtiq = longitud(4);
    u.AnchoEtiq = longitud(5);
    u.SepH = longitud(6);
    u.SepV = longitud(7);
    u.PapContinuo = formato::ComoBooleano(rs.Fields(8).Value());
    u.Papel = entero(9);
    rs.Close();
    return true;
}

// The type is recognised by comparing the shown text with the language texts of types 1 to 3, the
// first match winning. Any other text, the user type's included, selects the user's sheet.
void WImprEtiqDirecc::AsignaTipoEtiqueta() {
    const QString tipo = TBTipoEtiq->text();
    int elegido = 0;
    for (int t = 1; t <= 3 && !elegido; ++t)
        if (tipo == modulo::TextoIdioma(QStringLiteral("TipoEtiq%1").arg(t))) elegido = t;
    if (elegido) HojaEtiquetas = formato::HojaTipo(elegido);
    else ConvierteEtiquetaUsuario();

    // The boxes' filters start afresh: what an earlier dialog left in them is not this one's.
    auto& memoria = modulo::Estado().TextosNumericos;
    // Removes the remembered entries of both boxes (erase and remove_if), so the setText calls
    // that follow are filtered with nothing carried over.
    memoria.erase(std::remove_if(memoria.begin(), memoria.end(),
                                 [this](const modulo::TextoNumerico& t) {
                                     return t.Nombre == TBNroEtiq->objectName() ||
                                            t.Nombre == TBPrimeraEtiqueta->objectName();
                                 }),
                  memoria.end());
    // The default count fills one sheet: type 3, 2 across and 11 rows, gives 20 when the last row
    // is not used.
    TBNroEtiq->setText(QString::number(formato::EtiquetasPorHoja(HojaEtiquetas, CIEDUltimaLinea)));
}

void WImprEtiqDirecc::ConvierteEtiquetaUsuario() { HojaEtiquetas = formato::EnTwips(HojaEtiquetasUsuario); }

void WImprEtiqDirecc::ActualizaMuestra() {
    twips::Medidas m = twips::De(FMuestra);
    // The frame is the label plus 500 twips each way, e.g. 1440.18 + 500 gives a height of 1940.
    m.Height = int(HojaEtiquetas.AltoEtiq + 500);
    m.Width = int(HojaEtiquetas.AnchoEtiq + 500);
    twips::Pon(FMuestra, m);
    // The base class then lays the sample out again inside the resized frame.
    DialogoImpresion::ActualizaMuestra();
}

bool WImprEtiqDirecc::eventFilter(QObject* objeto, QEvent* evento) {
    // After the click that gave the focus has placed the caret.
    if (objeto == TBNroEtiq && evento->type() == QEvent::FocusIn)
        QTimer::singleShot(0, TBNroEtiq, [this] { TBNroEtiq->selectAll(); });
    return DialogoImpresion::eventFilter(objeto, evento);
}

void WImprEtiqDirecc::BImprimir_Click() {
    if (modulo::Estado().SenyalAcustica == 0) QApplication::beep();
    const HojaTwips& h = HojaEtiquetas;
    const int filas = formato::FilasUsadas(h, CIEDUltimaLinea);
    const int primera = formato::PrimeraPosicion(TBPrimeraEtiqueta->text());
    // A box that does not read as a number gives 0, and nothing is printed.
    const int cuantas = TBNroEtiq->text().toInt();
    const int porHoja = h.NroEtiqH * filas;
    // Nothing to print starts no job.
    if (cuantas <= 0) return;
    const QString noImprimible = modulo::TextoPropio(
        "HojaNoImprimible",
        "The label sheet of the print format cannot be printed: it has no label on a sheet, or a column of "
        "labels begins outside the paper. The format is changed in Doruna.");
    // Also keeps porHoja above zero for the division below.
    if (h.NroEtiqH < 1 || filas < 1) {
        Avisa(noImprimible,
              QStringLiteral("Label sheet refused: %1 across, %2 rows used").arg(h.NroEtiqH).arg(filas),
              "BImprimir_Click");
        return;
    }
    // A ceiling division: with 20 a sheet, first position 15 and 10 labels, (15 + 10 - 1 + 19) /
    // 20 = 2 sheets, with 6 labels on the first and 4 on the second.
    const int hojas = (primera + cuantas - 1 + porHoja - 1) / porHoja;
    // X of a column rounded to whole twips, halves to even; the rows below are rounded the same
    // way.
    auto columnaX = [&h](int columna) { return formato::RedondeaPar(h.MargenIzq + (h.AnchoEtiq + h.SepH) * (columna - 1)); };

    Imprime([&](printer::Printer& p) {
        p.SetColorMode(ModoColor());
        const int papel = p.PaperSize();
        // The destructor restores the printer's paper size on every way out of the job, the throw
        // included.
        struct Restaura {
            printer::Printer& p;
            int papel;
            ~Restaura() { p.SetPaperSize(papel); }
        } restaura{p, papel};

        if (h.PapContinuo) {
            // Continuous paper tries German fanfold first, then A4.
            if (!p.SetPaperSize(printer::vbPRPSFanfoldStdGerman)) p.SetPaperSize(printer::vbPRPSA4);
        } else {
            int codigo = h.Papel;
            // An unknown code is written to the trace and replaced by A4; a size the printer
            // refuses throws printer::Error, which Imprime reports.
            if (!printer::KnownPaperSize(codigo)) {
                modulo::TraceCallbook(QStringLiteral("Paper size %1 unknown, A4 used in WImprEtiqDirecc.BImprimir_Click").arg(codigo));
                codigo = printer::vbPRPSA4;
            }
            if (!p.SetPaperSize(codigo))
                throw printer::Error(printer::ErrPrinter, QStringLiteral("The printer refuses paper size %1").arg(codigo));
        }
        // Both outer columns are checked, whichever of them lies further left or right, against
        // the paper's width.
        const int izquierda = std::min(columnaX(1), columnaX(h.NroEtiqH));
        const int derecha = std::max(columnaX(1), columnaX(h.NroEtiqH));
        if (izquierda < 0 || derecha >= p.Width()) {
            Avisa(noImprimible,
                  QStringLiteral("Label sheet refused: columns from %1 to %2 twips on paper %3 wide")
                      .arg(izquierda)
                      .arg(derecha)
                      .arg(p.Width()),
                  "BImprimir_Click");
            return;
        }

        // pasadas counts positions passed, which is used to skip those before the first position
        // on sheet 1; impresas counts labels printed.
        int pasadas = 0, impresas = 0;
        for (int hoja = 1; hoja <= hojas; ++hoja) {
            for (int fila = 1; fila <= filas; ++fila) {
                const int Y = formato::RedondeaPar(h.MargenSup + (h.AltoEtiq + h.SepV) * (fila - 1));
                for (int columna = 1; columna <= h.NroEtiqH; ++columna) {
                    // On the first sheet, positions 1 to primera - 1 are left blank.
                    if (hoja > 1 || pasadas >= primera - 1) {
                        ImprimeEtiqueta(p, columnaX(columna), Y);
                        ++impresas;
                    }
                    ++pasadas;
                    // The job ends at the last label, so no blank page follows.
                    if (impresas == cuantas) {
                        p.EndDoc();
                        return;
                    }
                }
            }
            // A new page after each sheet the count has not finished.
            p.NewPage();
        }
        p.EndDoc();
    });
}

// Callsign and name share the first line with their bottoms level. Each address line then moves
// down by its own sample height, and the country comes last, 700 twips right.
void WImprEtiqDirecc::ImprimeEtiqueta(printer::Printer& p, int X, int Y) {
    p.CurrentX = X;
    p.CurrentY = Y;
    const bool indicativo = YdImpr[Indicativo], nombre = YdImpr[Nombre];
    if (indicativo) {
        PonFormatoImpresora(p, Indicativo);
        p.PrintOnLine(Lindicativo->text());
    }
    const int altoIndicativo = Alto(Indicativo), altoNombre = Alto(Nombre);
    if (nombre) {
        // The name starts lower by the difference in heights, e.g. 400 and 300 twips give Y + 100.
        p.CurrentY = altoNombre >= altoIndicativo ? Y : Y + (altoIndicativo - altoNombre);
        PonFormatoImpresora(p, Nombre);
        if (indicativo) {
            p.SetTextColor(0);
            p.PrintOnLine(" - ");
        } else {
            p.CurrentX = X;
        }
        p.SetTextColor(Formato[Nombre].FontColor);
        p.PrintOnLine(LNombre->text());
    }
    if (indicativo && nombre) {
        const twips::Medidas n = twips::De(LNombre), i = twips::De(Lindicativo);
        // The address starts below whichever of the two sample labels reaches lower in the dialog,
        // by that line's height.
        p.CurrentY += n.Top + n.Height >= i.Top + i.Height ? altoNombre : altoIndicativo;
    } else if (indicativo) {
        p.CurrentY += altoIndicativo;
    } else if (nombre) {
        p.CurrentY += altoNombre;
    } else {
        // Nothing on the first line, so the address starts at Y.
        p.CurrentY = Y;
    }
    for (int k = Linea1; k <= Linea3; ++k) {
        if (!SeImprime(k)) continue;
        p.CurrentX = X;
        PonFormatoImpresora(p, k);
        p.PrintOnLine(Muestra(k)->text());
        p.CurrentY += Alto(k);
    }
    // The country is printed whenever its line is on; it is last, so nothing moves down after it.
    if (YdImpr[Pais]) {
        p.CurrentX = X + 700;
        PonFormatoImpresora(p, Pais);
        p.PrintOnLine(LPais->text());
    }
}
