// The maintenance's language texts, read before the start-up has read the language.
#include "maintenance/mantenimiento.h"

#include "shared/modulo.h"


namespace mantenimiento {

namespace {

// Every key the maintenance shows, with the text it shows when the tables lack it: its
// own texts of the repair in the three languages (Spanish, English, Catalan), since the
// tables file may be the damaged one; the logging program's in English.
const struct {
    const char* clave;
    const char* ingles;
    const char* espanyol = nullptr;
    const char* catalan = nullptr;
} kTextos[] = {
    {"BRTWPrincipal", "Bralto"},
    {"NoResp", "Bralto - No answer from the server"},
    {"Atencion", "Attention"},
    {"Archivo", "File"},
    {"EnUso", "in use"},
    {"QuiereReintentar?", "Do you want to retry?"},
    {"ActualizDirecc", "Updating the address book..."},
    {"ActualizLocators", "Updating the locator and entity statistics..."},
    {"ReparandoDirecc", "Repairing the address book database..."},
    {"CompactandoDirecc", "Compacting the address book database..."},
    {"ReparandoLog", "Repairing the log database..."},
    {"CompactandoLog", "Compacting the log database..."},
    {"ReparandoConfig", "Repairing the configuration database..."},
    {"CompactandoConfig", "Compacting the configuration database..."},
    {"ReparandoTablas", "Repairing the tables database..."},
    {"CompactandoTablas", "Compacting the tables database..."},
    {"ReparandoWork", "Repairing the work database..."},
    {"CompactandoWork", "Compacting the work database..."},
    {"ReparandoVHF", "Repairing the VHF database..."},
    {"ReparandoIOTA", "Repairing the IOTA database...", "Reparando la base de datos de IOTA...",
     "Reparant la base de dades d'IOTA..."},
    {"BDReparada", "The database %1 was damaged and has been repaired: %2 rows of %3 tables were saved.",
     "La base de datos %1 estaba dañada y se ha reparado: se han salvado %2 registros de %3 tablas.",
     "La base de dades %1 estava malmesa i s'ha reparat: s'han salvat %2 registres de %3 taules."},
    {"BDTablasIlegibles", "No row could be read from: %1.", "No se ha podido leer ningún registro de: %1.",
     "No s'ha pogut llegir cap registre de: %1."},
    {"BDTablasIncompletas", "Rows may have been lost from: %1.", "Puede que se hayan perdido registros de: %1.",
     "Potser s'han perdut registres de: %1."},
    {"BDCopiaDanyada", "The damaged file is kept as:", "El fichero dañado se guarda como:",
     "El fitxer malmès es guarda com a:"},
    {"BDIrreparable",
     "The database %1 is damaged and cannot be repaired: nothing could be read from it. It is left as it was.",
     "La base de datos %1 está dañada y no se puede reparar: no se ha podido leer nada de ella. Se deja tal como "
     "estaba.",
     "La base de dades %1 està malmesa i no es pot reparar: no se n'ha pogut llegir res. Es deixa tal com estava."},
    {"BDSinIOTA", "Bralto goes on without it: it shows no IOTA names.",
     "Bralto sigue sin ella: no muestra nombres de IOTA.", "Bralto continua sense ella: no mostra noms d'IOTA."},
    {"BDSinTablas", "Bralto cannot work without it and ends.", "Bralto no puede funcionar sin ella y termina.",
     "Bralto no pot funcionar sense ella i acaba."},
};

// A database only read here; a file in write-ahead-log mode may need the plain open.
dao::Database Lee(dao::Workspace& ws, const QString& ruta) {
    try {
        return ws.OpenDatabase(ruta, false, true);
    } catch (const dao::DaoError&) {
        return ws.OpenDatabase(ruta, false);
    }
}

// The language the start-up will read, and the user's language file; English (2) when
// it has not been chosen yet or cannot be read.
std::pair<int, QString> IdiomaConfigurado(dao::Workspace& ws) {
    modulo::EstadoModulo& e = modulo::Estado();
    if (e.Idioma != 0) return {e.Idioma, QString()};
    try {
        dao::Database config = e.dbConfig.IsOpen() ? e.dbConfig : Lee(ws, modulo::LeeIniConfig());
        dao::Recordset rs = config.OpenRecordset("SELECT Idioma, FicIdioma FROM Configuracion;");
        if (rs.Eof()) return {2, QString()};
        const QVariant idioma = rs.Fields(0).Value();
        const int n = idioma.isNull() ? 2 : idioma.toInt();
        return {n >= 1 && n <= 4 ? n : 2, rs.Fields(1).Value().toString()};
    } catch (const dao::DaoError&) {
        return {2, QString()};
    }
}

void Busca(dao::Database& db, const QString& tabla, QHash<QString, QString>& textos) {
    for (const auto& t : kTextos) {
        const QString clave = QString::fromLatin1(t.clave);
        if (textos.contains(clave)) continue;
        dao::Recordset rs = db.OpenRecordset("SELECT Texto FROM " + tabla + " WHERE Nombre = ?", {clave});
        if (!rs.Eof() && !rs.Fields(0).IsNull()) textos.insert(clave, rs.Fields(0).Value().toString());
    }
}

}  // namespace

void LeeTextosMantenimiento() {
    QHash<QString, QString> textos;
    dao::Workspace ws = dao::DBEngine::Instance().CreateWorkspace("BraltoTextos", "admin", "", 2);
    const auto [idioma, ficIdioma] = IdiomaConfigurado(ws);
    // Qt's own buttons speak the same language as the texts, before the start-up sets it.
    if (modulo::Estado().Idioma == 0) modulo::TraduceQt(idioma);
    static const char* const tablas[] = {"", "Espanyol", "Ingles", "Catalan", "Ingles"};
    try {
        if (idioma == 4) {
            dao::Database propio = Lee(ws, ficIdioma.isEmpty() ? modulo::Estado().dbIdioma.Name() : ficIdioma);
            Busca(propio, "Language", textos);
        }
    } catch (const dao::DaoError&) {
    }
    try {
        dao::Database tablasDb = Lee(ws, RutaTablas());
        Busca(tablasDb, tablas[idioma], textos);
    } catch (const dao::DaoError&) {
    }
    // Released before any step compacts one of them.
    ws.Close();
    for (const auto& t : kTextos) {
        const QString clave = QString::fromLatin1(t.clave);
        const char* propio = idioma == 1 && t.espanyol ? t.espanyol : idioma == 3 && t.catalan ? t.catalan : t.ingles;
        if (!textos.contains(clave)) textos.insert(clave, QString::fromUtf8(propio));
    }
    Estado().Textos = std::move(textos);
}

QString TextoMantenimiento(const QString& clave) {
    if (!Estado().Textos) LeeTextosMantenimiento();
    return Estado().Textos->value(clave);
}

}  // namespace mantenimiento
