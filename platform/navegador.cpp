#include "platform/navegador.h"

#include <QImage>
#include <QTextDocument>

namespace navegador {

Navegador::Navegador(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

// An empty value of the kind asked for: the document reads the file itself when it gets
// no value at all.
QVariant Navegador::loadResource(int type, const QUrl&) {
    switch (type) {
    case QTextDocument::ImageResource:
        return QImage();
    case QTextDocument::HtmlResource:
    case QTextDocument::StyleSheetResource:
    case QTextDocument::MarkdownResource:
        return QString(QLatin1String(""));
    default:
        return QByteArray("");
    }
}

}  // namespace navegador
