#include "shared/etiquetas_xml.h"

#include "shared/modulo.h"

#include <algorithm>

namespace modulo {

EtiquetasXML::EtiquetasXML(const QString& texto) : texto_(texto) {
    // Every "<" with the first ">" after it: a name that holds neither is found there (what
    // else is kept under a name holding "<" is never asked for).
    qsizetype mayor = -1;
    for (qsizetype i = texto_.indexOf(u'<'); i >= 0; i = texto_.indexOf(u'<', i + 1)) {
        if (mayor <= i) mayor = texto_.indexOf(u'>', i + 1);
        if (mayor < 0) break;
        const QStringView entre = QStringView(texto_).mid(i + 1, mayor - i - 1);
        if (entre.startsWith(u'/')) {
            cierres_[entre.mid(1).toString().toCaseFolded()].push_back(i);
        } else if (const QString nombre = entre.toString().toCaseFolded(); !aperturas_.contains(nombre)) {
            aperturas_.insert(nombre, mayor + 1);
        }
    }
}

QString EtiquetasXML::Valor(const QString& etiqueta) const {
    // A name that an index by "<" and ">" cannot hold is looked for as ever.
    if (etiqueta.contains(u'<') || etiqueta.contains(u'>') || etiqueta.startsWith(u'/'))
        return ValorEtiquetaXML(etiqueta, texto_);
    const QString nombre = etiqueta.toCaseFolded();
    const auto apertura = aperturas_.constFind(nombre);
    if (apertura == aperturas_.cend()) return QString();
    const qsizetype desde = apertura.value();
    const auto cierres = cierres_.constFind(nombre);
    if (cierres != cierres_.cend()) {
        const auto fin = std::lower_bound(cierres->begin(), cierres->end(), desde);
        if (fin != cierres->end()) return texto_.mid(desde, *fin - desde);
    }
    return texto_.mid(desde);
}

}  // namespace modulo
