// Lookups on the on-line callbook through a real local HTTPS server, on the real main
// window: sessions, answers, the error handler's retries, and what the trace shows.
#include "tests/lookup/fixture_enlinea.h"

#include "lookup/enlace_dde.h"
#include "platform/dde.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>
#include <sys/stat.h>

namespace {

// Helpers over the main window and the local HTTPS server. Sesiones and Consultas count the logged
// requests by path, counting from the server's start or from its last ClearRequests.
class EnLinea : public EnLineaTest {
protected:
    QString Titulo() const { return w->windowTitle(); }
    QString TextoIdioma(const char* clave) const { return modulo::TextoIdioma(clave); }
    int Sesiones() const { return servidor.Count("/api/session"); }
    int Consultas() const { return servidor.Count("/api/lookup"); }
    // The raw queries of the lookup requests, in order.
    std::vector<std::string> QueriesConsulta() const {
        std::vector<std::string> q;
        for (const LoggedRequest& p : servidor.Requests())
            if (p.path == "/api/lookup") q.push_back(p.query);
        return q;
    }
    // What every failed lookup must leave: empty result boxes, "__" in the mail label and only the
    // header row in the grid.
    void EsperaResultadosVacios() const {
        EsperaCajas({{"TBNombre", ""}, {"TBApellido", ""}, {"TBDireccion", ""}, {"TBeMail", ""}, {"TBiota", ""}});
        EXPECT_EQ(w->LByMail->text(), "__");
        EXPECT_EQ(w->FilasGrid(), 1);
    }
    // A click on the search button, posted as the window system delivers one.
    void PostaClicBuscar() const {
        // Posted rather than sent, the events wait in the queue until the event loop runs next;
        // this lets tests check whether a running lookup holds them back. The press carries the
        // left button in its buttons and the release carries none, as real events do.
        const QPointF centro = QRectF(w->CBAceptar->rect()).center();
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(w->CBAceptar,
                                        new QMouseEvent(t, centro, w->CBAceptar->mapToGlobal(centro), Qt::LeftButton,
                                                        t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                        Qt::NoModifier));
    }
    // Replaces the path's handler with one that returns the same body for every request.
    void ServicioResponde(const std::string& ruta, const std::string& cuerpo) {
        servidor.Handle(ruta, [cuerpo](const LoggedRequest&) { return Respuesta(cuerpo); });
    }
};

}  // namespace

TEST_F(EnLinea, AStationAnswerFillsEveryBoxFromItsTags) {
    Busca("EA4XYZ");
    EXPECT_TRUE(Mensajes().isEmpty()) << Mensajes().join("|").toStdString();
    // The address box joins name and surname, the address line and "city, state ZIP" with CR LF.
    // The city box stays empty here even though the address ends in Madrid.
    EsperaCajas({
        {"TBNombre", QString::fromUtf8("José María")},
        {"TBApellido", QString::fromUtf8("Muñoz & Hijos")},
        {"TBCiudad", ""},
        {"TBZip", "28001-1234"},
        {"TBEstado", "M"},
        {"TBClase", "A"},
        {"TBEmision", "2001-02-03"},
        {"TBCaduca", "2031-02-03"},
        {"TBLongitud", "-3.703"},
        {"TBLatitud", "40.416"},
        {"TBLocator", "IN80do"},
        {"TBCodArea", "91"},
        {"TBCondado", "Madrid"},
        {"TBZonaHoraria", "1"},
        {"TBFechaNacimiento", "1965"},
        {"TBDXCC", "Spain"},
        {"TBPais", "Spain"},
        {"TBIndicativoA", "EA4ABC"},
        {"TBClaseA", ""},
        {"TBComentario", ""},
        {"TBFaxNr", ""},
        {"TBDireccion", QString::fromUtf8("José María Muñoz & Hijos\r\nCalle Mayor 1\r\nMadrid, M 28001-1234")},
        {"TBeMail", "ea4xyz@example.org"},
        {"TBUltCambio", "2020-01-01 10:00:00"},
        {"TBTranType", ""},
        {"TBLicId", ""},
        {"TBFRN", ""},
        {"TBTelefono", ""},
        {"TBURL", "https://ea4xyz.example.org/"},
        {"TBTenTen", ""},
        {"TBiota", "EU-004"},
        {"TBnomIOTA", "Baleares"},
        {"TBzCQ", "14"},
        {"TBzITU", "37"},
        {"TBManager1", "EA5MGR"},
        {"TBManager2", ""},
    });
    EXPECT_FALSE(w->LVanityCall->isVisible());
    EXPECT_EQ(w->LVanityElig->text(), "");
    EXPECT_EQ(w->LByMail->text(), TextoIdioma("YdComplSI"));
    EXPECT_EQ(w->LeQSL->text(), TextoIdioma("YdComplNO"));
    EXPECT_EQ(w->LLOTW->text(), "??") << "no lotw tag";
    EXPECT_EQ(FilasManager(), QStringList({"EA5MGR||"}));
    EXPECT_EQ(Titulo(), TextoIdioma("BRTWPrincipal"));
    EXPECT_FALSE(w->TimerBio->isActive()) << "neither bio nor image";

    // The password arrives whole, percent-encoded; the key and the callsign likewise.
    const std::vector<LoggedRequest> peticiones = servidor.Requests();
    ASSERT_EQ(peticiones.size(), 2u);
    EXPECT_EQ(peticiones[0].query, "username=ea4xyz&password=p%26ss%20w%3Brd&agent=Bralto");
    EXPECT_EQ(peticiones[1].query, "s=k3y%2B%2F%3D1&callsign=ea4xyz");
    EXPECT_EQ(modulocb::Estado().SesionQrz, kClave);
    // The first lookup has no key yet, so nothing follows "Session-key=". The second one's key
    // shows only as ****.
    EXPECT_TRUE(TrazaCallbook().contains("Starting 127.0.0.1 on-line lookup. Session-key=\r\n"));

    // The key is kept: the next lookup asks no session.
    AnyadeEstacion("ea4abc", {{"call", "EA4ABC"}, {"fname", "Ana"}});
    Busca("EA4ABC");
    EXPECT_EQ(Caja("TBNombre"), "Ana");
    EXPECT_EQ(Sesiones(), 1);
    EXPECT_EQ(Consultas(), 2);
    EXPECT_TRUE(TrazaCallbook().contains("on-line lookup. Session-key=****\r\n"));
    EsperaTrazaSinSecretos();
}

