// The poll on the real window, one tick at a time: which QSO is due, the question, the
// request the service receives raw, the answer page, and the failures of the service
// and of the log.
#include "tests/spot/fixture_pexwin.h"

#include "platform/navegador.h"

#include <QImage>
#include <QTextFrame>
#include <QTextTable>

#include <sqlite3.h>

class Sondeo : public PexwinTest {
protected:
    // A fresh window in the language whose last page is the service's answer to a spot
    // of VK2ABC.
    void TrasUnSpotAceptado(int idioma = 2) {
        w.reset();
        module1::ReiniciaEstado();
        CarpetaNueva();
        servidor->ClearRequests();
        servidor->Handle(RutaSpot, PaginaSpot);
        Sql("config.mdb", "UPDATE Configuracion SET Idioma = ?", {idioma});
        Abierta();
        Anyade(Reciente("VK2ABC"));
        Sondea();
        ASSERT_TRUE(EsperaHasta([this] { return w->WebBrowser1->toPlainText().contains("DX-Spot VK2ABC"); }));
    }
    // The QSO after it, sent at once; what the service made of it is on the page.
    Qso EnviaOtro(const QString& indicativo) {
        Qso q = Reciente();
        q.Estacion = indicativo;
        q.FechaHora = Hace(20);
        q.HoraFin = Hace(5);
        Anyade(q);
        Sondea();
        return q;
    }
    void ServicioCaido() {
        module1::Estado().ServidorSpots = QString("127.0.0.1:%1").arg(testsupport::ClosedPort());
    }
};

namespace {

// The query of a spot of the fixture's QSO, up to the remark.
std::string Consulta(const std::string& dxcall = "DL1ABC", const std::string& remark = "tnx+fer+QSO",
                     const std::string& fmto = "1") {
    return "mycall=EA3BRL&dxcall=" + dxcall + "&freq=14025.0&myloc=JN11CJ&dxloc=JO62QM&prop=F2&remark=" + remark +
           "&fmto=" + fmto + "&src=pexwin&Lan=E";
}

}  // namespace

TEST_F(Sondeo, ACompletedNewRecentQsoIsSentOnceAndItsAnswerShown) {
    Sql("config.mdb", "UPDATE Configuracion2 SET ModePexwin = 0");
    Abierta();
    Anyade(Reciente());
    Sondea();
    ASSERT_EQ(Consultas(), std::vector<std::string>{Consulta()});
    EXPECT_TRUE(EsperaHasta([this] { return w->WebBrowser1->toPlainText().contains("DX-Spot DL1ABC 14025.0"); }));
    Sondea();
    Sondea();
    EXPECT_EQ(Consultas().size(), 1u);

    const QString direccion = QString("https://127.0.0.1:%1/sendspots/sendspot.php?").arg(servidor->Port()) +
                              QString::fromStdString(Consulta());
    const QStringList traza = Traza();
    const qsizetype i = traza.indexOf("Not requesting confirmation");
    ASSERT_GE(i, 0) << traza.join("\n").toStdString();
    EXPECT_EQ(traza.mid(i, 3), (QStringList{"Not requesting confirmation", "Going to encode Observacio= tnx fer QSO",
                                             "Going to load page: " + direccion}));
    EXPECT_TRUE(Mensajes().isEmpty());
}

TEST_F(Sondeo, OnlyTheNewestOfTwoQsosBetweenTicksIsExamined) {
    Abierta();
    Qso antes = Reciente("G4XYZ");
    antes.FechaHora = Hace(90);
    Anyade(antes);
    Anyade(Reciente("F5ABC"));
    Sondea();
    Sondea();
    ASSERT_EQ(Consultas().size(), 1u);
    EXPECT_NE(Consultas()[0].find("dxcall=F5ABC&"), std::string::npos);
}

