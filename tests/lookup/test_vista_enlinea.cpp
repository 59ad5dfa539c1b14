// What the user sees after an on-line lookup against the local server, in each language:
// the station on the first three tabs, the biography page and the station's picture, at
// its own proportions, on the last. With BRALTO_CAPTURAS set the tabs are saved too.
#include "tests/lookup/captura.h"
#include "tests/lookup/fixture_enlinea.h"

#include <QLabel>
#include <QPainter>

namespace {

// A picture of the station: a QSL card in the service's colours, 4:3.
QByteArray Tarjeta() {
    QImage imagen(480, 360, QImage::Format_RGB32);
    imagen.fill(QColor(20, 90, 160));
    QPainter p(&imagen);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(72);
    f.setBold(true);
    p.setFont(f);
    p.drawText(imagen.rect(), Qt::AlignCenter, "EA4XYZ");
    p.end();
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    imagen.save(&b, "JPG", 90);
    return bytes;
}

}  // namespace

class VistaEnLinea : public EnLineaTest {};

TEST_F(VistaEnLinea, TheLastTabShowsTheBiographyAndThePictureInEachLanguage) {
    for (int idioma : {1, 2, 3}) {
        SCOPED_TRACE(idioma);
        CarpetaNueva(QStringLiteral("idioma%1").arg(idioma));
        Sql("config.mdb", "UPDATE Configuracion SET Idioma = ?", {idioma});
        ApuntaAlServidor(servidor.BaseUrl());
        Fuente("qrz", "", "IN");
        modulocb::Estado().Usuario = "ea4xyz";
        modulocb::Estado().Password = kPassword;
        Etiquetas e = EstacionCompleta();
        e.push_back({"bio", "3145"});
        e.push_back({"image", UrlServidor("/img/ea4xyz.jpg")});
        AnyadeEstacion("ea4xyz", e);
        SirveImagen("/img/ea4xyz.jpg", Tarjeta());
        servidor.Handle("/bio/4/ea4xyz.html", [](const LoggedRequest&) {
            return Respuesta(
                "<html><body><h3>Jos\xC3\xA9 Mar\xC3\xAD" "a, EA4XYZ</h3>"
                "<p>Licensed in 1983. Active on HF from Madrid, mostly CW on 40 and 20 m; "
                "QSL via the bureau or direct.</p></body></html>");
        });

        Busca("EA4XYZ");
        ASSERT_TRUE(EsperaBiografia());
        EXPECT_EQ(w->windowTitle(), modulo::TextoIdioma("BRTWPrincipal"));
        w->SSTab1->setCurrentIndex(3);
        Procesa();
        ASSERT_TRUE(w->Imagen->isVisible());
        ASSERT_TRUE(w->WebBio->isVisible());
        EXPECT_TRUE(w->WebBio->toPlainText().contains(QString::fromUtf8("José María, EA4XYZ")));
        const QRect foto = w->Imagen->geometry();
        EXPECT_NEAR(double(foto.width()) / foto.height(), 4.0 / 3.0, 0.02);
        EXPECT_LE(foto.bottom(), w->WebBio->geometry().top()) << "the page starts below the picture";

        // The picture is on screen: its corner has the card's colour.
        const QImage ventana = w->grab().toImage();
        const QPoint esquina = w->Imagen->mapTo(w.get(), QPoint(foto.width() / 10, foto.height() / 10));
        const QColor c = ventana.pixelColor(esquina * ventana.devicePixelRatio());
        EXPECT_NEAR(c.red(), 20, 25);
        EXPECT_NEAR(c.green(), 90, 25);
        EXPECT_NEAR(c.blue(), 160, 25);

        w->SSTab1->setCurrentIndex(0);
        Procesa();
        Captura(*w, QStringLiteral("bralto_enlinea_%1").arg(idioma));
    }
}
