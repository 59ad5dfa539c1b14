// The biography page and the station's picture after an on-line lookup, fetched from
// the local HTTPS server by TimerBio on the real main window.
#include "tests/lookup/fixture_enlinea.h"

#include "platform/navegador.h"
#include "platform/paths.h"

#include <QBuffer>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QTextFrame>
#include <QTextTable>

#include <csignal>
#include <sys/resource.h>

namespace {

const char* const kPaginaBio = "/bio/4/ea4xyz.html";
const char* const kFoto = "/img/ea4xyz.jpg";

// Each test starts with station ea4xyz carrying both a bio and an image tag, with its page and its
// picture served, so a lookup of EA4XYZ runs the whole biography work.
class Biografia : public EnLineaTest {
protected:
    // A 4:3 picture: at the box's 2790 twips of height the width follows as 2790 * 400 / 300 =
    // 3720, the value the first test expects.
    QByteArray foto = Jpeg(400, 300);

    void SetUp() override {
        EnLineaTest::SetUp();
        Etiquetas e = EstacionCompleta();
        // The bio tag is what makes the page be fetched; a station without it gets only the
        // picture, as WithoutABioOrWithoutASessionOnlyThePictureIsLoaded shows.
        e.push_back({"bio", "3145"});
        e.push_back({"image", UrlServidor(kFoto)});
        AnyadeEstacion("ea4xyz", e);
        // The page holds each thing the clean-up targets: the activity link and the height-415
        // iframe, both in upper case, and an image with a file URL. The UTF-8 bytes of "Biografía
        // de José" check that the charset is honoured.
        SirvePagina(
            "<html><head><title>EA4XYZ</title></head><body>"
            "<p>Biograf\xC3\xAD" "a de Jos\xC3\xA9</p>"
            "<a href=\"HTTPS://Callbook.Example.NET/Activity\">activity</a>"
            "<IFRAME ALIGN=\"TOP\" FRAMEBORDER=\"0\" HEIGHT=\"415\" src=\"https://callbook.example.net/activity\"></IFRAME>"
            "<img src=\"file:///etc/passwd\"></body></html>");
        SirveImagen(kFoto, foto);
    }
    // Replaces the handler for the page path, so a test can serve another body or status after
    // SetUp; the body is sent as UTF-8 HTML whatever the status.
    void SirvePagina(const std::string& pagina, int estado = 200) {
        servidor.Handle(kPaginaBio, [pagina, estado](const LoggedRequest&) {
            Reply r = Respuesta(pagina);
            r.status = estado;
            r.contentType = "text/html; charset=utf-8";
            return r;
        });
    }
    // The picture is saved as qrz.jpg in the program folder prog; tests read it back to see
    // exactly what was written.
    QString FicheroFoto() const { return prog + "/qrz.jpg"; }
    // Sizes are in twips, the unit of every expected number below.
    int AnchoImagen() const { return twips::De(w->Imagen).Width; }
    int AltoImagen() const { return twips::De(w->Imagen).Height; }
    // The same station once more after its results were emptied, as a new lookup.
    void OtraVez() {
        // Clearing first matters: setting the same text again with no change would count as a
        // repeated callsign, which looks nothing up and keeps the results.
        w->TBIndicativo->clear();
        w->TBIndicativo->setText("EA4XYZ");
        Repite();
    }
    // A lookup of EA4XYZ whose biography work has run.
    void BuscaYEspera() {
        // The lookup only arms TimerBio; the page and picture are fetched when it fires, and
        // EsperaBiografia waits for that work to end.
        Busca("EA4XYZ");
        EXPECT_TRUE(w->TimerBio->isActive());
        ASSERT_TRUE(EsperaBiografia());
    }
};

}  // namespace