// The busy label is up before the request is sent, not at the first repaint of its wait.
TEST_F(EnLinea, TheBusyLabelIsPaintedBeforeTheRequestBlocksTheWindow) {
    modulocb::Estado().SesionQrz = kClave;
    struct Pintadas : QObject {
        const TestServer& servidor;
        std::vector<int> peticionesAlPintar;
        explicit Pintadas(const TestServer& s) : servidor(s) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) peticionesAlPintar.push_back(servidor.Count("/api/lookup"));
            // Returning false lets the label paint as usual; the filter only watches.
            return false;
        }
    } pintadas(servidor);
    w->LBuscando->installEventFilter(&pintadas);
    Busca("EA4XYZ");
    ASSERT_FALSE(pintadas.peticionesAlPintar.empty()) << "never painted while the lookup ran";
    EXPECT_EQ(pintadas.peticionesAlPintar.front(), 0);
    EXPECT_EQ(Consultas(), 1);
}

TEST_F(EnLinea, TheTraceMasksThePasswordAndTheKeyWhereverTheyAppear) {
    // A service that echoes what it was given, in its answers and in its page.
    servidor.Handle("/api/lookup", [this](const LoggedRequest& p) {
        return Respuesta(Xml(BloqueEstacion({{"fname", "Ana"}, {"bio", "1"}}) +
                             "<Echo>" + p.query + " " + Param(p, "s") + "</Echo>" + BloqueSesion()));
    });
    servidor.Handle("/api/session", [](const LoggedRequest& p) {
        return Respuesta(Xml("<Session><Key>k3y+/=1</Key><Echo>" + p.query + " " + Param(p, "password") +
                             "</Echo></Session>"));
    });
    servidor.Handle("/bio/4/ea4xyz.html", [](const LoggedRequest& p) {
        return Respuesta("<html><body><a href=\"/more?" + p.query + "\">more</a> k3y+/=1</body></html>");
    });
    Busca("EA4XYZ");
    ASSERT_TRUE(EsperaBiografia());
    EXPECT_EQ(servidor.Count("/bio/4/ea4xyz.html"), 1);
    const QString traza = TrazaCallbook();
    EXPECT_TRUE(traza.contains("password=****&agent=Bralto"));
    EXPECT_TRUE(traza.contains("s=****&callsign=ea4xyz"));
    EXPECT_TRUE(traza.contains("Session Key received=****"));
    EXPECT_TRUE(traza.contains("<Key>****</Key>"));
    EXPECT_TRUE(traza.contains("Just about to load page "));
    EsperaTrazaSinSecretos();
}

TEST_F(EnLinea, PreparaURLEncodesEachValueOnceAndTakesTheCallsignAsTheServiceWantsIt) {
    modulocb::EstadoCB& cb = modulocb::Estado();
    // The username holds the text of a placeholder. The first case shows it is percent-encoded
    // once and never expanded again.
    cb.Usuario = "%%password%%";
    cb.Password = "p&ss w;rd";
    cb.SesionQrz = "a/b";
    // The box text ends in the slashed-zero character, which the expected URLs show as a plain 0.
    const QString caja = QString("ea8/dl1xy") + modulo::CeroBarrado;  // as the callsign box shows it
    const struct {
        // Each case gives a template, an optional callsign, the expected URL and the URL with
        // secrets masked. An empty callsign means the box text is used; otherwise the given one is
        // trimmed and lowercased. The district is the first digit of the box text, which is 8 for
        // ea8/dl1xy0. Unknown placeholders and the uppercase %%CALLSIGN%% stay as they are. Only
        // the password and the session key are masked.
        QString plantilla, indicativo, esperada, enmascarada;
    } casos[] = {
        {"u=%%username%%&p=%%password%%", "", "u=%25%25password%25%25&p=p%26ss%20w%3Brd", "u=%25%25password%25%25&p=****"},
        {"%%callsign%%/%%callsign%%", "", "ea8%2Fdl1xy0/ea8%2Fdl1xy0", "ea8%2Fdl1xy0/ea8%2Fdl1xy0"},
        {"c=%%callsign%%&d=%%district%%", " DL1XY" + QString(modulo::CeroBarrado) + " ", "c=dl1xy0&d=8", "c=dl1xy0&d=8"},
        {"s=%%sessionkey%%&x=%%other%%&%%CALLSIGN%%", "", "s=a%2Fb&x=%%other%%&%%CALLSIGN%%",
         "s=****&x=%%other%%&%%CALLSIGN%%"},
        {"%%%%username%%", "", "%%%25%25password%25%25", "%%%25%25password%25%25"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.plantilla.toStdString());
        EXPECT_EQ(enlinea::PreparaURL(c.plantilla, c.indicativo, caja), c.esperada);
        EXPECT_EQ(enlinea::PreparaURL(c.plantilla, c.indicativo, caja, true), c.enmascarada);
    }
    // With no digit in the box text the district is empty.
    EXPECT_EQ(enlinea::PreparaURL("%%district%%", "", "dl1abc"), "1");
    EXPECT_EQ(enlinea::PreparaURL("d=%%district%%", "", "dlabc"), "d=");
}

