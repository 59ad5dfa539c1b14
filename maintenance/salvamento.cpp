// Damaged databases repaired by salvage: the check before a step uses its file, the repair
// under the step's progress window, and what the user and the trace are told of it.
#include "maintenance/mantenimiento.h"
#include "maintenance/wprogreso.h"

#include "platform/db_repair.h"
#include "platform/prompt.h"
#include "shared/modulo.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace mantenimiento {

namespace {

QString Lista(const QStringList& nombres) { return nombres.join(", "); }

// What the repair saved, in the user's language, for the message and the trace alike.
QString TextoReparada(const QString& ruta, const dao::RepairReport& r) {
    // Joins table names for the messages, e.g. {"A", "B"} gives "A, B".
    QStringList ilegibles, incompletas;
    for (const dao::RepairReport::Table& t : r.tables) {
        if (t.unreadable) ilegibles << t.name;
        else if (!t.complete) incompletas << t.name;
    }
    // %1 is the path, %2 the rows saved over all tables, %3 the number of tables in the report.
    QString texto = TextoMantenimiento("BDReparada").arg(ruta).arg(r.Rows()).arg(r.tables.size());
    if (!ilegibles.isEmpty()) texto += " " + TextoMantenimiento("BDTablasIlegibles").arg(Lista(ilegibles));
    if (!incompletas.isEmpty()) texto += " " + TextoMantenimiento("BDTablasIncompletas").arg(Lista(incompletas));
    // The copy's path stands on its own line after its label, e.g. "...were saved.\nThe damaged
    // file is kept as:\n" then r.copy.
    return texto + "\n" + TextoMantenimiento("BDCopiaDanyada") + "\n" + r.copy;
}

}  // namespace

// The schema comes from the program's resources; a name with no resource gives an empty text,
// which RepairInPlace receives as it is.
QString EsquemaDe(const QString& nombre) {
    QFile f(":/esquemas/" + nombre + ".sql");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Irreparable for a file already marked or one the repair could not save, Sana when undamaged,
// Reparada otherwise. An empty claveProgreso shows no window; an empty claveSinElla adds nothing
// to the failure message. A DaoError from the check or the repair reaches the caller.
Salvamento ReparaSiDanyada(const QString& rutina, const QString& ruta, const QString& esquema, const QString& claveProgreso,
                           const QString& claveSinElla) {
    // A file marked before is neither checked nor repaired again, so the user is not told twice.
    if (modulo::EsIrreparable(ruta)) return Salvamento::Irreparable;
    if (!dao::IsDamaged(ruta)) return Salvamento::Sana;
    modulo::Trace(rutina + ": " + ruta + " is damaged; repairing it");
    std::unique_ptr<WProgreso> progreso;
    if (!claveProgreso.isEmpty()) {
        progreso = std::make_unique<WProgreso>();
        progreso->Muestra(TextoMantenimiento(claveProgreso));
    }
    const dao::RepairReport r = dao::RepairInPlace(ruta, EsquemaDe(esquema));
    // The window closes before any message box opens, so it does not linger behind it.
    progreso.reset();
    if (!r.repaired) {
        QString texto = TextoMantenimiento("BDIrreparable").arg(ruta);
        if (!claveSinElla.isEmpty()) texto += " " + TextoMantenimiento(claveSinElla);
        // Marked so the next call returns at the first check.
        modulo::MarcaIrreparable(ruta);
        modulo::Trace(rutina + ": " + texto);
        prompt::MsgBox(texto, prompt::OKOnly, prompt::Critical, TextoMantenimiento("Atencion"));
        return Salvamento::Irreparable;
    }
    // The language lives in the configuration: readable again now.
    if (esquema == "config" && modulo::Estado().Idioma == 0) LeeTextosMantenimiento();
    const QString texto = TextoReparada(ruta, r);
    // Each trace entry stays on one line.
    modulo::Trace(rutina + ": " + QString(texto).replace('\n', ' '));
    prompt::MsgBox(texto, prompt::OKOnly, prompt::Information, TextoMantenimiento("Atencion"));
    return Salvamento::Reparada;
}

bool ReparaAlAbrir(const QString& ruta, const QString& esquema) {
    // Any other schema gets no progress window.
    const QString clave = esquema == "config" ? "ReparandoConfig" : esquema == "log" ? "ReparandoLog" : QString();
    try {
        // Only Irreparable is a failure: a healthy or repaired file may be opened.
        return ReparaSiDanyada(esquema == "config" ? "AbrirConfig" : "AbrirLog", ruta, esquema, clave) !=
               Salvamento::Irreparable;
    } catch (const dao::DaoError& fallo) {
        modulo::Trace("Error" + modulo::NumeroEnTexto(fallo.Number) + " repairing " + ruta + ". " + fallo.Description);
        prompt::MsgBox(fallo.Description, prompt::OKOnly, prompt::Critical, TextoMantenimiento("Atencion"));
        return false;
    }
}

void ReparaIOTA() {
    // The IOTA file lies in the awards folder beside the tables file.
    const QString ruta = QFileInfo(RutaTablas()).absolutePath() + "/awards/iota.mdb";
    if (!QFileInfo(ruta).isFile()) {
        modulo::Trace("ReparaIOTA: " + ruta + " does not exist; nothing to repair");
        return;
    }
    try {
        ReparaSiDanyada("ReparaIOTA", ruta, "iota", "ReparandoIOTA", "BDSinIOTA");
    } catch (const dao::DaoError& fallo) {
        // The file is optional: the program goes on without it rather than ask again.
        const QString texto = fallo.Description + "\n" + TextoMantenimiento("BDSinIOTA");
        // Marked like a failed repair, so later calls skip the file.
        modulo::MarcaIrreparable(ruta);
        modulo::Trace("Error" + modulo::NumeroEnTexto(fallo.Number) + " in ReparaIOTA. " + QString(texto).replace('\n', ' '));
        prompt::MsgBox(texto, prompt::OKOnly, prompt::Critical, TextoMantenimiento("Atencion"));
    }
}

}  // namespace mantenimiento
