/*
 * Messages for the CD callbook libraries, and the RAC format check that can end the program. The
 * critical boxes share one title and icon through Critico, and library-status messages go through
 * MensajeErrorDLL, which joins the code to its meaning key from ClaveErrorArcb or ClaveErrorBuck.
 * CompruebaFormatoCB reads the module state from Estado(), calls the library through libcallbook,
 * and turns a library that cannot be loaded, or any exception, into FalloComprobacion, which
 * traces, tells the user and quits.
 */
#include "lookup/modulocb_cd.h"

#include "lookup/libcallbook.h"
#include "lookup/modulocb.h"
#include "lookup/salir.h"
#include "platform/db.h"
#include "platform/prompt.h"
#include "shared/modulo.h"

namespace modulocb {

namespace {

const QString CRLF = QStringLiteral("\r\n");
// The number the old platform gave a library it could not load.
constexpr int kErrorCargaLibreria = 48;

void Critico(const QString& texto) {
    prompt::MsgBox(texto, prompt::OKOnly, prompt::Critical, modulo::TextoIdioma("Atencion"));
}

// The key is looked up as a language text, so the meaning shows in the user's language.
void MensajeErrorDLL(qint16 codigo, const QString& clave) {
    Critico(modulo::TextoIdioma("BRTErrorDLL") + modulo::NumeroEnTexto(codigo) + " (" + modulo::TextoIdioma(clave) +
            ")" + CRLF + modulo::TextoIdioma("ZarnCompruebe"));
}

// The check could not be made: the program cannot work with this callbook.
[[noreturn]] void FalloComprobacion(int numero, const QString& descripcion) {
    // The same number-and-description text is traced first and then shown, so the trace keeps it
    // even if the box fails.
    const QString texto = "Error" + modulo::NumeroEnTexto(numero) + " / " + descripcion;
    modulo::TraceCallbook("CompruebaFormatoCB: " + texto);
    Critico(texto);
    // Never returns, so a caller inside CompruebaFormatoCB never reaches its own result.
    SalirPrograma();
}

}  // namespace

QString ClaveErrorArcb(qint16 codigo) {
    switch (codigo) {
    case -5: return QStringLiteral("BRTInternalError");
    case -4: return QStringLiteral("BRTDecodeError");
    case -3: return QStringLiteral("BRTWrongCD");
    case -2: return QStringLiteral("BRTStrange");
    case 2: return QStringLiteral("FicNoExis");
    case 3: return QStringLiteral("BRTPathNF");
    case 5: return QStringLiteral("BRTAccessDenied");
    case 21: return QStringLiteral("BRTErrorCD");
    case 1101: return QStringLiteral("BRTIndicNoExis");
    case 32000: return QStringLiteral("BRTAllocating");
    default: return QStringLiteral("BRTErrorIndeterminado");
    }
}

QString ClaveErrorBuck(qint16 codigo) {
    switch (codigo) {
    case -4: return QStringLiteral("BRTInsufMemor");
    case -3: return QStringLiteral("BRTIndexError");
    case -2: return QStringLiteral("BRTDBNotFound");
    default: return QStringLiteral("BRTErrorIndeterminado");
    }
}

void MensajeErrorArcb(qint16 codigo) { MensajeErrorDLL(codigo, ClaveErrorArcb(codigo)); }

void MensajeErrorBuck(qint16 codigo) { MensajeErrorDLL(codigo, ClaveErrorBuck(codigo)); }

void MensajeLibreriaNoCargada() {
    const QString fallo = libcallbook::DescripcionFallo();
    modulo::TraceCallbook("Callbook library not available: " + fallo);
    Critico(modulo::TextoIdioma("BRTErrorDLL") + " (" + fallo + ")" + CRLF + modulo::TextoIdioma("ZarnCompruebe"));
}

void MensajeFalloBusqueda(int numero, const QString& descripcion) {
    const QString texto = "Error" + modulo::NumeroEnTexto(numero) + " / " + descripcion;
    modulo::TraceCallbook("BuscaIndicativo: " + texto);
    // A fixed title: the language texts may be what failed.
    prompt::MsgBox(texto, prompt::OKOnly, prompt::Critical, "Warning !");
}

bool CompruebaFormatoCB(const QString& ruta) {
    bool resultado = true;
    try {
        const EstadoCB& cb = Estado();
        // Only the RAC callbook has a format to check; qrz and buck pass at once.
        if (cb.CB != "arcb") return true;
        qint16 formato = 0, error = 0;
        // A library or function that cannot be had is not a false result but the end of the
        // program, under number 48.
        if (libcallbook::sCheckDatabaseFormat(ruta, formato, error) != libcallbook::Llamada::Hecha)
            FalloComprobacion(kErrorCargaLibreria, libcallbook::DescripcionFallo());
        // A rejected format wins over any error code the same call reported.
        if (formato != 0) {
            Critico(modulo::TextoIdioma("BRTFormatoCBMal"));
            resultado = false;
        } else if (error != 0 && !cb.Cargando) {
            MensajeErrorArcb(error);
            resultado = false;
        }
    } catch (const dao::DaoError& e) {
        FalloComprobacion(e.Number, e.Description);
    } catch (const std::exception& e) {
        FalloComprobacion(dao::ErrGeneric, QString::fromLocal8Bit(e.what()));
    }
    return resultado;
}

}  // namespace modulocb
