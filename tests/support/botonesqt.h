// What Qt's own buttons read in each language of the logging program (Idioma), as a
// message box shows them.
#pragma once

#include <QAbstractButton>
#include <QMessageBox>
#include <QString>

#include <vector>

struct BotonesQt {
    int idioma;
    QString si, no, cancelar;
};

// Spanish, English, Catalan: the texts of Qt's translations, independent of the code.
inline const std::vector<BotonesQt>& BotonesPorIdioma() {
    static const std::vector<BotonesQt> b = {
        {1, QString::fromUtf8("&Sí"), "&No", "Cancelar"},
        {2, "&Yes", "&No", "Cancel"},
        {3, QString::fromUtf8("&Sí"), "&No", QString::fromUtf8("Cancel·la")},
    };
    return b;
}

// The buttons of a Yes/No/Cancel message box made now.
inline BotonesQt BotonesActuales() {
    QMessageBox caja(QMessageBox::Question, "t", "?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    return {0, caja.button(QMessageBox::Yes)->text(), caja.button(QMessageBox::No)->text(),
            caja.button(QMessageBox::Cancel)->text()};
}

inline bool operator==(const BotonesQt& a, const BotonesQt& b) {
    return a.si == b.si && a.no == b.no && a.cancelar == b.cancelar;
}
inline void PrintTo(const BotonesQt& b, std::ostream* os) {
    *os << b.si.toStdString() << " / " << b.no.toStdString() << " / " << b.cancelar.toStdString();
}
