/*
 * Implements the program's single printer object on QPrinter and QPainter. Settings stay in Impl
 * until a document begins. Comienza opens a PDF or default-printer device on the first draw or
 * NewPage, begins the painter and derives the twip scale from the device resolution. EndDoc and
 * KillDoc end the painter, and Termina drops the device and the font cache. Text goes through
 * Fuente, which caches one font with its metrics per name, size and style and sets it on the
 * painter only when it changes. Ancho memoises text widths per font. A static test state can
 * refuse a paper size or hide the system printer.
 */
#include "platform/printer_pruebas.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace printer {

// what() carries the description converted to a std::string.
Error::Error(int number, const QString& description)
    : std::runtime_error(description.toStdString()), Number(number), Description(description) {}

namespace {

// 1440 twips an inch divided by 72 points an inch.
constexpr double TwipsPorPunto = 20.0;

// What a test makes of the printer (platform/printer_pruebas.h).
struct Pruebas {
    // 0 refuses nothing, since no paper code is 0.
    int papelRechazado = 0;
    bool sinImpresoraSistema = false;
};

Pruebas& EstadoPruebas() {
    static Pruebas p;
    return p;
}

// Every code without a Qt size maps to A4, including vbPRPSUser. Hoja and Disposicion handle
// vbPRPSUser before calling this.
QPageSize::PageSizeId IdDe(int code) {
    switch (code) {
    case vbPRPSLetter: return QPageSize::Letter;
    case vbPRPSLegal: return QPageSize::Legal;
    case vbPRPSA5: return QPageSize::A5;
    case vbPRPSFanfoldStdGerman: return QPageSize::FanFoldGerman;
    default: return QPageSize::A4;
    }
}

// Any other Qt size becomes vbPRPSUser, and the constructor then keeps its exact size in propio.
int CodigoDe(QPageSize::PageSizeId id) {
    switch (id) {
    case QPageSize::Letter: return vbPRPSLetter;
    case QPageSize::Legal: return vbPRPSLegal;
    case QPageSize::A4: return vbPRPSA4;
    case QPageSize::A5: return vbPRPSA5;
    case QPageSize::FanFoldGerman: return vbPRPSFanfoldStdGerman;
    default: return vbPRPSUser;
    }
}

// Read on every call, so setting or clearing the variable redirects the next document. Empty means
// the system printer.
QString FicheroPdf() { return qEnvironmentVariable("BRALTO_PRINT_PDF"); }

// A font as the painter uses it, with what printing asks of it in device units.
struct FuenteMedida {
    QFont fuente;
    // In device units: the distance from the top of the text to the baseline that drawText needs.
    double ascenso = 0;
    double linea = 0;
    // Built against the document's device, so it must be dropped before that device is.
    std::unique_ptr<QFontMetricsF> metricas;
    // Advance per string in device units, for this font only.
    QHash<QString, double> anchos;
};

}  // namespace

bool KnownPaperSize(int code) {
    return code == vbPRPSLetter || code == vbPRPSLegal || code == vbPRPSA4 || code == vbPRPSA5 ||
           code == vbPRPSFanfoldStdGerman;
}

// paintRect is the page inside its margins, in points. Take A4 (595.28 pt) with 18 pt margins and
// a 720-twip margin: the paint edge is 577.28 pt, or 11545.6 twips, while 11905.6 − 720 gives
// 11185.6. The smaller value, 11185.6, is returned.
double RightLimit(const QPageLayout& layout, double margin) {
    QPageLayout imprimible = layout;
    imprimible.setMode(QPageLayout::StandardMode);
    const double derecha = imprimible.paintRect(QPageLayout::Point).right() * TwipsPorPunto;
    return std::min(derecha, imprimible.fullRect(QPageLayout::Point).width() * TwipsPorPunto - margin);
}

