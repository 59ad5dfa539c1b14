// The maintenance's driver and its six compaction steps.
#include "maintenance/mantenimiento.h"
#include "maintenance/wprogreso.h"

#include "platform/db_compact.h"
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
using modulo::Trace;

const QString Aviso = QStringLiteral("Warning !");

QString Programa() { return paths::CarpetaPrograma(); }

// What tells one compaction step from another.
struct Paso {
    QString nombre;
    std::function<QString()> ruta;
    dao::Database EstadoModulo::*base;       // closed before and opened again after; null: none
    bool pruebaExclusiva;                    // the "in use" question while another program holds it
    QString clave1, clave2;                  // progress texts; clave2 empty: no second one
    bool textosAlPrincipio;                  // both texts fetched before the file is closed
    bool opcional;                           // a missing file skips the step
    bool mensajesFijos;                      // fixed English texts (the tables file)
    std::function<QString()> textoEnUso;
    std::function<void()> reabre;            // null: left closed
    QString esquema;                         // the project's schema of the file
    bool eligeOtro = false;                  // beyond repair, its reopening lets the user pick another
    QString claveSinElla;                    // beyond repair: what the program does without it
};

QString EnUso(const QString& fichero) {
    return TextoMantenimiento("Archivo") + fichero + TextoMantenimiento("EnUso") + ". " +
           TextoMantenimiento("QuiereReintentar?");
}

// The step's own failure: its message box, its trace line, then the program's end.
[[noreturn]] void InformaError(const Paso& p, int numero, const QString& descripcion) {
    if (p.nombre == "CompactarDirecc") {
        if (numero == dao::ErrPathFileAccess) {
            modulo::ControlAdminVista(numero, descripcion);
        } else {
            const QString texto = "Error" + modulo::NumeroEnTexto(numero) + " in CompactarDirecc. " + descripcion;
            prompt::MsgBox(texto, prompt::OKOnly, prompt::Critical, TextoMantenimiento("Atencion"));
            Trace(texto);
            modulo::FinPrograma();
        }
    } else {
        prompt::MsgBox(descripcion, prompt::OKOnly, prompt::Critical,
                       p.mensajesFijos ? Aviso : TextoMantenimiento("Atencion"));
        Trace("Error in " + p.nombre + ". " + descripcion);
        modulo::FinPrograma();
    }
    throw Abandonado();
}

// Another program holds the file: a program of ours exclusively, a transaction of any
// SQLite program, or it cannot be written, as the old engine's exclusive test found.
bool EsEnUso(int numero) {
    return numero == dao::ErrAlreadyOpen || numero == dao::ErrRecordLocked || numero == dao::ErrPermissionDenied;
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
    const QString texto1 = TextoMantenimiento(p.clave1);
    const QString texto2 = p.textosAlPrincipio ? TextoMantenimiento(p.clave2) : QString();
    progreso.Muestra(texto1);
    if (p.base) modulo::Ignorando([&] { (e.*p.base).Close(); });

    // In place: the file is never missing, and a program that has it open goes on with it.
    // A damaged file is repaired instead, which leaves it compact.
    Salvamento estado = Salvamento::Sana;
    for (;;) {
        try {
            estado = ReparaSiDanyada(p.nombre, ruta, p.esquema, QString(), p.claveSinElla);
            if (estado != Salvamento::Sana) break;
            if (!p.clave2.isEmpty()) progreso.PonTexto(p.textosAlPrincipio ? texto2 : TextoMantenimiento(p.clave2));
            if (direcc) Trace("Va a hacer DBEngine.CompactDatabase de " + ruta + " sobre " + ruta);
            dao::CompactInPlace(ruta);
            break;
        } catch (const dao::DaoError& fallo) {
            if (fallo.Number == dao::ErrPermissionDenied && p.mensajesFijos) {
                Trace(p.nombre + ": " + ruta + " cannot be written; left as it is");
                break;
            }
            if (!p.pruebaExclusiva || !EsEnUso(fallo.Number)) InformaError(p, fallo.Number, fallo.Description);
            const QString titulo = p.mensajesFijos ? Aviso : TextoMantenimiento("Atencion");
            if (prompt::MsgBox(p.textoEnUso(), prompt::YesNo, prompt::Question, titulo) == prompt::Yes) continue;
            modulo::FinPrograma();
            throw Abandonado();
        }
    }
    if (p.reabre && (estado != Salvamento::Irreparable || p.eligeOtro)) p.reabre();
    progreso.close();
    if (direcc) Trace("Sale de CompactarDirecc");
}

