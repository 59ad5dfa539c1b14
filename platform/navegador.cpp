#include "platform/navegador.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <map>
#include <memory>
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

// Characters the toolkit lays out as one with the one before them: marks, joiners and
// other format characters, the jamo a Hangul syllable is built of, skin tones.
bool SeUne(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return true;
    default:
        return (c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF) ||
               (c >= 0x1F3FB && c <= 0x1F3FF);
    }
}

bool EsSalto(char32_t c) { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029; }

// A character reference in the text as the toolkit reads one: a number or a name of up to
// eight characters, no blank, then ";".
struct Referencia {
    qsizetype largo = 0;  // "&" and ";" included; 0 when there is none
    char32_t codigo = 0;
    bool juzgada = false;  // false for a name the cleaner does not judge
};

Referencia LeeReferencia(const QString& s, qsizetype i) {
    const qsizetype desde = i + 1;
    qsizetype fin = desde;
    while (fin < s.size() && s[fin] != u';') {
        if (s[fin].isSpace() || fin - desde >= 8) return {};
        ++fin;
    }
    if (fin >= s.size() || fin == desde) return {};
    QStringView nombre = QStringView(s).mid(desde, fin - desde);
    Referencia r{fin + 1 - i, 0};
    if (nombre.size() > 1 && nombre.front() == u'#') {
        nombre = nombre.mid(1);
        int base = 10;
        if (nombre.front() == u'x' || nombre.front() == u'X') nombre = nombre.mid(1), base = 16;
        bool ok = false;
        const uint codigo = nombre.toUInt(&ok, base);
        if (ok && codigo <= 0x10FFFF) r.codigo = codigo, r.juzgada = true;
        return r;
    }
    static const std::pair<const char*, char32_t> nombres[] = {
        {"zwj", 0x200D}, {"zwnj", 0x200C}, {"lrm", 0x200E}, {"rlm", 0x200F}, {"shy", 0xAD}};
    for (const auto& [n, c] : nombres)
        if (nombre == QLatin1String(n)) r.codigo = c, r.juzgada = true;
    return r;
}

// What a number of a style may be, by the property it sizes and its unit, as the toolkit
// reads them: font sizes in px and pt, line heights in px, % and plain numbers, spacing
// in px (of letters in em too); any other number as pixels of a length.
double TopeCss(const QString& propiedad, const QString& unidad) {
    if (propiedad == u"font-size" || propiedad == u"font") {
        if (unidad == u"px") return FuenteMaxima;
        if (unidad == u"pt") return FuenteMaxima * 3 / 4;
    } else if (propiedad == u"line-height") {
        if (unidad == u"px") return InterlineaMaxima;
        if (unidad == u"%") return 300;
        if (unidad.isEmpty()) return 3;
    } else if (propiedad == u"letter-spacing" || propiedad == u"word-spacing") {
        if (unidad == u"px") return EspaciadoMaximo;
        if (unidad == u"em") return 1;
    }
    return MedidaMaxima;
}

// Every number of a style's value cut to its bound (hex colours and names are not numbers).
QString LimpiaValor(const QString& propiedad, const QString& valor) {
    static const QRegularExpression numero(QStringLiteral("(?<![\\w#.-])(-?)(\\d+)(\\.\\d+)?([a-zA-Z%]*)"));
    return Reemplaza(valor, numero, [&](const QRegularExpressionMatch& m) {
        const double tope = TopeCss(propiedad, m.captured(4).toLower());
        bool ok = false;
        const double v = (m.captured(2) + m.captured(3)).toDouble(&ok);
        return (ok && v <= tope) ? m.captured(0) : m.captured(1) + QString::number(tope) + m.captured(4);
    });
}

