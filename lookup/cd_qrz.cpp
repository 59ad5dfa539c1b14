// The QRZ CD: the library keeps the found record and hands it out one field at a time
// through the shared buffer.
#include "lookup/cd_fuentes.h"

#include "lookup/libcallbook.h"
#include "lookup/modulocb.h"
#include "lookup/modulocb_cd.h"
#include "lookup/registros.h"
#include "lookup/wprincipal.h"
#include "platform/prompt.h"
#include "shared/modulo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace cd {

namespace {

constexpr qint16 kSinDatos = 0;
constexpr qint16 kEnUso = -1;
constexpr qint16 kNoEncontrado = 0;
constexpr qint16 kTamanoEmail = 128;

const QString CRLF = QStringLiteral("\r\n");

QString& BufferQRZ() {
    QString& b = registros::Module1().BufferQRZ;
    if (b.size() < libcallbook::LongBufferQRZ) b = QString(libcallbook::LongBufferQRZ, QChar(0));
    return b;
}

void Critico(const QString& texto) {
    prompt::MsgBox(texto, prompt::OKOnly, prompt::Critical, modulo::TextoIdioma("Atencion"));
}

void MuestraRegistro(WPrincipal& w, const QString& indicativo) {
    auto campo = [](qint16 n) { return registros::LeeCampoQRZ(n); };

    w.TBApellido->setText(campo(1));
    w.TBCiudad->setText(campo(9));
    w.TBZip->setText(campo(11));
    w.TBEstado->setText(campo(10));
    w.TBClase->setText(campo(12));
    w.TBEmision->setText(campo(6));
    w.TBCaduca->setText(campo(7));
    for (QLineEdit* c : {w.TBLongitud, w.TBLatitud, w.TBLocator, w.TBCodArea, w.TBCondado, w.TBZonaHoraria})
        c->setText(QString());
    w.TBFechaNacimiento->setText(campo(5));
    w.TBDXCC->setText(QString());
    w.TBPais->setText(QString());
    w.TBIndicativoA->setText(campo(13));
    w.TBClaseA->setText(campo(14));
    w.LVanityCall->hide();
    w.TBComentario->setText(QString());
    w.TBFaxNr->setText(QString());
    w.TBNombre->setText(campo(3));
    const QString linea1 = campo(100);
    const QString calle = campo(8);
    w.TBDireccion->setPlainText(linea1 + CRLF + calle + CRLF + campo(101));

    // Field 2 is "." when the CD holds an address for the station.
    qint16 longitud = 0;
    QString& buffer = BufferQRZ();
    if (libcallbook::QRZField(2, buffer, longitud) != libcallbook::Llamada::Hecha) {
        return modulocb::MensajeLibreriaNoCargada();
    }
    if (buffer.startsWith('.') && longitud > 0) {
        qint32 r = 0;
        if (libcallbook::QRZGetEmail(indicativo, buffer, kTamanoEmail, r) != libcallbook::Llamada::Hecha) {
            return modulocb::MensajeLibreriaNoCargada();
        }
        registros::Module1().LongQRZ = qint16(r);
        const qint16 lon = registros::Module1().LongQRZ;
        w.TBeMail->setText(lon < 1 ? QString() : buffer.left(lon - 1));
    } else {
        w.TBeMail->setText(QString());
    }

    for (QLineEdit* c : {w.TBUltCambio, w.TBTranType, w.TBLicId, w.TBFRN, w.TBTelefono, w.TBURL, w.TBTenTen})
        c->setText(QString());
    w.LVanityElig->setText(QString());
    w.InicializaGridManager();
}

}  // namespace

void BuscaQrz(WPrincipal& w, const QString& indicativo) {
    const QString drive = modulocb::Estado().DriveCD;
    qint16 r = 0;
    if (libcallbook::QRZInit(drive, r) != libcallbook::Llamada::Hecha) return modulocb::MensajeLibreriaNoCargada();
    if (r == kSinDatos) {
        return Critico(modulo::TextoIdioma("BRTErrorDLL") + " (" + drive + " - " + modulo::TextoIdioma("NoQRZdata") +
                       ")" + CRLF + modulo::TextoIdioma("ZarnCompruebe"));
    }
    if (r == kEnUso) return Critico(modulo::TextoIdioma("BRTErrorDLLenUso"));

    QString enviado = indicativo;
    if (libcallbook::QRZSearch(1, enviado, "", "", BufferQRZ(), 1, r) != libcallbook::Llamada::Hecha)
        return modulocb::MensajeLibreriaNoCargada();
    if (r == kNoEncontrado) {
        const QString base = PasaAIndicativoBase(w, indicativo);
        if (!base.isEmpty()) {
            enviado = base;
            if (libcallbook::QRZSearch(1, enviado, "", "", BufferQRZ(), 1, r) != libcallbook::Llamada::Hecha)
                return modulocb::MensajeLibreriaNoCargada();
        }
    }
    if (r == kNoEncontrado) return w.LimpiaCampos();
    MuestraRegistro(w, enviado);
}

}  // namespace cd