TEST_F(Sondeo, WhatIsNotCompletedNewAndRecentWaitsOrIsNeverSent) {
    Abierta();
    // Older than five minutes by both its times: never sent, however often it is seen.
    Qso viejo;
    viejo.FechaHora = Hace(600);
    viejo.HoraFin = Hace(400);
    Anyade(viejo);
    Sondea();
    Sondea();
    EXPECT_TRUE(Consultas().empty());
    // Its start is old but its end is recent: due.
    Sql("log.mdb", "UPDATE log SET HoraFin = ? WHERE FechaHora = ?", {Hace(10), viejo.FechaHora});
    Sondea();
    EXPECT_EQ(Consultas().size(), 1u);

    // Entered as not completed, then completed: sent once, when it is.
    int segundos = 8;
    for (const char* pendiente : {"N", "No", "?"}) {
        servidor->ClearRequests();
        Qso q = Reciente("EA4ABC");
        q.FechaHora = Hace(segundos -= 2);
        q.HoraFin = QVariant();
        q.Completado = pendiente;
        Anyade(q);
        Sondea();
        EXPECT_TRUE(Consultas().empty()) << pendiente;
        Sql("log.mdb", "UPDATE log SET Completado = 'S' WHERE FechaHora = ?", {q.FechaHora});
        Sondea();
        Sondea();
        EXPECT_EQ(Consultas().size(), 1u) << pendiente;
        Sql("log.mdb", "DELETE FROM log WHERE FechaHora = ?", {q.FechaHora});
    }

    // A handled QSO whose end moves later is new again.
    servidor->ClearRequests();
    Sql("log.mdb", "UPDATE log SET HoraFin = ? WHERE FechaHora = ?", {Hace(1), viejo.FechaHora});
    Sondea();
    EXPECT_EQ(Consultas().size(), 1u);
    // Without a start it is no candidate at all.
    servidor->ClearRequests();
    Qso sinInicio = Reciente("OH2XYZ");
    sinInicio.FechaHora = QVariant();
    Sql("log.mdb", "DELETE FROM log");
    Anyade(sinInicio);
    Sondea();
    EXPECT_TRUE(Consultas().empty());
}

TEST_F(Sondeo, TheQsoStartingAtTheNewestTimeIsSentAtTheFirstPollWhenItEndedSince) {
    Qso q = Reciente();
    Anyade(q);  // before the start: UltFechaHora is its start
    Abierta();
    EXPECT_EQ(module1::Estado().UltFechaHora, dao::DateFromStored(q.FechaHora.toString()));
    Sondea();
    EXPECT_EQ(Consultas().size(), 1u);
    // The same with an end no later than its start: not new.
    w.reset();
    module1::ReiniciaEstado();
    servidor->ClearRequests();
    Sql("log.mdb", "UPDATE log SET HoraFin = FechaHora");
    Abierta();
    Sondea();
    EXPECT_TRUE(Consultas().empty());
}

TEST_F(Sondeo, AJustCompletedQsoIsDueForFiveMinutesByEitherOfItsTimes) {
    struct Caso {
        int inicio;             // seconds ago
        std::optional<int> fin;  // seconds ago
        bool enviado;
    };
    for (const Caso& c : {Caso{600, 299, true}, Caso{600, 300, false}, Caso{600, 301, false}, Caso{299, {}, true},
                          Caso{301, {}, false}}) {
        SCOPED_TRACE(testing::Message() << "started " << c.inicio << " s ago, ended " << c.fin.value_or(-1) << " s ago");
        w.reset();
        module1::ReiniciaEstado();
        servidor->ClearRequests();
        Sql("log.mdb", "DELETE FROM log");
        Abierta();
        // The log keeps whole seconds; the QSO is written and polled within one of them.
        ASSERT_TRUE(EsperaHasta([] { return QDateTime::currentDateTimeUtc().time().msec() < 300; }, 2000));
        Qso q;
        q.FechaHora = Hace(c.inicio);
        q.HoraFin = c.fin ? QVariant(Hace(*c.fin)) : QVariant();
        Anyade(q);
        Sondea();
        EXPECT_EQ(Consultas().size(), c.enviado ? 1u : 0u);
    }
}