// Repairs text whose characters are the single bytes of UTF-8, read either as Windows-1252
// characters or, for the bytes 1252 leaves undefined, as the same code point. A NUL ends the text,
// so "ab\0cd" gives "ab".
TEST_F(EnLinea, DecodeUTF8RepairsBytesThatArrivedOneCharacterEach) {
    const struct {
        QString dentro, fuera;
    } casos[] = {
        {"", ""},
        {"EA4XYZ", "EA4XYZ"},
        {QString::fromUtf16(u"Jos\u00C3\u00A9"), QString::fromUtf16(u"Jos\u00E9")},
        // C3 81 is "Á": 0x81 is one of the bytes Windows-1252 leaves undefined.
        {QString::fromUtf16(u"\u00C3\u0081lvaro"), QString::fromUtf16(u"\u00C1lvaro")},
        {QString::fromUtf16(u"\u00E2\u201A\u00AC"), QString::fromUtf16(u"\u20AC")},
        {QString("ab") + QChar(0) + "cd", "ab"},
    };
    for (const auto& c : casos) EXPECT_EQ(enlinea::DecodeUTF8(c.dentro), c.fuera) << c.dentro.toStdString();
    // Code page 65001 gives the two UTF-8 bytes of é; -1 gives the single byte 0xE9.
    EXPECT_EQ(enlinea::ConvertirACodePage(QString::fromUtf16(u"\u00E9"), 65001, 0), QByteArray("\xC3\xA9"));
    EXPECT_EQ(enlinea::ConvertirACodePage(QString::fromUtf16(u"\u00E9"), -1, 0), QByteArray("\xE9"));
}

TEST_F(EnLinea, ASessionThatCannotBeOpenedIsToldOnceAndAsksNoLookup) {
    const QString sinClave = TextoIdioma("NoSesRec") + "\r\n";
    const std::string larga = Xml("<Session><Error>" + std::string(3000, 'z') + "</Error></Session>");
    // The service quotes the password back, escaped, across the message's cut.
    const std::string antes = Xml("<Session><Error>");
    // The run of z's stops four characters before position 2000, so a cut at 2000 would keep
    // "p&am" of the escaped password. The expected "zzz****" shows the password is masked before
    // the text is cut.
    const std::string eco = antes + std::string(2000 - antes.size() - 4, 'z') + "p&amp;ss w;rd</Error></Session>" +
                            std::string(100, 'z') + "</QRZDatabase>";
    // Each case is named, has a setup step, the text the message must start with, text it must
    // contain, and an expected length or -1 to skip that check.
    struct Caso {
        const char* nombre;
        std::function<void()> prepara;
        QString empieza;  // the message begins so
        QString contiene;
        qsizetype largo;  // the message's length, or -1
    };
    const Caso casos[] = {
        {"empty answer", [this] { ServicioResponde("/api/session", ""); },
         TextoIdioma("NoSesQrz") + " " + TextoIdioma("NoResp"), "", -1},
        {"bad login", [this] { passwordValida = "another"; }, sinClave + "<?xml", "Username/password incorrect", -1},
        {"long answer", [&] { ServicioResponde("/api/session", larga); }, sinClave + "<?xml", "zzz",
         sinClave.size() + 2000},
        {"password quoted at the cut", [&] { ServicioResponde("/api/session", eco); }, sinClave + "<?xml", "zzz****", -1},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // For each case the log is cleared and the normal session handler is put back before the
        // setup step changes one thing. ++n gives each case its own callsign.
        servidor.ClearRequests();
        servidor.Handle("/api/session", [this](const LoggedRequest& p) { return Sesion(p); });
        c.prepara();
        AceptaMensajes();
        const size_t antes = script->Prompts().size();
        Busca("EA4XYZ" + QString::number(++n));
        // One message per failed session, not a second one from a retried run. The session must
        // also stay unopened, with no lookup sent and no key stored.
        ASSERT_EQ(script->Prompts().size(), antes + 1) << "one message, not one more for a second run";
        const prompt::Message& m = Mensaje(antes);
        EXPECT_EQ(m.icon, prompt::Information);
        EXPECT_EQ(m.title, TextoIdioma("Info") + " 127.0.0.1");
        EXPECT_TRUE(m.text.startsWith(c.empieza)) << m.text.left(200).toStdString();
        EXPECT_TRUE(m.text.contains(c.contiene));
        if (c.largo >= 0) {
            EXPECT_EQ(m.text.size(), c.largo) << "the answer's first 2,000 characters";
        }
        EXPECT_FALSE(m.text.contains("p&")) << "no part of the password";
        EXPECT_EQ(Sesiones(), 1);
        EXPECT_EQ(Consultas(), 0);
        EXPECT_TRUE(modulocb::Estado().SesionQrz.isEmpty());
        EsperaResultadosVacios();
    }
    EsperaTrazaSinSecretos();
}

