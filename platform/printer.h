// The old printer object, on QPrinter + QPainter: one per program, so a setting a caller
// changes and puts back is back for the next caller.
//
// - Where the pages go: to the PDF file named by $BRALTO_PRINT_PDF when it is set (each
//   document replaces the file), else to the system's default printer (CUPS). With
//   neither, Available() is false and beginning a document throws ErrNoPrinter.
// - Positions and sizes are twips (1440 an inch) from the top left corner of the paper.
//   Print() puts the top of the text at (CurrentX, CurrentY).
// - The document begins with the first text printed or the first NewPage and goes to
//   the printer at EndDoc; a run that prints nothing sends nothing. KillDoc drops the
//   document begun.
// - Orientation, paper and colour mode hold for the pages begun after they are set.
//   The paper is the sheet as the printer takes it, short or long edge first as its
//   size says; the orientation turns the page on it. Width() and Height() are the page
//   as turned; SetWidth/SetHeight give the sheet a size of its own (PaperSize 256).
// - Fonts: an empty name or a size of 0 or less keeps the one in use.
// - Failures throw Error with the old object's numbers.
#pragma once

#include <QPageLayout>
#include <QString>

#include <memory>
#include <stdexcept>

namespace printer {

enum Orientacion { vbPRORPortrait = 1, vbPRORLandscape = 2 };
enum ModoColor { vbPRCMMonochrome = 1, vbPRCMColor = 2 };
// Paper-size codes of the old object; any other code is taken as A4.
enum CodigoPapel {
    vbPRPSLetter = 1,
    vbPRPSLegal = 5,
    vbPRPSA4 = 9,
    vbPRPSA5 = 11,
    vbPRPSFanfoldStdGerman = 40,  // 8.5 x 12 inches, continuous
    vbPRPSUser = 256,             // the size last given by SetWidth/SetHeight
};

enum ErrorNumber : int {
    ErrPrinter = 482,    // the printer failed: the document could not begin, or a page
    ErrNoPrinter = 484,  // no default printer and no PDF file named
};

class Error : public std::runtime_error {
public:
    Error(int number, const QString& description);
    int Number;
    QString Description;
};

// True for the codes above but vbPRPSUser.
bool KnownPaperSize(int code);

// The farthest right a line may end on a page so laid out, twips from the page's left
// edge: inside the area its margins leave printable, and at least `margin` in from the
// paper's edge.
double RightLimit(const QPageLayout& layout, double margin);

class Printer {
public:
    Printer();
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // A place to print to: the PDF file, or a default printer. Its name for messages.
    bool Available() const;
    QString DeviceName() const;

    int Orientation() const;
    void SetOrientation(int orientation);
    int PaperSize() const;
    // False when the printer refuses the size (it is then left as it was).
    bool SetPaperSize(int code);
    int ColorMode() const;
    void SetColorMode(int mode);

    double Width() const;
    double Height() const;
    void SetWidth(double twips);
    void SetHeight(double twips);
    // The page in effect as the device lays it out: the paper and orientation, with the
    // edges the printer cannot print on as its margins (none on a PDF).
    QPageLayout PageLayout() const;

    double CurrentX = 0;
    double CurrentY = 0;

    QString FontName() const;
    double FontSize() const;
    void SetFontName(const QString& name);
    void SetFontSize(double points);
    void SetFontBold(bool on);
    void SetFontItalic(bool on);
    void SetFontUnderline(bool on);
    // A Windows RGB value: red in the low byte.
    void SetTextColor(qint32 rgb);

    // How far the text in the font in use would move CurrentX, twips; begins no document.
    double TextWidth(const QString& text);
    // Prints and ends the line: CurrentY moves down one line of the font, CurrentX to 0.
    void Print(const QString& text = QString());
    // Prints and stays on the line: CurrentX moves to the end of the text.
    void PrintOnLine(const QString& text);
    void NewPage();
    void EndDoc();
    void KillDoc();
    bool DocumentOpen() const;
    // Documents sent to the printer so far.
    int JobsSent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The program's printer object, created at its first use.
Printer& ThePrinter();

}  // namespace printer
