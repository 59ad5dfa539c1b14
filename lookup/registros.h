// The records the CD callbook libraries hand out, read field by field, and the QSL
// managers of the RAC CD's file DATA/QSLMGR.DAT. Records are outside input: every
// routine here reads only within what it is given and never fails on a record.
#pragma once

#include <QList>
#include <QString>

namespace registros {

// RAC record: control characters 1-26, each followed by its text (codes 27 and above);
// the record ends at the first character 0 or at its end. The text of the first field
// with that code, untrimmed; "" when the code does not occur.
QString ExtraeCampoArcb(const QString& registro, qint16 codigo);

// HamCall record: markers (code above 180 in Windows-1252), each followed by its text;
// only the first `longitud` characters count. The text of the first field with that
// marker, without blanks at either end; "" when the marker does not occur there.
QString ExtraeCampoBuck(const QString& registro, qint16 longitud, qint16 marcador);

// The QRZ CD's shared buffer and the length of the last field copied into it.
struct EstadoModule1 {
    QString BufferQRZ;
    qint16 LongQRZ = 0;
};
EstadoModule1& Module1();
void ReiniciaModule1();

// QRZField(campo, BufferQRZ, LongQRZ), then the first LongQRZ characters of BufferQRZ;
// "" when the library cannot be had.
QString LeeCampoQRZ(qint16 campo);

// The number at the start of field 18 (after trimming): the station's first record in
// the manager file, counted from 0; 0 when the field does not start with a number.
qint64 NumeroManagerArcb(const QString& campo18);

struct FilaManager {
    QString manager;
    QString observaciones;
    QString fecha;  // as shown: DD/MM/YYYY when the record's has 8 characters
    // The grid row: manager, a tab, remark, a tab, date.
    QString TextoGrid() const;
};

struct ManagersArcb {
    QList<FilaManager> filas;  // in file order
    QString manager1;          // TBManager1: the first manager
    QString manager2;          // TBManager2: the second
    // The file could not be opened or read: the grid is to be reset, both boxes empty
    // (filas and managers are then empty).
    bool fallo = false;
};

// Reads the managers of the callsign box's station from QuitaBarraFinal(driveCD) +
// "/DATA/QSLMGR.DAT", from record n + 1 (numbered from 1) while the record's callsign,
// upper-cased, is QuitaCeroBarrado of the box text trimmed and upper-cased. The end of the file, or
// a record cut short by it, ends the reading.
ManagersArcb LeeManagersArcb(const QString& driveCD, qint64 n, const QString& indicativoCaja);

}  // namespace registros