TEST_F(EnLinea, NotFoundRetriesOnlyAPortableCallsignWithItsBase) {
    AnyadeEstacion("dl1xyz", {{"call", "DL1XYZ"}, {"fname", "Hans"}, {"name", "M&amp;M"}});
    // EA8/DL1XYZ is not found, so it is asked again as dl1xyz. The box shows the base while
    // UltimoIndicativo keeps the form as typed, and the &amp; of the second answer is decoded as
    // well.
    Busca("EA8/DL1XYZ");
    EXPECT_TRUE(Mensajes().isEmpty());
    EXPECT_EQ(QueriesConsulta(), (std::vector<std::string>{"s=k3y%2B%2F%3D1&callsign=ea8%2Fdl1xyz",
                                                            "s=k3y%2B%2F%3D1&callsign=dl1xyz"}));
    EXPECT_EQ(w->TBIndicativo->text(), "DL1XYZ");
    EXPECT_EQ(w->UltimoIndicativo, "EA8/DL1XYZ");
    EXPECT_EQ(Caja("TBNombre"), "Hans");
    EXPECT_EQ(Caja("TBApellido"), "M&M") << "the second answer's ampersands too";

    // EH1ABC is a callsign of its own, not a form of EA1ABC.
    AnyadeEstacion("ea1abc", {{"call", "EA1ABC"}, {"fname", "Other station"}});
    servidor.ClearRequests();
    // EH1ABC is asked exactly once and left not found, with no message. The not-found answer's key
    // is kept.
    Busca("EH1ABC");
    EXPECT_EQ(Consultas(), 1);
    EXPECT_EQ(w->TBIndicativo->text(), "EH1ABC");
    EsperaResultadosVacios();
    EXPECT_TRUE(Mensajes().isEmpty());
    EXPECT_EQ(modulocb::Estado().SesionQrz, kClave) << "a not-found answer carries the key";

    // The session ended between the two requests: the base answer's missing key tells.
    servidor.Handle("/api/lookup", [this](const LoggedRequest& p) {
        // The base request's answer has no key. The session is dropped and opened again, which
        // shows as one session request since the log was last cleared.
        if (Param(p, "callsign") == "dl1xyz") return Respuesta(Xml(BloqueSesion("Session Timeout", false)));
        return Consulta(p);
    });
    Busca("EA8/DL1XYZ");
    EXPECT_EQ(Sesiones(), 1) << "the session was forgotten and opened anew";
    servidor.Handle("/api/lookup", [this](const LoggedRequest& p) { return Consulta(p); });

    // A station the service no longer knows: the shown results go.
    Busca("EA4XYZ");
    ASSERT_FALSE(Caja("TBNombre").isEmpty());
    // The station is removed and the same lookup repeated: the boxes from the earlier lookup must
    // be cleared.
    estaciones.erase("ea4xyz");
    Repite();
    EsperaResultadosVacios();

    // Any case of "Not found".
    servidor.Handle("/api/lookup", [this](const LoggedRequest& p) {
        if (Param(p, "callsign") == "dl1xyz") return Consulta(p);
        // The not-found text is matched in any case, so this answer still leads to the retry by
        // base.
        return Respuesta(Xml(BloqueSesion("NOT FOUND: whatever")));
    });
    Busca("DL1XYZ/P");
    EXPECT_EQ(Caja("TBNombre"), "Hans");

    // A portable form typed in small letters: its base in capitals, EH taken for EA.
    servidor.Handle("/api/lookup", [this](const LoggedRequest& p) { return Consulta(p); });
    // Only in a portable form is EH taken for EA: the base of eh1abc/p is asked as EA1ABC and
    // shown in capitals.
    Busca("eh1abc/p");
    EXPECT_EQ(w->TBIndicativo->text(), "EA1ABC");
    EXPECT_EQ(Caja("TBNombre"), "Other station");
}

TEST_F(EnLinea, AnEmptyAnswerToTheBaseRequestIsToldAndKeepsTheSession) {
    servidor.Handle("/api/lookup", [this](const LoggedRequest& p) {
        // An empty answer to the base request shows NoResp once. The key and the session survive,
        // and no new session is opened.
        if (Param(p, "callsign") == "dl1xyz") return Respuesta("");
        return Consulta(p);
    });
    AceptaMensajes();
    Busca("EA8/DL1XYZ");
    EXPECT_EQ(Mensajes(), QStringList({TextoIdioma("NoResp")}));
    EXPECT_EQ(Mensaje(0).title, TextoIdioma("Info") + " 127.0.0.1");
    EXPECT_EQ(w->TBIndicativo->text(), "DL1XYZ");
    EXPECT_EQ(modulocb::Estado().SesionQrz, kClave);
    EXPECT_EQ(Sesiones(), 1) << "no second run: the session is still open";
    EsperaResultadosVacios();
}

TEST_F(EnLinea, ALostSessionIsOpenedAgainByOneMoreLookup) {
    Busca("EA4XYZ");
    ASSERT_EQ(Caja("TBNombre"), QString::fromUtf8("José María"));
    // The expired key makes the next lookup fail. One new session and one repeated lookup follow,
    // which gives two sessions and three lookups in all, with no message.
    CaducaSesion();
    AnyadeEstacion("ea4abc", {{"call", "EA4ABC"}, {"fname", "Ana"}});
    Busca("EA4ABC");
    EXPECT_TRUE(Mensajes().isEmpty()) << "Session Timeout shows no message";
    EXPECT_EQ(Sesiones(), 2);
    EXPECT_EQ(Consultas(), 3);
    EXPECT_EQ(Caja("TBNombre"), "Ana");
    EXPECT_EQ(modulocb::Estado().SesionQrz, QString::fromStdString(clave));

    // A session that cannot be opened again gives up after that one more lookup.
    CaducaSesion();
    // The key expires again and the password no longer works, so reopening the session fails. That
    // gives one more session and one more lookup (3 and 4), one message, and no second retry.
    passwordValida = "changed";
    AceptaMensajes();
    Busca("EA4XYZ");
    EXPECT_EQ(Sesiones(), 3);
    EXPECT_EQ(Consultas(), 4);
    EXPECT_EQ(Mensajes().size(), 1);
    EsperaResultadosVacios();
}