// CSS escapes and comments taken as the toolkit's reader might take them, so that the
// cleaner judges the names and numbers it could see; a "<" would end a style sheet.
QString SinEscapes(const QString& css) {
    static const QRegularExpression forma(QStringLiteral("/\\*.*?(?:\\*/|$)|\\\\([0-9A-Fa-f]{1,6})[ \\t\\r\\n\\f]?|\\\\(.)|<"),
                                          QRegularExpression::DotMatchesEverythingOption);
    return Reemplaza(css, forma, [](const QRegularExpressionMatch& m) {
        if (m.capturedLength(1)) {
            const char32_t c = m.captured(1).toUInt(nullptr, 16);
            return c > 0 && c <= 0x10FFFF && c != u'<' ? QString::fromUcs4(&c, 1) : QStringLiteral(" ");
        }
        if (m.capturedLength(2) && m.captured(2) != u"<") return m.captured(2);
        return QStringLiteral(" ");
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
    bool preformateada = false;  // its text keeps its line breaks
    bool flota = false;
    Atributo* Busca(const char* n) {
        for (Atributo& a : atributos)
            if (a.nombre == QLatin1String(n)) return &a;
        return nullptr;
    }
};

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

// The elements open where the toolkit puts the next one. It nests a tag in the last open
// element, except a cell in its row, a row in its table (opening them when there are
// none), a list item not straight in another, a paragraph not in another with only
// inline elements between; an end tag closes the last open element of its name and all
// within it, and is dropped when there is none.
class Anidamiento {
public:
    // False when the tag nests deeper than the bound.
    bool Abre(const QString& nombre, bool preformateado) {
        static const QStringList tablas = {"table", "thead", "tbody", "tfoot"};
        if (nombre == u"td" || nombre == u"th") {
            if (const qsizetype k = Busca({"tr"}); k >= 0) Cierra(k + 1);
            else Empuja("table", false), Empuja("tr", false);
        } else if (nombre == u"tr") {
            if (const qsizetype k = Busca(tablas); k >= 0) Cierra(k + 1);
            else Empuja("table", false);
        } else if (nombre == u"thead" || nombre == u"tbody" || nombre == u"tfoot" || nombre == u"caption") {
            Cierra(Busca({"table"}) + 1);
        } else if (nombre == u"dd") {
            Cierra(Busca({"dt", "dl"}) + 1);
        } else if (nombre == u"dt") {
            Cierra(Busca({"dl"}) + 1);
        } else if (nombre == u"body") {
            while (!pila_.empty() && pila_.back().nombre == u"head") Cierra(pila_.size() - 1);
        }
        if (nombre == u"li" && !pila_.empty() && pila_.back().nombre == nombre) Cierra(pila_.size() - 1);
        if (nombre == u"p") {
            static const QStringList bloques = {"address", "blockquote", "body", "caption", "center", "dd", "div", "dl", "dt",
                                                "h1", "h2", "h3", "h4", "h5", "h6", "head", "html", "li", "ol", "pre",
                                                "table", "tbody", "td", "tfoot", "th", "thead", "title", "tr", "ul"};
            qsizetype k = qsizetype(pila_.size()) - 1;
            while (k >= 0 && pila_[k].nombre != u"p" && !bloques.contains(pila_[k].nombre)) --k;
            if (k >= 0 && pila_[k].nombre == u"p") Cierra(k);
        }
        Empuja(nombre, preformateado);
        return pila_.size() <= size_t(ProfundidadMaxima);
    }
    void CierraUltimo(const QString& nombre) {
        if (const qsizetype k = Busca({nombre}); k >= 0) Cierra(k);
    }
    bool Preformateado() const { return preformateados_ > 0; }
    qint64 Profundidad() const { return qint64(pila_.size()); }

private:
    struct Abierto {
        QString nombre;
        bool preformateado;
    };
    qsizetype Busca(const QStringList& nombres) const {
        for (qsizetype k = qsizetype(pila_.size()) - 1; k >= 0; --k)
            if (nombres.contains(pila_[k].nombre)) return k;
        return -1;
    }
    void Empuja(const QString& nombre, bool preformateado) {
        pila_.push_back({nombre, preformateado});
        preformateados_ += preformateado;
    }
    // Keeps the first `quedan`.
    void Cierra(size_t quedan) {
        while (pila_.size() > quedan) {
            preformateados_ -= pila_.back().preformateado;
            pila_.pop_back();
        }
    }
    std::vector<Abierto> pila_;
    int preformateados_ = 0;
};

class Limpiador {
public:
    Limpiador(const QString& html, const Cabida& cabida) : s_(html.left(LargoMaximo)), cabida_(cabida) {}
    QString Limpia();

private:
    bool LeeEtiqueta(qsizetype& i, Etiqueta& e);
    void AjustaImagen(Etiqueta& e);
    QString LimpiaCss(const QString& css, bool hoja, bool& preformateado, bool& flota);
    bool Texto(qsizetype& i);
    // The toolkit matches every element and run of text against the style sheets before
    // it, looking at every element it is in; false when that passes its bound.
    bool Nodo() {
        cascada_ += reglas_ + hojas_ * (anidamiento_.Profundidad() + 1);
        return cascada_ <= CascadaMaxima;
    }
    // Writes `texto`, worth `unidades`; false when that takes the page past its bound.
    bool Pon(QStringView texto, qint64 unidades) {
        if (unidades_ + unidades > cabida_.unidades) return false;
        r_ += texto;
        unidades_ += unidades;
        return true;
    }

    const QString s_;
    const Cabida cabida_;
    QString r_;
    qint64 unidades_ = 0;
    Rejilla rejilla_;
    Anidamiento anidamiento_;
    int etiquetas_ = 0, listas_ = 0, imagenes_ = 0, flotantes_ = 0;
    qint64 textoEnBloque_ = 0, textoAntesDeImagenes_ = 0;
    int hojas_ = 0, reglas_ = 0;  // of the style sheets kept
    qint64 cascada_ = 0;
    bool enTexto_ = false;
    int palabra_ = 0;  // characters since the last blank
    int marcas_ = 0;   // characters joined to the last one
    int saltos_ = 0;   // line breaks kept
    bool hojaPreformateada_ = false;  // a style sheet keeps line breaks somewhere
};

// Reads the tag that starts at `i` (on its "<"); false when the page ends inside it.
bool Limpiador::LeeEtiqueta(qsizetype& i, Etiqueta& e) {
    const QString& s = s_;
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
            if (e.nombre == u"img" && !e.cierre) AjustaImagen(e);
            e.preformateada = e.preformateada || e.nombre == u"pre";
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
            a.valor = Escapa(LimpiaCss(css, false, e.preformateada, e.flota), true);
        } else {
            a.valor = Escapa(a.valor, false);
        }
        e.atributos.append(a);
    }
}

