// A demo program folder built by makedata's own code (once, then copied), opened as Bralto's start-up leaves
// it (configuration and tables open, the language not read yet), with a fresh module
// state, scripted prompts, the trace in the test's folder and the program's end recorded.
#pragma once

#include "datafolder.h"
#include "maintenance/mantenimiento_pruebas.h"
#include "maintenance/wprogreso.h"
#include "platform/db_pruebas.h"
#include "platform/fin_pruebas.h"
#include "shared/modulo.h"
#include "tests/support/promptscript.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <memory>

// makedata's folder, built once for the test program: its country tables take the time.
inline const QString& PlantillaCarpeta() {
    static testsupport::TempDir dir;
    static const QString carpeta = [] {
        const QString c = dir.path() + "/doruna";
        datafolder::CreaCarpetaPrograma(c);
        return c;
    }();
    return carpeta;
}

// A copy of that folder at destino, its settings pointing into the copy as makedata's own.
inline void CopiaPlantilla(const QString& destino) {
    const QString origen = PlantillaCarpeta();
    for (QDirIterator it(origen, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QFileInfo f = it.nextFileInfo();
        const QString a = destino + f.absoluteFilePath().mid(origen.size());
        ASSERT_TRUE(f.isDir() ? QDir().mkpath(a) : (QDir().mkpath(QFileInfo(a).path()) && QFile::copy(f.filePath(), a)))
            << a.toStdString();
    }
    dao::Workspace ws = dao::DBEngine::Instance().CreateWorkspace("plantilla", "admin", "", 2);
    dao::Database config = ws.OpenDatabase(destino + "/config.mdb");
    config.BeginTrans();
    config.Execute("UPDATE Configuracion SET FicIdioma = ? || substr(FicIdioma, ?)", {destino, origen.size() + 1});
    config.Execute("UPDATE Bralto SET DriveCD = ? || substr(DriveCD, ?)", {destino, origen.size() + 1});
    config.CommitTrans();
    ws.Close();
}

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class MantenimientoTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString prog;
    QStringList fines;  // the ends of the program, in order (SinFin)
    std::unique_ptr<prompt::PromptScript> script;

    void SetUp() override { CarpetaNueva("doruna"); }

    void TearDown() override {
        script.reset();
        modulo::ReiniciaEstado();
        mantenimiento::ReiniciaEstado();
        mantenimiento::PonAlRefrescar(nullptr);
        fin::Olvida();
        qunsetenv("DORUNA_DIR");
        dao::SetBusyWaitForTest(dao::DBEngine::DefaultBusyWaitMs);
    }

    // A fresh demo program folder inside the test's folder becomes the program folder.
    void CarpetaNueva(const QString& nombre) {
        prog = dir.path() + "/" + nombre;
        CopiaPlantilla(prog);
        qputenv("DORUNA_DIR", prog.toUtf8());
        Reinicia();
    }
    // A fresh module and prompt script on the same files, as a new run of the program;
    // the trace goes into the program folder.
    void Reinicia() {
        script.reset();
        modulo::ReiniciaEstado();
        mantenimiento::ReiniciaEstado();
        mantenimiento::PonAlRefrescar(nullptr);
        fin::Olvida();
        fines.clear();
        modulo::Estado().TraceActivo = true;
        modulo::Estado().CarpetaTrace = prog + "/";
        script = std::make_unique<prompt::PromptScript>();
    }

    // Runs what may end the program: false when it did, the end then in fines.
    bool SinFin(const std::function<void()>& paso) { return testsupport::SinFin(paso, fines); }

    // What the start-up has open when it runs the maintenance.
    void Arranque() {
        modulo::EstadoModulo& e = modulo::Estado();
        e.WRKConfig = dao::DBEngine::Instance().CreateWorkspace("Bralto1", "admin", "", 2);
        modulo::AbrirConfig(false);
        e.WRKTablas = dao::DBEngine::Instance().CreateWorkspace("Bralto2", "admin", "", 2);
        e.dbTablas = modulo::AbrirSoloLectura(e.WRKTablas, prog + "/tablas.mdb");
        e.WRKLog = dao::DBEngine::Instance().CreateWorkspace("Bralto4", "admin", "", 2);
        e.WRKDirecc = dao::DBEngine::Instance().CreateWorkspace("Bralto5", "admin", "", 2);
    }
    // ... and the log, which the maintenance's first compaction of it opens.
    void ArranqueConLog() {
        Arranque();
        modulo::AbrirLog(false);
    }

    // Statements and values on a database file, through a handle of our own.
    void Sql(const QString& fichero, const QString& sentencia, const QVariantList& parametros = {}) {
        dao::Workspace ws = dao::DBEngine::Instance().CreateWorkspace("prueba", "admin", "", 2);
        ws.OpenDatabase(Ruta(fichero)).Execute(sentencia, parametros);
        ws.Close();
    }
    QVariant Valor(const QString& fichero, const QString& consulta, const QVariantList& parametros = {}) {
        dao::Workspace ws = dao::DBEngine::Instance().CreateWorkspace("prueba", "admin", "", 2);
        dao::Recordset rs = ws.OpenDatabase(Ruta(fichero)).OpenRecordset(consulta, parametros);
        const QVariant v = rs.Eof() ? QVariant() : rs.Fields(0).Value();
        rs.Close();
        ws.Close();
        return v;
    }
    // Every row of a query, its fields joined by "|", in the query's order.
    QStringList Filas(const QString& fichero, const QString& consulta) {
        dao::Workspace ws = dao::DBEngine::Instance().CreateWorkspace("prueba", "admin", "", 2);
        QStringList filas;
        dao::Recordset rs = ws.OpenDatabase(Ruta(fichero)).OpenRecordset(consulta);
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList campos;
            for (int i = 0; i < rs.FieldCount(); ++i) {
                const QVariant v = rs.Fields(i).Value();
                campos << (v.isNull() ? QStringLiteral("NULL")
                                      : v.typeId() == QMetaType::QDateTime ? dao::DateToStored(v.toDateTime())
                                                                           : v.toString());
            }
            filas << campos.join('|');
        }
        rs.Close();
        ws.Close();
        return filas;
    }
    QString Ruta(const QString& fichero) const { return fichero.startsWith('/') ? fichero : prog + "/" + fichero; }

    QString Traza() const { return QString::fromLatin1(testsupport::ReadFile(prog + "/Trace_Doruna.trz")); }
    // The trace lines without their time stamps.
    QStringList LineasTraza() const {
        QStringList lineas;
        for (const QString& l : Traza().split("\r\n", Qt::SkipEmptyParts)) lineas << l.mid(l.indexOf(' ', 11) + 1);
        return lineas;
    }
    const prompt::Message& Mensaje(size_t i) const { return script->Prompts().at(i).message; }
    // Another program holding the file in a write transaction, as SQLite's own programs
    // hold it; the engine's busy wait is cut short so the maintenance finds it busy soon.
    std::unique_ptr<testsupport::Helper> Retiene(const QString& ruta) {
        dao::SetBusyWaitForTest(100);
        auto h = std::make_unique<testsupport::Helper>("dbwriter", QStringList{ruta, "hold", "PRAGMA user_version=7"});
        EXPECT_EQ(h->WaitReady(), "holding");
        return h;
    }
    // Files of the program folder whose names begin with W (the copies of older versions), case counting.
    QStringList Copias(const QString& carpeta) const {
        return QDir(carpeta).entryList({"W*"}, QDir::Files | QDir::CaseSensitive);
    }
};
