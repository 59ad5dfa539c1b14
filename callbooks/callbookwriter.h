// Writes callbook folders of the three CD kinds in the format the libraries read
// (FORMAT.md): for makedata's demo, for tests and for the benchmark.
//
// Two levels: a Ficha is one record as the library hands it out (RAC control codes 1-26,
// QRZ field numbers, HamCall markers 181-255, each with its text); an Estacion is one
// station described once, turned into the Ficha of each kind. Texts are written in
// Windows-1252; what a kind cannot hold is replaced (see Registro*). Every failure to
// write throws Error; a file is replaced only once its new content is complete.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace callbookwriter {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& mensaje);
};

enum class Tipo { Arcb, Qrz, Hamcall };

struct Campo {
    int numero = 0;  // control code, field number or marker
    QString texto;
};

struct Ficha {
    QString indicativo;  // the index key
    QList<Campo> campos;  // in this order; a number may repeat
};

// One record of DATA/QSLMGR.DAT.
struct RegistroManager {
    QString indicativo;
    QString manager;
    QString observaciones;
    QString fecha;  // MMDDYYYY
};

// A record as raw bytes, for damaged callbooks.
struct RegistroCrudo {
    QByteArray indicativo;
    QByteArray bytes;
};

// ---- Where each kind keeps its files ------------------------------------------------

QString FicheroArcb(const QString& carpeta);          // carpeta/DATA/CALLBOOK.DAT
QString FicheroManagersArcb(const QString& carpeta);  // carpeta/DATA/QSLMGR.DAT
QString FicheroQrz(const QString& puntoMontaje);      // puntoMontaje/CALLBK/CALLBK.DAT
QString FicheroBloqueoQrz(const QString& puntoMontaje);  // .../CALLBK/UPDATE.LCK
QString FicheroHamcall(const QString& carpetaHam0);   // carpetaHam0/HAMCALL.DAT

// ---- Records ------------------------------------------------------------------------

// Texts characters below 27 become blanks, so no text ends early.
QByteArray RegistroArcb(const Ficha& ficha);
// Fields cut to 255 bytes; control characters become blanks.
QByteArray RegistroQrz(const Ficha& ficha);
// Letters above 180 in the code page lose their accent (Ü -> U, ß -> ss); what is left
// above 180 becomes "?", as it would end the field. Control characters become blanks.
QByteArray RegistroHamcall(const Ficha& ficha);
// Exactly 53 bytes; each text cut to its slot.
QByteArray RegistroQslMgr(const RegistroManager& registro);

// ---- Whole callbooks ----------------------------------------------------------------

// carpeta/DATA/CALLBOOK.DAT and carpeta/DATA/QSLMGR.DAT. The manager file starts with one
// empty record, so that every station's first record is above 0; the records of each
// station follow each other, in the order given. A station with managers gets code 18
// (its first record, counted from 0) unless its Ficha has one.
void EscribeArcb(const QString& carpeta, const QList<Ficha>& fichas,
                 const QList<RegistroManager>& managers = {});
// puntoMontaje/CALLBK/CALLBK.DAT, holding the update lock while it writes.
void EscribeQrz(const QString& puntoMontaje, const QList<Ficha>& fichas);
// carpetaHam0/HAMCALL.DAT; a record longer than 2047 bytes is refused.
void EscribeHamcall(const QString& carpetaHam0, const QList<Ficha>& fichas);
// One callbook file of the kind, records as they are given (no checks).
void EscribeCrudo(const QString& fichero, Tipo tipo, const QList<RegistroCrudo>& registros);

// Holds the QRZ callbook's update lock while it lives: QRZInit then answers -1.
class ActualizacionQrz {
public:
    explicit ActualizacionQrz(const QString& puntoMontaje);
    ~ActualizacionQrz();
    ActualizacionQrz(const ActualizacionQrz&) = delete;
    ActualizacionQrz& operator=(const ActualizacionQrz&) = delete;
private:
    int fd_ = -1;
};

// ---- Stations -----------------------------------------------------------------------

struct Manager {
    QString manager;
    QString observaciones;
    QString fecha;  // MMDDYYYY
};

struct Estacion {
    QString indicativo;
    QString nombre, segundoNombre, apellido, sufijo;  // sufijo: JR, III...
    QString lineaAtencion;  // a care-of line, before the street
    QString direccion, ciudad, estado, zip, condado, pais, dxcc;
    QString clase, indicativoAnterior, claseAnterior;
    QString emision, caduca, ultimoCambio, nacimiento;  // YYYYMMDD
    QString latitud, longitud;  // degrees; longitude positive to the west
    QString locator, codArea, zonaHoraria;
    QString telefono, fax, email, url, comentario;
    bool vanity = false;
    QString banderas;  // HamCall flags; empty: "V" for a vanity callsign
    QString tipoTransaccion, idLicencia, frn, tenTen, vanityElegible;
    QList<Manager> managers;
};

Ficha FichaArcb(const Estacion& e);     // codes 1-26 (18 added by EscribeArcb)
Ficha FichaQrz(const Estacion& e);      // fields 0-14, 100-102
Ficha FichaHamcall(const Estacion& e);  // markers 181-217

// The callbook of one kind for these stations; carpeta as for the writers above.
void EscribeCallbook(Tipo tipo, const QString& carpeta, const QList<Estacion>& estaciones);

// n stations with distinct invented callsigns of many countries, the same for the same
// seed.
QList<Estacion> GeneraEstaciones(int n, unsigned semilla = 1);

// ---- The demo -----------------------------------------------------------------------

// A few dozen invented stations of many countries, US ones with state and ZIP, some
// with QSL managers.
QList<Estacion> EstacionesDemo();
// Portable forms that are not in the demo callbooks but whose base callsigns are.
QStringList PortablesDemo();

struct CarpetasDemo {
    QString arcb;     // holds DATA: the DriveCD of "arcb"
    QString qrz;      // holds CALLBK: the DriveCD of "qrz"
    QString hamcall;  // ends in HAM0: the DriveCD of "buck"
};
// carpetaPrograma/callbooks/rac, .../qrzcd and .../HAM0, each holding the demo.
CarpetasDemo EscribeDemos(const QString& carpetaPrograma);

}  // namespace callbookwriter
