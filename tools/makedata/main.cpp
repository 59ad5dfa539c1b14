// makedata DIR: creates a complete program folder with the logging program's databases.
#include "datafolder.h"

#include <QCoreApplication>
#include <QTextStream>

// Exactly one argument is accepted, since arguments() also holds the program name at index 0. Any
// argument starting with a dash, such as -h, gets the usage text rather than becoming a folder
// name.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2 || args[1].startsWith('-')) {
        err << "Usage: makedata DIR\n"
               "Creates DIR with config.mdb, tablas.mdb, log.mdb, vhf.mdb, direcc.mdb, work.mdb,\n"
               "idioma.mdb, awards/iota.mdb (sample data), Pexwin.html, Pexwin_e.html and Doruna.ini.\n"
               "Nothing existing is replaced.\n";
        // A usage error exits with 2, kept apart from 1, which means creating the folder failed.
        return 2;
    }
    try {
        datafolder::CreaCarpetaPrograma(args[1]);
    } catch (const datafolder::Error& e) {
        // Only datafolder::Error is caught here; any other exception leaves main uncaught.
        err << "makedata: " << e.what() << "\n";
        return 1;
    }
    QTextStream(stdout) << "Program folder created in " << args[1] << "\n";
    return 0;
}
