#include "platform/traduccion.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace traduccion {

namespace {
const char* const Nombre = "TraduccionQt";
const char* const Pedido = "idiomaPedido";
}

bool TraduceQt(const QLocale& idioma) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    const bool ingles = idioma.language() == QLocale::English || idioma.language() == QLocale::C;
    // The translator belongs to the application, found again by its name; the start-up
    // asks for the same language more than once, and the file is read only the first time.
    if (auto* anterior = app->findChild<QTranslator*>(Nombre, Qt::FindDirectChildrenOnly)) {
        if (!ingles && anterior->property(Pedido).toString() == idioma.name()) return true;
        QCoreApplication::removeTranslator(anterior);
        delete anterior;
    }
    if (ingles) return true;
    auto* t = new QTranslator(app);
    t->setObjectName(Nombre);
    t->setProperty(Pedido, idioma.name());
    if (!t->load(idioma, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    return true;
}

}  // namespace traduccion
