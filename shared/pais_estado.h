// Module state of country resolution: the one-entry cache and the prefix cache.
#pragma once

#include "shared/pais.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>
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

// The rows of one first letter, in the order the database returned them, with an index
// by the second character: a row whose pattern has a plain character there can only
// score for callsigns with that character, so each list holds, in row order, the rows
// of its character and every row that may score whatever the second character is.
struct LetraPaises {
    QString Letra;
    std::vector<FilaPaises> Filas;
    std::vector<std::pair<char16_t, std::vector<quint32>>> PorSegundo;
    std::vector<quint32> Comunes;  // for a second character that no list has
};

// What BuscaPais keeps while a MemoriaPais lives.
struct MemoriaPaisEstado {
    // The results that depend on the callsign and the tables alone, by the callsign as passed.
    QHash<QString, DatosPais> Resultados;
    // Every Call of Exceptions, its ASCII letters in upper case; read at the first need.
    std::optional<QSet<QString>> Excepciones;
};

struct EstadoPais {
    // One-entry cache: the callsign exactly as last passed and the record returned.
    QString UltimoIndicativoPais;
    DatosPais UltimoDatosPais;

    // Designators by entity code 0..600; nothing fills it.
    std::vector<QString> TabDXCC = std::vector<QString>(601);

    // The current time as stored text, for the exceptions query, and its second.
    QString AhoraTexto;
    qint64 SegundoAhora = -1;

    // Prefix cache, entries numbered from 1; entry 0 exists and is never used.
    std::vector<LetraPaises> CacheLetras = std::vector<LetraPaises>(1);
    // The last callsign scored, its entry and its best row (-1: none).
    QString UltimoPuntuado;
    int UltimaEntradaPuntuada = 0;
    qint64 UltimaFilaPuntuada = -1;

    std::optional<MemoriaPaisEstado> Memoria;
};

}  // namespace modulo
