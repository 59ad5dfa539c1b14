// The main window on a demo program folder whose URL templates point at a local HTTPS
// server that speaks the on-line callbook's XML: sessions for one account, stations by
// callsign, biography pages and pictures.
#pragma once

#include "lookup/enlinea.h"
#include "platform/inet_pruebas.h"
#include "tests/lookup/fixture_busca.h"
#include "tests/support/testserver.h"

#include <QBuffer>
#include <QImage>
#include <QUrlQuery>

#include <map>
#include <vector>

using testsupport::LoggedRequest;
using testsupport::Reply;
using testsupport::TestServer;

// One station's tags, in the order the answer lists them; values as the service sends
// them (UTF-8, XML-escaped).
using Etiquetas = std::vector<std::pair<std::string, std::string>>;

class EnLineaTest : public BuscaTest {
protected:
    // What the service knows. Declared before the server, whose threads read it.
    std::string usuarioValido = "ea4xyz";
    std::string passwordValida = "p&ss w;rd";
    static constexpr const char* kClave = "k3y+/=1";
    std::string clave = kClave;  // the session key the service hands out now
    std::map<std::string, Etiquetas> estaciones;
    TestServer servidor;

    static constexpr const char* kPassword = "p&ss w;rd";

    void SetUp() override {
        BuscaTest::SetUp();
        TestServer::TrustCa();
        enlinea::ReiniciaEstado();
        enlinea::Estado().EsperaOcupadoMs = 5;
        ApuntaAlServidor(servidor.BaseUrl());
        Fuente("qrz", "", "IN");
        modulocb::EstadoCB& cb = modulocb::Estado();
        cb.Usuario = "ea4xyz";
        cb.Password = kPassword;
        w->Inet1.TimeoutMs = 5000;

        servidor.Handle("/api/session", [this](const LoggedRequest& p) { return Sesion(p); });
        servidor.Handle("/api/lookup", [this](const LoggedRequest& p) { return Consulta(p); });
        AnyadeEstacion("ea4xyz", EstacionCompleta());
    }
    void TearDown() override {
        BuscaTest::TearDown();
        enlinea::ReiniciaEstado();
        inet::BusyForTest(0);
        qunsetenv("DORUNA_CA_FILE");
    }

    // The templates of the demo data (or those pointing at `desde`), on another server.
    void ApuntaAlServidor(const QString& base, const QString& desde = "https://callbook.example.net") {
        Sql("tablas.mdb", "UPDATE URL SET Texto = replace(Texto, ?, ?)", {desde, base});
    }

    // ---- The service ---------------------------------------------------------------------

    static std::string Param(const LoggedRequest& p, const char* nombre) {
        const QUrlQuery q(QString::fromStdString(p.query));
        return q.queryItemValue(QString::fromLatin1(nombre), QUrl::FullyDecoded).toStdString();
    }
    static std::string Xml(const std::string& cuerpo) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<QRZDatabase version=\"1.34\">\n" + cuerpo +
               "</QRZDatabase>\n";
    }
    static Reply Respuesta(const std::string& cuerpo) {
        Reply r;
        r.body = cuerpo;
        return r;
    }
    std::string BloqueSesion(const std::string& error = {}, bool conClave = true) const {
        std::string s = "<Session>\n";
        if (conClave) s += "<Key>" + clave + "</Key>\n";
        if (!error.empty()) s += "<Error>" + error + "</Error>\n";
        return s + "<Count>42</Count>\n</Session>\n";
    }
    Reply Sesion(const LoggedRequest& p) const {
        if (Param(p, "username") == usuarioValido && Param(p, "password") == passwordValida)
            return Respuesta(Xml(BloqueSesion()));
        return Respuesta(Xml(BloqueSesion("Username/password incorrect", false)));
    }
    Reply Consulta(const LoggedRequest& p) const {
        if (Param(p, "s") != clave) return Respuesta(Xml(BloqueSesion("Session Timeout", false)));
        const std::string indicativo = Param(p, "callsign");
        const auto it = estaciones.find(indicativo);
        if (it == estaciones.end()) return Respuesta(Xml(BloqueSesion("Not found: " + indicativo)));
        return Respuesta(Xml(BloqueEstacion(it->second) + BloqueSesion()));
    }
    static std::string BloqueEstacion(const Etiquetas& e) {
        std::string s = "<Callsign>\n";
        for (const auto& [tag, valor] : e) s += "<" + tag + ">" + valor + "</" + tag + ">\n";
        return s + "</Callsign>\n";
    }
    void AnyadeEstacion(const std::string& indicativo, const Etiquetas& e) { estaciones[indicativo] = e; }
    // The session key ends; the next session gets another.
    void CaducaSesion() { clave += "x"; }

    // Every tag the lookup reads, UTF-8 names and an escaped ampersand among them.
    static Etiquetas EstacionCompleta() {
        return {{"call", "EA4XYZ"},           {"fname", "Jos\xC3\xA9 Mar\xC3\xAD" "a"},
                {"name", "Mu\xC3\xB1oz &amp; Hijos"}, {"addr1", "Calle Mayor 1"},
                {"addr2", "Madrid"},          {"state", "M"},
                {"zip", "280011234"},         {"country", "Spain"},
                {"land", "Spain"},            {"class", "A"},
                {"efdate", "2001-02-03"},     {"expdate", "2031-02-03"},
                {"lat", "40.416"},            {"lon", "-3.703"},
                {"grid", "IN80do"},           {"AreaCode", "91"},
                {"county", "Madrid"},         {"GMTOffset", "1"},
                {"born", "1965"},             {"p_call", "EA4ABC"},
                {"email", "ea4xyz@example.org"}, {"moddate", "2020-01-01 10:00:00"},
                {"url", "https://ea4xyz.example.org/"}, {"iota", "EU-004"},
                {"mqsl", "1"},                {"eqsl", "0"},
                {"cqzone", "14"},             {"ituzone", "37"},
                {"qslmgr", "EA5MGR"}};
    }

    // ---- Biography and pictures --------------------------------------------------------

    static QByteArray Jpeg(int ancho, int alto, QColor color = Qt::darkCyan) {
        QImage imagen(ancho, alto, QImage::Format_RGB32);
        imagen.fill(color);
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        imagen.save(&b, "JPG");
        return bytes;
    }
    void SirveImagen(const std::string& ruta, const QByteArray& bytes) {
        servidor.Handle(ruta, [bytes](const LoggedRequest&) {
            Reply r;
            r.body = bytes.toStdString();
            r.contentType = "image/jpeg";
            return r;
        });
    }
    std::string UrlServidor(const std::string& ruta) const { return servidor.BaseUrl().toStdString() + ruta; }

    // TimerBio has run (it starts 100 ms after the lookup).
    bool EsperaBiografia() {
        return EsperaHasta([this] { return !w->TimerBio->isActive(); }, 3000);
    }

    // What the trace may never hold: the password and the first key (every later key
    // begins with it), as typed, percent-encoded and XML-escaped.
    static QStringList Secretos() {
        return {kPassword, QString::fromLatin1(QUrl::toPercentEncoding(kPassword)), QString(kPassword).toHtmlEscaped(),
                kClave, QString::fromLatin1(QUrl::toPercentEncoding(kClave))};
    }
    void EsperaTrazaSinSecretos() {
        const QString traza = TrazaCallbook();
        for (const QString& s : Secretos()) EXPECT_FALSE(traza.contains(s)) << s.toStdString() << "\n" << traza.toStdString();
    }
};
