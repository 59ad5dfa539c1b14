// The QRZ CD: the library keeps the found record and hands it out one field at a time
// through the shared buffer.
#include "lookup/cd_fuentes.h"

#include "lookup/libcallbook.h"
#include "lookup/modulocb.h"
#include "lookup/modulocb_cd.h"
#include "lookup/registros.h"
#include "platform/prompt.h"
#include "shared/modulo.h"

namespace cd {

namespace {

// The same 0 means different things: no CD data for QRZInit and no record for QRZSearch. A -1 from
// QRZInit means the library is in use.
constexpr qint16 kSinDatos = 0;
constexpr qint16 kEnUso = -1;
constexpr qint16 kNoEncontrado = 0;
constexpr qint16 kTamanoEmail = 128;

const QString CRLF = QStringLiteral("\r\n");

// The one buffer kept in Module1 that the library writes into. A shorter one is replaced by
// LongBufferQRZ zero characters and a longer one is kept; the reference lets each call work on
// that same buffer.
QString& BufferQRZ() {
    QString& b = registros::Module1().BufferQRZ;
    if (b.size() < libcallbook::LongBufferQRZ) b = QString(libcallbook::LongBufferQRZ, QChar(0));
    return b;
}

void Critico(const QString& texto) {
    prompt::MsgBox(texto, prompt::OKOnly, prompt::Critical, modulo::TextoIdioma("Atencion"));
}

// The station's e-mail address, asked for after the record's fields; none when the
// library could not be had.
std::optional<QString> Correo(const QString& indicativo) {
    // Field 2 is "." when the CD holds an address for the station.
    qint16 longitud = 0;
    QString& buffer = BufferQRZ();
    // None only when a library call fails; an empty address when field 2 does not start with "."
    // or has no length.
    if (libcallbook::QRZField(2, buffer, longitud) != libcallbook::Llamada::Hecha) return std::nullopt;
    if (!buffer.startsWith('.') || longitud <= 0) return QString();
    qint32 r = 0;
    if (libcallbook::QRZGetEmail(indicativo, buffer, kTamanoEmail, r) != libcallbook::Llamada::Hecha)
        return std::nullopt;
    // The length counts one character more than the address: r = 15 gives buffer.left(14), and
    // anything below 1 gives the empty text.
    registros::Module1().LongQRZ = qint16(r);
    const qint16 lon = registros::Module1().LongQRZ;
    return lon < 1 ? QString() : buffer.left(lon - 1);
}

void MuestraRegistro(Ventana& v, const QString& indicativo) {
    // Fields first, then the e-mail: Correo reuses the shared buffer, so the address calls must
    // come after the record's fields are read.
    estacion::Estacion e = EstacionQrz(registros::LeeCampoQRZ);
    const std::optional<QString> correo = Correo(indicativo);
    if (!correo) {
        // The record's own fields were in their boxes before the library failed.
        v.Muestra(e);
        return modulocb::MensajeLibreriaNoCargada();
    }
    e.eMail = *correo;
    // The HamCall-only parts are emptied and Managers is set but empty, so every box the window
    // fills is overwritten.
    SinCamposHamcall(e);
    // This CD gives no QSL managers.
    e.Managers.emplace();
    v.Muestra(e);
}

}  // namespace

// Each field is asked of campo once, in this fixed order, so the library calls keep their
// sequence. The address is the first line, the street and a third line joined by CRLF, and the
// parts this CD lacks are emptied.
estacion::Estacion EstacionQrz(const std::function<QString(qint16)>& campo) {
    estacion::Estacion e;
    e.Apellido = campo(1);
    e.Ciudad = campo(9);
    e.Zip = campo(11);
    e.Estado = campo(10);
    e.Clase = campo(12);
    e.Emision = campo(6);
    e.Caduca = campo(7);
    for (estacion::Estacion::Texto* vacio :
         {&e.Longitud, &e.Latitud, &e.Locator, &e.CodArea, &e.Condado, &e.ZonaHoraria, &e.DXCC, &e.Pais, &e.Comentario,
          &e.FaxNr})
        *vacio = QString();
    e.FechaNacimiento = campo(5);
    e.IndicativoA = campo(13);
    e.ClaseA = campo(14);
    e.VanityCall = false;
    e.Nombre = campo(3);
    const QString linea1 = campo(100);
    const QString calle = campo(8);
    e.Direccion = linea1 + CRLF + calle + CRLF + campo(101);
    return e;
}

void BuscaQrz(Ventana& v, const QString& indicativo) {
    const QString drive = modulocb::Estado().DriveCD;
    qint16 r = 0;
    // A library that cannot be loaded is reported. r = 0 (no QRZ data on the drive) and r = -1
    // (library in use) are shown as critical messages and end the lookup.
    if (libcallbook::QRZInit(drive, r) != libcallbook::Llamada::Hecha) return modulocb::MensajeLibreriaNoCargada();
    if (r == kSinDatos) {
        return Critico(modulo::TextoIdioma("BRTErrorDLL") + " (" + drive + " - " + modulo::TextoIdioma("NoQRZdata") +
                       ")" + CRLF + modulo::TextoIdioma("ZarnCompruebe"));
    }
    if (r == kEnUso) return Critico(modulo::TextoIdioma("BRTErrorDLLenUso"));

    // enviado ends up holding the callsign that matched, the base one after a retry, and the
    // e-mail address is asked for with it.
    QString enviado = indicativo;
    if (libcallbook::QRZSearch(1, enviado, "", "", BufferQRZ(), 1, r) != libcallbook::Llamada::Hecha)
        return modulocb::MensajeLibreriaNoCargada();
    if (r == kNoEncontrado) {
        const QString base = PasaAIndicativoBase(v, indicativo);
        if (!base.isEmpty()) {
            enviado = base;
            if (libcallbook::QRZSearch(1, enviado, "", "", BufferQRZ(), 1, r) != libcallbook::Llamada::Hecha)
                return modulocb::MensajeLibreriaNoCargada();
        }
    }
    // Not found after the retry, or with no "/" to retry on, empties the results.
    if (r == kNoEncontrado) return v.Vacia();
    MuestraRegistro(v, enviado);
}

}  // namespace cd