TEST_F(Biografia, ThePageIsShownCleanedAndThePictureKeepsItsProportions) {
    // The box's starting height, checked first because the width expected after the lookup is
    // derived from it.
    ASSERT_EQ(AltoImagen(), 2790);
    BuscaYEspera();
    ASSERT_NE(qobject_cast<navegador::Navegador*>(w->WebBio), nullptr) << "the browser that loads nothing";
    EXPECT_TRUE(w->WebBio->toPlainText().contains(QString::fromUtf8("Biografía de José")));
    // The check looks for activity followed by a quote, so the link's visible text may stay while
    // both addresses, in the href and the iframe's src, must be gone.
    EXPECT_FALSE(w->WebBio->toHtml().contains("activity\"", Qt::CaseInsensitive)) << w->WebBio->toHtml().toStdString();
    EXPECT_EQ(w->WebBio->document()->defaultFont().family(), "Arial");
    EXPECT_EQ(w->WebBio->document()->defaultFont().pointSize(), 10);

    // The served bytes are written unchanged, not re-encoded.
    EXPECT_EQ(testsupport::ReadFile(FicheroFoto()), foto);
    EXPECT_FALSE(w->Imagen->isHidden());
    EXPECT_EQ(AltoImagen(), 2790) << "the height stays";
    EXPECT_EQ(AnchoImagen(), 3720) << "400 x 300 at 2790 twips high";
    // Picture1 takes the pixel width, 400, converted at the platform's twips per pixel.
    EXPECT_EQ(twips::De(w->Picture1).Width, 400 * paths::TwipsPerPixel());
    EXPECT_EQ(w->Imagen->pixmap().size(), QSize(400, 300));

    std::vector<std::string> objetivos;
    for (const LoggedRequest& p : servidor.Requests()) objetivos.push_back(p.target);
    // Four requests in the order the server got them: the page is third and the picture fourth, so
    // the page is fetched before the picture.
    ASSERT_EQ(objetivos.size(), 4u);
    // The session key travels percent-encoded in the s parameter, while the trace below shows it
    // only as ****.
    EXPECT_EQ(objetivos[2], "/bio/4/ea4xyz.html?s=k3y%2B%2F%3D1");
    EXPECT_EQ(objetivos[3], kFoto);
    const QString traza = TrazaCallbook();
    EXPECT_TRUE(traza.contains("Just about to load page " + servidor.BaseUrl() + "/bio/4/ea4xyz.html?s=****\r\n"));
    EXPECT_TRUE(traza.contains("Received answer=<html>"));
    EXPECT_TRUE(traza.contains("Just about to send " + servidor.BaseUrl() + kFoto + "\r\n"));
    EsperaTrazaSinSecretos();

    // Laying out the tab keeps the proportions at the tab's own height.
    w->SSTab1->setCurrentIndex(3);
    EXPECT_EQ(AltoImagen(), 2500);
    EXPECT_EQ(AnchoImagen(), 3333);
}

TEST_F(Biografia, TheCleanUpFindsBothTextsInAnyCaseAndTouchesNothingElse) {
    // An https link to the activity address loses its href in any case, while the http form is
    // left alone. An iframe with align top, frameborder 0 and height 415 gets height 0 and
    // scrolling yes and comes out in lower case. Height 416 shows the match is on those exact
    // attributes.
    const struct {
        QString pagina, limpia;
    } casos[] = {
        {"<a href=\"https://callbook.example.net/activity\">x</a>", "<a href=\"\">x</a>"},
        {"<a href=\"HTTPS://CALLBOOK.EXAMPLE.NET/ACTIVITY\">", "<a href=\"\">"},
        {"http://callbook.example.net/activity", "http://callbook.example.net/activity"},
        {"<iframe align=\"top\" frameborder=\"0\" height=\"415\" src=x>",
         "<iframe align=\"top\" frameborder=\"0\" height=\"0\" scrolling=\"yes\" src=x>"},
        {"<IFRAME ALIGN=\"TOP\" FRAMEBORDER=\"0\" HEIGHT=\"415\">",
         "<iframe align=\"top\" frameborder=\"0\" height=\"0\" scrolling=\"yes\">"},
        {"<iframe align=\"top\" frameborder=\"0\" height=\"416\">", "<iframe align=\"top\" frameborder=\"0\" height=\"416\">"},
    };
    // LimpiaPagina is called directly, with no lookup involved.
    for (const auto& c : casos) EXPECT_EQ(enlinea::LimpiaPagina(c.pagina), c.limpia) << c.pagina.toStdString();
}