Paso PasoDirecc() {
    return {"CompactarDirecc", [] { return Programa() + "/direcc.mdb"; }, &EstadoModulo::dbDirecc,
            true, "ReparandoDirecc", "CompactandoDirecc", false, true, false,
            [] { return EnUso(" DIRECC.MDB "); },
            [] {
                EstadoModulo& e = modulo::Estado();
                e.dbDirecc = e.WRKDirecc.OpenDatabase(Programa() + "/direcc.mdb", false);
            },
            "direcc"};
}

Paso PasoLog() {
    return {"CompactarLog", modulo::LeeIniLog, &EstadoModulo::dbLog, true, "ReparandoLog",
            "CompactandoLog", false, false, false, [] { return EnUso(" Libro.MDB "); },
            [] { modulo::AbrirLog(false); }, "log", true};
}

}  // namespace

void CompactarDirecc() { Compacta(PasoDirecc()); }

void CompactarLog() { Compacta(PasoLog()); }

void CompactarConfig() {
    // The question names the file as the INI file gives it, asked when the question comes.
    Compacta({"CompactarConfig", modulo::LeeIniConfig, &EstadoModulo::dbConfig, true,
              "ReparandoConfig", "CompactandoConfig", true, false, false,
              [] { return EnUso(" " + modulo::LeeIniConfig() + " "); }, [] { modulo::AbrirConfig(false); }, "config",
              true});
}

void CompactarTablas() {
    Compacta({"CompactarTablas",
              RutaTablas,
              &EstadoModulo::dbTablas, true, "ReparandoTablas", "CompactandoTablas", true, false, true,
              [] {
                  return QStringLiteral("File TABLAS.MDB in use. Make sure that there is no other copy of Doruna "
                                        "running either on this PC or on another PC of the network. Do you want to "
                                        "retry?");
              },
              [] {
                  EstadoModulo& e = modulo::Estado();
                  e.dbTablas = modulo::AbrirSoloLectura(e.WRKTablas, RutaTablas());
              },
              "tablas", false, "BDSinTablas"});
}

void CompactarWork() {
    Compacta({"CompactarWork", [] { return Programa() + "/work.mdb"; }, nullptr, false, "ReparandoWork",
              "CompactandoWork", false, true, false, nullptr, nullptr, "work"});
}

void CompactarVhf() {
    Compacta({"CompactarVhf", [] { return Programa() + "/vhf.mdb"; }, &EstadoModulo::dbVhf, false,
              "ReparandoVHF", QString(), false, true, false, nullptr, [] {
                  EstadoModulo& e = modulo::Estado();
                  e.dbVhf = e.WRKLog.OpenDatabase(Programa() + "/vhf.mdb", false);
              },
              "vhf"});
}

void CompactarLaBD() {
    Trace("Entering CompactarLaBD");
    LeeTextosMantenimiento();
    modulo::Ignorando([] {
        if (windows::FindWindow(TextoMantenimiento("BRTWPrincipal")) || windows::FindWindow(TextoMantenimiento("NoResp")))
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
        {"CompactarTablas", CompactarTablas}, {"ReparaIOTA", ReparaIOTA},
        {"CompactarWork", CompactarWork},     {"CompactarVhf", CompactarVhf}};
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
