// Lookups through the three callbook libraries as the lookup makes them (loaded by name,
// buffers converted both ways): 10,000 callsigns, nine in ten present, in callbooks of
// 100,000 generated stations; and the RAC library in a callbook of a million records.
// Counters, per lookup (wall time):
//   per_lookup  one lookup
//   limit       in the same run, the same lookups by the most direct means (Directo
//               below): the same index, read into memory beforehand and binary-searched;
//               one stat of the file, the least that tells a lookup that the callbook was
//               replaced (QRZ: and the test of the update lock that QRZInit makes); one
//               pread of the record; only the record's own bytes converted to text; the
//               same field taken from it
//   ratio       per_lookup / limit
#include "callbooks/callbookwriter.h"
#include "lookup/libcallbook.h"
#include "lookup/registros.h"
#include "platform/codepage.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr int kEstaciones = 100000;
constexpr int kBusquedas = 10000;

struct Fixture {
    QTemporaryDir dir;
    QString arcb, qrz, hamcall, millon;
    QStringList indicativos;  // kBusquedas of them
    Fixture() {
        const QList<callbookwriter::Estacion> estaciones = callbookwriter::GeneraEstaciones(kEstaciones, 7);
        arcb = dir.path() + "/rac";
        qrz = dir.path() + "/qrzcd";
        hamcall = dir.path() + "/HAM0";
        callbookwriter::EscribeCallbook(callbookwriter::Tipo::Arcb, arcb, estaciones);
        callbookwriter::EscribeCallbook(callbookwriter::Tipo::Qrz, qrz, estaciones);
        callbookwriter::EscribeCallbook(callbookwriter::Tipo::Hamcall, hamcall, estaciones);
        // Generated suffixes have at most three letters, so a fourth makes one absent.
        for (int i = 0; i < kBusquedas; ++i) {
            const QString& ind = estaciones[(i * 7919) % kEstaciones].indicativo;
            indicativos.append(i % 10 == 9 ? ind + "Q" : ind);
        }
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

// A callbook file read by its format alone (FORMAT.md), its index held in memory.
class Directo {
public:
    explicit Directo(const QString& fichero) : ruta_(QFile::encodeName(fichero).toStdString()) {
        fd_ = ::open(ruta_.c_str(), O_RDONLY | O_CLOEXEC);
        char cab[32];
        if (fd_ < 0 || ::pread(fd_, cab, sizeof cab, 0) != ssize_t(sizeof cab)) return;
        datos_ = Toma32(cab + 20);
        indice_.resize(std::size_t(Toma32(cab + 12)) * kEntrada);
        if (::pread(fd_, indice_.data(), indice_.size(), Toma32(cab + 16)) != ssize_t(indice_.size())) indice_.clear();
    }
    ~Directo() {
        if (fd_ >= 0) ::close(fd_);
    }
    Directo(const Directo&) = delete;
    Directo& operator=(const Directo&) = delete;
    bool Listo() const { return !indice_.empty(); }

    // At most `maximo` bytes of the callsign's record; false when it is not there.
    bool Busca(const QString& indicativo, std::size_t maximo, QByteArray& registro) const {
        struct stat st {};
        if (::stat(ruta_.c_str(), &st) != 0 || indicativo.size() > qsizetype(kLongClave)) return false;
        char clave[kLongClave] = {};
        for (qsizetype i = 0; i < indicativo.size(); ++i) {
            const char16_t c = indicativo[i].unicode();
            clave[i] = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        std::size_t bajo = 0, alto = indice_.size() / kEntrada;
        while (bajo < alto) {
            const std::size_t medio = (bajo + alto) / 2;
            const char* e = indice_.data() + medio * kEntrada;
            const int c = std::memcmp(e, clave, kLongClave);
            if (c == 0) {
                const std::size_t n = std::min<std::size_t>(Toma32(e + kLongClave + 4), maximo);
                registro.resize(qsizetype(n));
                return ::pread(fd_, registro.data(), n, off_t(datos_) + Toma32(e + kLongClave)) == ssize_t(n);
            }
            if (c < 0) bajo = medio + 1;
            else alto = medio;
        }
        return false;
    }

private:
    static constexpr std::size_t kEntrada = 24, kLongClave = 16;
    static std::uint32_t Toma32(const char* p) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | std::uint8_t(p[i]);
        return v;
    }
    std::string ruta_;
    int fd_ = -1;
    std::uint32_t datos_ = 0;
    std::string indice_;
};

// The test QRZInit makes of CALLBK/UPDATE.LCK: whether another process holds it.
bool EnActualizacion(const std::string& bloqueo) {
    const int fd = ::open(bloqueo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool enUso = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    if (!enUso) ::flock(fd, LOCK_UN);
    ::close(fd);
    return enUso;
}

// QRZ field `numero` of a record (FORMAT.md), converted to text.
QString CampoQrz(const QByteArray& r, int numero) {
    for (qsizetype en = 0; r.size() - en >= 4;) {
        const int n = std::uint8_t(r[en]) | (std::uint8_t(r[en + 1]) << 8);
        const qsizetype lon = std::uint8_t(r[en + 2]) | (std::uint8_t(r[en + 3]) << 8);
        en += 4;
        if (lon > r.size() - en) break;
        if (n == numero) return codepage::FromAnsi(r.constData() + en, int(lon));
        en += lon;
    }
    return {};
}

double Segundos(std::chrono::steady_clock::time_point desde) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - desde).count();
}

// Runs the benchmark's lookups, `n` per iteration, and as many passes of the limit's.
void Mide(benchmark::State& state, qsizetype n, const std::function<void()>& busquedas,
          const std::function<void()>& limite) {
    const auto inicio = std::chrono::steady_clock::now();
    for (auto _ : state) busquedas();
    const double medido = Segundos(inicio) / double(state.iterations()) / double(n);
    const auto inicioLimite = std::chrono::steady_clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) limite();
    const double limiteS = Segundos(inicioLimite) / double(state.iterations()) / double(n);
    state.counters["per_lookup"] = medido;
    state.counters["limit"] = limiteS;
    state.counters["ratio"] = medido / limiteS;
}