struct Printer::Impl {
    // Settings of the object.
    int orientacion = vbPRORPortrait;
    int papel = vbPRPSA4;
    QSizeF propio;  // the sheet of vbPRPSUser, twips, width x height as taken
    int color = vbPRCMColor;

    QString fuenteNombre = QStringLiteral("Arial");
    double fuenteTamanyo = 10;
    bool negrita = false, cursiva = false, subrayado = false;
    QColor tinta = Qt::black;

    // Counted only when EndDoc finishes without error.
    int enviados = 0;

    // The document under way.
    std::unique_ptr<QPrinter> qp;
    QPainter pintor;
    // 1 on the PDF at 1440 dpi. On a 600 dpi printer it is 600/1440 ≈ 0.417.
    double escala = 1;  // device units per twip
    // Lookup only: the FuenteMedida objects are owned by guardadas, and enUso points into them.
    QHash<QString, FuenteMedida*> fuentes;
    std::vector<std::unique_ptr<FuenteMedida>> guardadas;
    FuenteMedida* enUso = nullptr;
    // True forces Fuente to look the font up and set it on the painter again.
    bool fuenteCambiada = true;
    // An invalid colour never equals tinta, so the first draw of each document sets the pen.
    QColor tintaPuesta;

    QPrinterInfo Sistema() const {
        return EstadoPruebas().sinImpresoraSistema ? QPrinterInfo() : QPrinterInfo::defaultPrinter();
    }

    // The sheet unturned, in twips. A4 is 595.28 x 841.89 pt, so 11905.6 x 16837.8 twips.
    QSizeF Hoja() const {
        if (papel == vbPRPSUser) return propio;
        return QPageSize(IdDe(papel)).size(QPageSize::Point) * TwipsPorPunto;
    }
    // Zero margins, because the device prints full page from the paper corner. ExactMatch keeps a
    // size of the user's own from being snapped to a standard one.
    QPageLayout Disposicion() const {
        const QPageSize tamanyo = papel == vbPRPSUser
                                      ? QPageSize(propio / TwipsPorPunto, QPageSize::Point, QString(), QPageSize::ExactMatch)
                                      : QPageSize(IdDe(papel));
        return QPageLayout(tamanyo, orientacion == vbPRORLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(0, 0, 0, 0));
    }
    // A throwaway QPrinter for the default printer reports its unprintable edges for this paper.
    // They become both the minimum and the actual margins, which RightLimit reads as the printable
    // area. With the PDF or with no printer, the margins stay zero.
    QPageLayout DisposicionDispositivo() const {
        QPageLayout disposicion = Disposicion();
        if (!FicheroPdf().isEmpty()) return disposicion;
        const QPrinterInfo info = Sistema();
        if (info.isNull()) return disposicion;
        // The printer gives its unprintable edges for a paper and orientation as the
        // minimum margins of the layout it takes.
        QPrinter sistema(info, QPrinter::HighResolution);
        sistema.setPageLayout(disposicion);
        const QMarginsF bordes = sistema.pageLayout().minimumMargins();
        disposicion.setMinimumMargins(bordes);
        disposicion.setMargins(bordes);
        return disposicion;
    }
    // The layout may change between pages; the colour mode holds for the document.
    void AplicaDisposicion() {
        const QPageLayout nueva = Disposicion();
        if (!qp->pageLayout().isEquivalentTo(nueva) || qp->pageLayout().orientation() != nueva.orientation())
            qp->setPageLayout(nueva);
    }