TEST_F(Sondeo, TheQuestionIsAskedInTheLanguageAndADeclinedSpotIsNotAskedAgain) {
    struct Caso { int idioma; const char* pregunta; const char* lan; } casos[] = {
        {2, "Are you sure you want to send the following spot?", "E"},
        {1, "¿Está seguro de querer enviar el siguiente spot?", "S"},
    };
    for (const Caso& c : casos) {
        w.reset();
        module1::ReiniciaEstado();
        CarpetaNueva();
        servidor->ClearRequests();
        Sql("config.mdb", "UPDATE Configuracion SET Idioma = ?", {c.idioma});
        Sql("config.mdb", "UPDATE Configuracion2 SET WarnPexwin = 1, LocatorPexwin = 4");
        script.reset();
        script = std::make_unique<prompt::PromptScript>();
        script->Answer(prompt::No).Answer(prompt::Yes);
        Abierta();
        Anyade(Reciente());
        Sondea();
        Sondea();
        EXPECT_TRUE(Consultas().empty());
        ASSERT_EQ(script->Prompts().size(), 1u);
        const prompt::Message& m = script->Prompts()[0].message;
        EXPECT_EQ(m.text, QString::fromUtf8(c.pregunta) + "\r\nDX de EA3BRL: 14025.0 DL1ABC  JN11<F2>JO62 CW tnx fer QSO");
        EXPECT_EQ(m.title, "Pexwin");
        EXPECT_EQ(m.buttons, prompt::YesNo);
        EXPECT_EQ(m.icon, prompt::Question);
        EXPECT_EQ(m.defaultButton, prompt::Default1);
        EXPECT_TRUE(m.systemModal);
        EXPECT_TRUE(Traza().contains("User has not confirmed"));
        EXPECT_TRUE(Traza().contains("Skipping page load"));

        Qso otro = Reciente("F5ABC");
        otro.FechaHora = Hace(20);
        otro.HoraFin = Hace(5);
        Anyade(otro);
        Sondea();
        EXPECT_TRUE(Traza().contains("User has confirmed"));
        ASSERT_EQ(Consultas().size(), 1u);
        EXPECT_EQ(Consultas()[0], "mycall=EA3BRL&dxcall=F5ABC&freq=14025.0&myloc=JN11&dxloc=JO62&prop=F2"
                                  "&remark=CW+tnx+fer+QSO&fmto=1&src=pexwin&Lan=" + std::string(c.lan));
    }
}

TEST_F(Sondeo, ATickWhileTheQuestionIsOpenDoesNothing) {
    Sql("config.mdb", "UPDATE Configuracion2 SET WarnPexwin = 1");
    Abierta();
    Anyade(Reciente());
    int dentro = 0;
    script->Fallback([&](const prompt::Recorded&) {
        // The box's own event loop lets the timer fire meanwhile.
        ++dentro;
        w->Timer1_Timer();
        w->Timer1_Timer();
        return std::optional<QString>("Yes");
    });
    Sondea();
    EXPECT_EQ(dentro, 1);
    EXPECT_EQ(Consultas().size(), 1u);
}

TEST_F(Sondeo, TheOptionsShapeTheRequestAndTheOwnCallsignGoesAsTheMarker) {
    Sql("config.mdb", "UPDATE Configuracion2 SET ModePexwin = 0, LocatorPexwin = 0, IndYoMismo = 'EA3BRL'");
    Abierta();
    Qso q = Reciente();
    q.Observacio = "CQ ñ/1 & #5";
    q.Locator = "JO6";
    Anyade(q);
    Sondea();
    ASSERT_EQ(Consultas().size(), 1u);
    EXPECT_EQ(Consultas()[0], "mycall=YOMISMO%40&dxcall=DL1ABC&freq=14025.0&myloc=JN11CJ&dxloc=JO6&prop=F2"
                              "&remark=CQ+%F1%2F1+%26+%235&fmto=6&src=pexwin&Lan=E");

    // The options take effect at the next spot, and a QSO without its own callsign and
    // locator carries the station's.
    w->OBLocator4->click();
    w->CBMode->click();
    Qso otro = Reciente("F5ABC");
    otro.FechaHora = Hace(20);
    otro.IndUsado = QVariant();
    otro.MiLocator = "";
    otro.Observacio = "";
    otro.FrecDown = 145.9;
    Anyade(otro);
    Sondea();
    ASSERT_EQ(Consultas().size(), 2u);
    EXPECT_EQ(Consultas()[1], "mycall=YOMISMO%40&dxcall=F5ABC&freq=145900.0&myloc=JN11&dxloc=JO62&prop=F2"
                              "&remark=CW+&fmto=1&src=pexwin&Lan=E");
}