TEST_F(EnLinea, ErrorsOfTheServiceAreShownAndAnAnswerWithoutKeyEndsTheSession) {
    struct Caso {
        const char* nombre;
        std::string respuesta;
        QString mensaje;  // empty: none
        bool sesionSigue;
    };
    // Each case gives the service's answer and the expected first message, which is empty when
    // there should be none. sesionSigue tells whether the key must survive. Every answer without a
    // Key, whatever its error, is expected to end the session.
    const std::string clave = kClave;
    // The session timeout is matched in any case and shows nothing. Long errors are cut to 2,000
    // characters. In "error quoting the secrets", 1991 e's plus " key " put the key at position
    // 1996, so a cut at 2000 would show four of its characters; masking first leaves " key ****".
    // Entity references are decoded only once, so &amp;amp; shows as &amp;.
    const Caso casos[] = {
        {"other error", Xml("<Session><Key>" + clave + "</Key><Error>Invalid callsign</Error></Session>"),
         TextoIdioma("ErrQRZ") + "\r\nInvalid callsign", true},
        {"no station, no error", Xml("<Session><Key>" + clave + "</Key></Session>"),
         TextoIdioma("NoCalRec") + "\r\n" + QString::fromStdString(Xml("<Session><Key>****</Key></Session>")), true},
        {"error without key", Xml("<Session><Error>Internal fault</Error></Session>"),
         TextoIdioma("ErrQRZ") + "\r\nInternal fault", false},
        {"session timeout", Xml("<Session><Error>session TIMEOUT</Error></Session>"), "", false},
        {"long error", Xml("<Session><Key>" + clave + "</Key><Error>" + std::string(5000, 'e') + "</Error></Session>"),
         TextoIdioma("ErrQRZ") + "\r\n" + QString(2000, 'e'), true},
        // The secrets masked before the cut, so that none is left half shown.
        {"error quoting the secrets",
         Xml("<Session><Key>" + clave + "</Key><Error>" + std::string(1991, 'e') + " key " + clave +
             " for p&amp;ss w;rd</Error></Session>"),
         TextoIdioma("ErrQRZ") + "\r\n" + QString(1991, 'e') + " key ****", true},
        {"error with entity references", Xml("<Session><Key>" + clave + "</Key><Error>Bad &quot;a&lt;b&quot; &amp;amp;</Error></Session>"),
         TextoIdioma("ErrQRZ") + "\r\nBad \"a<b\" &amp;", true},
        {"error quoting the password", Xml("<Session><Key>" + clave + "</Key><Error>Wrong p&amp;ss w;rd</Error></Session>"),
         TextoIdioma("ErrQRZ") + "\r\nWrong ****", true},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        modulocb::Estado().SesionQrz = kClave;
        ServicioResponde("/api/lookup", c.respuesta);
        // After a lost session the one more lookup finds the same answer.
        servidor.Handle("/api/session", [this](const LoggedRequest& p) { return Sesion(p); });
        AceptaMensajes();
        const size_t antes = script->Prompts().size();
        Busca("EA4XYZ" + QString::number(++n));
        // Only the messages from this case are compared, taken from the count recorded before the
        // lookup.
        const QStringList vistos = Mensajes().mid(int(antes));
        if (c.mensaje.isEmpty()) {
            EXPECT_TRUE(vistos.isEmpty());
        } else {
            ASSERT_FALSE(vistos.isEmpty());
            EXPECT_EQ(vistos[0], c.mensaje);
        }
        if (c.sesionSigue) {
            EXPECT_EQ(modulocb::Estado().SesionQrz, kClave);
        }
        EXPECT_EQ(Titulo(), TextoIdioma("BRTWPrincipal"));
        EsperaResultadosVacios();
    }
}

TEST_F(EnLinea, ThreeTimeOutsAreRepeatedSilentlyThenTheUserIsAsked) {
    modulocb::Estado().SesionQrz = kClave;
    // With a 200 ms timeout against a reply delayed 1000 ms, every attempt times out. The script
    // answers the first question Yes and the second No.
    w->Inet1.TimeoutMs = 200;
    servidor.Handle("/api/lookup", [](const LoggedRequest&) {
        Reply r = Respuesta("<late/>");
        r.delayMs = 1000;
        return r;
    });
    script->Answer(prompt::Yes).Answer(prompt::No);
    Busca("EA4XYZ");
    // Expects eight lookups in all: four attempts before each of the two questions, which share
    // the same title, icon, buttons and text.
    EXPECT_EQ(Consultas(), 8) << "four, the question, Yes, four more, the question, No";
    ASSERT_EQ(script->Prompts().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const prompt::Message& m = Mensaje(i);
        EXPECT_EQ(m.buttons, prompt::YesNo);
        EXPECT_EQ(m.icon, prompt::Question);
        EXPECT_EQ(m.title, "127.0.0.1 error");
        EXPECT_TRUE(m.text.startsWith(TextoIdioma("NoResp") + " in ErrorOpenUrl. 35761. ")) << m.text.toStdString();
        EXPECT_TRUE(m.text.endsWith("\r\n" + TextoIdioma("QuiereReintentar?")));
    }
    EsperaResultadosVacios();
    EXPECT_EQ(Titulo(), TextoIdioma("BRTWPrincipal")) << "a time-out the user gave up on leaves the caption";
}

TEST_F(EnLinea, ABusyControlIsTriedFiveTimesWithAWaitAfterEach) {
    modulocb::Estado().SesionQrz = kClave;
    // The wait after each refusal is set to 40 ms, even though the trace line says one minute.
    enlinea::Estado().EsperaOcupadoMs = 40;
    // Busy four times: the fifth attempt goes through.
    inet::BusyForTest(4);
    Busca("EA4XYZ");
    EXPECT_EQ(Consultas(), 1);
    EXPECT_EQ(Caja("TBNombre"), QString::fromUtf8("José María"));
    EXPECT_EQ(TrazaCallbook().count("  Retrying in one minute"), 4);

    // Busy five times: no request at all, an empty answer, the caption says so.
    inet::BusyForTest(5);
    QElapsedTimer reloj;
    reloj.start();
    Busca("EA4ABC");
    EXPECT_GE(reloj.elapsed(), 5 * 40);
    EXPECT_EQ(Consultas(), 1);
    EXPECT_EQ(TrazaCallbook().count("  Retrying in one minute"), 9);
    EXPECT_TRUE(TrazaCallbook().contains("No answer received (Length of WHtml=0)"));
    EXPECT_TRUE(Mensajes().isEmpty());
    EXPECT_EQ(Titulo(), TextoIdioma("NoResp"));
    EsperaResultadosVacios();

    // The next answer gives the caption back.
    Busca("EA4XYZ");
    EXPECT_EQ(Titulo(), TextoIdioma("BRTWPrincipal"));
}

