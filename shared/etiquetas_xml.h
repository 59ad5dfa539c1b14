// The tags of one answer, found in a single pass over it: Valor(tag) is what
// ValorEtiquetaXML(tag, texto) gives (the text between the first "<tag>" and the first
// "</tag>" after it, names without regard to case), without searching the whole answer
// again for every tag of a station.
#pragma once

#include <QHash>
#include <QString>

#include <vector>

namespace modulo {

class EtiquetasXML {
public:
    explicit EtiquetasXML(const QString& texto);
    QString Valor(const QString& etiqueta) const;

private:
    QString texto_;
    QHash<QString, qsizetype> aperturas_;             // name → just after its first "<name>"
    QHash<QString, std::vector<qsizetype>> cierres_;  // name → where each "</name>" starts
};

}  // namespace modulo