void BM_Raccd32a(benchmark::State& state) {
    auto& f = F();
    const QString path = f.arcb + "/";
    const Directo directo(callbookwriter::FicheroArcb(f.arcb));
    if (!directo.Listo()) return state.SkipWithError("the limit cannot read the callbook");
    QString registro;
    Mide(
        state, kBusquedas,
        [&] {
            for (const QString& ind : f.indicativos) {
                registro = QString(libcallbook::LongRegistroArcb, QChar(255));
                qint16 status = 0;
                libcallbook::sGetCallInfo(path, ind.toLower(), registro, status);
                if (status == 0) benchmark::DoNotOptimize(registros::ExtraeCampoArcb(registro, 3));
            }
        },
        [&] {
            QByteArray bytes;
            for (const QString& ind : f.indicativos)
                if (directo.Busca(ind, libcallbook::LongRegistroArcb - 1, bytes))
                    benchmark::DoNotOptimize(registros::ExtraeCampoArcb(codepage::FromAnsi(bytes), 3));
        });
}
BENCHMARK(BM_Raccd32a)->Unit(benchmark::kMillisecond);

void BM_Qrz32(benchmark::State& state) {
    auto& f = F();
    const Directo directo(callbookwriter::FicheroQrz(f.qrz));
    if (!directo.Listo()) return state.SkipWithError("the limit cannot read the callbook");
    const std::string bloqueo = QFile::encodeName(callbookwriter::FicheroBloqueoQrz(f.qrz)).toStdString();
    Mide(
        state, kBusquedas,
        [&] {
            for (const QString& ind : f.indicativos) {
                qint16 r = 0;
                libcallbook::QRZInit(f.qrz, r);
                libcallbook::QRZSearch(1, ind.toLower(), "", "", registros::Module1().BufferQRZ, 1, r);
                if (r) benchmark::DoNotOptimize(registros::LeeCampoQRZ(1));
            }
        },
        [&] {
            QByteArray bytes;
            for (const QString& ind : f.indicativos)
                if (!EnActualizacion(bloqueo) && directo.Busca(ind, 65535, bytes))
                    benchmark::DoNotOptimize(CampoQrz(bytes, 1));
        });
}
BENCHMARK(BM_Qrz32)->Unit(benchmark::kMillisecond);

void BM_Hamcal32(benchmark::State& state) {
    auto& f = F();
    const QString path = f.hamcall + "/";
    const Directo directo(callbookwriter::FicheroHamcall(f.hamcall));
    if (!directo.Listo()) return state.SkipWithError("the limit cannot read the callbook");
    QString buffer;
    Mide(
        state, kBusquedas,
        [&] {
            for (const QString& ind : f.indicativos) {
                buffer = QString(libcallbook::LongRegistroBuck, QChar(255));
                qint16 r = 0;
                libcallbook::LookupCallSign(path, ind, 2047, buffer, r);
                if (r > 0) benchmark::DoNotOptimize(registros::ExtraeCampoBuck(buffer, r, 185));
            }
        },
        [&] {
            QByteArray bytes;
            for (const QString& ind : f.indicativos)
                if (directo.Busca(ind, 2047, bytes))
                    benchmark::DoNotOptimize(
                        registros::ExtraeCampoBuck(codepage::FromAnsi(bytes), qint16(bytes.size()), 185));
        });
}
BENCHMARK(BM_Hamcal32)->Unit(benchmark::kMillisecond);

// A million short records: the lookup grows with the index's logarithm only.
void BM_Raccd32aMillon(benchmark::State& state) {
    static QTemporaryDir dir;
    static QStringList indicativos;
    if (indicativos.isEmpty()) {
        QList<callbookwriter::RegistroCrudo> registros;
        registros.reserve(1000000);
        for (int i = 0; i < 1000000; ++i) {
            QByteArray ind = "K";
            for (int n = i, k = 0; k < 5; ++k, n /= 26) ind += char('A' + n % 26);
            registros.append({ind, "\x01" + ind + "\x03SMITH\x04SPRINGFIELD"});
            if (i % 100 == 0) indicativos.append(QString::fromLatin1(ind));
        }
        callbookwriter::EscribeCrudo(callbookwriter::FicheroArcb(dir.path()), callbookwriter::Tipo::Arcb, registros);
    }
    const QString path = dir.path() + "/";
    const Directo directo(callbookwriter::FicheroArcb(dir.path()));
    if (!directo.Listo()) return state.SkipWithError("the limit cannot read the callbook");
    Mide(
        state, indicativos.size(),
        [&] {
            for (const QString& ind : indicativos) {
                QString registro(libcallbook::LongRegistroArcb, QChar(255));
                qint16 status = 0;
                libcallbook::sGetCallInfo(path, ind, registro, status);
                benchmark::DoNotOptimize(status);
            }
        },
        [&] {
            QByteArray bytes;
            for (const QString& ind : indicativos)
                if (directo.Busca(ind, libcallbook::LongRegistroArcb - 1, bytes))
                    benchmark::DoNotOptimize(codepage::FromAnsi(bytes));
        });
}
BENCHMARK(BM_Raccd32aMillon)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