// A picture fitted into the box, keeping its shape; one that floats counted.
void Limpiador::AjustaImagen(Etiqueta& e) {
    if (Atributo* alinea = e.Busca("align")) {
        const QString lado = DecodificaNumericas(alinea->valor).trimmed().toLower();
        if (lado == u"left" || lado == u"right") {
            if (++flotantes_ > FlotantesMaximos) e.atributos.removeIf([](const Atributo& a) { return a.nombre == u"align"; });
            else e.flota = true;
        }
    }
    Atributo* ancho = e.Busca("width");
    Atributo* alto = e.Busca("height");
    const auto lado = [](const Atributo* a) { return a && !a->valor.endsWith(u'%') ? qMax(0, a->valor.toInt()) : 0; };
    const int w = lado(ancho), h = lado(alto);
    const int cw = qMax(1, cabida_.caja.width()), ch = qMax(1, cabida_.caja.height());
    if (w && h) {
        const double k = std::min({1.0, double(cw) / w, double(ch) / h});
        if (k < 1) {
            ancho->valor = QString::number(qMax(1, int(w * k)));
            alto->valor = QString::number(qMax(1, int(h * k)));
        }
    } else if (w || h) {
        Atributo* dado = w ? ancho : alto;
        dado->valor = QString::number(qMin(qMax(w, h), qMin(cw, ch)));
    }
}