    // Does nothing once a device exists, so every draw may call it. On the PDF a resolution of
    // 1440 makes one device unit one twip.
    void Comienza() {
        if (qp) return;
        const QString pdf = FicheroPdf();
        if (!pdf.isEmpty()) {
            qp = std::make_unique<QPrinter>(QPrinter::HighResolution);
            qp->setOutputFormat(QPrinter::PdfFormat);
            qp->setOutputFileName(pdf);
            qp->setResolution(1440);
        } else {
            const QPrinterInfo info = Sistema();
            if (info.isNull()) throw Error(ErrNoPrinter, QStringLiteral("There is no default printer"));
            qp = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        }
        // Full page: the painter's origin is the paper corner, not the corner of the printable
        // area.
        qp->setFullPage(true);
        qp->setDocName(QStringLiteral("Bralto"));
        qp->setPageLayout(Disposicion());
        qp->setColorMode(color == vbPRCMMonochrome ? QPrinter::GrayScale : QPrinter::Color);
        // When begin fails the device is dropped, so DocumentOpen stays false and the next call
        // tries again.
        if (!pintor.begin(qp.get())) {
            const QString donde = pdf.isEmpty() ? qp->printerName() : pdf;
            qp.reset();
            throw Error(ErrPrinter, QStringLiteral("The printer could not begin the document (%1)").arg(donde));
        }
        escala = qp->resolution() / 1440.0;
        // A new painter has neither our font nor our pen, so both are forced to be set again.
        fuenteCambiada = true;
        tintaPuesta = QColor();
    }

    // The font cache holds metrics on the device, so it is cleared before the device is reset. The
    // painter must already have ended.
    void Termina() {
        fuentes.clear();
        guardadas.clear();
        enUso = nullptr;
        qp.reset();
    }

    QFont FuenteActual() const {
        QFont f(fuenteNombre);
        f.setPointSizeF(fuenteTamanyo);
        f.setBold(negrita);
        f.setItalic(cursiva);
        f.setUnderline(subrayado);
        return f;
    }

    // Needs the device (Comienza first), because new metrics are measured on it. The key for
    // 10-point bold Arial is "Arial|10|100".
    FuenteMedida& Fuente() {
        if (!fuenteCambiada && enUso) return *enUso;
        const QString clave = QStringLiteral("%1|%2|%3%4%5")
                                  .arg(fuenteNombre)
                                  .arg(fuenteTamanyo)
                                  .arg(int(negrita))
                                  .arg(int(cursiva))
                                  .arg(int(subrayado));
        FuenteMedida* f = fuentes.value(clave);
        if (!f) {
            auto nueva = std::make_unique<FuenteMedida>();
            nueva->fuente = FuenteActual();
            nueva->metricas = std::make_unique<QFontMetricsF>(nueva->fuente, qp.get());
            nueva->ascenso = nueva->metricas->ascent();
            nueva->linea = nueva->metricas->lineSpacing();
            f = nueva.get();
            fuentes.insert(clave, f);
            guardadas.push_back(std::move(nueva));
        }
        // The painter's font is changed only when another cached font is chosen.
        if (f != enUso) pintor.setFont(f->fuente);
        enUso = f;
        fuenteCambiada = false;
        return *f;
    }

    // Draws the text at the print position; its advance in twips.
    double Dibuja(const QString& texto, double x, double y) {
        Comienza();
        FuenteMedida& f = Fuente();
        if (texto.isEmpty()) return 0;
        if (tinta != tintaPuesta) {
            pintor.setPen(tinta);
            tintaPuesta = tinta;
        }
        pintor.drawText(QPointF(x * escala, y * escala + f.ascenso), texto);
        return Ancho(texto);
    }
    // Line spacing of the font in use, turned back into twips.
    double AltoLinea() { return Fuente().linea / escala; }

    // With a document open, the width is memoised per font and divided by escala.
    double Ancho(const QString& texto) {
        if (texto.isEmpty()) return 0;
        if (qp) {
            FuenteMedida& f = Fuente();
            auto ancho = f.anchos.find(texto);
            if (ancho == f.anchos.end()) ancho = f.anchos.insert(texto, f.metricas->horizontalAdvance(texto));
            return *ancho / escala;
        }
        // Before the document: a device of the PDF's resolution, which no job comes of.
        static QPrinter* const medidor = [] {
            auto* m = new QPrinter(QPrinter::HighResolution);
            m->setOutputFormat(QPrinter::PdfFormat);
            m->setResolution(1440);
            return m;
        }();
        return QFontMetricsF(FuenteActual(), medidor).horizontalAdvance(texto) * 1440.0 / medidor->resolution();
    }
};

