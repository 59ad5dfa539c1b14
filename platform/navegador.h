// The web browser control: a QTextBrowser that shows HTML and nothing else.
//
// - No scripts: the toolkit's rich text runs none.
// - No resources of any kind: images, style sheets and frames a page names are not
//   loaded, neither from the network nor from local files (left as it is, the toolkit
//   reads any local path a page names, "/etc/passwd" or "/dev/zero" as well).
// - A click on a link goes nowhere.
#pragma once

#include <QTextBrowser>

namespace navegador {

class Navegador : public QTextBrowser {
    Q_OBJECT
public:
    explicit Navegador(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
};

}  // namespace navegador