// A style attribute's declarations, or a style sheet's, with their numbers cut to their
// bounds. Floating is counted in an attribute and dropped from a sheet, where it could
// float every picture; whether the text keeps its line breaks is noted.
QString Limpiador::LimpiaCss(const QString& css, bool hoja, bool& preformateado, bool& flota) {
    static const QRegularExpression declaracion(QStringLiteral("([-\\w]+)(\\s*:\\s*)([^;{}]*)"));
    static const QRegularExpression numero(QStringLiteral("(?<![\\w#.-])(-?)(\\d+)(\\.\\d+)?"));
    const QString limpio = Reemplaza(SinEscapes(css), declaracion, [&](const QRegularExpressionMatch& m) {
        const QString propiedad = m.captured(1).toLower(), valor = m.captured(3).trimmed().toLower();
        if (propiedad == u"float" && (valor == u"left" || valor == u"right")) {
            if (hoja || ++flotantes_ > FlotantesMaximos) return QString();
            flota = true;
        }
        if (propiedad == u"white-space" && valor.startsWith(u"pre")) preformateado = true;
        return m.captured(1) + m.captured(2) + LimpiaValor(propiedad, m.captured(3));
    });
    return Reemplaza(limpio, numero, [](const QRegularExpressionMatch& m) {
        bool ok = false;
        const double v = m.captured(2).toDouble(&ok);
        return (ok && v <= MedidaMaxima) ? m.captured(0) : m.captured(1) + QString::number(MedidaMaxima);
    });
}

// The text character (or character reference) at `i`; false when the page ends before it.
bool Limpiador::Texto(qsizetype& i) {
    const QChar c = s_[i];
    qsizetype largo = 1;
    char32_t codigo = c.unicode();
    bool juzgado = true;
    if (c == u'&') {
        if (const Referencia ref = LeeReferencia(s_, i); ref.largo) largo = ref.largo, codigo = ref.codigo, juzgado = ref.juzgada;
    } else if (c.isHighSurrogate() && i + 1 < s_.size() && s_[i + 1].isLowSurrogate()) {
        largo = 2, codigo = QChar::surrogateToUcs4(c, s_[i + 1]);
    }
    const QStringView tal = QStringView(s_).mid(i, largo);
    i += largo;
    // Control characters show nothing, and the toolkit looks for a face for each.
    if (juzgado && QChar::category(codigo) == QChar::Other_Control && !EsSalto(codigo) && codigo != u'\t' && codigo != u'\f')
        return true;
    if (!enTexto_ && !Nodo()) return false;
    enTexto_ = true;
    // The toolkit lays out a character and all its marks as one, at a cost that grows
    // with their number.
    const bool seUne = juzgado && SeUne(codigo);
    if (!seUne) marcas_ = 0;
    else if (++marcas_ > MarcasMaximas) return true;
    // Laying out a word takes time by the square of its length.
    if (largo == 1 && EsBlanco(c)) {
        palabra_ = 0;
    } else if (++palabra_ > PalabraMaxima && !seUne) {
        if (!Pon(QStringView(u"\u200B"), 1)) return false;
        palabra_ = 1;
    }
    // Every line break kept where the text keeps them is a line, or a paragraph, to lay out.
    if (juzgado && EsSalto(codigo) && (hojaPreformateada_ || anidamiento_.Preformateado())) {
        if (codigo == u'\r' && largo == 1 && i < s_.size() && s_[i] == u'\n')
            return saltos_ >= SaltosMaximos || Pon(tal, 1);
        if (++saltos_ > SaltosMaximos) return Pon(u" ", 1);
        textoEnBloque_ = 0;  // a new paragraph
    }
    textoEnBloque_ += largo;
    return Pon(tal, largo);
}