// The waits between the busy control's refusals hold the user's input as a request's
// wait does: a key typed into the callsign box and a click on the search button come
// after the lookup, in their order, and look up the callsign as typed.
TEST_F(EnLinea, WhileABusyControlIsWaitedForTheUsersKeysAndClicksComeAfterTheLookupInTheirOrder) {
    modulocb::Estado().SesionQrz = kClave;
    enlinea::Estado().EsperaOcupadoMs = 40;
    // Refused every time: the lookup is those waits and nothing else.
    inet::BusyForTest(5);
    // What reaches the window, and how many lookups were running then.
    struct Vigia : QObject {
        // Logs each key press and button press or release that reaches the box or the button, with
        // the number of lookups running when it arrives.
        WPrincipal& w;
        std::vector<std::pair<QEvent::Type, int>> llegadas;
        explicit Vigia(WPrincipal& v) : w(v) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress ||
                e->type() == QEvent::MouseButtonRelease)
                llegadas.emplace_back(e->type(), w.BusquedasEnCurso);
            return false;
        }
    } vigia(*w);
    w->TBIndicativo->installEventFilter(&vigia);
    w->CBAceptar->installEventFilter(&vigia);
    bool tecleado = false;
    QTimer enLaEspera;
    enLaEspera.setInterval(5);
    QObject::connect(&enLaEspera, &QTimer::timeout, [&] {
        // Posts the key and the click only once, and only after a lookup has started. The timer
        // fires every 5 ms inside the lookup's waits.
        if (tecleado || w->BusquedasEnCurso == 0) return;
        tecleado = true;
        QCoreApplication::postEvent(w->TBIndicativo, new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "Z"));
        PostaClicBuscar();
    });
    enLaEspera.start();
    Busca("EA4XY");
    enLaEspera.stop();
    ASSERT_TRUE(tecleado) << "the timer never fired in the lookup's waits";
    // Inside the lookup nothing reaches the window. Afterwards the Z arrives first, then the press
    // and the release, all with no lookup running. The click then looks up "EA4XYZ" as typed and
    // gets the station's name.
    EXPECT_TRUE(vigia.llegadas.empty()) << "the input reached the window inside the lookup";
    EXPECT_EQ(w->TBIndicativo->text(), "EA4XY");
    EXPECT_EQ(Consultas(), 0);
    EXPECT_TRUE(EsperaHasta([&] { return Caja("TBNombre") == QString::fromUtf8("José María"); }, 5000))
        << "the click did not look up the callsign as typed";
    const std::vector<std::pair<QEvent::Type, int>> enOrden = {
        {QEvent::KeyPress, 0}, {QEvent::MouseButtonPress, 0}, {QEvent::MouseButtonRelease, 0}};
    EXPECT_EQ(vigia.llegadas, enOrden);
    EXPECT_EQ(w->TBIndicativo->text(), "EA4XYZ");
}

TEST_F(EnLinea, ARequestThatFailsOtherwiseTellsNoAnswerInTheCaption) {
    struct Caso {
        const char* nombre;
        std::function<void()> prepara;
    };
    const int cerrado = testsupport::ClosedPort();
    // Closed port, a certificate the client is no longer told to trust, HTTP 500, and HTTP 400
    // whose body reads like a station. Each one must give no message, the NoResp caption, the
    // traced error and empty results.
    const Caso casos[] = {
        {"closed port", [&] { ApuntaAlServidor(QString("https://127.0.0.1:%1").arg(cerrado), servidor.BaseUrl()); }},
        {"untrusted certificate", [] { qunsetenv("DORUNA_CA_FILE"); }},
        {"server error", [&] {
             servidor.Handle("/api/lookup", [](const LoggedRequest&) {
                 Reply r = Respuesta("oops");
                 r.status = 500;
                 return r;
             });
         }},
        // An error page that reads like a station is still no answer.
        {"bad request with a body", [&] {
             servidor.Handle("/api/lookup", [](const LoggedRequest&) {
                 Reply r = Respuesta(Xml(BloqueEstacion({{"fname", "Bad"}}) + "<Session><Key>" + kClave + "</Key></Session>"));
                 r.status = 400;
                 return r;
             });
         }},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case starts from a new folder, trusted CA, server address, source and key, because
        // the setup step may break any one of them. The normal lookup handler is put back at the
        // end.
        CarpetaNueva("doruna" + QString::number(++n));
        TestServer::TrustCa();
        ApuntaAlServidor(servidor.BaseUrl());
        Fuente("qrz", "", "IN");
        modulocb::Estado().SesionQrz = kClave;
        c.prepara();
        Busca("EA4XYZ");
        EXPECT_TRUE(Mensajes().isEmpty());
        EXPECT_EQ(Titulo(), TextoIdioma("NoResp"));
        EXPECT_TRUE(TrazaCallbook().contains("Error in ErrorOpenUrl. 35799. ")) << TrazaCallbook().toStdString();
        EsperaResultadosVacios();
        servidor.Handle("/api/lookup", [this](const LoggedRequest& p) { return Consulta(p); });
    }
}

TEST_F(EnLinea, TheIOTANameIsLookedUpByTheReferenceAsItStands) {
    // The doubled quote in the SQL stores the reference OC-1'1 and the name O'Brien Rock.
    Sql("awards/iota.mdb", "INSERT INTO \"References\" (Code, Description) VALUES ('OC-1''1', 'O''Brien Rock')");
    struct Caso {
        const char* iota;
        QString nombre;
    } casos[] = {{"EU-004", "Baleares"}, {"OC-1'1", "O'Brien Rock"}, {"EU-999", ""}, {"' OR '1'='1", ""}, {"", ""}};
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.iota);
        const std::string indicativo = "ea" + std::to_string(++n) + "iot";
        AnyadeEstacion(indicativo, {{"fname", "x"}, {"iota", c.iota}});
        Busca(QString::fromStdString(indicativo).toUpper());
        EXPECT_EQ(Caja("TBiota"), c.iota);
        EXPECT_EQ(Caja("TBnomIOTA"), c.nombre);
    }
    // Without the IOTA database the name stays empty.
    w->HayIOTA = false;
    AnyadeEstacion("ea9iot", {{"fname", "x"}, {"iota", "EU-004"}});
    Busca("EA9IOT");
    EXPECT_EQ(Caja("TBnomIOTA"), "");
    EXPECT_TRUE(Mensajes().isEmpty());
}

