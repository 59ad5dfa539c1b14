// Country resolution speed on real data: the field's country file converted into a
// fresh tablas.mdb, and every callsign of a list resolved once through BuscaPais (so
// the one-entry cache never answers).
//
//   bench_pais [--print OUT] [CALLSIGN_FILE]
//
// CALLSIGN_FILE defaults to /usr/share/hamradio-files/MASTER.SCP (lines starting with
// "#" are comments). With --print, OUT gets one tab-separated line per callsign:
// callsign, DXCC, Codigo, ZonaCQ, ZonaITU, Continente, NomArea.
#include "ctyconv.h"
#include "datafolder.h"
#include "platform/db.h"
#include "shared/modulo.h"
#include "shared/pais.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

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

    size_t errores = 0, excepciones = 0;
    for (const auto& d : resultados) {
        if (d.DXCC.startsWith(QLatin1String("Error"))) ++errores;
        if (d.Equiv == QLatin1String("EXCEPCION")) ++excepciones;
    }
    std::printf("%zu callsigns in %.3f s: %.0f resolutions/s (%zu from Exceptions, %zu errors)\n",
                indicativos.size(), segundos, indicativos.size() / segundos, excepciones, errores);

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