TEST_F(Sondeo, NothingIsSentWithoutAFrequencyOrAValidServerAndTheQsoCountsAsHandled) {
    struct Caso { QVariant frecuencia; QString servidor; const char* traza; } casos[] = {
        {QVariant(), "", "No frequency in the QSO with DL1ABC"},
        {QString("abc"), "", "No frequency in the QSO with DL1ABC"},
        {14.025, "EMPTY", "ServidorSpots is empty: no DX-Spot is sent"},
        {14.025, "evil.example/x?", "ServidorSpots is not a host name with an optional port: evil.example/x?"},
        {14.025, "user@127.0.0.1", "ServidorSpots is not a host name with an optional port: user@127.0.0.1"},
    };
    for (const Caso& c : casos) {
        w.reset();
        module1::ReiniciaEstado();
        CarpetaNueva();
        if (!c.servidor.isEmpty())
            Sql("config.mdb", "UPDATE Configuracion2 SET ServidorSpots = ?", {c.servidor == "EMPTY" ? QString() : c.servidor});
        Abierta();
        Qso q = Reciente();
        q.Frecuencia = c.frecuencia;
        Anyade(q);
        Sondea();
        const QStringList traza = Traza();
        const qsizetype i = traza.indexOf(c.traza);
        ASSERT_GE(i, 0) << c.traza << "\n" << traza.join("\n").toStdString();
        EXPECT_EQ(traza.value(i + 1), "Skipping page load");
        EXPECT_EQ(module1::Estado().UltFechaHora, dao::DateFromStored(q.HoraFin.toString()));
        EXPECT_TRUE(Consultas().empty());
    }
}

TEST_F(Sondeo, AnEmptyLogIsTracedAndNothingElseHappens) {
    Sql("log.mdb", "DELETE FROM log");
    Abierta();
    EXPECT_EQ(module1::Estado().UltFechaHora, dao::ZeroDate());
    Sondea();
    EXPECT_EQ(Traza().last(), "No hay registros en el log");
}

TEST_F(Sondeo, ANewerAnswerIsNotReplacedByAnOlderOneThatComesLater) {
    Abierta();
    servidor->Handle(RutaSpot, [](const testsupport::LoggedRequest& r) {
        testsupport::Reply a = PaginaSpot(r);
        if (r.query.find("dxcall=SLOW") != std::string::npos) a.delayMs = 800;
        return a;
    });
    Anyade(Reciente("SLOW"));
    w->Timer1_Timer();
    Qso rapido = Reciente("FAST");
    rapido.FechaHora = Hace(20);
    Anyade(rapido);
    w->Timer1_Timer();
    // The poll never waits for the service: both requests are out at once.
    EXPECT_EQ(w->Navegador->EnCurso(), 2);
    ASSERT_TRUE(EsperaHasta([this] { return w->Navegador->EnCurso() == 0; }));
    EXPECT_EQ(Consultas().size(), 2u);
    EXPECT_TRUE(w->WebBrowser1->toPlainText().contains("DX-Spot FAST"));
}