QString Limpiador::Limpia() {
    const QString& s = s_;
    const qsizetype n = s.size();
    r_.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        if (s[i] != u'<') {
            if (!Texto(i)) break;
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
            if ((!enTexto_ && !Nodo()) || !Pon(u"&lt;", 1)) break;
            enTexto_ = true;
            ++i;
            continue;
        }
        Etiqueta e;
        if (!LeeEtiqueta(i, e)) break;
        if (!e.cierre && ++etiquetas_ > EtiquetasMaximas) break;
        if (!rejilla_.Admite(e)) break;
        if (e.nombre == u"ul" || e.nombre == u"ol") {
            if (e.cierre) listas_ = qMax(0, listas_ - 1);
            else if (++listas_ > ListasAnidadas) break;
        }
        // Many pictures in one paragraph take the layout long; the toolkit puts each in
        // place in a time that grows with the text before it in its paragraph, and twice
        // that for one that floats.
        if (e.nombre == u"img" && !e.cierre) {
            const qint64 antes = textoEnBloque_ * (e.flota ? 2 : 1);
            if (++imagenes_ > ImagenesMaximas || textoAntesDeImagenes_ + antes > TextoAntesDeImagenes) continue;
            textoAntesDeImagenes_ += antes;
        }
        static const QStringList bloques = {"address", "blockquote", "caption", "center", "dd", "div", "dl", "dt",
                                            "h1", "h2", "h3", "h4", "h5", "h6", "hr", "li", "ol", "p", "pre",
                                            "table", "td", "th", "tr", "ul"};
        if (!e.cierre && bloques.contains(e.nombre)) textoEnBloque_ = 0;
        if (e.cierre) anidamiento_.CierraUltimo(e.nombre);
        else if (!e.vacia && e.nombre != u"img" && e.nombre != u"br" && e.nombre != u"hr" && e.nombre != u"meta" &&
                 !anidamiento_.Abre(e.nombre, e.preformateada))
            break;
        // Text the toolkit takes as it stands up to its end tag: a style is cleaned, a
        // script dropped.
        if (!e.cierre && (e.nombre == u"style" || e.nombre == u"script")) {
            anidamiento_.CierraUltimo(e.nombre);
            const qsizetype fin = s.indexOf(QStringLiteral("</") + e.nombre, i, Qt::CaseInsensitive);
            const QString dentro = s.mid(i, fin < 0 ? -1 : fin - i);
            if (e.nombre == u"style") {
                // Every rule is matched against every element, at every depth.
                bool preformateada = false, flota = false;
                const QString hoja = LimpiaCss(dentro, true, preformateada, flota);
                const int reglas = int(hoja.count(u'{'));
                if (hojas_ < HojasMaximas && reglas_ + reglas <= ReglasMaximas) {
                    if (!Pon(Escribe(e) + hoja + QStringLiteral("</style>"), 0)) break;
                    ++hojas_;
                    reglas_ += reglas;
                    hojaPreformateada_ = hojaPreformateada_ || preformateada;
                    enTexto_ = false;
                }
            }
            if (fin < 0) break;
            i = s.indexOf(u'>', fin);
            if (i < 0) break;
            ++i;
            continue;
        }
        if (!e.cierre && !Nodo()) break;
        if (!Pon(Escribe(e), 1)) break;
        enTexto_ = false;
    }
    return r_;
}

}  // namespace

QString LimpiaHtml(const QString& html, const Cabida& cabida) { return Limpiador(html, cabida).Limpia(); }

