// The callbook module: the callbook settings of table Bralto and the run-time values of
// the lookup, in one state object so a test can start from a fresh one.
#pragma once

#include <QString>

namespace modulocb {

struct EstadoCB {
    // Settings (one record of table Bralto), loaded at start-up, written by WConfig.
    QString DriveCD;   // callbook folder (a mount point or folder path)
    QString CB;        // "arcb", "qrz" or "buck"
    QString Origen;    // "CD" or "IN"
    bool UsarProxy = false;
    QString Proxy;
    int Puerto = 0;
    QString Usuario;
    QString Password;

    // Run-time values.
    bool Cargando = false;  // while the Load of WPrincipal or WConfig runs
    QString SesionQrz;      // on-line session key, empty when none
    QString UrlBio;
    QString UrlImagen;
    // The user has been told that the on-line password went to a file, not to a secret store.
    bool AvisoFicheroClave = false;
    // That notice, when the start-up moved the password: it waits for the main window.
    QString AvisoClavePendiente;
};

EstadoCB& Estado();
void ReiniciaEstado();

// The format check of the Radio Amateur Call Book CD at `ruta`; true unless it reported
// a rejected format or a library error.
bool CompruebaFormatoCB(const QString& ruta);

}  // namespace modulocb
