// Country resolution speed on real data: the field's country file converted into a
// fresh tablas.mdb, and every callsign of a list resolved once through BuscaPais (so
// the one-entry cache never answers).
//
//   bench_pais [--print OUT] [CALLSIGN_FILE]
//
// CALLSIGN_FILE defaults to /usr/share/hamradio-files/MASTER.SCP (lines starting with
// "#" are comments). With --print, OUT gets one tab-separated line per callsign:
// callsign, DXCC, Codigo, ZonaCQ, ZonaITU, Continente, NomArea.
//
// Beside it, in the same run, its limit: the same callsigns resolved by the most direct
// means against the same tables (Directa below). A resolution cannot do without asking
// Exceptions, every time, whether a row names the callsign's deciding part now (a row
// may start or end to count at any moment), nor without the best-scoring Paises pattern
// for it. So the limit makes one probe of Exceptions by a raw prepared SQLite statement
// (the resolution's own condition, on the same file), plus, for a row found, one probe
// of Paises for the entity's ITU zone; and, for none, the pattern match of the program's
// own prefix cache (BuscaPrefijoPaises, emptied before, so that the limit fills it as the
// resolution did). It leaves out what is not the tables' work: the engine's object layer,
// the trace lines, the rules of special suffixes and prefixes, and the equivalences that
// send a callsign to another; "same" counts the callsigns whose entity code it finds as
// BuscaPais does.
#include "ctyconv.h"
#include "datafolder.h"
#include "platform/db.h"
#include "shared/modulo.h"
#include "shared/pais.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// The limit's probes, prepared once.
class Directa {
public:
    explicit Directa(const QString& tablas) {
        sqlite3_open_v2(QFile::encodeName(tablas).constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_prepare_v2(db_,
                           "SELECT DXCC FROM Exceptions WHERE Call = ? AND (\"End\" IS NULL OR \"End\" = '' OR "
                           "\"End\" > ?) ORDER BY \"End\" DESC LIMIT 1",
                           -1, &excepcion_, nullptr);
        sqlite3_prepare_v2(db_, "SELECT ITU FROM Paises WHERE Codigo = ? LIMIT 1", -1, &itu_, nullptr);
        ahora_ = dao::DateToStored(QDateTime::currentDateTime()).toUtf8();
    }
    ~Directa() {
        sqlite3_finalize(excepcion_);
        sqlite3_finalize(itu_);
        sqlite3_close_v2(db_);
    }
    Directa(const Directa&) = delete;
    Directa& operator=(const Directa&) = delete;

    // The entity code of the callsign.
    qint16 Resuelve(const QString& indicativo) {
        const QString normal = indicativo.trimmed().toUpper();
        const QString p = normal.contains('/') ? modulo::CalculaPrefijo(normal) : normal;
        const QByteArray clave = p.toUtf8();
        sqlite3_bind_text(excepcion_, 1, clave.constData(), int(clave.size()), SQLITE_STATIC);
        sqlite3_bind_text(excepcion_, 2, ahora_.constData(), int(ahora_.size()), SQLITE_STATIC);
        if (sqlite3_step(excepcion_) == SQLITE_ROW) {
            const int codigo = sqlite3_column_int(excepcion_, 0);
            sqlite3_reset(excepcion_);
            sqlite3_bind_int(itu_, 1, codigo);
            sqlite3_step(itu_);
            sqlite3_reset(itu_);
            return qint16(codigo);
        }
        sqlite3_reset(excepcion_);
        modulo::DatosPais datos;
        modulo::BuscaPrefijoPaises(p, datos, false);
        return datos.Codigo;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* excepcion_ = nullptr;
    sqlite3_stmt* itu_ = nullptr;
    QByteArray ahora_;
};

int Uso() {
    std::fprintf(stderr, "usage: bench_pais [--print OUT] [CALLSIGN_FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString salida;
    QString lista = QStringLiteral("/usr/share/hamradio-files/MASTER.SCP");
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--print")) {
            if (++i >= args.size()) return Uso();
            salida = args[i];
        } else if (args[i].startsWith('-')) {
            return Uso();
        } else {
            lista = args[i];
        }
    }

    QFile f(lista);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "bench_pais: cannot read %s\n", qPrintable(lista));
        return 1;
    }
    std::vector<QString> indicativos;
    for (const QByteArray& linea : f.readAll().split('\n')) {
        const QString t = QString::fromLatin1(linea).trimmed();
        if (!t.isEmpty() && !t.startsWith('#')) indicativos.push_back(t);
    }

    QTemporaryDir dir;
    const QString tablas = dir.filePath("tablas.mdb");
    auto& e = modulo::Estado();
    try {
        datafolder::CreaBaseDatos(tablas, "tablas", datafolder::Contenido::SoloEsquema);
        e.dbTablas = dao::DBEngine::Instance().OpenDatabase(tablas);
        ctyconv::LlenaPaisesDesdeCty(e.dbTablas, ctyconv::FicheroCtyDebian());
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "bench_pais: %s\n", ex.what());
        return 1;
    }

    std::vector<modulo::DatosPais> resultados(indicativos.size());
    const auto inicio = std::chrono::steady_clock::now();
    for (size_t i = 0; i < indicativos.size(); ++i) modulo::BuscaPais(indicativos[i], resultados[i]);
    const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();

    modulo::ReiniciaCachePrefijos();
    std::vector<qint16> codigos(indicativos.size());
    double limite = 0;
    {
        Directa directa(tablas);
        const auto inicioLimite = std::chrono::steady_clock::now();
        for (size_t i = 0; i < indicativos.size(); ++i) codigos[i] = directa.Resuelve(indicativos[i]);
        limite = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicioLimite).count();
    }

    size_t errores = 0, excepciones = 0, iguales = 0;
    for (size_t i = 0; i < resultados.size(); ++i) {
        const auto& d = resultados[i];
        if (d.DXCC.startsWith(QLatin1String("Error"))) ++errores;
        if (d.Equiv == QLatin1String("EXCEPCION")) ++excepciones;
        if (d.Codigo == codigos[i]) ++iguales;
    }
    std::printf("%zu callsigns in %.3f s: %.0f resolutions/s (%zu from Exceptions, %zu errors)\n",
                indicativos.size(), segundos, indicativos.size() / segundos, excepciones, errores);
    std::printf("limit: %.3f s (%.0f resolutions/s; same entity for %zu of %zu), ratio %.2f\n", limite,
                indicativos.size() / limite, iguales, indicativos.size(), segundos / limite);

    if (!salida.isEmpty()) {
        QFile out(salida);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            std::fprintf(stderr, "bench_pais: cannot write %s\n", qPrintable(salida));
            return 1;
        }
        QTextStream s(&out);
        for (size_t i = 0; i < indicativos.size(); ++i) {
            const auto& d = resultados[i];
            s << indicativos[i] << '\t' << d.DXCC << '\t' << d.Codigo << '\t' << d.ZonaCQ << '\t' << d.ZonaITU
              << '\t' << d.Continente << '\t' << d.NomArea << '\n';
        }
    }
    e.dbTablas.Close();
    return 0;
}
