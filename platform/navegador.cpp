#include "platform/navegador.h"

#include <QImage>
#include <QRegularExpression>
#include <QTextDocument>

#include <vector>

namespace navegador {

namespace {

bool EsLetra(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool EsBlanco(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// Attributes that size what they are on; the toolkit reads them as plain numbers.
bool EsSpan(const QString& nombre) { return nombre == u"colspan" || nombre == u"rowspan"; }
bool EsMedida(const QString& nombre) {
    static const QStringList medidas = {"width", "height", "border", "cellpadding", "cellspacing", "size", "hspace", "vspace"};
    return medidas.contains(nombre);
}

// Every match of `patron` in `texto` put in place of what `cambio` makes of it.
template <typename Cambio>
QString Reemplaza(const QString& texto, const QRegularExpression& patron, Cambio cambio) {
    QString r;
    qsizetype desde = 0;
    for (auto it = patron.globalMatch(texto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        r += QStringView(texto).mid(desde, m.capturedStart() - desde);
        r += cambio(m);
        desde = m.capturedEnd();
    }
    r += QStringView(texto).mid(desde);
    return r;
}

// Character references by number, as the toolkit reads them in an attribute's value;
// what they stand for is what the cleaner judges.
QString DecodificaNumericas(const QString& valor) {
    static const QRegularExpression referencia(QStringLiteral("&#(?:[xX]([0-9A-Fa-f]{1,6})|([0-9]{1,7}));?"));
    return Reemplaza(valor, referencia, [](const QRegularExpressionMatch& m) {
        bool ok = false;
        const char32_t codigo = m.capturedLength(1) ? m.captured(1).toUInt(&ok, 16) : m.captured(2).toUInt(&ok, 10);
        return ok && codigo > 0 && codigo <= 0x10FFFF ? QString::fromUcs4(&codigo, 1) : QString();
    });
}

QString Escapa(const QString& valor, bool tambienAmpersand) {
    QString r;
    r.reserve(valor.size());
    for (QChar c : valor) {
        if (c == u'"') r += QLatin1String("&quot;");
        else if (c == u'<') r += QLatin1String("&lt;");
        else if (c == u'>') r += QLatin1String("&gt;");
        else if (c == u'&' && tambienAmpersand) r += QLatin1String("&amp;");
        else r += c;
    }
    return r;
}

// Every number of a style cut to the bound (hex colours and names are not numbers).
QString LimpiaCss(const QString& css) {
    static const QRegularExpression numero(QStringLiteral("(?<![\\w#.-])(-?)(\\d+)(\\.\\d+)?"));
    return Reemplaza(css, numero, [](const QRegularExpressionMatch& m) {
        bool ok = false;
        const double v = m.captured(2).toDouble(&ok);
        return (ok && v <= MedidaMaxima) ? m.captured(0) : m.captured(1) + QString::number(MedidaMaxima);
    });
}

// A size attribute as a plain number within its bound; empty when it is no plain number.
QString LimpiaNumero(const QString& nombre, const QString& valor) {
    static const QRegularExpression forma(QStringLiteral("^\\s*([+-]?)(\\d+)(?:\\.\\d*)?\\s*(%|px)?\\s*$"));
    const QRegularExpressionMatch m = forma.match(DecodificaNumericas(valor));
    if (!m.hasMatch()) return {};
    const bool porcentaje = m.captured(3) == u"%";
    const int tope = EsSpan(nombre) ? SpanMaximo : porcentaje ? 100 : MedidaMaxima;
    const QString cifras = m.captured(2).size() > 9 ? QString::number(tope) : m.captured(2);
    const int v = qMin(cifras.toInt(), tope);
    return m.captured(1) + QString::number(v) + (porcentaje ? QStringLiteral("%") : QString());
}

struct Atributo {
    QString nombre, valor;
    bool conValor = false;
};

struct Etiqueta {
    QString nombre;  // in lower case
    bool cierre = false, vacia = false;
    QList<Atributo> atributos;
};

// Reads the tag that starts at `i` (on its "<"); false when the page ends inside it.
bool LeeEtiqueta(const QString& s, qsizetype& i, Etiqueta& e) {
    const qsizetype n = s.size();
    ++i;
    if (s[i] == u'/') e.cierre = true, ++i;
    while (i < n && (EsLetra(s[i]) || s[i].isDigit() || s[i] == u'-' || s[i] == u':')) e.nombre += s[i++].toLower();
    for (;;) {
        while (i < n && (EsBlanco(s[i]) || s[i] == u'/')) {
            if (s[i] == u'/') e.vacia = true;
            ++i;
        }
        if (i >= n) return false;
        if (s[i] == u'>') {
            ++i;
            return true;
        }
        e.vacia = false;
        Atributo a;
        while (i < n && !EsBlanco(s[i]) && s[i] != u'/' && s[i] != u'>' && (s[i] != u'=' || a.nombre.isEmpty()))
            a.nombre += s[i++].toLower();
        while (i < n && EsBlanco(s[i])) ++i;
        if (i < n && s[i] == u'=') {
            ++i;
            while (i < n && EsBlanco(s[i])) ++i;
            if (i >= n) return false;
            a.conValor = true;
            if (s[i] == u'"' || s[i] == u'\'') {
                const qsizetype fin = s.indexOf(s[i], i + 1);
                if (fin < 0) return false;
                a.valor = s.mid(i + 1, fin - i - 1);
                i = fin + 1;
            } else {
                while (i < n && !EsBlanco(s[i]) && s[i] != u'>') a.valor += s[i++];
            }
        }
        static const QRegularExpression nombreValido(QStringLiteral("^[a-z_:][-a-z0-9_:.]*$"));
        if (e.cierre || !nombreValido.match(a.nombre).hasMatch()) continue;
        if (EsSpan(a.nombre) || EsMedida(a.nombre)) {
            a.valor = LimpiaNumero(a.nombre, a.valor);
            if (a.valor.isEmpty()) continue;
        } else if (a.nombre == u"style") {
            QString css = DecodificaNumericas(a.valor);
            css.replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&quot;"), QLatin1String("\""));
            a.valor = Escapa(LimpiaCss(css), true);
        } else {
            a.valor = Escapa(a.valor, false);
        }
        e.atributos.append(a);
    }
}

QString Escribe(const Etiqueta& e) {
    QString r = e.cierre ? QStringLiteral("</") : QStringLiteral("<");
    r += e.nombre;
    for (const Atributo& a : e.atributos) {
        r += u' ' + a.nombre;
        if (a.conValor) r += QStringLiteral("=\"") + a.valor + u'"';
    }
    if (e.vacia) r += QLatin1String(" /");
    return r + u'>';
}

int Valor(const Etiqueta& e, const char* nombre) {
    for (const Atributo& a : e.atributos)
        if (a.nombre == QLatin1String(nombre)) return qMax(1, a.valor.toInt());
    return 1;
}

// The grid the toolkit builds for the tables: every row as wide as the widest, cells
// that span rows widening the rows below them.
class Rejilla {
public:
    // False when the tag would take the page past a bound.
    bool Admite(const Etiqueta& e) {
        if (e.nombre == u"table") {
            if (e.cierre) {
                if (!tablas_.empty()) {
                    cerradas_ += Coste(tablas_.back());
                    tablas_.pop_back();
                }
                return true;
            }
            return Abre();
        }
        const bool fila = e.nombre == u"tr", celda = e.nombre == u"td" || e.nombre == u"th";
        if (e.cierre || !(fila || celda)) return true;
        // A row or a cell outside any table makes the toolkit open one.
        if (tablas_.empty() && !Abre()) return false;
        Tabla& t = tablas_.back();
        if (fila) {
            NuevaFila(t);
        } else {
            if (t.filas == 0) NuevaFila(t);
            const int columnas = Valor(e, "colspan"), filas = Valor(e, "rowspan");
            t.ancho += columnas;
            t.columnas = qMax(t.columnas, t.ancho);
            if (filas > 1) t.arrastres.push_back({filas - 1, columnas});
        }
        qint64 total = cerradas_;
        for (const Tabla& abierta : tablas_) total += Coste(abierta);
        return total <= CeldasMaximas;
    }

private:
    struct Arrastre {
        int filas, columnas;
    };
    struct Tabla {
        qint64 peso = 1;
        qint64 filas = 0, columnas = 0, ancho = 0;
        std::vector<Arrastre> arrastres;
    };
    bool Abre() {
        if (int(tablas_.size()) >= TablasAnidadas) return false;
        Tabla nueva;
        nueva.peso = 1LL << tablas_.size();
        tablas_.push_back(nueva);
        return true;
    }
    static qint64 Coste(const Tabla& t) { return t.filas * t.columnas * t.peso; }
    static void NuevaFila(Tabla& t) {
        ++t.filas;
        t.ancho = 0;
        for (auto it = t.arrastres.begin(); it != t.arrastres.end();) {
            t.ancho += it->columnas;
            it = --it->filas > 0 ? it + 1 : t.arrastres.erase(it);
        }
        t.columnas = qMax(t.columnas, t.ancho);
    }
    std::vector<Tabla> tablas_;
    qint64 cerradas_ = 0;
};

}  // namespace

QString LimpiaHtml(const QString& html) {
    const QString s = html.left(LargoMaximo);
    const qsizetype n = s.size();
    QString r;
    r.reserve(n);
    Rejilla rejilla;
    int etiquetas = 0, listas = 0;
    int palabra = 0, entidad = -1;  // characters since the last blank; of an entity
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c != u'<') {
            // Laying out a word takes time by the square of its length.
            if (EsBlanco(c)) {
                palabra = 0;
            } else if (++palabra > PalabraMaxima && entidad < 0 && !c.isLowSurrogate()) {
                r += QChar(0x200B);
                palabra = 1;
            }
            if (c == u'&') entidad = 0;
            else if (entidad >= 0 && (c == u';' || !(c.isLetterOrNumber() || c == u'#') || ++entidad > 32)) entidad = -1;
            r += c;
            ++i;
            continue;
        }
        const QChar sig = i + 1 < n ? s[i + 1] : QChar();
        if (QStringView(s).mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype fin = s.indexOf(QLatin1String("-->"), i + 4);
            if (fin < 0) break;
            i = fin + 3;
            continue;
        }
        if (sig == u'!' || sig == u'?') {
            const qsizetype fin = s.indexOf(u'>', i);
            if (fin < 0) break;
            i = fin + 1;
            continue;
        }
        if (!EsLetra(sig) && !(sig == u'/' && i + 2 < n && EsLetra(s[i + 2]))) {
            r += QLatin1String("&lt;");
            ++i;
            continue;
        }
        Etiqueta e;
        if (!LeeEtiqueta(s, i, e)) break;
        if (!e.cierre && ++etiquetas > EtiquetasMaximas) break;
        if (!rejilla.Admite(e)) break;
        if (e.nombre == u"ul" || e.nombre == u"ol") {
            if (e.cierre) listas = qMax(0, listas - 1);
            else if (++listas > ListasAnidadas) break;
        }
        // Text the toolkit takes as it stands up to its end tag: a style is cleaned, a
        // script dropped.
        if (!e.cierre && (e.nombre == u"style" || e.nombre == u"script")) {
            const qsizetype fin = s.indexOf(QStringLiteral("</") + e.nombre, i, Qt::CaseInsensitive);
            const QString dentro = s.mid(i, fin < 0 ? -1 : fin - i);
            if (e.nombre == u"style") r += Escribe(e) + LimpiaCss(dentro) + QStringLiteral("</style>");
            if (fin < 0) break;
            i = s.indexOf(u'>', fin);
            if (i < 0) break;
            ++i;
            continue;
        }
        r += Escribe(e);
    }
    return r;
}

Navegador::Navegador(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

// An empty value of the kind asked for: the document reads the file itself when it gets
// no value, or a null image.
QVariant Navegador::loadResource(int type, const QUrl&) {
    switch (type) {
    case QTextDocument::ImageResource: {
        QImage vacia(1, 1, QImage::Format_ARGB32);
        vacia.fill(Qt::transparent);
        return vacia;
    }
    case QTextDocument::HtmlResource:
    case QTextDocument::StyleSheetResource:
    case QTextDocument::MarkdownResource:
        return QString(QLatin1String(""));
    default:
        return QByteArray("");
    }
}

void Navegador::MuestraHtml(const QString& html) { setHtml(LimpiaHtml(html)); }

}  // namespace navegador
