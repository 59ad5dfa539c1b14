// Small hand-made country tables for the resolution tests: a fresh module state with
// "tablas.mdb" (Paises, Exceptions, CallBook) open as dbTablas, and on request the
// VHF list and a log database.
#pragma once

#include "shared/modulo.h"
#include "shared/pais.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

namespace paistest {

// A Paises row; a null QVariant stands for a Null value.
struct Fila {
    QVariant Indicat, Equiv, DXCC, CQ, Contin, Latitud, Longitud, ITU, NomArea, Codigo;
};

class TablasPais : public ::testing::Test {
protected:
    void SetUp() override {
        modulo::ReiniciaEstado();
        tablas_ = Crea("tablas.mdb");
        tablas_.Execute("CREATE TABLE Paises (Indicat TEXT, Equiv TEXT, DXCC TEXT, CQ TEXT, Contin TEXT, "
                        "Latitud DOUBLE, Longitud DOUBLE, ITU TEXT, NomArea TEXT, Codigo SMALLINT)");
        tablas_.Execute("CREATE TABLE Exceptions (Call TEXT, \"End\" DATETIME, DXCC SMALLINT, CQZ SMALLINT, "
                        "Cont TEXT, Lat DOUBLE, Lon DOUBLE)");
        tablas_.Execute("CREATE TABLE CallBook (indicativo TEXT, locator TEXT, FechAct DATETIME)");
        modulo::Estado().dbTablas = tablas_;
    }

    void TearDown() override {
        for (dao::Database* db : {&tablas_, &vhf_, &log_})
            if (db->IsOpen()) db->Close();
        modulo::ReiniciaEstado();
    }

    void Paises(const std::vector<Fila>& filas) {
        for (const Fila& f : filas)
            tablas_.Execute("INSERT INTO Paises VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            {f.Indicat, f.Equiv, f.DXCC, f.CQ, f.Contin, f.Latitud, f.Longitud, f.ITU,
                             f.NomArea, f.Codigo});
    }
    // A plain prefix row: designator, zones, continent and code; the name is the designator's.
    void Prefijo(const QString& indicat, const QString& dxcc, int codigo = 1, const QString& equiv = {}) {
        Paises({{indicat, equiv.isEmpty() ? QVariant() : QVariant(equiv), dxcc, "14", "EU", 40.5, -3.5, "37",
                 "Area " + dxcc, codigo}});
    }
    void Excepcion(const QString& call, const QVariant& fin, const QVariant& dxcc, const QVariant& cqz,
                   const QVariant& cont, const QVariant& lat = 0.0, const QVariant& lon = 0.0) {
        tablas_.Execute("INSERT INTO Exceptions VALUES (?, ?, ?, ?, ?, ?, ?)", {call, fin, dxcc, cqz, cont, lat, lon});
    }
    void CallBook(const QString& indicativo, const QString& locator, const QVariant& fecha) {
        tablas_.Execute("INSERT INTO CallBook VALUES (?, ?, ?)", {indicativo, locator, fecha});
    }
    void Vhf(const QString& call, const QString& locator, const QString& update) {
        if (!vhf_.IsOpen()) {
            vhf_ = Crea("vhf.mdb");
            vhf_.Execute("CREATE TABLE vhf (Call TEXT, Locator TEXT, \"UpDate\" TEXT)");
            modulo::Estado().dbVhf = vhf_;
        }
        vhf_.Execute("INSERT INTO vhf VALUES (?, ?, ?)", {call, locator, update});
    }
    void Log(const QString& estacion, const QString& locator, const QString& fechaHora) {
        if (!log_.IsOpen()) {
            log_ = Crea("log.mdb");
            log_.Execute("CREATE TABLE log (FechaHora DATETIME, Estacion TEXT, Locator TEXT)");
            modulo::Estado().dbLog = log_;
        }
        log_.Execute("INSERT INTO log VALUES (?, ?, ?)", {fechaHora, estacion, locator});
    }

    // Empties every table of the open databases.
    void Vacia() {
        for (const char* t : {"Paises", "Exceptions", "CallBook"}) tablas_.Execute(QString("DELETE FROM ") + t);
        if (vhf_.IsOpen()) vhf_.Execute("DELETE FROM vhf");
        if (log_.IsOpen()) log_.Execute("DELETE FROM log");
    }

    // Tracing into the test's folder; Traza() gives the lines written, without their time.
    void TrazaActiva() {
        modulo::Estado().TraceActivo = true;
        modulo::Estado().CarpetaTrace = dir_.path() + "/";
    }
    QStringList Traza() const {
        QStringList lineas;
        const QString texto = QString::fromLatin1(testsupport::ReadFile(dir_.file("Trace_Doruna.trz")));
        for (const QString& l : texto.split("\r\n", Qt::SkipEmptyParts))
            lineas << l.section(' ', 2);  // after the date and the time
        return lineas;
    }

    dao::Database& Tablas() { return tablas_; }

private:
    dao::Database Crea(const QString& nombre) { return dao::DBEngine::Instance().CreateDatabase(dir_.file(nombre)); }

    testsupport::TempDir dir_;
    dao::Database tablas_, vhf_, log_;
};

}  // namespace paistest
