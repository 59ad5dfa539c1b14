// A program folder for the shared module's tests: DORUNA_DIR points at a fresh folder,
// the module starts from a fresh state, prompts are scripted and the program's ends are
// taken as a handler's guard takes them (SinFin).
#pragma once

#include "platform/db.h"
#include "platform/fin_pruebas.h"
#include "shared/modulo.h"
#include "tests/support/promptscript.h"
#include "tests/support/testsupport.h"

#include <QStringList>
#include <gtest/gtest.h>

class ModuloTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QStringList fines;  // "FinPrograma" / "TerminaYa", in order (SinFin)

    void SetUp() override {
        qputenv("DORUNA_DIR", dir.path().toUtf8());
        modulo::ReiniciaEstado();
        modulo::Estado().WRKConfig = dao::DBEngine::Instance().CreateWorkspace("WRKConfig", "admin", "", 2);
        modulo::Estado().WRKTablas = dao::DBEngine::Instance().CreateWorkspace("WRKTablas", "admin", "", 2);
        modulo::Estado().WRKLog = dao::DBEngine::Instance().CreateWorkspace("WRKLog", "admin", "", 2);
    }
    void TearDown() override {
        modulo::ReiniciaEstado();
        fin::Olvida();
        qunsetenv("DORUNA_DIR");
    }

    // Runs what may end the program: false when it did, the end then in fines.
    bool SinFin(const std::function<void()>& paso) { return testsupport::SinFin(paso, fines); }

    // A database file made of the given statements.
    QString Base(const QString& nombre, const QStringList& sentencias) {
        const QString ruta = dir.file(nombre);
        dao::Database db = dao::DBEngine::Instance().CreateDatabase(ruta);
        for (const QString& s : sentencias) db.Execute(s);
        db.Close();
        return ruta;
    }
    QString BaseConfig(const QString& nombre = "config.mdb", int idioma = 2) {
        return Base(nombre, {"CREATE TABLE Configuracion (Idioma SMALLINT, FicIdioma TEXT)",
                             QString("INSERT INTO Configuracion VALUES (%1, 'mi.mdb')").arg(idioma)});
    }
    QString BaseLog(const QString& nombre = "log.mdb") {
        return Base(nombre, {"CREATE TABLE log (Estacion TEXT, FechaHora DATETIME)"});
    }
    void Ini(const QString& contenido) { testsupport::WriteFile(dir.file("Doruna.ini"), contenido.toUtf8()); }
    QString IniTexto() { return QString::fromUtf8(testsupport::ReadFile(dir.file("Doruna.ini"))); }
    // Trace on, into the test folder.
    void TraceEnCarpeta() {
        modulo::Estado().TraceActivo = true;
        modulo::Estado().CarpetaTrace = dir.path() + "/";
    }
    QString Traza() { return QString::fromLatin1(testsupport::ReadFile(dir.file("Trace_Doruna.trz"))); }
};