TEST_F(Sondeo, AFailedRequestIsToldInTheStatusLine) {
    Abierta();
    // A client error's page, however much it looks like the service's, is no answer.
    const struct {
        int estado;
        std::string cuerpo;
        int hace;  // the QSO ended so many seconds ago: each poll finds a newer one
    } casos[] = {{500, "", 30}, {400, "<html><body>DX-Spot BAD sent</body></html>", 15}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.estado);
        servidor->ClearRequests();
        servidor->Handle(RutaSpot, [&c](const testsupport::LoggedRequest&) {
            testsupport::Reply a;
            a.status = c.estado;
            a.body = c.cuerpo;
            a.contentType = "text/html";
            return a;
        });
        Qso q = Reciente();
        q.FechaHora = Hace(c.hace + 30);
        q.HoraFin = Hace(c.hace);
        Anyade(q);
        Sondea();
        const QString motivo = QString("Error 35799: The server answered with HTTP status %1").arg(c.estado);
        EXPECT_EQ(w->TextoEstado(), "The spot service did not answer. " + motivo);
        EXPECT_TRUE(Traza().contains("Page load failed. " + motivo));
        EXPECT_EQ(Consultas().size(), 1u);
        EXPECT_FALSE(w->WebBrowser1->toPlainText().contains("BAD"));
    }
}

// The service goes down after a spot it accepted: the next QSO's failure takes the
// accepted one's place on the page, in the user's language, and the QSO stays handled.
TEST_F(Sondeo, AFailedSpotReplacesTheLastAnswerOnThePageInTheLanguage) {
    struct Caso { int idioma; const char* captura; const char* titulo; const char* motivo; const char* otraVez; } casos[] = {
        {2, "pexwin-fallo-en.png", "The DX-Spot of DL1XYZ could not be sent",
         "The spot service did not answer. Error 35799: ", "Pexwin will not send it again."},
        {1, "pexwin-fallo-es.png", "No se ha podido enviar el DX-Spot de DL1XYZ",
         "El servicio de spots no ha respondido. Error 35799: ", "Pexwin no volverá a enviarlo."},
        {3, "pexwin-fallo-ca.png", "No se ha podido enviar el DX-Spot de DL1XYZ",
         "El servicio de spots no ha respondido. Error 35799: ", "Pexwin no volverá a enviarlo."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.idioma);
        ASSERT_NO_FATAL_FAILURE(TrasUnSpotAceptado(c.idioma));
        ServicioCaido();
        const Qso q = EnviaOtro("DL1XYZ");
        const QString pagina = w->WebBrowser1->toPlainText();
        EXPECT_FALSE(pagina.contains("VK2ABC")) << pagina.toStdString();
        EXPECT_TRUE(pagina.contains(QString::fromUtf8(c.titulo))) << pagina.toStdString();
        EXPECT_TRUE(w->TextoEstado().startsWith(QString::fromUtf8(c.motivo))) << w->TextoEstado().toStdString();
        // The reason on the page is the status line's, curl's words included.
        EXPECT_TRUE(pagina.contains(w->TextoEstado())) << pagina.toStdString();
        EXPECT_TRUE(pagina.contains(QString::fromUtf8(c.otraVez))) << pagina.toStdString();
        const QString copia = qEnvironmentVariable("PEXWIN_TEST_CAPTURAS");
        if (!copia.isEmpty()) w->grab().save(copia + "/" + c.captura, "PNG");

        // Handled all the same: not sent again once the service is back.
        EXPECT_EQ(module1::Estado().UltFechaHora, dao::DateFromStored(q.HoraFin.toString()));
        module1::Estado().ServidorSpots = QString("127.0.0.1:%1").arg(servidor->Port());
        Sondea();
        EXPECT_EQ(Consultas().size(), 1u);
        EXPECT_TRUE(w->WebBrowser1->toPlainText().contains("DL1XYZ"));
    }
}