TEST_F(EnLinea, EachQSLFlagIsYesForOneNoForZeroAndUnknownOtherwise) {
    const struct {
        const char* valor;
        QString texto;
    } casos[] = {{"1", TextoIdioma("YdComplSI")}, {"0", TextoIdioma("YdComplNO")}, {" 1 ", TextoIdioma("YdComplSI")},
                 {"2", "??"}, {"", "??"}, {"Y", "??"}, {"-1", "??"}};
    for (const auto& c : casos) EXPECT_EQ(enlinea::BanderaQSL(c.valor), c.texto) << c.valor;
}

// Only the exact source "CD" would stay off line. Lowercase "cd", "IN" and an empty source each
// send one request, with Repite looking up the box text again.
TEST_F(EnLinea, TheQRZKindGoesOnLineForAnyOriginButCDExactly) {
    for (const char* origen : {"IN", "cd", ""}) {
        SCOPED_TRACE(origen);
        modulocb::Estado().Origen = origen;
        servidor.ClearRequests();
        w->TBIndicativo->setText("EA4XYZ");
        Repite();
        EXPECT_EQ(Consultas(), 1);
        EXPECT_EQ(Caja("TBNombre"), QString::fromUtf8("José María"));
    }
}

TEST_F(EnLinea, AHugeValueIsCutToWhatItsBoxHoldsBeforeItIsShown) {
    const std::string enorme(100000, 'a');
    Etiquetas e = EstacionCompleta();
    // Four tags get 100,000 characters each.
    for (auto& [tag, valor] : e) {
        if (tag == "fname" || tag == "addr2" || tag == "email" || tag == "qslmgr") valor = enorme;
    }
    AnyadeEstacion("ea4xyz", e);
    Busca("EA4XYZ");
    // The name, e-mail and manager boxes are cut to the name box's maxLength. Each address line
    // keeps its first thousand characters, and the surname, street, state and ZIP stay whole. The
    // manager grid row is cut the same way, followed by its two empty columns.
    const QString mil(1000, 'a');
    const QString caja(w->TBNombre->maxLength(), 'a');
    const struct {
        const char* caja;
        QString texto;
    } casos[] = {
        // Each line of the address keeps its first thousand characters, the state and ZIP too.
        {"TBDireccion", mil + QString::fromUtf8(" Muñoz & Hijos\r\nCalle Mayor 1\r\n") + mil + ", M 28001-1234"},
        {"TBNombre", caja},
        {"TBeMail", caja},
        {"TBManager1", caja},
    };
    for (const auto& c : casos) {
        const QString texto = Caja(c.caja);
        EXPECT_TRUE(texto == c.texto) << c.caja << ": " << texto.size() << " characters, " << texto.right(40).toStdString();
    }
    const QStringList filas = FilasManager();
    ASSERT_EQ(filas.size(), 1);
    EXPECT_TRUE(filas[0] == caja + "||") << filas[0].size() << " characters";
}

TEST_F(EnLinea, EntityReferencesOfAnAnswerReachTheBoxesDecodedOnceAfterTheEncodingRepair) {
    // The raw UTF-8 bytes in addr1 are repaired to José, and after that every reference is decoded
    // once. &amp;lt; becomes &lt; rather than <, and &#38;#233; becomes &#233;. &nbsp;, &#0;,
    // &#xD800; and &amp without its semicolon stay as written.
    AnyadeEstacion("ei4xyz", {{"fname", "O&apos;Brien &lt;Jr&gt; &#233;"},
                              {"name", "&amp;lt; &#38;#233;"},
                              {"addr1", "Jos\xC3\xA9 &#x2013; &#X41;"},
                              {"addr2", "&#x1F600; &nbsp; &#0; &#xD800; &amp"},
                              {"qslmgr", "EI&#52;MGR"}});
    Busca("EI4XYZ");
    EsperaCajas({
        {"TBNombre", QString::fromUtf8("O'Brien <Jr> é")},
        {"TBApellido", "&lt; &#233;"},
        {"TBDireccion", QString::fromUtf8("O'Brien <Jr> é &lt; &#233;\r\nJosé – A\r\n😀 &nbsp; &#0; &#xD800; &amp")},
        {"TBManager1", "EI4MGR"},
    });
}

// Only the five named entities are decoded, and they are case-sensitive, so &AMP; stays. Character
// references may be decimal or use x or X, may carry leading zeros, and need both digits and a
// semicolon. A value XML does not allow stays as text, and so does one past 32 bits: 4294967361 is
// 2^32 + 65 and would wrap round to 65. "&&lt;;" keeps the first & and the last ;.
TEST(EntidadesXML, TheFiveEntitiesAndCharacterReferencesAreDecodedAndAnythingElseLeftAsItIs) {
    const struct {
        QString dentro, fuera;
    } casos[] = {
        {"", ""},
        {"O&apos;Brien &lt;Jr&gt; &#233;", QString::fromUtf8("O'Brien <Jr> é")},
        {"&quot;M&amp;M&quot;", "\"M&M\""},
        {"&amp;lt;", "&lt;"},
        {"&#38;#38;", "&#38;"},
        {"&#xe9;&#XE9;&#0000233;", QString::fromUtf8("ééé")},
        {"&#x1F600;", QString::fromUtf8("😀")},
        {"tab&#9;end&#10;cr&#13;&#xD;", "tab\tend\ncr\r\r"},
        // Not references of XML: as they came.
        {"&nbsp; &AMP; &amp &#; &#x; &#65 &#xG1; a & b &", "&nbsp; &AMP; &amp &#; &#x; &#65 &#xG1; a & b &"},
        // Characters XML does not allow.
        {"&#0; &#1; &#xD800; &#xFFFE; &#x110000; &#99999999999999999999;",
         "&#0; &#1; &#xD800; &#xFFFE; &#x110000; &#99999999999999999999;"},
        // Numbers past 32 bits that would wrap round to "A".
        {"&#4294967361; &#x100000041;", "&#4294967361; &#x100000041;"},
        {"&&lt;;", "&<;"},
    };
    for (const auto& c : casos) EXPECT_EQ(enlinea::DecodificaEntidades(c.dentro), c.fuera) << c.dentro.toStdString();
}

