// The browser control shows a page and reads nothing the page names.
#include "platform/navegador.h"
#include "tests/support/testsupport.h"

#include <QBuffer>
#include <QImage>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

TEST(Navegador, APageIsShownButNothingItNamesIsRead) {
    testsupport::TempDir dir;
    QImage imagen(4, 4, QImage::Format_RGB32);
    imagen.fill(Qt::red);
    ASSERT_TRUE(imagen.save(dir.file("foto.png")));
    testsupport::WriteFile(dir.file("estilo.css"), "p { color: red; }");
    const QUrl foto = QUrl::fromLocalFile(dir.file("foto.png"));
    const QUrl estilo = QUrl::fromLocalFile(dir.file("estilo.css"));

    navegador::Navegador n;
    n.setSearchPaths({dir.path()});
    n.setHtml("<html><head><link rel=\"stylesheet\" href=\"" + estilo.toString() + "\"></head><body><p>Hola</p>" +
              "<img src=\"" + foto.toString() + "\"><img src=\"foto.png\"><img src=\"/dev/zero\">" +
              "<img src=\"file:///etc/passwd\"></body></html>");
    n.resize(200, 200);
    n.grab();  // laid out and painted, as on screen
    EXPECT_EQ(n.toPlainText().left(4), "Hola");
    QTextDocument* d = n.document();
    // What the document holds for each name; a name read would hold its bytes.
    auto vacio = [d](int tipo, const QUrl& u) {
        const QVariant v = d->resource(tipo, u);
        if (v.userType() == QMetaType::QImage) return v.value<QImage>().isNull();
        return v.toByteArray().isEmpty();
    };
    for (const QUrl& u : {foto, QUrl("foto.png"), QUrl("file:///etc/passwd")})
        EXPECT_TRUE(vacio(QTextDocument::ImageResource, u)) << u.toString().toStdString();
    EXPECT_TRUE(vacio(QTextDocument::StyleSheetResource, estilo));
    EXPECT_TRUE(vacio(QTextDocument::HtmlResource, QUrl("file:///etc/passwd")));
    EXPECT_FALSE(n.openLinks());
    EXPECT_FALSE(n.openExternalLinks());
}
