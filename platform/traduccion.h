// Qt's own texts, the buttons of a message box and the file picker, in the program's
// language, from the translations Qt ships (Debian's qt6-translations-l10n).
#pragma once

#include <QLocale>

namespace traduccion {

// Installs Qt's translation for the language, in place of the one installed before; an
// English language needs none. False when none is found (Qt's texts then stay English).
bool TraduceQt(const QLocale& idioma);

}  // namespace traduccion
