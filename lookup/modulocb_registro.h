// The settings record of table Bralto: the callbook source, the proxy and the on-line
// account (the callbook settings of modulocb.h), and the main window's place. The
// start-up and the data-source dialog read and save it here only. (The place the window
// leaves at the program's end is FinBralto's, lookup/salir.h.)
//
// A table without its record is told (AvisaSinRegistro); reading it then ends the
// program (SalirPrograma), saving leaves that to its caller.
#pragma once

#include <QString>

#include <optional>

namespace modulocb {

struct RegistroBralto {
    // Read: a field that is Null stays unset. Saved: an unset field keeps what the table holds.
    std::optional<QString> DriveCD, Origen, CB;
    std::optional<bool> UsarProxy;
    std::optional<QString> Proxy;
    std::optional<qint64> Puerto;
    std::optional<QString> Usuario;
    // Empty but for a password an older version left there (lookup/clave_enlinea.h).
    std::optional<QString> Password;
    // The window's place and size in twips, stored single-precision.
    std::optional<double> PosX, PosY, Alto, Ancho;
};

RegistroBralto LeeRegistroBralto();
// Writes the fields that are set; false, told, when the table has no record.
bool GuardaRegistroBralto(const RegistroBralto& r);
// The message "Configuration data record not found" (title "Configuration error"), for
// this table or another settings table without its record.
void AvisaSinRegistro();

}  // namespace modulocb
