// Language texts, URL templates, the language settings and the help file.
#include "shared/modulo.h"
#include "shared/idioma_pruebas.h"

#include "platform/fin.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "platform/traduccion.h"

#include <QFileInfo>
#include <QInputDialog>

namespace modulo {

namespace {

// The text of one key in one table, empty when there is none or it is Null.
QString Busca(dao::Database& db, const QString& tabla, const QString& clave, bool* encontrado = nullptr) {
    dao::Recordset rs = db.OpenRecordset("SELECT Texto FROM " + tabla + " WHERE Nombre = ?", {clave},
                                         dao::dbOpenForwardOnly);
    if (encontrado) *encontrado = !rs.Eof();
    if (rs.Eof()) return QString();
    const QVariant v = rs.Fields("Texto").Value();
    return v.isNull() ? QString() : v.toString();
}

std::function<int()>& EleccionParaPruebas() {
    static std::function<int()> f;
    return f;
}

// Asks the user which language to use; English when the question is dismissed.
int EligeIdioma() {
    if (EleccionParaPruebas()) return EleccionParaPruebas()();
    const QStringList nombres = {"Español", "English", "Català"};
    bool ok = false;
    const QString elegido = QInputDialog::getItem(nullptr, "Bralto", "Choose the program's language:", nombres, 1,
                                                  false, &ok);
    fin::RelanzaSiTerminado();
    const int i = nombres.indexOf(elegido);
    return ok && i >= 0 ? i + 1 : 2;
}

void FinConfiguracion(const QString& mensaje) {
    prompt::MsgBox(mensaje, prompt::OKOnly, prompt::Critical, "Configuration error");
    Trace(mensaje);
    FinPrograma();
}

}  // namespace

void PonEleccionIdiomaParaPruebas(std::function<int()> eleccion) { EleccionParaPruebas() = std::move(eleccion); }

QString TextoIdioma(const QString& clave) {
    EstadoModulo& e = Estado();
    switch (e.Idioma) {
    case 0:
        return QStringLiteral("Lang #0!");
    case 1:
        return Busca(e.dbTablas, "Espanyol", clave);
    case 2:
        return Busca(e.dbTablas, "Ingles", clave);
    case 3:
        return Busca(e.dbTablas, "Catalan", clave);
    case 4: {
        bool encontrado = false;
        const QString texto = Busca(e.dbIdioma, "Language", clave, &encontrado);
        return encontrado ? texto : Busca(e.dbTablas, "Ingles", clave);
    }
    default: {
        const QString mensaje = "Language Nr." + NumeroEnTexto(e.Idioma) + " not supported for Text-Key = " + clave;
        prompt::MsgBox(mensaje, prompt::OKOnly, prompt::Critical, "Configuration error");
        Trace(mensaje);
        TerminaYa();
    }
    }
}

QString TextoPropio(const char* clave, const char* ingles) {
    const QString texto = Estado().Idioma == 0 ? QString() : TextoIdioma(QLatin1String(clave));
    return texto.isEmpty() ? QString::fromUtf8(ingles) : texto;
}

void TraduceQt(int idioma) {
    switch (idioma) {
    case 1: traduccion::TraduceQt(QLocale(QLocale::Spanish, QLocale::Spain)); break;
    case 2: traduccion::TraduceQt(QLocale(QLocale::English)); break;
    case 3: traduccion::TraduceQt(QLocale(QLocale::Catalan, QLocale::Spain)); break;
    default: traduccion::TraduceQt(QLocale()); break;
    }
}

QString TextoURL(const QString& clave) { return Busca(Estado().dbTablas, "URL", clave); }

int LeeIdioma() {
    dao::Recordset rs = Estado().dbConfig.OpenRecordset("SELECT Idioma FROM Configuracion;");
    if (rs.Eof()) {
        FinConfiguracion("Language not found");
        return 0;
    }
    const QVariant v = rs.Fields("Idioma").Value();
    // 999 (or nothing at all) means the language has not been chosen yet.
    if (v.isNull() || v.toInt() == 999) {
        const int elegido = EligeIdioma();
        rs.Edit();
        rs.Fields("Idioma") = elegido;
        rs.Update();
        return elegido;
    }
    return v.toInt();
}

QString LeeFicIdioma() {
    dao::Recordset rs = Estado().dbConfig.OpenRecordset("SELECT FicIdioma FROM Configuracion;");
    if (rs.Eof()) {
        FinConfiguracion("Language file not found");
        return QString();
    }
    const QVariant v = rs.Fields("FicIdioma").Value();
    return v.isNull() ? QString() : v.toString();
}

void AsignaFicheroAyuda() {
    EstadoModulo& e = Estado();
    const bool espanyol = e.Idioma == 1 || e.Idioma == 3;
    const QString base = paths::CarpetaPrograma() + (espanyol ? "/doruna" : "/doruna_e");
    // The logging program's compiled help where it was installed (a desktop with a viewer
    // for it opens it); else the HTML help of our own, which any desktop opens.
    e.FicheroAyuda = QFileInfo::exists(base + ".chm") ? base + ".chm" : base + ".html";
}

void AbreAyuda() {
    const QString fichero = Estado().FicheroAyuda;
    if (!fichero.isEmpty()) AbrirConShell(fichero);
}

}  // namespace modulo
