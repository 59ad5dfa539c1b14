// Secrets kept for the user: the desktop's secret store (the Secret Service of GNOME
// Keyring, KWallet and the like, through QtKeychain), and a file of last resort for a
// desktop where none answers.
//
// - An entry is keyed by a service name and an account; accounts match without regard
//   to letter case (as user names do on the services), so the store's key is the
//   account in lower case.
// - The store "does not answer" when it cannot be reached at all: no session bus, no
//   secret service on it, no usable collection, or no reply within EsperaMs(). A store
//   that answers "not found" or refuses access has answered: the file is not used then.
// - The file is $XDG_CONFIG_HOME/bralto/secretos (~/.config when the variable is unset):
//   its folder is made for the user alone (0700) and the file is readable by the user
//   alone (0600); it is rewritten whole through a new file and a rename, and a file found
//   with wider rights is narrowed before it is read.
// - Lee asks the store first and the file after. An entry found in the file while the
//   store answers is moved into the store. Guarda writes into the store and then drops
//   the file's entry of the same key; only when the store does not answer does the
//   value go to the file. Borra removes the entry from both.
// - Values never reach an error text.
#pragma once

#include <QString>

namespace secretos {

enum class Lugar { Ninguno, Almacen, Fichero };

struct Resultado {
    // Lee: where the value was found. Guarda: where it went. Borra: Almacen when the
    // store answered. Ninguno: not found, or kept nowhere (see the errors).
    Lugar lugar = Lugar::Ninguno;
    QString valor;         // Lee: the value; empty when none
    QString errorAlmacen;  // why the store did not answer or refused; empty when it served
    QString errorFichero;  // why the file could not be read or written; empty otherwise
    bool almacenResponde = false;
};

Resultado Lee(const QString& servicio, const QString& cuenta);
Resultado Guarda(const QString& servicio, const QString& cuenta, const QString& valor);
Resultado Borra(const QString& servicio, const QString& cuenta);

// The file of last resort.
QString Fichero();
// How long a request to the store may take (ms). Long by default: unlocking a keyring
// asks the user for its password.
int& EsperaMs();

}  // namespace secretos