namespace {

// What a parsed page can make the layout do at any width: the work of laying it out and
// the height of its lines, when lines break anywhere (each character may start one) and
// when they break between words only; and where the page must end for the latter to keep
// within the bounds.
struct Coste {
    qint64 trabajoLetra = 0, trabajoPalabra = 0;
    qreal altoLetra = 0, altoPalabra = 0;
    int corte = -1;  // a position of the document; -1 when the page keeps within them
    bool CabeLetra() const { return trabajoLetra <= TrabajoMaximo && altoLetra <= AlturaMaxima; }
};

// A Latin character is one unit of work, a line five, a piece of text in one format and
// script ten, a column of a table thirty, a step of the search for a word's end a quarter.
constexpr qint64 PorLinea = 5, PorPieza = 10, PorColumna = 30;

// The toolkit lays a table's cells out two or three times to size its columns, and so
// again for every table around it.
qint64 VecesQueSeDistribuye(const QTextFrame* marco) {
    qint64 veces = 1;
    for (; marco; marco = marco->parentFrame())
        if (qobject_cast<const QTextTable*>(marco)) veces *= 3;
    return veces;
}

// What a frame adds to its blocks, at the frame's first position: height around them (a
// table's rows as tall as all their cells' padding and borders), and the work of sizing
// a table's columns.
struct Marco {
    qreal alto = 0;
    qint64 trabajo = 0;
};

void Marcos(QTextFrame* marco, std::multimap<int, Marco>& marcos) {
    for (QTextFrame* hijo : marco->childFrames()) {
        const QTextFrameFormat f = hijo->frameFormat();
        qreal alto = f.topMargin() + f.bottomMargin() + 2 * (f.padding() + f.border());
        if (f.height().type() == QTextLength::FixedLength) alto += f.height().rawValue();
        qint64 trabajo = 0;
        if (auto* tabla = qobject_cast<QTextTable*>(hijo)) {
            trabajo = VecesQueSeDistribuye(tabla) * PorColumna * tabla->columns();
            const QTextTableFormat t = tabla->format();
            for (int fila = 0; fila < tabla->rows(); ++fila)
                for (int columna = 0; columna < tabla->columns(); ++columna) {
                    const QTextTableCellFormat c = tabla->cellAt(fila, columna).format().toTableCellFormat();
                    alto += t.cellSpacing() + qMax(c.topPadding(), t.cellPadding()) +
                            qMax(c.bottomPadding(), t.cellPadding()) + c.topBorder() + c.bottomBorder() + 2 * t.border();
                }
        }
        marcos.emplace(hijo->firstPosition(), Marco{alto, trabajo});
        Marcos(hijo, marcos);
    }
}

qreal AltoDeLinea(const QTextDocument& documento, const QTextBlockFormat& bloque, const QTextCharFormat& formato) {
    const qreal letra = QFontMetricsF(formato.font().resolve(documento.defaultFont())).lineSpacing() + 2;
    return qMax(letra, bloque.lineHeight(letra, 1));
}

Coste Mide(const QTextDocument& documento) {
    Coste c;
    std::multimap<int, Marco> marcos;
    Marcos(documento.rootFrame(), marcos);
    auto marco = marcos.begin();
    qint64 veces = 1;
    // A line that starts at `posicion`, when lines break between words only.
    const auto linea = [&](int posicion, qint64 trabajo, qreal alto) {
        c.trabajoPalabra += veces * (trabajo + PorLinea);
        c.altoPalabra += alto;
        if (c.trabajoPalabra > TrabajoMaximo || c.altoPalabra > AlturaMaxima) c.corte = posicion;
        return c.corte < 0;
    };
    for (QTextBlock b = documento.begin(); b.isValid(); b = b.next()) {
        for (; marco != marcos.end() && marco->first <= b.position(); ++marco) {
            c.altoLetra += marco->second.alto;
            c.trabajoLetra += marco->second.trabajo;
            veces = 1;  // the frame's work counts every layout already
            if (!linea(marco->first, marco->second.trabajo, marco->second.alto)) return c;
        }
        veces = VecesQueSeDistribuye(QTextCursor(b).currentFrame());
        const QTextBlockFormat bloque = b.blockFormat();
        qreal extra = bloque.topMargin() + bloque.bottomMargin();  // goes with the block's first line
        c.altoLetra += extra;
        if (b.begin().atEnd()) {
            const qreal alto = AltoDeLinea(documento, bloque, b.charFormat());
            c.trabajoLetra += veces * PorLinea;
            c.altoLetra += alto;
            if (!linea(b.position(), 0, extra + alto)) return c;
            continue;
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat formato = f.charFormat();
            qreal alto = AltoDeLinea(documento, bloque, formato);
            if (formato.isImageFormat()) {
                // Every picture the control gets is square.
                const QTextImageFormat imagen = formato.toImageFormat();
                alto = qMax(alto, imagen.height() > 0 ? imagen.height() : imagen.width());
                c.trabajoLetra += veces * f.length() * (1 + PorLinea);
                c.altoLetra += f.length() * alto;
                for (int k = 0; k < f.length(); ++k, extra = 0)
                    if (!linea(f.position() + k, 1, extra + alto)) return c;
                continue;
            }
            const QString texto = f.text();
            // What laying out each character costs up to it: those of most scripts cost
            // more than Latin ones, and every change of script starts another piece.
            std::vector<qint64> hasta(texto.size() + 1, 0);
            QChar::Script escritura = QChar::Script_Unknown;
            qint64 suma = 0;
            for (qsizetype k = 0; k < texto.size(); ++k) {
                hasta[k] = suma;
                if (k == 0) suma += PorPieza;
                if (texto[k].isLowSurrogate()) continue;
                const char32_t codigo = k + 1 < texto.size() && texto[k].isHighSurrogate()
                                            ? QChar::surrogateToUcs4(texto[k], texto[k + 1])
                                            : texto[k].unicode();
                const QChar::Script es = QChar::script(codigo);
                if (es != QChar::Script_Common && es != QChar::Script_Inherited && es != escritura) {
                    if (escritura != QChar::Script_Unknown) suma += PorPieza;
                    escritura = es;
                }
                suma += codigo < 0x370 ? 1 : 3;
            }
            hasta[texto.size()] = suma;
            QTextBoundaryFinder letras(QTextBoundaryFinder::Grapheme, texto);
            qint64 graficas = 0;
            while (letras.toNextBoundary() > 0) ++graficas;
            c.trabajoLetra += veces * (suma + graficas * PorLinea);
            c.altoLetra += graficas * alto;
            QTextBoundaryFinder cortes(QTextBoundaryFinder::Line, texto);
            qsizetype desde = 0;
            for (qsizetype fin; (fin = cortes.toNextBoundary()) > 0; desde = fin, extra = 0) {
                // Breaking a word anywhere looks for its end again at every line.
                const qint64 largo = fin - desde;
                c.trabajoLetra += veces * (largo * largo / 2) / 4;
                if (!linea(f.position() + int(desde), hasta[fin] - hasta[desde], extra + alto)) return c;
            }
        }
    }
    return c;
}

}  // namespace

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

