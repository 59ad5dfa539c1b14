// The station of an on-line answer into the result boxes: the tags of its Callsign
// block, the IOTA name, the QSL flags and the QSL manager.
#include "lookup/enlinea.h"

#include "lookup/modulocb.h"
#include "lookup/wprincipal.h"
#include "shared/modulo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

namespace enlinea {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The IOTA reference's name, empty when there is no IOTA database or no such row.
QString NombreIOTA(WPrincipal& w, const QString& referencia) {
    if (referencia.isEmpty() || !w.HayIOTA) return {};
    try {
        dao::Recordset rs =
            w.dbIOTA.OpenRecordset(QStringLiteral("SELECT Description FROM \"References\" WHERE Code = ?"), {referencia});
        return rs.Eof() ? QString() : rs.Fields(0).Value().toString();
    } catch (const dao::DaoError&) {
        return {};
    }
}

}  // namespace

QString BanderaQSL(const QString& valor) {
    bool numero = false;
    const double v = valor.trimmed().toDouble(&numero);
    if (numero && v == 0) return modulo::TextoIdioma("YdComplNO");
    if (numero && v == 1) return modulo::TextoIdioma("YdComplSI");
    return QStringLiteral("??");
}

void MuestraEstacion(WPrincipal& w, const QString& bloque) {
    auto tag = [&bloque](const char* nombre) { return modulo::ValorEtiquetaXML(QString::fromLatin1(nombre), bloque); };

    w.TBNombre->setText(tag("fname"));
    w.TBApellido->setText(tag("name"));
    w.TBCiudad->setText(QString());
    w.TBZip->setText(tag("zip"));
    w.TBEstado->setText(tag("state"));
    w.TBClase->setText(tag("class"));
    w.TBEmision->setText(tag("efdate"));
    w.TBCaduca->setText(tag("expdate"));
    w.TBLongitud->setText(tag("lon"));
    w.TBLatitud->setText(tag("lat"));
    w.TBLocator->setText(tag("grid"));
    w.TBCodArea->setText(tag("AreaCode"));
    w.TBCondado->setText(tag("county"));
    w.TBZonaHoraria->setText(tag("GMTOffset"));
    w.TBFechaNacimiento->setText(tag("born"));
    w.TBDXCC->setText(tag("land"));
    w.TBPais->setText(tag("country"));
    w.TBIndicativoA->setText(tag("p_call"));
    w.TBClaseA->setText(QString());
    w.LVanityCall->hide();
    w.TBComentario->setText(QString());
    w.TBFaxNr->setText(QString());
    // The state and ZIP as their boxes show them (a nine-digit ZIP is ZIP+4 by now).
    QString direccion = tag("fname") + " " + tag("name") + CRLF + tag("addr1") + CRLF + tag("addr2");
    if (!w.TBEstado->text().isEmpty()) direccion += ", " + w.TBEstado->text();
    if (!w.TBZip->text().isEmpty()) direccion += " " + w.TBZip->text();
    w.TBDireccion->setPlainText(direccion);
    w.TBeMail->setText(tag("email"));
    w.TBUltCambio->setText(tag("moddate"));
    for (QLineEdit* c : {w.TBTranType, w.TBLicId, w.TBFRN}) c->setText(QString());
    w.LVanityElig->setText(QString());
    w.TBTelefono->setText(QString());
    w.TBURL->setText(tag("url"));
    w.TBTenTen->setText(QString());
    w.TBiota->setText(tag("iota"));
    w.TBnomIOTA->setText(QString());
    w.TBnomIOTA->setText(NombreIOTA(w, w.TBiota->text()));
    w.LByMail->setText(BanderaQSL(tag("mqsl")));
    w.LeQSL->setText(BanderaQSL(tag("eqsl")));
    w.LLOTW->setText(BanderaQSL(tag("lotw")));
    w.TBzCQ->setText(tag("cqzone"));
    w.TBzITU->setText(tag("ituzone"));
    w.InicializaGridManager();

    modulocb::EstadoCB& cb = modulocb::Estado();
    cb.UrlBio = tag("bio");
    cb.UrlImagen = tag("image");
    if (!cb.UrlBio.isEmpty() || !cb.UrlImagen.isEmpty()) w.TimerBio->start();

    const QString manager = tag("qslmgr");
    if (!manager.isEmpty()) {
        w.AnyadeFilaGrid(manager + "\t\t");
        w.TBManager1->setText(manager);
    }
}

}  // namespace enlinea
