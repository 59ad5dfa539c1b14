// The maintenance's driver and its six compaction steps.
#include "maintenance/mantenimiento.h"
#include "maintenance/wprogreso.h"

#include "platform/db_replace.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "platform/windows.h"
#include "shared/ignorando.h"
#include "shared/modulo.h"

#include <QFileInfo>
#include <QThread>

namespace mantenimiento {

namespace {

using modulo::EstadoModulo;
using modulo::TextoIdioma;
using modulo::Trace;

const QString Aviso = QStringLiteral("Warning !");

QString Programa() { return paths::CarpetaPrograma(); }

// What tells one compaction step from another.
struct Paso {
    QString nombre;
    std::function<QString()> ruta;
    QString temporal;                        // the copy's name, beside the file
    dao::Database EstadoModulo::*base;       // closed before and opened again after; null: none
    bool pruebaExclusiva;                    // the "in use" question before the copy
    QString clave1, clave2;                  // progress texts; clave2 empty: no second one
    bool textosAlPrincipio;                  // both texts fetched before the file is closed
    bool opcional;                           // a missing file skips the step
    bool mensajesFijos;                      // fixed English texts (the tables file)
    std::function<QString()> textoEnUso;
    std::function<void()> reabre;            // null: left closed
};

QString EnUso(const QString& fichero) {
    return TextoIdioma("Archivo") + fichero + TextoIdioma("EnUso") + ". " + TextoIdioma("QuiereReintentar?");
}

// The step's own failure: its message box, its trace line, then the program's end.
[[noreturn]] void InformaError(const Paso& p, int numero, const QString& descripcion) {
    if (p.nombre == "CompactarDirecc") {
        if (numero == dao::ErrPathFileAccess) {
            modulo::ControlAdminVista(numero, descripcion);
        } else {
            const QString texto = "Error" + modulo::NumeroEnTexto(numero) + " in CompactarDirecc. " + descripcion;
            prompt::MsgBox(texto, prompt::OKOnly, prompt::Critical, TextoIdioma("Atencion"));
            Trace(texto);
            modulo::FinPrograma();
        }
    } else {
        prompt::MsgBox(descripcion, prompt::OKOnly, prompt::Critical, p.mensajesFijos ? Aviso : TextoIdioma("Atencion"));
        Trace("Error in " + p.nombre + ". " + descripcion);
        modulo::FinPrograma();
    }
    throw Abandonado();
}

// The test that no other program has the file; held until the copy has taken its place.
// Null for a tables file the user may not write, which Bralto only reads.
std::unique_ptr<dao::ExclusiveHold> Toma(const Paso& p, const QString& ruta) {
    for (;;) {
        try {
            return std::make_unique<dao::ExclusiveHold>(ruta);
        } catch (const dao::DaoError& e) {
            if (e.Number == dao::ErrPermissionDenied && p.mensajesFijos) {
                Trace(p.nombre + ": " + ruta + " cannot be written; left as it is");
                return nullptr;
            }
            if (e.Number != dao::ErrAlreadyOpen && e.Number != dao::ErrPermissionDenied)
                InformaError(p, e.Number, e.Description);
            const QString titulo = p.mensajesFijos ? Aviso : TextoIdioma("Atencion");
            if (prompt::MsgBox(p.textoEnUso(), prompt::YesNo, prompt::Question, titulo) == prompt::Yes) continue;
            modulo::FinPrograma();
            throw Abandonado();
        }
    }
}

void Compacta(const Paso& p) {
    EstadoModulo& e = modulo::Estado();
    const bool direcc = p.nombre == "CompactarDirecc";
    if (direcc) Trace("Entra en CompactarDirecc");
    const QString ruta = p.ruta();
    if (p.opcional && !QFileInfo(ruta).isFile()) {
        Trace(p.nombre + ": " + ruta + " does not exist; nothing to compact");
        return;
    }

    WProgreso progreso;
    const QString texto1 = TextoIdioma(p.clave1);
    const QString texto2 = p.textosAlPrincipio ? TextoIdioma(p.clave2) : QString();
    progreso.Muestra(texto1);
    if (p.base) modulo::Ignorando([&] { (e.*p.base).Close(); });

    std::unique_ptr<dao::ExclusiveHold> toma;
    if (p.pruebaExclusiva && !(toma = Toma(p, ruta))) {
        p.reabre();
        return;
    }
    try {
        if (!p.clave2.isEmpty()) progreso.PonTexto(p.textosAlPrincipio ? texto2 : TextoIdioma(p.clave2));
        const QString copia = QFileInfo(QFileInfo(ruta).absolutePath() + "/" + p.temporal).filePath();
        if (direcc) Trace("Va a hacer DBEngine.CompactDatabase de " + ruta + " sobre " + copia);
        auto antes = [&] {
            if (direcc) Trace("Renombro " + copia + " como " + ruta);
            if (Estado().AntesDeRenombrar) Estado().AntesDeRenombrar(p.nombre);
        };
        if (!toma) toma = std::make_unique<dao::ExclusiveHold>(ruta);
        toma->CompactAndReplace(p.temporal, antes);
        toma.reset();
    } catch (const prompt::UnscriptedPrompt&) {
        throw;
    } catch (const dao::DaoError& fallo) {
        toma.reset();
        InformaError(p, fallo.Number, fallo.Description);
    }
    if (p.reabre) p.reabre();
    progreso.close();
    if (direcc) Trace("Sale de CompactarDirecc");
}

Paso PasoDirecc() {
    return {"CompactarDirecc", [] { return Programa() + "/direcc.mdb"; }, "Wdirecc.mdb", &EstadoModulo::dbDirecc,
            true, "ReparandoDirecc", "CompactandoDirecc", false, true, false,
            [] { return EnUso(" DIRECC.MDB "); },
            [] {
                EstadoModulo& e = modulo::Estado();
                e.dbDirecc = e.WRKDirecc.OpenDatabase(Programa() + "/direcc.mdb", false);
            }};
}

Paso PasoLog() {
    return {"CompactarLog", modulo::LeeIniLog, "Wlog.mdb", &EstadoModulo::dbLog, true, "ReparandoLog",
            "CompactandoLog", false, false, false, [] { return EnUso(" Libro.MDB "); },
            [] { modulo::AbrirLog(false); }};
}

}  // namespace

void CompactarDirecc() { Compacta(PasoDirecc()); }

void CompactarLog() { Compacta(PasoLog()); }

void CompactarConfig() {
    // The question names the file as the INI file gives it, asked when the question comes.
    Compacta({"CompactarConfig", modulo::LeeIniConfig, "Wconfig.mdb", &EstadoModulo::dbConfig, true,
              "ReparandoConfig", "CompactandoConfig", true, false, false,
              [] { return EnUso(" " + modulo::LeeIniConfig() + " "); }, [] { modulo::AbrirConfig(false); }});
}

void CompactarTablas() {
    Compacta({"CompactarTablas",
              RutaTablas,
              "Wtablas.mdb", &EstadoModulo::dbTablas, true, "ReparandoTablas", "CompactandoTablas", true, false, true,
              [] {
                  return QStringLiteral("File TABLAS.MDB in use. Make sure that there is no other copy of Doruna "
                                        "running either on this PC or on another PC of the network. Do you want to "
                                        "retry?");
              },
              [] {
                  EstadoModulo& e = modulo::Estado();
                  e.dbTablas = modulo::AbrirSoloLectura(e.WRKTablas, RutaTablas());
              }});
}

void CompactarWork() {
    Compacta({"CompactarWork", [] { return Programa() + "/work.mdb"; }, "WWork.mdb", nullptr, false, "ReparandoWork",
              "CompactandoWork", false, true, false, nullptr, nullptr});
}

void CompactarVhf() {
    Compacta({"CompactarVhf", [] { return Programa() + "/vhf.mdb"; }, "WVhf.mdb", &EstadoModulo::dbVhf, false,
              "ReparandoVHF", QString(), false, true, false, nullptr, [] {
                  EstadoModulo& e = modulo::Estado();
                  e.dbVhf = e.WRKLog.OpenDatabase(Programa() + "/vhf.mdb", false);
              }});
}

void CompactarLaBD() {
    Trace("Entering CompactarLaBD");
    modulo::Ignorando([] {
        if (windows::FindWindow(TextoIdioma("BRTWPrincipal")) || windows::FindWindow(TextoIdioma("NoResp")))
            QThread::msleep(1000);
    });
    modulo::DescargaFormularios();

    // The workspaces the steps open their databases in; the start-up creates only two,
    // and may have failed before it created those.
    EstadoModulo& e = modulo::Estado();
    const std::pair<dao::Workspace EstadoModulo::*, const char*> espacios[] = {
        {&EstadoModulo::WRKConfig, "Bralto1"},
        {&EstadoModulo::WRKTablas, "Bralto2"},
        {&EstadoModulo::WRKLog, "Bralto4"},
        {&EstadoModulo::WRKDirecc, "Bralto5"}};
    for (const auto& [ws, nombre] : espacios)
        if (!(e.*ws).IsOpen()) e.*ws = dao::DBEngine::Instance().CreateWorkspace(nombre, "admin", "", 2);

    const std::pair<const char*, void (*)()> pasos[] = {
        {"RebuildDirecc", RebuildDirecc},     {"CompactarDirecc", CompactarDirecc},
        {"CompactarLog", CompactarLog},       {"RebuildTablaLocators", RebuildTablaLocators},
        {"CompactarLog", CompactarLog},       {"CompactarConfig", CompactarConfig},
        {"CompactarTablas", CompactarTablas}, {"CompactarWork", CompactarWork},
        {"CompactarVhf", CompactarVhf}};
    for (const auto& [nombre, paso] : pasos) {
        Trace(QStringLiteral("Going to call ") + nombre);
        paso();
    }
    Trace("Leaving CompactarLaBD");
}

bool CompactarLaBDDesdeArranque(const QString& rutaTablas) {
    Estado().RutaTablas = rutaTablas;
    try {
        CompactarLaBD();
        return true;
    } catch (const prompt::UnscriptedPrompt&) {
        throw;
    } catch (const Abandonado&) {
        Trace("CompactarLaBD given up");
    } catch (const std::exception& fallo) {
        const auto* dao = dynamic_cast<const dao::DaoError*>(&fallo);
        const QString texto = "Error" + modulo::NumeroEnTexto(dao ? dao->Number : dao::ErrGeneric) +
                              " in CompactarLaBD. " + (dao ? dao->Description : QString::fromLocal8Bit(fallo.what()));
        Trace(texto);
        prompt::MsgBox(texto, prompt::OKOnly, prompt::Critical, Aviso);
    }
    return false;
}

}  // namespace mantenimiento
