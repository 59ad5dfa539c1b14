// Builds the logging program's databases, and a whole program folder, from the SQL
// schemas and sample data kept in the source tree's data/ folder.
//
// - One schema per database: data/<name>.sql; its sample rows: data/seed/<name>.sql;
//   the language texts and URL templates of tablas.mdb: data/textos.tsv, data/urls.tsv.
// - Nothing existing is ever replaced: a target that is already there is refused, and a
//   build that fails removes what it had made, so no half-built database is left.
// - Every failure throws Error, whose message names the file (and line) at fault.
#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

struct sqlite3;

namespace datafolder {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
};

// The data folder: $DORUNA_DATA_DIR when set, else the source tree's data/ when it is
// there, else the copy beside the program (bin/data). No final "/".
QString DataDir();

// The databases of a program folder, by schema name:
// "config", "tablas", "log", "vhf", "direcc", "work", "iota", "idioma".
QStringList Esquemas();
// A schema's file relative to the program folder: "config.mdb" ... "awards/iota.mdb".
QString FicheroDe(const QString& schemaName);

enum class Contenido {
    SoloEsquema,  // the tables and indexes only
    ConDatos,     // plus the settings records, texts, country tables and sample rows
};

// Creates a new database file at path from one schema.
void CreaBaseDatos(const QString& path, const QString& schemaName,
                   Contenido contenido = Contenido::ConDatos);

// Creates dir (with its parents) holding every database with its sample data,
// awards/iota.mdb, Pexwin's start pages "Pexwin.html" (English) and "Pexwin_e.html"
// (Spanish), Bralto's help "doruna.html" (Spanish) and "doruna_e.html" (English) and
// "Doruna.ini" ([STARTUP] LastOpenConfig=config.mdb,
// LastOpenLog=log.mdb: bare names stand for the program folder). The settings that
// depend on the folder point into it: Configuracion.FicIdioma = dir/idioma.mdb and
// Bralto.DriveCD = the demo RAC callbook that it writes under dir/callbooks (the
// three demo CD callbooks are written there). The country tables come from the
// field's country file of hamradio-files; without it nothing is made (Error).
// Refuses a folder that already holds any of these files, touching nothing.
void CreaCarpetaPrograma(const QString& dir);

// textos.tsv into Espanyol, Ingles and Catalan; urls.tsv into URL.
void LlenaTextos(sqlite3* db);

}  // namespace datafolder
