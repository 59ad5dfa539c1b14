#include "platform/traduccion.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace traduccion {

namespace {
const char* const Nombre = "TraduccionQt";
}

bool TraduceQt(const QLocale& idioma) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    // The translator belongs to the application, found again by its name.
    if (auto* anterior = app->findChild<QTranslator*>(Nombre, Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(anterior);
        delete anterior;
    }
    if (idioma.language() == QLocale::English || idioma.language() == QLocale::C) return true;
    auto* t = new QTranslator(app);
    t->setObjectName(Nombre);
    if (!t->load(idioma, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    return true;
}

}  // namespace traduccion
