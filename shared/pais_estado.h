// Module state of country resolution: the one-entry cache and the prefix cache.
#pragma once

#include "shared/pais.h"

#include <QString>

#include <vector>

namespace modulo {

// One Paises row as cached: texts without trailing blanks, numbers already read.
struct FilaPaises {
    QString Indicat;
    QString Equiv;
    QString DXCC;
    QString CQ;
    QString Contin;
    double Latitud = 0;
    double Longitud = 0;
    QString ITU;
    QString NomArea;
    qint16 Codigo = 0;
    bool Plano = false;  // letters and digits only: the pattern names one whole callsign
};

// The rows of one first letter, in the order the database returned them.
struct LetraPaises {
    QString Letra;
    std::vector<FilaPaises> Filas;
};

struct EstadoPais {
    // One-entry cache: the callsign exactly as last passed and the record returned.
    QString UltimoIndicativoPais;
    DatosPais UltimoDatosPais;

    // Designators by entity code 0..600; nothing fills it.
    std::vector<QString> TabDXCC = std::vector<QString>(601);

    // Prefix cache, entries numbered from 1; entry 0 exists and is never used.
    std::vector<LetraPaises> CacheLetras = std::vector<LetraPaises>(1);
};

}  // namespace modulo