// Every way a spot can come back without an answer to show leaves no earlier answer on
// the page; the callsign from the log and the reason are shown as text, never as markup.
TEST_F(Sondeo, EveryKindOfFailedSpotIsToldOnThePageAsText) {
    const QString indicativo = "EA8/<b>X</b>&amp;<img src=a>";
    const struct {
        const char* nombre;
        int estado;
        std::string cuerpo;
        int retraso;
        const char* titulo;
        const char* motivo;  // in the status line and on the page
    } casos[] = {
        {"refused", 0 /* nothing listens */, "", 0, "could not be sent", "Error 35799: "},
        {"HTTP error", 503, "<html><body>DX-Spot OK</body></html>", 0, "could not be sent",
         "Error 35799: The server answered with HTTP status 503"},
        {"time-out", 200, "", 3000, "could not be sent", "Error 35761: "},
        {"empty", 200, "", 0, "sent an empty answer", nullptr},
        {"blank", 200, "<html><head><script>x()</script></head><body> <br><!-- -->&nbsp;</body></html>", 0,
         "sent an empty answer", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_NO_FATAL_FAILURE(TrasUnSpotAceptado());
        w->Navegador->TimeoutMs = 500;
        if (c.estado == 0) {
            ServicioCaido();
        } else {
            servidor->Handle(RutaSpot, [&c](const testsupport::LoggedRequest&) {
                testsupport::Reply a;
                a.status = c.estado;
                a.body = c.cuerpo;
                a.contentType = "text/html";
                a.delayMs = c.retraso;
                return a;
            });
        }
        const Qso q = EnviaOtro(indicativo);
        const QString pagina = w->WebBrowser1->toPlainText();
        EXPECT_FALSE(pagina.contains("VK2ABC")) << pagina.toStdString();
        EXPECT_FALSE(pagina.contains("DX-Spot OK")) << pagina.toStdString();
        EXPECT_TRUE(pagina.contains(QString(c.titulo))) << pagina.toStdString();
        EXPECT_TRUE(pagina.contains(indicativo)) << pagina.toStdString();
        if (c.motivo) {
            EXPECT_TRUE(w->TextoEstado().contains(c.motivo)) << w->TextoEstado().toStdString();
            EXPECT_TRUE(pagina.contains(w->TextoEstado())) << pagina.toStdString();
        }
        EXPECT_EQ(module1::Estado().UltFechaHora, dao::DateFromStored(q.HoraFin.toString()));
    }
}

// Answers that lay out at a cost no page may have: shown and painted, they leave the
// window serving its events within a second.
TEST_F(Sondeo, AHostileAnswerIsShownWithTheWindowAnsweringWithinASecond) {
    for (const auto& [nombre, pagina] : testsupport::HostilePages()) {
        SCOPED_TRACE(nombre);
        ASSERT_NO_FATAL_FAILURE(TrasUnSpotAceptado());
        servidor->Handle(RutaSpot, [pagina = pagina](const testsupport::LoggedRequest&) {
            testsupport::Reply a;
            a.body = pagina;
            a.contentType = "text/html";
            return a;
        });
        w->show();
        testsupport::Vigilante vigilante(60, nombre);
        testsupport::LongestStall parado;
        EnviaOtro("DL1XYZ");
        ASSERT_TRUE(EsperaHasta([this] { return !w->WebBrowser1->toPlainText().contains("VK2ABC"); }));
        w->grab();
        EsperaHasta([] { return false; }, 300);
        EXPECT_LT(parado.Ms(), 1000);
    }
}

TEST_F(Sondeo, ALogThatFailsIsToldOnceInTheTraceAndInTheStatusLineAndThePollGoesOn) {
    Abierta();
    const QString log = prog + "/log.mdb";
    ASSERT_TRUE(QFile::rename(log, log + ".fuera"));
    for (int i = 0; i < 3; ++i) w->Timer1_Timer();
    EXPECT_TRUE(w->TextoEstado().startsWith("The log cannot be read. Error 3024: ")) << w->TextoEstado().toStdString();
    EXPECT_EQ(Traza().filter("in Timer1").size(), 1) << Traza().join("\n").toStdString();
    EXPECT_TRUE(Mensajes().isEmpty());

    // Back, with a QSO added meanwhile: the next poll reads it and the log's failure goes.
    ASSERT_TRUE(QFile::rename(log + ".fuera", log));
    Anyade(Reciente());
    Sondea();
    EXPECT_FALSE(w->TextoEstado().startsWith("The log cannot be read.")) << w->TextoEstado().toStdString();
    EXPECT_EQ(Consultas().size(), 1u);

    // A damaged file in its place: told, and the poll goes on.
    const QDateTime ultima = module1::Estado().UltFechaHora;
    QFile::remove(log);
    QFile::remove(log + "-wal");
    QFile::remove(log + "-shm");
    testsupport::WriteFile(log, QByteArray(4096, 'x'));
    for (int i = 0; i < 3; ++i) w->Timer1_Timer();
    EXPECT_TRUE(w->TextoEstado().startsWith("The log cannot be read. Error 3343: ")) << w->TextoEstado().toStdString();
    EXPECT_EQ(Traza().filter("in Timer1").size(), 2);
    EXPECT_EQ(module1::Estado().UltFechaHora, ultima);
    EXPECT_TRUE(Mensajes().isEmpty());
}

TEST_F(Sondeo, ALogLockedByTheLoggingProgramFailsThatPollAtOnceAndTheNextTickReadsIt) {
    // The logging program's own file, in a rollback journal, where a writer's lock keeps
    // readers out.
    const QByteArray log = QFile::encodeName(prog + "/log.mdb");
    sqlite3* logging = nullptr;
    ASSERT_EQ(sqlite3_open(log.constData(), &logging), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(logging, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
    Abierta();
    ASSERT_EQ(sqlite3_exec(logging, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    QElapsedTimer reloj;
    reloj.start();
    w->Timer1_Timer();
    w->Timer1_Timer();
    // Two ticks well inside the engine's usual five seconds of waiting.
    EXPECT_LT(reloj.elapsed(), 2500);
    EXPECT_TRUE(w->TextoEstado().startsWith("The log cannot be read. Error 3260: ")) << w->TextoEstado().toStdString();
    EXPECT_EQ(Traza().filter("in Timer1").size(), 1);

    ASSERT_EQ(sqlite3_exec(logging, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(logging);
    Anyade(Reciente());
    Sondea();
    EXPECT_FALSE(w->TextoEstado().startsWith("The log cannot be read.")) << w->TextoEstado().toStdString();
    EXPECT_EQ(Consultas().size(), 1u);
}

// The answer comes from the network: shown through the cleaner and the control that
// opens nothing, like the biography page.
TEST_F(Sondeo, TheAnswerPageOpensNothingAndCannotHoldTheWindow) {
    QImage rojo(40, 40, QImage::Format_RGB32);
    rojo.fill(Qt::red);
    ASSERT_TRUE(rojo.save(dir.file("rojo.png")));
    testsupport::FifoVigilado fifo(dir.file("fifo"));
    const std::string pagina = "<html><body><h3>DX-Spot sent</h3><img src=\"" + dir.file("rojo.png").toStdString() +
                               "\"><img src=\"" + fifo.path().toStdString() + "\"><table>" +
                               QString("<tr><td colspan=99999>x</td></tr>").repeated(2).toStdString() + "</table>";
    servidor->Handle(RutaSpot, [pagina](const testsupport::LoggedRequest& r) {
        testsupport::Reply a = PaginaSpot(r);
        a.body = pagina;
        return a;
    });
    Abierta();
    Anyade(Reciente());
    testsupport::Vigilante vigilante(60, "the answer page");
    Sondea();
    ASSERT_TRUE(EsperaHasta([this] { return w->WebBrowser1->toPlainText().contains("DX-Spot sent"); }));
    w->WebBrowser1->resize(400, 300);
    EXPECT_EQ(testsupport::PixelesDeColor(*w->WebBrowser1, Qt::red), 0) << "the picture's path was read";
    EXPECT_FALSE(fifo.Abierto());
    QTextTable* tabla = testsupport::PrimeraTabla(*w->WebBrowser1->document());
    ASSERT_NE(tabla, nullptr);
    EXPECT_LE(tabla->columns(), navegador::SpanMaximo);
}