// With the PDF or no printer, the Impl defaults stay: portrait, A4, colour.
Printer::Printer() : d(std::make_unique<Impl>()) {
    // The device's own settings, as the object first shows them.
    if (!FicheroPdf().isEmpty()) return;
    const QPrinterInfo info = d->Sistema();
    if (info.isNull()) return;
    const QPrinter sistema(info);
    const QPageLayout disposicion = sistema.pageLayout();
    d->orientacion = disposicion.orientation() == QPageLayout::Landscape ? vbPRORLandscape : vbPRORPortrait;
    d->papel = CodigoDe(disposicion.pageSize().id());
    // A size without an old code is kept as its points × 20.
    if (d->papel == vbPRPSUser) d->propio = disposicion.pageSize().size(QPageSize::Point) * TwipsPorPunto;
    d->color = sistema.colorMode() == QPrinter::GrayScale ? vbPRCMMonochrome : vbPRCMColor;
}

// A document begun and not ended is aborted, not sent.
Printer::~Printer() {
    if (d->qp) KillDoc();
}

bool Printer::Available() const { return !FicheroPdf().isEmpty() || !d->Sistema().isNull(); }

QString Printer::DeviceName() const {
    const QString pdf = FicheroPdf();
    return pdf.isEmpty() ? d->Sistema().printerName() : pdf;
}

int Printer::Orientation() const { return d->orientacion; }
void Printer::SetOrientation(int orientation) {
    // Any value but landscape is taken as portrait.
    d->orientacion = orientation == vbPRORLandscape ? vbPRORLandscape : vbPRORPortrait;
}

int Printer::PaperSize() const { return d->papel; }

// Unknown codes become A4 first, so a refusal of A4 covers them too. vbPRPSUser needs a size
// already given by SetWidth or SetHeight. A real printer without custom sizes must list the paper
// among its own; the PDF takes any.
bool Printer::SetPaperSize(int code) {
    if (code != vbPRPSUser && !KnownPaperSize(code)) code = vbPRPSA4;
    if (code == EstadoPruebas().papelRechazado) return false;
    if (code == vbPRPSUser && d->propio.isEmpty()) return false;
    if (FicheroPdf().isEmpty()) {
        const QPrinterInfo info = d->Sistema();
        if (!info.isNull() && code != vbPRPSUser && !info.supportsCustomPageSizes()) {
            bool admitido = false;
            for (const QPageSize& s : info.supportedPageSizes()) admitido = admitido || s.id() == IdDe(code);
            if (!admitido) return false;
        }
    }
    d->papel = code;
    return true;
}

int Printer::ColorMode() const { return d->color; }
void Printer::SetColorMode(int mode) { d->color = mode == vbPRCMMonochrome ? vbPRCMMonochrome : vbPRCMColor; }

// The turned page: A4 in landscape gives Width 16837.8.
double Printer::Width() const {
    const QSizeF hoja = d->Hoja();
    return d->orientacion == vbPRORLandscape ? hoja.height() : hoja.width();
}
double Printer::Height() const {
    const QSizeF hoja = d->Hoja();
    return d->orientacion == vbPRORLandscape ? hoja.width() : hoja.height();
}
// Sets the sheet's first dimension whatever the orientation and keeps the current height. A Letter
// sheet (12240 x 15840) given 10000 becomes 10000 x 15840 of its own.
void Printer::SetWidth(double twips) {
    const QSizeF hoja = d->Hoja();
    d->propio = QSizeF(twips, hoja.height());
    d->papel = vbPRPSUser;
}
void Printer::SetHeight(double twips) {
    const QSizeF hoja = d->Hoja();
    d->propio = QSizeF(hoja.width(), twips);
    d->papel = vbPRPSUser;
}

