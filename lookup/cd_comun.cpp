#include "lookup/cd_fuentes.h"

#include "lookup/wprincipal.h"
#include "shared/modulo.h"

#include <QLineEdit>

#include <stdexcept>

namespace cd {

QString SinBlancos(const QString& texto) {
    qsizetype i = 0, j = texto.size();
    while (i < j && texto[i] == u' ') ++i;
    while (j > i && texto[j - 1] == u' ') --j;
    return texto.mid(i, j - i);
}

QString IndicativoMinusculas(const QString& textoCaja) {
    return modulo::QuitaCeroBarrado(SinBlancos(textoCaja).toLower());
}

QString IndicativoMayusculas(const QString& textoCaja) {
    return modulo::QuitaCeroBarrado(SinBlancos(textoCaja).toUpper());
}

QString PasaAIndicativoBase(WPrincipal& w, const QString& indicativo) {
    if (!indicativo.contains('/')) return {};
    // Taken from the capitals so that the EH prefix is seen whatever case the library wants.
    const QString base = modulo::ExtraeSoloIndicativo(indicativo.toUpper());
    w.TBIndicativo->setText(base);
    return indicativo == indicativo.toLower() ? base.toLower() : base;
}

QString ConBarraFinal(const QString& carpeta) { return carpeta.endsWith('/') ? carpeta : carpeta + "/"; }

double Coordenada(const QString& texto) {
    try {
        return modulo::ConvierteNumero(texto);
    } catch (const std::invalid_argument&) {
        return 0;
    }
}

}  // namespace cd
