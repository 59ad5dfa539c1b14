// What the user sees of the main window after a lookup on each demo callbook, in each
// language: every caption whole in the window's own font, the address box showing all
// its lines without a scroll bar, the managers grid without a horizontal one.
//
// With BRALTO_CAPTURAS=<folder> set, the window is also saved there, its four tabs side
// by side, one picture per language and callbook, to be looked at.
#include "tests/lookup/captura.h"
#include "tests/lookup/fixture_busca.h"

#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>

namespace {

// The face the window is drawn in; scripts_common.sh installs it (fonts-liberation).
const QString kLetra = QStringLiteral("Liberation Sans Narrow");

struct Libro {
    const char* cb;
    const char* carpeta;     // under the demo folder's callbooks/
    const char* indicativo;  // a station with much to show: managers, three address lines
};
const Libro kLibros[] = {{"arcb", "rac", "TT8XB"}, {"qrz", "qrzcd", "W3RTL"}, {"buck", "HAM0", "W3RTL"}};

// Why a label's text does not show whole, or nothing when it does: the text must fit the
// label's inside, stay inside the label's parent and be covered by no other control.
QString Cortado(const QLabel* l) {
    const QFontMetrics fm(l->font());
    const QRect dentro = l->contentsRect();
    const int ancho = fm.horizontalAdvance(l->text());
    const QString quien = QStringLiteral("%1 \"%2\"").arg(l->objectName(), l->text());
    if (ancho > dentro.width() || fm.height() > dentro.height())
        return QStringLiteral("%1 needs %2x%3 px, has %4x%5").arg(quien).arg(ancho).arg(fm.height())
            .arg(dentro.width()).arg(dentro.height());
    const QRect texto(l->geometry().topLeft() + dentro.topLeft(), QSize(ancho, dentro.height()));
    const QWidget* padre = l->parentWidget();
    if (!padre->rect().contains(texto)) return quien + " runs out of " + padre->objectName();
    for (const QWidget* otro : padre->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (otro != l && otro->isVisible() && otro->geometry().intersects(texto))
            return quien + " is covered by " + otro->objectName();
    return {};
}

}  // namespace

class Vista : public BuscaTest {
protected:
    // A fresh demo folder in this language, started and shown.
    void EnIdioma(int idioma) {
        CarpetaNueva(QStringLiteral("idioma%1").arg(idioma));
        Sql("config.mdb", "UPDATE Configuracion SET Idioma = ?", {idioma});
        Fuente("arcb", prog + "/callbooks/rac");
    }
    void BuscaEn(const Libro& l) {
        modulocb::Estado().CB = QString::fromLatin1(l.cb);
        modulocb::Estado().DriveCD = prog + "/callbooks/" + QString::fromLatin1(l.carpeta);
        w->UltimoIndicativo.clear();  // the same callsign as in the last callbook, looked up anew
        Busca(QString::fromLatin1(l.indicativo));
        ASSERT_FALSE(Caja("TBApellido").isEmpty()) << l.indicativo << " not found in " << l.cb;
    }
    void Pestanya(int n) {
        w->SSTab1->setCurrentIndex(n);
        Procesa();
    }
    // The captions shown on the current tab (and the callsign's) that are cut.
    QStringList Cortados() {
        QList<QLabel*> etiquetas = w->SSTab1->currentWidget()->findChildren<QLabel*>();
        etiquetas << w->LIndicativo;
        QStringList r;
        for (QLabel* l : etiquetas) {
            if (!l->isVisible() || l->text().isEmpty() || l->wordWrap()) continue;
            l->ensurePolished();  // style sheets (bold) are in its font from here
            EXPECT_EQ(QFontInfo(l->font()).family(), kLetra) << l->objectName().toStdString();
            const QString motivo = Cortado(l);
            if (!motivo.isEmpty()) r << motivo;
        }
        return r;
    }
};

TEST_F(Vista, EveryCaptionShowsWholeInEachLanguageAfterALookupOnEachDemoCallbook) {
    for (int idioma : {1, 2, 3}) {
        SCOPED_TRACE(idioma);
        EnIdioma(idioma);
        // A missing face would be replaced by another one without a word: measuring that
        // one would prove nothing about what the user gets.
        ASSERT_EQ(QFontInfo(w->font()).family(), kLetra)
            << "the window's font is not installed: Debian package fonts-liberation (./test.sh installs it)";
        for (const Libro& l : kLibros) {
            SCOPED_TRACE(l.cb);
            BuscaEn(l);
            for (int n = 0; n < w->SSTab1->count(); ++n) {
                Pestanya(n);
                EXPECT_EQ(Cortados(), QStringList()) << "tab " << n;
            }
            Pestanya(0);
            Captura(*w, QStringLiteral("bralto_%1_%2").arg(idioma).arg(QLatin1String(l.cb)));
        }
    }
}

TEST_F(Vista, TheAddressShowsEachLineWithoutAScrollBar) {
    EnIdioma(2);
    for (const Libro& l : kLibros) {
        SCOPED_TRACE(l.cb);
        BuscaEn(l);
        Procesa();
        QPlainTextEdit* caja = w->TBDireccion;
        EXPECT_FALSE(caja->verticalScrollBar()->isVisible());
        EXPECT_EQ(caja->verticalScrollBar()->maximum(), 0) << "a line out of sight";
        QTextCursor fin(caja->document());
        fin.movePosition(QTextCursor::End);
        EXPECT_LE(caja->cursorRect(fin).bottom(), caja->viewport()->height()) << "the last line is cut";
        if (QLatin1String(l.cb) == "qrz") {
            EXPECT_EQ(Caja("TBDireccion").count("\r\n"), 2) << "three lines";
        }
    }
}

TEST_F(Vista, TheManagersGridHasNoHorizontalScrollBar) {
    EnIdioma(1);
    BuscaEn(kLibros[0]);
    ASSERT_EQ(FilasManager().size(), 3);
    Pestanya(1);
    for (int ancho : {5940, 6000, 7001, 9000}) {
        SCOPED_TRACE(ancho);
        w->PonTamanyo(ancho, 8760);
        Procesa();
        QTableWidget* grid = w->GridManager;
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
        int columnas = 0;
        for (int c = 0; c < grid->columnCount(); ++c) columnas += grid->columnWidth(c);
        EXPECT_EQ(columnas, grid->viewport()->width()) << "the columns fill the grid's inside";
    }
}
