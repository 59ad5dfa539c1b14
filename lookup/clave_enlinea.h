// Where the on-line service's password lives: the desktop's secret store, keyed by the
// service and the user name (platform/secretos.h), never table Bralto, whose Password
// field stays empty. Where no secret store answers, the password is kept in a file that
// only the user can read, and the user is told so once per run.
#pragma once

#include <QString>

namespace clave {

// The service under which the password is kept.
inline const QString Servicio = QStringLiteral("Bralto QRZ on-line");

// The password of `usuario`, for the start-up and the data-source dialog. `enTabla` is
// the Password field of table Bralto: a password that an older version left there in the
// clear is moved to the store and the field is emptied, once it is safe there (while it
// is not, the field keeps it). No user and no clear password: empty, and no store is asked.
// The field is cleared with the engine's secure delete as soon as the password is kept,
// and the notice of where it went waits for AvisaPendiente, so that nothing holds the
// start-up (and the command link) up.
QString Lee(const QString& usuario, const QString& enTabla);

// Shows the notice that Lee left for the main window, if any. Called once the window is up.
void AvisaPendiente();

// Keeps the password of `usuario`; an empty one is forgotten. False, after a message
// saying why, when it could be kept nowhere.
bool Guarda(const QString& usuario, const QString& password);

}  // namespace clave
