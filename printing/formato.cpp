/*
 * Helpers shared by the envelope and label dialogs: the ordered names of the stored format fields
 * for a prefix, conversions of stored values, the label sheets in twips and the sheet arithmetic.
 * The dialogs read the fields by position, so the order CamposFormato builds is part of the stored
 * format. Sheets come either from the three built-in types (HojaTipo) or from the user's sheet in
 * millimetres (EnTwips), and FilasUsadas and EtiquetasPorHoja count labels on the result.
 */
#include "printing/formato.h"

#include <cmath>

namespace formato {

const char* const PalabrasLinea[DialogoImpresion::NumLineas] = {"Indicativo", "Nombre", "Linea1",
                                                                 "Linea2",     "Linea3", "Pais"};

QStringList CamposFormato(const QString& prefijo) {
    QStringList campos{"IndicativoPrincipal", "Nombre", "DirSecLinea1", "DirSecLinea2", "DirSecLinea3", "DirSecPais"};
    static const char* const atributos[] = {"YdImpr",         "FontName",      "FontSize",
                                            "FontBold",       "FontItalic",    "FontUnderline",
                                            "FontStrikethru", "FontColor"};
    // Line words in the outer loop, attributes in the inner one: with prefix "CID", position 6 is
    // "CIDIndicativoYdImpr", 14 is "CIDNombreYdImpr" and the last, 53, is "CIDPaisFontColor", so a
    // dialog's own fields begin at 54.
    for (const char* linea : PalabrasLinea)
        for (const char* atributo : atributos)
            campos << prefijo + QLatin1String(linea) + QLatin1String(atributo);
    return campos;
}

// A text that does not read as a number converts to 0 and so gives false.
bool ComoBooleano(const QVariant& v) { return !v.isNull() && v.toDouble() != 0; }

// For example, 10.5 gives 10 and 11.5 gives 12.
int RedondeaPar(double valor) {
    // The default rounding mode rounds halves to even.
    return int(std::nearbyint(valor));
}

// Any type other than 1 or 2, type 3 included, gets the last sheet. Type 1's row gap of 75.6 is in
// twips and is not multiplied by mm.
HojaTwips HojaTipo(int tipo) {
    const double mm = TwipsPorMilimetro;
    HojaTwips h;
    switch (tipo) {
    case 1:
        h = {9 * mm, 0, 1, 12, 24 * mm, 102 * mm, 0, 75.6, true, 40};
        break;
    case 2:
        h = {0, 5 * mm, 3, 8, 35 * mm, 70 * mm, 0, 0, false, 9};
        break;
    default:
        h = {2 * mm, 1.5 * mm, 2, 11, 25.4 * mm, 105 * mm, 0, 0, false, 9};
        break;
    }
    return h;
}

// Lengths are multiplied by 56.7 and the counts and flags pass unchanged: a 25.4 mm label is
// 1440.18 twips high.
HojaTwips EnTwips(const HojaMilimetros& u) {
    const double mm = TwipsPorMilimetro;
    return {u.MargenIzq * mm, u.MargenSup * mm, u.NroEtiqH, u.NroEtiqV, u.AltoEtiq * mm,
            u.AnchoEtiq * mm, u.SepH * mm,      u.SepV * mm, u.PapContinuo, u.Papel};
}

// A sheet of 11 rows gives 10 when the last row is left out; with 2 across, EtiquetasPorHoja is
// then 20.
int FilasUsadas(const HojaTwips& hoja, bool ultimaLinea) { return ultimaLinea ? hoja.NroEtiqV : hoja.NroEtiqV - 1; }

int EtiquetasPorHoja(const HojaTwips& hoja, bool ultimaLinea) { return FilasUsadas(hoja, ultimaLinea) * hoja.NroEtiqH; }

// " 12 " gives 12; "0", "abc" and "10000" each give 1.
int PrimeraPosicion(const QString& texto) {
    bool esNumero = false;
    const int n = texto.trimmed().toInt(&esNumero);
    return esNumero && n >= 1 && n <= 9999 ? n : 1;
}

}  // namespace formato
