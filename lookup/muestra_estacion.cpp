/*
 * Writes a station's parts into the main window: boxes, labels, the manager grid and the biography
 * download state. Each part is an optional text, and it is written only when it holds a value. The
 * two Pon helpers do the writing, and Muestra calls them in a fixed order, so each box's change
 * handling runs in that order. The grid is rebuilt only when managers are present. The biography
 * timer starts only when a page or image address is set.
 */
#include "lookup/muestra_estacion.h"

#include "lookup/modulocb.h"
#include "lookup/wprincipal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <initializer_list>
#include <utility>

namespace estacion {

namespace {

using Cajas = std::initializer_list<std::pair<QLineEdit*, const Estacion::Texto*>>;

// An empty box is not given the empty text again: nothing would change (Qt raises no
// change for it) and Qt would lay its text out anew.
void Pon(const Cajas& cajas) {
    // A part without a value leaves its box untouched; an empty value is skipped only when the box
    // is empty too, so an empty value still clears a box that holds text.
    for (const auto& [caja, valor] : cajas)
        if (*valor && !(valor->value().isEmpty() && caja->text().isEmpty())) caja->setText(**valor);
}

// A label takes every set value, an empty one too, since a label raises no change handling.
void Pon(QLabel* etiqueta, const Estacion::Texto& valor) {
    if (valor) etiqueta->setText(*valor);
}

}  // namespace

void Muestra(WPrincipal& w, const Estacion& e) {
    Pon({{w.TBNombre, &e.Nombre},
         {w.TBApellido, &e.Apellido},
         {w.TBCiudad, &e.Ciudad},
         {w.TBZip, &e.Zip},
         {w.TBEstado, &e.Estado},
         {w.TBClase, &e.Clase},
         {w.TBEmision, &e.Emision},
         {w.TBCaduca, &e.Caduca},
         {w.TBLongitud, &e.Longitud},
         {w.TBLatitud, &e.Latitud},
         {w.TBLocator, &e.Locator},
         {w.TBCodArea, &e.CodArea},
         {w.TBCondado, &e.Condado},
         {w.TBZonaHoraria, &e.ZonaHoraria},
         {w.TBFechaNacimiento, &e.FechaNacimiento},
         {w.TBDXCC, &e.DXCC},
         {w.TBPais, &e.Pais},
         {w.TBIndicativoA, &e.IndicativoA},
         {w.TBClaseA, &e.ClaseA}});
    // An unset part keeps the label's visibility as it was.
    if (e.VanityCall) w.LVanityCall->setVisible(*e.VanityCall);
    Pon({{w.TBComentario, &e.Comentario}, {w.TBFaxNr, &e.FaxNr}});
    // Every write of the address raises its change, an empty one too.
    if (e.Direccion) w.TBDireccion->setPlainText(*e.Direccion);
    Pon({{w.TBeMail, &e.eMail},
         {w.TBUltCambio, &e.UltCambio},
         {w.TBTranType, &e.TranType},
         {w.TBLicId, &e.LicId},
         {w.TBFRN, &e.FRN}});
    Pon(w.LVanityElig, e.VanityElig);
    Pon({{w.TBTelefono, &e.Telefono},
         {w.TBURL, &e.URL},
         {w.TBTenTen, &e.TenTen},
         {w.TBiota, &e.iota},
         {w.TBnomIOTA, &e.nomIOTA}});
    Pon(w.LByMail, e.ByMail);
    Pon(w.LeQSL, e.eQSL);
    Pon(w.LLOTW, e.LoTW);
    Pon({{w.TBzCQ, &e.zCQ}, {w.TBzITU, &e.zITU}});

    // The grid is emptied and refilled with one row per manager in the managers' order, then the
    // two manager boxes follow.
    if (e.Managers) {
        w.InicializaGridManager();
        for (const registros::FilaManager& f : e.Managers->filas) w.AnyadeFilaGrid(f.TextoGrid());
        // The two names become set Texto values, so both boxes are always written here and an
        // empty name clears its box.
        const Estacion::Texto primero = e.Managers->manager1, segundo = e.Managers->manager2;
        Pon({{w.TBManager1, &primero}, {w.TBManager2, &segundo}});
    }
    // Both addresses replace the last station's, even when empty; the download timer starts only
    // if at least one of them is set.
    if (e.Bio) {
        modulocb::EstadoCB& cb = modulocb::Estado();
        cb.UrlBio = e.Bio->pagina;
        cb.UrlImagen = e.Bio->imagen;
        if (!cb.UrlBio.isEmpty() || !cb.UrlImagen.isEmpty()) w.TimerBio->start();
    }
}

}  // namespace estacion
