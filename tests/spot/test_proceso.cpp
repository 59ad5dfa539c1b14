// The real program against the local spot service while the logging program writes the
// log: what the service receives, read raw at the server.
#include "tests/spot/fixture_proceso.h"

#include "tests/spot/locale_coma.h"

using Proceso = ProcesoTest;

TEST_F(Proceso, EachCompletedQsoIsSentOnceAsTheLoggingProgramWritesIt) {
    AbreLogging();
    Inicia("offscreen");
    ASSERT_TRUE(EsperaArranque()) << pexwin.readAllStandardError().toStdString();

    // New but older than five minutes: never sent.
    Qso viejo;
    viejo.FechaHora = Hace(700);
    viejo.HoraFin = Hace(400);
    viejo.Estacion = "OLD1";
    AnyadeDesdeLogging({viejo});
    DosTicks();
    EXPECT_TRUE(Consultas().empty());

    // Completed and recent: sent, with exactly this query.
    Qso a = Reciente("DL1ABC");
    a.FechaHora = Hace(60);
    a.HoraFin = Hace(50);
    AnyadeDesdeLogging({a});
    ASSERT_TRUE(EsperaConsultas(1));
    EXPECT_EQ(Consultas()[0], "mycall=EA3BRL&dxcall=DL1ABC&freq=14025.0&myloc=JN11CJ&dxloc=JO62QM&prop=F2"
                              "&remark=CW+tnx+fer+QSO&fmto=1&src=pexwin&Lan=E");

    // Two written between two ticks: only the newer.
    Qso b = Reciente("G4XYZ"), c = Reciente("F5ABC");
    b.FechaHora = Hace(40);
    b.HoraFin = Hace(35);
    c.FechaHora = Hace(30);
    c.HoraFin = Hace(25);
    AnyadeDesdeLogging({b, c});
    ASSERT_TRUE(EsperaConsultas(2));
    DosTicks();
    ASSERT_EQ(Consultas().size(), 2u);
    EXPECT_NE(Consultas()[1].find("dxcall=F5ABC&"), std::string::npos);

    // Entered as not completed, then completed: sent once, when it is.
    Qso d = Reciente("EA4ABC");
    d.FechaHora = Hace(10);
    d.HoraFin = QVariant();
    d.Completado = "N";
    AnyadeDesdeLogging({d});
    DosTicks();
    EXPECT_EQ(Consultas().size(), 2u);
    Escribe("UPDATE log SET Completado = 'S' WHERE Estacion = 'EA4ABC'");
    ASSERT_TRUE(EsperaConsultas(3));
    DosTicks();
    ASSERT_EQ(Consultas().size(), 3u);
    EXPECT_NE(Consultas()[2].find("dxcall=EA4ABC&"), std::string::npos);
    EXPECT_EQ(pexwin.state(), QProcess::Running);
}

// The log's times are UTC: a clock five hours ahead of it must not make them old.
TEST_F(Proceso, TheOptionsAndTheFrequenciesUnderACommaLocaleAndAZoneAheadOfUtc) {
    const QString locales = LocaleComa(dir);
    Sql("config.mdb", "UPDATE Configuracion2 SET LocatorPexwin = 0, ModePexwin = 0, IndYoMismo = 'EA3BRL'");
    AbreLogging();
    Inicia("offscreen", {"LOCPATH=" + locales, "LC_ALL=coma_XX", "LANG=coma_XX", "TZ=<+05>-5"});
    ASSERT_TRUE(EsperaArranque()) << pexwin.readAllStandardError().toStdString();

    struct Caso { QVariant frecuencia, bajada; const char* freq; } casos[] = {
        {14.025, 0.0, "14025.0"},       {144.3, QVariant(), "144300.0"}, {0.1375, 0.0, "137.5"},
        {1296.2, 0.0, "1296200.0"},     {3.50005, 0.0, "3500.1"},        {435.0, 145.9, "145900.0"},
    };
    int segundos = 60;
    size_t n = 0;
    for (const Caso& c : casos) {
        Qso q = Reciente();
        q.FechaHora = Hace(segundos -= 5);
        q.HoraFin = QVariant();
        q.Frecuencia = c.frecuencia;
        q.FrecDown = c.bajada;
        q.Locator = "JO6";
        AnyadeDesdeLogging({q});
        ASSERT_TRUE(EsperaConsultas(++n)) << c.freq;
        EXPECT_EQ(Consultas().back(), "mycall=YOMISMO%40&dxcall=DL1ABC&freq=" + std::string(c.freq) +
                                          "&myloc=JN11CJ&dxloc=JO6&prop=F2&remark=tnx+fer+QSO&fmto=6&src=pexwin&Lan=E");
    }
}

// A logging program that stops reading what Pexwin prints must not end it. Started as from
// a shell, its output a pipe nobody reads, it tells stderr that the screenshot could not
// be saved, and ends as it ends with a reader.
TEST_F(Proceso, AProgramWhoseOutputIsNoLongerReadGoesOn) {
    Anyade(Reciente());
    pexwin.setProcessEnvironment(Entorno("offscreen", {"PEXWIN_SCREENSHOT=" + dir.file("sin/carpeta.png")}));
    ASSERT_TRUE(testsupport::ArrancaSinLector(pexwin, "pexwin", {}));
    ASSERT_TRUE(pexwin.waitForFinished(30000));
    EXPECT_EQ(pexwin.exitStatus(), QProcess::NormalExit) << "ended by signal " << pexwin.exitCode();
    EXPECT_EQ(pexwin.exitCode(), 0);
    EXPECT_EQ(Consultas().size(), 1u);
}