TEST_F(Biografia, ASmallerPictureReplacesTheFileWhole) {
    BuscaYEspera();
    // Smaller in bytes than the first picture, so a write that left the old file's tail in place
    // would fail the byte comparison.
    const QByteArray pequenya = Jpeg(200, 300, Qt::yellow);
    ASSERT_LT(pequenya.size(), foto.size());
    SirveImagen(kFoto, pequenya);
    Repite();
    ASSERT_TRUE(EsperaBiografia());
    EXPECT_EQ(testsupport::ReadFile(FicheroFoto()), pequenya);
    // At the unchanged height: 2790 * 200 / 300 = 1860.
    EXPECT_EQ(AnchoImagen(), 1860);
    EXPECT_FALSE(w->Imagen->isHidden());
}

TEST_F(Biografia, AFailedStepHidesWhatItWouldShowAndLeavesTheFileAlone) {
    BuscaYEspera();
    ASSERT_EQ(testsupport::ReadFile(FicheroFoto()), foto);
    struct Caso {
        const char* nombre;
        std::function<void()> prepara;
        const char* traza;
        bool archivoIntacto;
    };
    // Each case breaks one step and gives the text that step must leave in the trace, and whether
    // qrz.jpg must still hold the first picture.
    const Caso casos[] = {
        {"picture missing", [this] { servidor.Handle(kFoto, [](const LoggedRequest&) { Reply r; r.status = 404; return r; }); },
         "Error 35799. ", true},
        {"not a web address",
         [this] {
             Etiquetas e = EstacionCompleta();
             e.push_back({"image", "file:///etc/passwd"});
             AnyadeEstacion("ea4xyz", e);
         },
         "Error 35799. ", true},
        {"not a picture", [this] { SirveImagen(kFoto, "<html>no</html>"); }, "Error 481. Invalid picture", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each turn first puts back the good picture and station tags, so only the case's own
        // change differs from a successful lookup.
        SirveImagen(kFoto, foto);
        Etiquetas e = EstacionCompleta();
        e.push_back({"image", UrlServidor(kFoto)});
        AnyadeEstacion("ea4xyz", e);
        // prepara runs after that reset, so it overrides the handler or the station just set.
        c.prepara();
        Repite();
        ASSERT_TRUE(EsperaBiografia());
        EXPECT_TRUE(w->Imagen->isHidden());
        EXPECT_TRUE(TrazaCallbook().contains(c.traza)) << TrazaCallbook().right(400).toStdString();
        if (c.archivoIntacto) {
            EXPECT_EQ(testsupport::ReadFile(FicheroFoto()), foto);
        }
        // Failures go only to the trace; no message box is raised.
        EXPECT_TRUE(Mensajes().isEmpty());
    }
    // Checked after all cases, so a stray file left by any of them fails the test.
    EXPECT_EQ(QDir(prog).entryList({"qrz*"}, QDir::Files), QStringList({"qrz.jpg"})) << "no temporary file left";
}

// A link planted at the file's name is replaced; the file it points at is never written.
TEST_F(Biografia, ALinkNamedLikeThePictureIsReplacedAndItsTargetLeftAlone) {
    testsupport::TempDir fuera;
    const QString importante = fuera.file("importante.txt");
    testsupport::WriteFile(importante, "lo que importa");
    // First a body that is no picture, then the real picture: the link must survive the failed
    // write and be replaced by a plain file on the good one.
    for (const QByteArray& bytes : {QByteArray("<html>no</html>"), foto}) {
        SCOPED_TRACE(bytes.left(6).toStdString());
        // The name is cleared so that QFile::link can create the link there.
        QFile::remove(FicheroFoto());
        ASSERT_TRUE(QFile::link(importante, FicheroFoto()));
        SirveImagen(kFoto, bytes);
        // Each turn is a new lookup, so the write meets the link just planted.
        OtraVez();
        ASSERT_TRUE(EsperaBiografia());
        EXPECT_EQ(testsupport::ReadFile(importante), "lo que importa");
        EXPECT_EQ(QFileInfo(FicheroFoto()).isSymLink(), bytes != foto) << "only a picture takes the name";
    }
    EXPECT_EQ(testsupport::ReadFile(FicheroFoto()), foto);
    EXPECT_FALSE(w->Imagen->isHidden());
    // Hidden and system entries are listed too, so no temporary file of any kind remains beside
    // qrz.jpg.
    EXPECT_EQ(QDir(prog).entryList({"*qrz*"}, QDir::Files | QDir::Hidden | QDir::System), QStringList({"qrz.jpg"}));
}

// The system's own reason, as a full disk gives it; the size limit stands in for the disk.
TEST_F(Biografia, AFailedWriteOfThePictureTracesTheSystemsReason) {
    // BMP stores pixels uncompressed: 700 * 500 * 3 = 1,050,000 bytes, above 1 << 20 = 1,048,576
    // and twice the 512 KiB limit set below.
    QImage ruido(700, 500, QImage::Format_RGB888);
    for (int y = 0; y < ruido.height(); ++y)
        for (int x = 0; x < ruido.width(); ++x) ruido.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
    QByteArray grande;
    QBuffer b(&grande);
    b.open(QIODevice::WriteOnly);
    ASSERT_TRUE(ruido.save(&b, "BMP"));
    ASSERT_GT(grande.size(), 1 << 20);
    SirveImagen(kFoto, grande);

    // The old limits are kept to be restored after the lookup.
    struct rlimit antes {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; with it
    // ignored, the write fails with EFBIG instead, the "File too large" reason traced below.
    const auto senyal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limite = antes;
    // Only the soft limit is lowered, so restoring it afterwards needs no privilege.
    limite.rlim_cur = 512 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
    Busca("EA4XYZ");
    // The result is held and the limits restored before any ASSERT, because a failed ASSERT
    // returns from the test and would leave the limit and the signal in place.
    const bool hecho = EsperaBiografia();
    ::setrlimit(RLIMIT_FSIZE, &antes);
    std::signal(SIGXFSZ, senyal);
    ASSERT_TRUE(hecho);
    EXPECT_TRUE(TrazaCallbook().contains("Error 75. Path/File access error (File too large)\r\n"))
        << TrazaCallbook().right(300).toStdString();
    EXPECT_TRUE(w->Imagen->isHidden());

    QFile::remove(FicheroFoto());
    // A folder now sits at the picture's name, so opening it for writing fails with EISDIR, traced
    // as "Is a directory".
    ASSERT_TRUE(QDir(prog).mkpath("qrz.jpg/dentro"));
    OtraVez();
    ASSERT_TRUE(EsperaBiografia());
    EXPECT_TRUE(TrazaCallbook().contains("Error 75. Path/File access error (Is a directory)\r\n"))
        << TrazaCallbook().right(300).toStdString();
    // Both reasons come from the system's error, never a generic text.
    EXPECT_FALSE(TrazaCallbook().contains("Unknown error"));
}

// The page comes from the network: it opens nothing it names and cannot hold the window.
TEST_F(Biografia, ThePageOpensNothingAndCannotHoldTheWindow) {
    testsupport::TempDir fuera;
    // A red picture on disk: if the page's img with this plain path were read, red pixels would
    // appear in the drawn browser.
    QImage rojo(40, 40, QImage::Format_RGB32);
    rojo.fill(Qt::red);
    ASSERT_TRUE(rojo.save(fuera.file("rojo.png")));
    // The second img names a FIFO; opening one blocks until a writer comes, and the test checks
    // afterwards that it was never opened.
    testsupport::FifoVigilado fifo(fuera.file("fifo"));
    SirvePagina("<html><body><p>Bio</p><img src=\"" + fuera.file("rojo.png").toStdString() + "\"><img src=\"" +
                fifo.path().toStdString() + "\"><table>" +
                QString("<tr><td colspan=99999>x</td></tr>").repeated(2).toStdString() + "</table></body></html>");
    testsupport::Vigilante vigilante(60, "the biography page");
    BuscaYEspera();
    ASSERT_TRUE(w->WebBio->toPlainText().contains("Bio"));
    // A fixed size, so the browser is laid out and drawn before its pixels are counted.
    w->WebBio->resize(400, 300);
    EXPECT_EQ(testsupport::PixelesDeColor(*w->WebBio, Qt::red), 0) << "the picture's path was read";
    EXPECT_FALSE(fifo.Abierto());
    QTextTable* tabla = testsupport::PrimeraTabla(*w->WebBio->document());
    ASSERT_NE(tabla, nullptr);
    EXPECT_LE(tabla->columns(), navegador::SpanMaximo);
}

TEST_F(Biografia, AFailedPageEmptiesTheBrowserAndFetchesNoPicture) {
    BuscaYEspera();
    ASSERT_FALSE(w->WebBio->toPlainText().isEmpty());
    // A 500 answer carrying a body: the status, not the body, decides the failure.
    SirvePagina("gone", 500);
    // Cleared so that the picture counts below cover only the lookups that follow.
    servidor.ClearRequests();
    OtraVez();
    ASSERT_TRUE(EsperaBiografia());
    EXPECT_TRUE(w->WebBio->toPlainText().isEmpty());
    // The picture comes after the page, so a failed page stops its fetch.
    EXPECT_EQ(servidor.Count(kFoto), 0);
    EXPECT_TRUE(w->Imagen->isHidden());
    EXPECT_TRUE(TrazaCallbook().contains("Error 35799. The server answered with HTTP status 500"));

    // An empty page is no failure: the picture still comes.
    SirvePagina("");
    // An empty 200 page is traced as no answer, yet the picture is fetched; the count is 1 because
    // the 500 lookup fetched none.
    Repite();
    ASSERT_TRUE(EsperaBiografia());
    EXPECT_TRUE(TrazaCallbook().contains("No answer received\r\n"));
    EXPECT_EQ(servidor.Count(kFoto), 1);
    EXPECT_FALSE(w->Imagen->isHidden());
}

TEST_F(Biografia, WithoutABioOrWithoutASessionOnlyThePictureIsLoaded) {
    Etiquetas e = EstacionCompleta();
    e.push_back({"image", UrlServidor(kFoto)});
    AnyadeEstacion("ea4xyz", e);
    BuscaYEspera();
    // No bio tag: the page is never asked for.
    EXPECT_EQ(servidor.Count(kPaginaBio), 0);
    EXPECT_EQ(servidor.Count(kFoto), 1);

    Etiquetas ambas = EstacionCompleta();
    // Second case: the bio tag is back but the session is gone.
    ambas.push_back({"bio", "1"});
    ambas.push_back({"image", UrlServidor(kFoto)});
    AnyadeEstacion("ea4xyz", ambas);
    Repite();
    // Cleared after Repite armed TimerBio and before it fires, so the session is checked when the
    // timer runs, not at the lookup.
    modulocb::Estado().SesionQrz.clear();  // before the timer fires
    ASSERT_TRUE(EsperaBiografia());
    EXPECT_EQ(servidor.Count(kPaginaBio), 0);
    // Two in all, one for each lookup across both cases.
    EXPECT_EQ(servidor.Count(kFoto), 2);
}

TEST_F(Biografia, APendingBiographyIsDroppedWhenTheResultsAreEmptied) {
    Busca("EA4XYZ");
    ASSERT_TRUE(w->TimerBio->isActive());
    w->TBIndicativo->setText("EA4XY");  // a change of callsign empties the results
    EXPECT_FALSE(w->TimerBio->isActive());
    // A predicate that never holds just runs the event loop for 250 ms, so any request still
    // pending would reach the server.
    EsperaHasta([] { return false; }, 250);
    EXPECT_EQ(servidor.Count(kPaginaBio), 0);
    EXPECT_EQ(servidor.Count(kFoto), 0);
    EXPECT_TRUE(w->WebBio->toPlainText().isEmpty());
}

// The picture's download waits with the event loop running: a lookup the logging program
// asks for meanwhile waits for it, and then shows its own station without a busy retry.
TEST_F(Biografia, ALookupAskedForWhileThePictureDownloadsWaitsForIt) {
    // A second station, looked up while the first one's picture downloads.
    AnyadeEstacion("dl1xyz", {{"call", "DL1XYZ"}, {"fname", "Hans"}});
    const QByteArray bytes = foto;
    // The handler sleeps 900 ms before answering, so the download is still under way when the
    // second lookup arrives.
    servidor.Handle(kFoto, [bytes](const LoggedRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        Reply r;
        r.body = bytes.toStdString();
        r.contentType = "image/jpeg";
        return r;
    });
    Busca("EA4XYZ");
    // Fires 100 ms after TimerBio's interval, once the biography work has started on the picture.
    QTimer::singleShot(w->TimerBio->interval() + 100, w.get(), [this] {
        w->TBIndicativo->setText("DL1XYZ");
        int Cancel = -1;
        // LinkExecute with "(ENTER)" asks for a lookup as the logging program would.
        w->LinkExecute("(ENTER)", Cancel);
    });
    // 8 s is far beyond the 900 ms download, so a lookup that waits for the download and then runs
    // ends in time.
    ASSERT_TRUE(EsperaHasta([this] { return Caja("TBNombre") == "Hans" && w->TBFinBusqueda->text() == "SI"; }, 8000))
        << Caja("TBNombre").toStdString() << " / " << w->TBFinBusqueda->text().toStdString() << " / "
        << Mensajes().join(" | ").toStdString();
    EXPECT_TRUE(Mensajes().isEmpty());
    // One fetch only: the picture was not asked for again.
    EXPECT_EQ(servidor.Count(kFoto), 1);
    EXPECT_TRUE(w->Imagen->isHidden()) << "the first station's picture went with its results";
    EXPECT_TRUE(w->WebBio->toPlainText().isEmpty());
}

// Pages that lay out at a cost no page may have: served as the biography and shown in
// their tab, they leave the window serving its events (the command link among them)
// within a second.
TEST_F(Biografia, AHostilePageShownInItsTabLeavesTheWindowAnsweringWithinASecond) {
    // Shown, so switching tabs really lays out and paints the browser.
    w->show();
    for (const auto& [nombre, pagina] : testsupport::HostilePages()) {
        SCOPED_TRACE(nombre);
        SirvePagina(pagina);
        OtraVez();
        // Tab 0 while the page loads, so the layout cost falls on the switch to tab 3 below, where
        // the stall is measured.
        w->SSTab1->setCurrentIndex(0);
        ASSERT_TRUE(EsperaBiografia());
        testsupport::Vigilante vigilante(60, nombre);
        // Measured from here: the tab switch, the grab and 300 ms of events must show no stall of
        // 1000 ms or more.
        testsupport::LongestStall parado;
        w->SSTab1->setCurrentIndex(3);
        ASSERT_TRUE(w->WebBio->isVisible());
        // grab renders the whole window, so the page is painted, not only laid out.
        w->grab();
        EsperaHasta([] { return false; }, 300);
        EXPECT_LT(parado.Ms(), 1000);
        // The page is still shown, not dropped to keep the window responsive.
        EXPECT_FALSE(w->WebBio->toPlainText().isEmpty());
    }
}
