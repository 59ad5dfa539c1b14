/*
 * Takes a comparable snapshot of a window. De walks its widget tree depth first and appends one
 * Trazo per widget: Anota records place, size and state bits, and Contenido adds what the widget
 * shows according to its type. The walk is pre-order in children() order, so two snapshots of one
 * unchanged window line up element by element and compare with vector ==. A hidden widget gets
 * only its place and size, and nothing inside it is visited.
 */
#include "lookup/aspecto.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

namespace aspecto {

namespace {

enum Estado : quint32 {
    Visible = 1 << 0,
    Habilitado = 1 << 1,
    Foco = 1 << 2,
    BajoRaton = 1 << 3,
    Pulsado = 1 << 4,
    Marcado = 1 << 5,
    PorDefecto = 1 << 6,
    VentanaActiva = 1 << 7,
};

// Puts a in the high 32 bits and b in the low 32. b goes through quint32 so a negative b cannot
// sign-extend over a: Par(2, 5) is 0x200000005, and Par(0, -1) is 0xFFFFFFFF rather than -1.
qint64 Par(int a, int b) { return qint64(a) << 32 | quint32(b); }

// Texts and states of a row of actions (a menu bar's items), one line each.
void Acciones(const QList<QAction*>& acciones, Trazo& t) {
    // Each action adds its text, then '1' or '0' for enabled and for visible, then a newline: an
    // enabled, visible "File" gives "File11\n".
    for (const QAction* a : acciones)
        t.texto += a->text() + QChar(a->isEnabled() ? '1' : '0') + QChar(a->isVisible() ? '1' : '0') + '\n';
}

// The first matching cast wins; a widget of none of these types keeps an empty texto and zero in
// valores[2] and [3].
void Contenido(const QWidget& w, Trazo& t) {
    if (const auto* e = qobject_cast<const QLineEdit*>(&w)) {
        t.texto = e->text();
        t.valores[2] = e->cursorPosition();
        t.valores[3] = Par(e->selectionStart(), e->selectionLength());
    } else if (const auto* l = qobject_cast<const QLabel*>(&w)) {
        t.texto = l->text();
        t.valores[2] = l->pixmap().cacheKey();
    } else if (const auto* p = qobject_cast<const QPlainTextEdit*>(&w)) {
        t.texto = p->toPlainText();
        const QTextCursor c = p->textCursor();
        t.valores[2] = Par(c.selectionStart(), c.selectionEnd());
    } else if (const auto* r = qobject_cast<const QTextEdit*>(&w)) {
        // The text is not copied. The revision changes with each edit, and the document's address
        // tells apart a replaced document whose revision matches the old one.
        t.valores[2] = r->document()->revision();
        t.valores[3] = reinterpret_cast<qintptr>(r->document());
    } else if (const auto* b = qobject_cast<const QAbstractButton*>(&w)) {
        t.texto = b->text();
        t.valores[2] = b->icon().cacheKey();
        if (b->isDown()) t.estado |= Pulsado;
        if (b->isChecked()) t.estado |= Marcado;
        if (const auto* pb = qobject_cast<const QPushButton*>(b); pb && pb->isDefault()) t.estado |= PorDefecto;
    } else if (const auto* s = qobject_cast<const QAbstractSlider*>(&w)) {
        t.valores[2] = Par(s->minimum(), s->maximum());
        t.valores[3] = Par(s->value(), s->pageStep());
        if (s->isSliderDown()) t.estado |= Pulsado;
    } else if (const auto* tb = qobject_cast<const QTabBar*>(&w)) {
        t.valores[2] = Par(tb->currentIndex(), tb->count());
        for (int i = 0; i < tb->count(); ++i) t.texto += tb->tabText(i) + '\n';
    } else if (const auto* g = qobject_cast<const QTableWidget*>(&w)) {
        t.valores[2] = Par(g->rowCount(), g->columnCount());
        t.valores[3] = Par(g->currentRow(), g->currentColumn());
        // A missing header item adds nothing. Each row then starts on a new line, with every cell
        // followed by a tab, or by "\t*" when it is selected, so a change of selection also
        // counts.
        for (int c = 0; c < g->columnCount(); ++c)
            if (const QTableWidgetItem* i = g->horizontalHeaderItem(c)) t.texto += i->text() + '\t';
        for (int f = 0; f < g->rowCount(); ++f) {
            t.texto += '\n';
            for (int c = 0; c < g->columnCount(); ++c) {
                const QTableWidgetItem* i = g->item(f, c);
                t.texto += (i ? i->text() : QString()) + (i && i->isSelected() ? "\t*" : "\t");
            }
        }
    } else if (const auto* m = qobject_cast<const QMenuBar*>(&w)) {
        Acciones(m->actions(), t);
        t.valores[2] = reinterpret_cast<qintptr>(m->activeAction());
    } else if (const auto* gb = qobject_cast<const QGroupBox*>(&w)) {
        t.texto = gb->title();
    }
}

void Anota(const QWidget& w, Aspecto& a) {
    Trazo t;
    t.objeto = &w;
    const QRect g = w.geometry();
    t.valores[0] = Par(g.x(), g.y());
    t.valores[1] = Par(g.width(), g.height());
    // Geometry is relative to the parent and is kept even for a hidden widget; its state stays 0
    // and its content and children are skipped.
    if (!w.isVisible()) {
        a.push_back(std::move(t));
        return;
    }
    t.estado = Visible;
    if (w.isEnabled()) t.estado |= Habilitado;
    if (w.hasFocus()) t.estado |= Foco;
    if (w.underMouse()) t.estado |= BajoRaton;
    if (w.isWindow() && w.isActiveWindow()) t.estado |= VentanaActiva;
    Contenido(w, t);
    a.push_back(std::move(t));
    // Children that are windows of their own are left out, since they are not painted in this
    // window.
    for (const QObject* hijo : w.children())
        if (hijo->isWidgetType())
            if (const auto* h = static_cast<const QWidget*>(hijo); !h->isWindow()) Anota(*h, a);
}

}  // namespace

Aspecto De(const QWidget& ventana) {
    Aspecto a;
    // Room for 256 entries up front, so a tree of up to 256 widgets fills the vector without
    // reallocating.
    a.reserve(256);
    Anota(ventana, a);
    return a;
}

}  // namespace aspecto