void Navegador::MuestraHtml(const QString& html) {
    Cabida cabida;
    cabida.caja = contentsRect().size().expandedTo({64, 64}).boundedTo({MedidaMaxima, MedidaMaxima});
    for (;;) {
        // A child, so that what it names comes from loadResource too: nothing is read.
        auto pagina = std::make_unique<QTextDocument>(this);
        pagina->setDefaultFont(document()->defaultFont());
        pagina->setDefaultStyleSheet(document()->defaultStyleSheet());
        pagina->setHtml(LimpiaHtml(html, cabida));
        const Coste coste = Mide(*pagina);
        if (coste.corte >= 0) {
            // The cleaner's units are about the document's positions, not always so many;
            // and a shorter page could lose a style sheet that made it smaller: the page
            // is measured again, and made shorter still until it keeps within the bounds.
            cabida.unidades = qMin<qint64>(coste.corte, cabida.unidades - qMax<qint64>(1, cabida.unidades / 4));
            continue;
        }
        // Laid out once, in its own way of breaking lines: the previous page is emptied
        // before the control takes the new way, or that would lay it out again.
        const QTextOption::WrapMode modo =
            coste.CabeLetra() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap;
        const QPointer<QTextDocument> anterior = document();
        if (wordWrapMode() != modo) {
            anterior->clear();
            setWordWrapMode(modo);
        }
        QTextOption opcion = anterior->defaultTextOption();
        opcion.setWrapMode(modo);
        pagina->setDefaultTextOption(opcion);
        setDocument(pagina.release());
        // The control deletes the document it made itself, not the ones made here.
        if (anterior && anterior->parent() == this) delete anterior;
        break;
    }
}

}  // namespace navegador
