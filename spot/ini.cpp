// Pexwin's readers of the two database paths in the logging program's INI file.
#include "spot/module1.h"

#include "platform/fin.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "shared/modulo.h"

namespace module1 {

namespace {

// The path of key clave; nothing after the failure message.
std::optional<QString> LeeRuta(const QString& clave) {
    const QString valor = ini::GetPrivateProfileString("STARTUP", clave, "?", 1024, FicheroIni());
    if (valor.isEmpty() || valor.startsWith(u'?')) {
        prompt::MsgBox("Error accessing the INI file: " + FicheroIni() + "\r\n" + "Please report it to the author",
                       prompt::OKOnly, prompt::Critical, "Warning !");
        return std::nullopt;
    }
    // A value beginning with "/" starts at the root; only one without a folder part is a
    // file of the program folder.
    if (valor.startsWith(u'/') || !modulo::ExtraeCarpeta(valor).isEmpty()) return valor;
    return paths::CarpetaPrograma() + "/" + valor;
}

}  // namespace

QString FicheroIni() { return paths::CarpetaPrograma() + "/Doruna.ini"; }

QString LeeIniConfig() { return LeeRuta("LastOpenConfig").value_or(paths::CarpetaPrograma() + "/config.mdb"); }

QString LeeIniLog() {
    const std::optional<QString> ruta = LeeRuta("LastOpenLog");
    if (!ruta) fin::Termina(0, "LeeIniLog");
    return *ruta;
}

}  // namespace module1