// Built on each call, and may open the default printer to read its edges.
QPageLayout Printer::PageLayout() const { return d->DisposicionDispositivo(); }

QString Printer::FontName() const { return d->fuenteNombre; }
double Printer::FontSize() const { return d->fuenteTamanyo; }
// Only a real change marks the font, so repeated settings keep the cached one.
void Printer::SetFontName(const QString& name) {
    if (name.isEmpty() || name == d->fuenteNombre) return;
    d->fuenteNombre = name;
    d->fuenteCambiada = true;
}
void Printer::SetFontSize(double points) {
    if (points <= 0 || points == d->fuenteTamanyo) return;
    d->fuenteTamanyo = points;
    d->fuenteCambiada = true;
}
void Printer::SetFontBold(bool on) {
    if (on == d->negrita) return;
    d->negrita = on;
    d->fuenteCambiada = true;
}
void Printer::SetFontItalic(bool on) {
    if (on == d->cursiva) return;
    d->cursiva = on;
    d->fuenteCambiada = true;
}
void Printer::SetFontUnderline(bool on) {
    if (on == d->subrayado) return;
    d->subrayado = on;
    d->fuenteCambiada = true;
}
// The low byte is red: 0x0000FF gives red 255, and 0xFF0000 gives blue 255. The high byte is
// ignored.
void Printer::SetTextColor(qint32 rgb) {
    const quint32 v = quint32(rgb);
    d->tinta = QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// The line height is that of the font in use after drawing. An empty text still moves down one
// line.
void Printer::Print(const QString& text) {
    d->Dibuja(text, CurrentX, CurrentY);
    CurrentX = 0;
    CurrentY += d->AltoLinea();
}

double Printer::TextWidth(const QString& text) { return d->Ancho(text); }

void Printer::PrintOnLine(const QString& text) {
    CurrentX += d->Dibuja(text, CurrentX, CurrentY);
}

// The layout is applied before newPage, so orientation or paper set since the last page reach the
// new page.
void Printer::NewPage() {
    d->Comienza();
    d->AplicaDisposicion();
    if (!d->qp->newPage()) throw Error(ErrPrinter, QStringLiteral("The printer could not begin a new page"));
    CurrentX = 0;
    CurrentY = 0;
}

// The painter's end and the printer's state are both checked. Termina runs either way, so the
// device is freed before the throw, and only a success is counted.
void Printer::EndDoc() {
    CurrentX = 0;
    CurrentY = 0;
    if (!d->qp) return;
    const bool bien = d->pintor.end() && d->qp->printerState() != QPrinter::Error;
    d->Termina();
    if (!bien) throw Error(ErrPrinter, QStringLiteral("The printer could not finish the document"));
    ++d->enviados;
}

// The job is aborted before the painter ends, so nothing reaches the printer.
void Printer::KillDoc() {
    CurrentX = 0;
    CurrentY = 0;
    if (!d->qp) return;
    d->qp->abort();
    if (d->pintor.isActive()) d->pintor.end();
    d->Termina();
}

bool Printer::DocumentOpen() const { return d->qp != nullptr; }
int Printer::JobsSent() const { return d->enviados; }


namespace {
std::unique_ptr<Printer>& Unica() {
    static std::unique_ptr<Printer> p;
    return p;
}
}  // namespace

Printer& ThePrinter() {
    if (!Unica()) Unica() = std::make_unique<Printer>();
    return *Unica();
}

void RefusePaperSize(int code) { EstadoPruebas().papelRechazado = code; }
void HideSystemPrinter(bool hidden) { EstadoPruebas().sinImpresoraSistema = hidden; }

// Destroying the object aborts any document it had open, and the test state returns to its
// defaults.
void ResetPrinter() {
    Unica().reset();
    EstadoPruebas() = {};
}

}  // namespace printer