// The lookup reply is delayed 1500 ms, and a timer fires at 800 ms while the request waits. At
// that point the override cursor must be the wait cursor and the window must be repainted. Neither
// the posted click nor a direct click() may start a second lookup.
TEST_F(EnLinea, WhileTheServiceIsSilentTheWindowRepaintsShowsTheBusyCursorAndNoLookupStartsInside) {
    modulocb::Estado().SesionQrz = kClave;
    servidor.Handle("/api/lookup", [this](const LoggedRequest& p) {
        Reply r = Consulta(p);
        r.delayMs = 1500;
        return r;
    });
    // What the window does once the request has waited a while.
    struct Vigia : QObject {
        WPrincipal& w;
        bool enEspera = false;
        int pintadas = 0;
        std::vector<int> pulsaciones;  // lookups running at each press on the search button
        explicit Vigia(WPrincipal& v) : w(v) {}
        bool eventFilter(QObject* o, QEvent* e) override {
            // Paints are counted only after the timer has fired and only on the window itself.
            // Presses on the button log how many lookups were running.
            if (e->type() == QEvent::Paint && o == &w && enEspera) ++pintadas;
            if (e->type() == QEvent::MouseButtonPress && o == w.CBAceptar) pulsaciones.push_back(w.BusquedasEnCurso);
            return false;
        }
    } vigia(*w);
    w->installEventFilter(&vigia);
    w->CBAceptar->installEventFilter(&vigia);
    Qt::CursorShape cursor = Qt::ArrowCursor;
    int consultasDentro = -1, busquedasDentro = -1;
    QTimer::singleShot(800, [&] {
        vigia.enEspera = true;
        if (const QCursor* c = QGuiApplication::overrideCursor()) cursor = c->shape();
        w->update();
        // A click on the search button, and the button's own click, while the lookup waits.
        PostaClicBuscar();
        w->TBIndicativo->setText("EA4ABC");
        w->CBAceptar->click();
        consultasDentro = Consultas();
        busquedasDentro = int(TrazaCallbook().count(" on-line lookup. "));
    });
    Busca("EA4XYZ");
    EXPECT_EQ(cursor, Qt::WaitCursor);
    EXPECT_GT(vigia.pintadas, 0) << "the window was not painted while the service was silent";
    EXPECT_EQ(consultasDentro, 1) << "the timer fired during the wait";
    EXPECT_EQ(busquedasDentro, 1) << "no lookup started inside the lookup";
    EXPECT_TRUE(vigia.pulsaciones.empty()) << "the click waited";
    // After the lookup the override cursor is gone and exactly one request was sent. Running the
    // event loop then delivers the held press with no lookup running.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Consultas(), 1);
    vigia.enEspera = false;
    QCoreApplication::processEvents();
    EXPECT_EQ(vigia.pulsaciones, std::vector<int>({0})) << "the click arrives after the lookup";
}

// The logging program polls the end marker while the service is silent: it is answered at
// once from the boxes, and its poke waits for the lookup to end.
TEST_F(EnLinea, WhileTheServiceIsSilentTheLinkAnswersRequestsAndHoldsPokes) {
    const QString runtime = dir.path() + "/run";
    // Creates a private runtime folder for the link, with mode 0700, and points XDG_RUNTIME_DIR at
    // it while the test runs.
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    testsupport::EnvVar xdg("XDG_RUNTIME_DIR", runtime.toUtf8());
    EnlaceDDE enlace(*w);
    ASSERT_TRUE(enlace.Inicia());
    modulocb::Estado().SesionQrz = kClave;
    servidor.Handle("/api/lookup", [this](const LoggedRequest& p) {
        Reply r = Consulta(p);
        r.delayMs = 2500;
        return r;
    });
    std::atomic<bool> espera = false, aceptado = false, hecho = false;
    QString fin, indicativo;
    // The client thread waits until the 300 ms timer fires inside the lookup's 2500 ms wait. It
    // then asks for the end marker and the callsign, and sends a poke with a 10 s timeout.
    std::thread logging([&] {
        while (!espera) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        dde::Cliente c;
        if (c.Conecta("Bralto", "TBralto", 3000).resultado != dde::Cliente::Resultado::Aceptado) return;
        fin = c.Request("TBFinBusqueda", 1000).texto;
        indicativo = c.Request("TBIndicativo", 1000).texto;
        aceptado = c.Poke("TBIndicativo", "DL1XYZ", 10000).resultado == dde::Cliente::Resultado::Aceptado;
        hecho = true;
    });
    QTimer::singleShot(300, [&] { espera = true; });
    QString indicativoAlFinal;
    Busca("EA4XYZ");
    // The box is read as soon as Busca returns. It must still hold EA4XYZ, which shows the poke
    // was handled only after the lookup ended.
    indicativoAlFinal = w->TBIndicativo->text();
    // Keeps the event loop running until the held poke is handled. The thread is joined before its
    // strings are read.
    EsperaHasta([&] { return bool(hecho); }, 10000);
    logging.join();
    EXPECT_EQ(fin, "") << "the lookup is under way";
    EXPECT_EQ(indicativo, "EA4XYZ");
    EXPECT_EQ(indicativoAlFinal, "EA4XYZ") << "the poke waited for the lookup";
    EXPECT_TRUE(aceptado);
    EXPECT_EQ(w->TBIndicativo->text(), "DL1XYZ");
}
