// Maidenhead locators, callbook numbers and the numeric text-box filter.
#include "shared/modulo.h"

#include <QLineEdit>
#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace modulo {

namespace {

// Only blanks, as the old Trim did; tabs and other white space stay.
QString SinBlancos(const QString& texto) {
    int i = 0, j = texto.size();
    while (i < j && texto[i] == QChar(' ')) ++i;
    while (j > i && texto[j - 1] == QChar(' ')) --j;
    return texto.mid(i, j - i);
}

QString NormalizaLocator(const QString& texto) {
    return QuitaCeroBarrado(SinBlancos(texto).toUpper());
}

bool Entre(QChar c, char desde, char hasta) {
    return c >= QChar(desde) && c <= QChar(hasta);
}

bool Cuadro4(const QString& t) {
    return Entre(t[0], 'A', 'R') && Entre(t[1], 'A', 'R') && Entre(t[2], '0', '9') &&
           Entre(t[3], '0', '9');
}

}  // namespace

bool EsLocatorValido(const QString& texto) {
    const QString t = NormalizaLocator(texto);
    if (t.size() == 6) return EsLocator6Valido(t);
    return t.size() == 4 && Cuadro4(t);
}

bool EsLocator6Valido(const QString& texto) {
    const QString t = NormalizaLocator(texto);
    return t.size() == 6 && Cuadro4(t) && Entre(t[4], 'A', 'X') && Entre(t[5], 'A', 'X');
}

bool EsLocator4Valido(const QString& texto) {
    // The first four characters as given: a leading blank is one of them.
    return EsLocatorValido(texto.left(4));
}

QString LocatorDeCoordenadas(double latitud, double longitud) {
    double x = (longitud + 180.0) / 20.0;
    double y = (latitud + 90.0) / 10.0;
    int fx = static_cast<int>(std::floor(x));
    const int fy = static_cast<int>(std::floor(y));
    x = (x - fx) * 10.0;
    y = (y - fy) * 10.0;
    const int sx = static_cast<int>(std::floor(x));
    const int sy = static_cast<int>(std::floor(y));
    if (fx > 17) fx -= 18;  // only the longitude wraps (180 east is 180 west)
    const auto letra = [](int n) { return QChar(char16_t(u'A' + n)); };
    const auto cifra = [](int n) { return QChar(char16_t(u'0' + n)); };
    QString r;
    r += letra(fx);
    r += letra(fy);
    r += cifra(sx);
    r += cifra(sy);
    r += letra(static_cast<int>(std::floor((x - sx) * 24.0)));
    r += letra(static_cast<int>(std::floor((y - sy) * 24.0)));
    return r;
}

double ConvierteNumero(const QString& texto) {
    // Callbook numbers always use "." as the decimal point, whatever the user's locale.
    bool ok = false;
    const double v = QLocale::c().toDouble(texto.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        throw std::invalid_argument(("not a number: " + texto).toStdString());
    return v;
}

void FiltraTextoNumerico(QLineEdit* caja, int maxEnteros, int maxDecimales) {
    auto& entradas = Estado().TextosNumericos;
    const QString nombre = caja->objectName();
    // An index, not a reference: setting the text below re-enters this function.
    std::size_t e = 0;
    while (e < entradas.size() && entradas[e].Nombre != nombre) ++e;
    if (e == entradas.size()) entradas.push_back({nombre, 0, QString()});

    const QString t = SinBlancos(caja->text());
    int c = caja->cursorPosition();
    bool coma = false;
    QString n;
    for (QChar ch : t) {
        if (Entre(ch, '0', '9')) {
            n += ch;
        } else if (maxDecimales > 0 && ch == QChar('.')) {
            n += ch;
        } else if (maxDecimales > 0 && ch == QChar(',')) {
            n += QChar('.');
            coma = true;
        }
    }
    const bool habiaPunto = n.contains('.');

    if (n.count('.') > 1) {
        // Drop the point just typed, the one at the caret.
        QString sin;
        for (int i = 0; i < n.size(); ++i) {
            if (n[i] == QChar('.') && i + 1 == c) {
                if (coma) --c;
            } else {
                sin += n[i];
            }
        }
        n = sin;
    }

    const int p = n.contains('.') ? n.indexOf('.') + 1 : n.size() + 1;
    // A pasted text may still hold two points; it is refused like one over the limits.
    if (p - 1 > maxEnteros || n.size() - p > maxDecimales || n.count('.') > 1) {
        n = entradas[e].UltimoTexto;
        if (entradas[e].PosPunto != 0 && !habiaPunto) ++c;
    }

    if (caja->text() != n) caja->setText(n);
    if (n != t) caja->setCursorPosition(qBound(0, coma ? c : c - 1, int(n.size())));

    entradas[e].PosPunto = n.indexOf('.') + 1;
    entradas[e].UltimoTexto = caja->text();
}

}  // namespace modulo
