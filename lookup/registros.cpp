/*
 * Reads fields out of the RAC, HamCall and QRZ CD callbook records, and reads the RAC manager
 * file. The RAC reader walks the record's characters and the HamCall reader its code-page bytes.
 * Each collects the text after the wanted marker, up to the next marker. QRZ fields go through one
 * buffer kept in Module1's shared state. LeeManagersArcb reads fixed records starting at a number
 * that NumeroManagerArcb takes from field 18.
 */
#include "lookup/registros.h"

#include "lookup/libcallbook.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "shared/modulo.h"

#include <QFile>

#include <limits>

namespace registros {

namespace {

// Four texts, each a length byte and its slot: callsign at 0 (13), manager at 14 (13), remark at
// 28 (15), date at 44 (8), 53 bytes in all.
constexpr qint64 kLongRegistroQslMgr = 53;

// VB's Trim: blanks only.
QString SinBlancos(const QString& texto) {
    qsizetype i = 0, j = texto.size();
    while (i < j && texto[i] == u' ') ++i;
    while (j > i && texto[j - 1] == u' ') --j;
    // Example: "  K1ABC " gives "K1ABC"; an all-blank text gives "". Tabs are kept.
    return texto.mid(i, j - i);
}

// One text of a manager record: its length byte, then its slot.
QString TextoHueco(const char* registro, int en, int hueco) {
    // The length byte is capped at the slot, so a length of 200 in a 13-byte slot reads 13 bytes
    // and never runs past the record.
    const int n = qMin(int(static_cast<unsigned char>(registro[en])), hueco);
    return codepage::FromAnsi(registro + en + 1, n);
}

}  // namespace

QString ExtraeCampoArcb(const QString& registro, qint16 codigo) {
    QString r;
    bool encontrado = false;
    for (QChar ch : registro) {
        const char16_t c = ch.unicode();
        // Below 27 is the same in Unicode as in the code page; 0 ends the record.
        if (c < 27) {
            // Once the field is being collected, any control code ends it; a later field with the
            // same code is never reached.
            if (encontrado || c == 0) break;
            if (c == char16_t(codigo)) encontrado = true;
        } else if (encontrado) {
            r += ch;
        }
    }
    return r;
}

QString ExtraeCampoBuck(const QString& registro, qint16 longitud, qint16 marcador) {
    // The markers are bytes of the code page, which above 127 are not the Unicode values.
    const QByteArray bytes = codepage::ToAnsi(registro.left(qMax<qsizetype>(longitud, 0)));
    QByteArray r;
    bool encontrado = false;
    for (char b : bytes) {
        const int c = static_cast<unsigned char>(b);
        // Every byte above 180 is a marker; a field's text runs up to the next marker or the end
        // of the counted part.
        if (c > 180) {
            if (encontrado) break;
            if (c == marcador) encontrado = true;
        } else if (encontrado) {
            r += b;
        }
    }
    return SinBlancos(codepage::FromAnsi(r));
}

EstadoModule1& Module1() {
    // One state for the whole program, made at first use.
    static EstadoModule1 estado;
    return estado;
}

// Replacing the state empties the buffer, so the next LeeCampoQRZ makes it anew.
void ReiniciaModule1() { Module1() = EstadoModule1(); }

QString LeeCampoQRZ(qint16 campo) {
    EstadoModule1& m = Module1();
    // The library gets a buffer of its full length filled with character 0; a buffer already long
    // enough is reused as it stands.
    if (m.BufferQRZ.size() < libcallbook::LongBufferQRZ)
        m.BufferQRZ = QString(libcallbook::LongBufferQRZ, QChar(0));
    if (libcallbook::QRZField(campo, m.BufferQRZ, m.LongQRZ) != libcallbook::Llamada::Hecha) return {};
    // LongQRZ is clamped to 0 through the buffer's size, so a negative or oversized length cannot
    // cut outside the buffer.
    return m.BufferQRZ.left(qBound(qsizetype(0), qsizetype(m.LongQRZ), m.BufferQRZ.size()));
}

qint64 NumeroManagerArcb(const QString& campo18) {
    const QString t = SinBlancos(campo18);
    qint64 n = 0;
    for (QChar c : t) {
        // QChar::isDigit accepts digits of other scripts; the test above 127 keeps only ASCII
        // ones. Example: " 12A" gives 12.
        if (!c.isDigit() || c.unicode() > 127) break;
        const int d = c.unicode() - '0';
        // n*10+d would pass the maximum exactly when n > (max-d)/10; the maximum is then returned,
        // which LeeManagersArcb treats as past the file's end.
        if (n > (std::numeric_limits<qint64>::max() - d) / 10) return std::numeric_limits<qint64>::max();
        n = n * 10 + d;
    }
    return n;
}

QString FilaManager::TextoGrid() const { return manager + "\t" + observaciones + "\t" + fecha; }

ManagersArcb LeeManagersArcb(const QString& driveCD, qint64 n, const QString& indicativoCaja) {
    ManagersArcb r;
    QFile fichero(paths::RutaSinCaso(modulo::QuitaBarraFinal(driveCD) + "/DATA/QSLMGR.DAT"));
    // An unopened file gives fallo with no rows.
    if (!fichero.open(QIODevice::ReadOnly)) {
        r.fallo = true;
        return r;
    }
    // Blanks around the box's callsign are not part of it (the lookup trims them too).
    const QString buscado = modulo::QuitaCeroBarrado(SinBlancos(indicativoCaja).toUpper());
    const qint64 registros = fichero.size() / kLongRegistroQslMgr;  // a cut last record is not one
    if (n < 0 || n >= registros) return r;  // past the end: nothing matches
    // Start number n is record n+1 counted from 1, at byte n*53. The station's run ends at the
    // first record with another callsign.
    for (qint64 k = n + 1; k <= registros; ++k) {
        char reg[kLongRegistroQslMgr];
        if (!fichero.seek((k - 1) * kLongRegistroQslMgr) ||
            fichero.read(reg, kLongRegistroQslMgr) != kLongRegistroQslMgr) {
            // A failed seek or short read drops the rows gathered so far and reports fallo.
            return ManagersArcb{{}, {}, {}, true};
        }
        if (TextoHueco(reg, 0, 13).toUpper() != buscado) break;
        FilaManager fila{TextoHueco(reg, 14, 13), TextoHueco(reg, 28, 15), TextoHueco(reg, 44, 8)};
        // The record's first two pairs swap: "12252023" becomes "25/12/2023". Other lengths are
        // shown as read.
        if (fila.fecha.size() == 8)
            fila.fecha = fila.fecha.mid(2, 2) + "/" + fila.fecha.left(2) + "/" + fila.fecha.mid(4, 4);
        // The first two non-empty manager names fill the boxes; later ones go only to the grid.
        if (r.manager1.isEmpty()) r.manager1 = fila.manager;
        else if (r.manager2.isEmpty()) r.manager2 = fila.manager;
        r.filas.append(fila);
    }
    return r;
}

}  // namespace registros
