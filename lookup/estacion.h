// A station as one lookup gives it: what the main window's result boxes, QSL routes,
// managers grid and biography download take from a callbook. The sources' decoders fill
// it from their records and answers without a window; lookup/muestra_estacion.h shows it.
//
// - Each part is named as the control it goes to (Nombre: TBNombre, ByMail: LByMail)
//   and holds that control's whole text. A part left unset is one the source does not
//   give: its control keeps what it holds (a change of the callsign has emptied it).
// - Values are as the boxes are to take them: a source cuts what would not fit a box
//   (kLargoCaja). The boxes' own change handling still runs when they are shown (a
//   nine-digit ZIP becomes ZIP+4 there); a value a source builds from another part takes
//   that part as its box shows it (ZipMostrado).
#pragma once

#include "lookup/registros.h"

#include <QList>
#include <QString>

#include <optional>

namespace estacion {

// The characters a one-line result box holds (QLineEdit's own limit).
inline constexpr qsizetype kLargoCaja = 32767;

// The ZIP code as its box shows it: nine characters become the first five, "-" and the
// last four (ZIP+4); any other text stays.
inline QString ZipMostrado(const QString& zip) { return zip.size() == 9 ? zip.left(5) + "-" + zip.right(4) : zip; }

struct Estacion {
    using Texto = std::optional<QString>;

    // Tab 0: personal data and address.
    Texto Nombre, Apellido, Direccion, Ciudad, Zip, Estado, Pais, FechaNacimiento, TenTen, Comentario, Telefono,
        FaxNr, eMail, URL;
    // Tab 0, the location frame.
    Texto Latitud, Longitud, Locator, CodArea, zCQ, zITU, ZonaHoraria, DXCC, Condado, iota, nomIOTA;

    // Tab 1: the captions of the QSL routes.
    Texto ByMail, eQSL, LoTW;
    // Tab 1: the QSL managers. Set: the grid is reset and takes these rows, TBManager1
    // and TBManager2 the first and the second manager.
    struct ManagersQSL {
        QList<registros::FilaManager> filas;
        QString manager1, manager2;
        // A source's one manager (its callsign alone on its row); none when it is empty.
        static ManagersQSL Uno(const QString& manager) {
            if (manager.isEmpty()) return {};
            return {{{manager, QString(), QString()}}, manager, QString()};
        }
    };
    std::optional<ManagersQSL> Managers;

    // Tab 2: licence.
    Texto Clase, Emision, Caduca, UltCambio, IndicativoA, ClaseA, TranType, LicId, FRN;
    std::optional<bool> VanityCall;  // the "(Vanity call)" label shows
    Texto VanityElig;                // the caption of LVanityElig

    // Tab 3: the biography page and the picture that the on-line answer names (UrlBio and
    // UrlImagen of the callbook module); set, they are fetched after the lookup when
    // either is not empty.
    struct Biografia {
        QString pagina, imagen;
    };
    std::optional<Biografia> Bio;
};

}  // namespace estacion
