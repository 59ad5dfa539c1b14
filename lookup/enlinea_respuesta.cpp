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
// A line of the address; a longer one would hold the window in text layout.
constexpr qsizetype kMaxLineaDireccion = 1000;

// The first `largo` characters, a character outside the BMP kept whole or not at all.
QString Corta(const QString& valor, qsizetype largo) {
    if (valor.size() <= largo) return valor;
    if (largo > 0 && valor.at(largo - 1).isHighSurrogate()) --largo;
    return valor.left(largo);
}

void Pon(QLineEdit* caja, const QString& valor) { caja->setText(Corta(valor, caja->maxLength())); }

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

    Pon(w.TBNombre, tag("fname"));
    Pon(w.TBApellido, tag("name"));
    w.TBCiudad->setText(QString());
    Pon(w.TBZip, tag("zip"));
    Pon(w.TBEstado, tag("state"));
    Pon(w.TBClase, tag("class"));
    Pon(w.TBEmision, tag("efdate"));
    Pon(w.TBCaduca, tag("expdate"));
    Pon(w.TBLongitud, tag("lon"));
    Pon(w.TBLatitud, tag("lat"));
    Pon(w.TBLocator, tag("grid"));
    Pon(w.TBCodArea, tag("AreaCode"));
    Pon(w.TBCondado, tag("county"));
    Pon(w.TBZonaHoraria, tag("GMTOffset"));
    Pon(w.TBFechaNacimiento, tag("born"));
    Pon(w.TBDXCC, tag("land"));
    Pon(w.TBPais, tag("country"));
    Pon(w.TBIndicativoA, tag("p_call"));
    w.TBClaseA->setText(QString());
    w.LVanityCall->hide();
    w.TBComentario->setText(QString());
    w.TBFaxNr->setText(QString());
    // The state and ZIP as their boxes show them (a nine-digit ZIP is ZIP+4 by now).
    auto linea = [](const QString& v) { return Corta(v, kMaxLineaDireccion); };
    QString direccion = linea(tag("fname")) + " " + linea(tag("name")) + CRLF + linea(tag("addr1")) + CRLF + linea(tag("addr2"));
    if (!w.TBEstado->text().isEmpty()) direccion += ", " + linea(w.TBEstado->text());
    if (!w.TBZip->text().isEmpty()) direccion += " " + linea(w.TBZip->text());
    w.TBDireccion->setPlainText(direccion);
    Pon(w.TBeMail, tag("email"));
    Pon(w.TBUltCambio, tag("moddate"));
    for (QLineEdit* c : {w.TBTranType, w.TBLicId, w.TBFRN}) c->setText(QString());
    w.LVanityElig->setText(QString());
    w.TBTelefono->setText(QString());
    Pon(w.TBURL, tag("url"));
    w.TBTenTen->setText(QString());
    Pon(w.TBiota, tag("iota"));
    w.TBnomIOTA->setText(QString());
    w.TBnomIOTA->setText(NombreIOTA(w, w.TBiota->text()));
    w.LByMail->setText(BanderaQSL(tag("mqsl")));
    w.LeQSL->setText(BanderaQSL(tag("eqsl")));
    w.LLOTW->setText(BanderaQSL(tag("lotw")));
    Pon(w.TBzCQ, tag("cqzone"));
    Pon(w.TBzITU, tag("ituzone"));
    w.InicializaGridManager();

    modulocb::EstadoCB& cb = modulocb::Estado();
    cb.UrlBio = tag("bio");
    cb.UrlImagen = tag("image");
    if (!cb.UrlBio.isEmpty() || !cb.UrlImagen.isEmpty()) w.TimerBio->start();

    const QString manager = Corta(tag("qslmgr"), w.TBManager1->maxLength());
    if (!manager.isEmpty()) {
        w.AnyadeFilaGrid(manager + "\t\t");
        w.TBManager1->setText(manager);
    }
}

}  // namespace enlinea
