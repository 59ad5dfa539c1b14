#include "lookup/libcallbook_pruebas.h"

#include "platform/codepage.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QVarLengthArray>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace libcallbook {

namespace {

struct EstadoLibrerias {
    struct Una {
        QString nombre;  // file name looked for
        void* handle = nullptr;
        QString ruta;    // where it was loaded from
        std::vector<std::pair<std::string, void*>> funciones;  // found in it, by name
    };
    std::array<Una, 3> librerias;
    QString fallo;  // why the last call could not be made
};

EstadoLibrerias EstadoInicial() {
    EstadoLibrerias e;
    for (Libreria l : {Libreria::Arcb, Libreria::Qrz, Libreria::Hamcall})
        e.librerias[std::size_t(l)].nombre = NombrePorDefecto(l);
    return e;
}

EstadoLibrerias& Estado() {
    static EstadoLibrerias estado = EstadoInicial();
    return estado;
}

QString CarpetaEjecutable() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

// Loads the library when it is not loaded; nullptr and Estado().fallo when it cannot be.
void* Carga(Libreria libreria) {
    EstadoLibrerias::Una& una = Estado().librerias[std::size_t(libreria)];
    if (una.handle) return una.handle;

    QStringList carpetas;
    for (const QString& c : {paths::CarpetaPrograma(), CarpetaEjecutable()})
        if (!c.isEmpty() && !carpetas.contains(c)) carpetas.append(c);
    QStringList motivos;
    for (const QString& carpeta : carpetas) {
        const QString ruta = carpeta + "/" + una.nombre;
        if (!QFileInfo::exists(ruta)) continue;
        if (void* h = dlopen(QFile::encodeName(ruta).constData(), RTLD_NOW | RTLD_LOCAL)) {
            una.handle = h;
            una.ruta = ruta;
            return h;
        }
        motivos.append(QString::fromLocal8Bit(dlerror()));
    }
    // A bare name goes through the system's library path.
    if (!una.nombre.contains('/')) {
        if (void* h = dlopen(QFile::encodeName(una.nombre).constData(), RTLD_NOW | RTLD_LOCAL)) {
            una.handle = h;
            una.ruta = una.nombre;
            link_map* mapa = nullptr;
            if (dlinfo(h, RTLD_DI_LINKMAP, &mapa) == 0 && mapa && mapa->l_name && *mapa->l_name)
                una.ruta = QString::fromLocal8Bit(mapa->l_name);
            return h;
        }
        motivos.append(QString::fromLocal8Bit(dlerror()));
    }
    Estado().fallo = QStringLiteral("%1 cannot be loaded (looked for in %2 and the system's library path): %3")
                         .arg(una.nombre, carpetas.join(", "), motivos.join("; "));
    return nullptr;
}

template <typename F>
F* Funcion(Libreria libreria, const char* simbolo) {
    void* h = Carga(libreria);
    if (!h) return nullptr;
    EstadoLibrerias::Una& una = Estado().librerias[std::size_t(libreria)];
    for (const auto& [nombre, f] : una.funciones)
        if (nombre == simbolo) return reinterpret_cast<F*>(f);
    dlerror();
    void* f = dlsym(h, simbolo);
    if (!f) {
        Estado().fallo = QStringLiteral("%1 has no function %2").arg(una.ruta, QString::fromLatin1(simbolo));
        return nullptr;
    }
    una.funciones.emplace_back(simbolo, f);
    return reinterpret_cast<F*>(f);
}

// A buffer for the library to write into, of zeros. The libraries write their buffers
// and never read them, so the caller's text is not converted for them.
template <std::size_t N>
struct Hueco {
    explicit Hueco(qsizetype n) : bytes(std::max<qsizetype>(n, 1)) { std::memset(bytes.data(), 0, std::size_t(bytes.size())); }
    char* data() { return bytes.data(); }
    QVarLengthArray<char, N> bytes;
};

// The caller's buffer after a call in which the library wrote `escritos` bytes at its
// start: what converting the whole buffer to bytes before the call and back after it
// would leave (those bytes as text, the rest as the code page's round trip leaves it, and
// zeros up to `minimo`), with only the written bytes converted when the rest survives
// the round trip as it is.
void Devuelve(QString& buffer, const char* escrito, qsizetype escritos, qsizetype minimo) {
    if (!codepage::SobreviveIdaYVuelta(buffer)) {
        QByteArray b = codepage::ToAnsi(buffer);
        if (b.size() < minimo) b.append(minimo - b.size(), '\0');
        std::memcpy(b.data(), escrito, std::size_t(escritos));
        buffer = codepage::FromAnsi(b);
        return;
    }
    if (buffer.size() < minimo) buffer.resize(minimo, QChar(0));
    if (escritos > 0) buffer.replace(0, escritos, codepage::FromAnsi(escrito, int(escritos)));
}

// The length of the text and its 0 that a library wrote at the buffer's start.
qsizetype ConCero(const char* bytes, qsizetype limite) {
    const void* cero = std::memchr(bytes, 0, std::size_t(limite));
    return cero ? static_cast<const char*>(cero) - bytes + 1 : limite;
}

}  // namespace

QString NombrePorDefecto(Libreria libreria) {
    switch (libreria) {
    case Libreria::Arcb: return QStringLiteral("libraccd32a.so");
    case Libreria::Qrz: return QStringLiteral("libqrz32.so");
    case Libreria::Hamcall: return QStringLiteral("libHAMCAL32.so");
    }
    return {};
}

void PonNombre(Libreria libreria, const QString& nombre) { Estado().librerias[std::size_t(libreria)].nombre = nombre; }

void ReiniciaEstado() {
    for (EstadoLibrerias::Una& una : Estado().librerias)
        if (una.handle) dlclose(una.handle);
    Estado() = EstadoInicial();
}

QString RutaCargada(Libreria libreria) { return Estado().librerias[std::size_t(libreria)].ruta; }

QString DescripcionFallo() { return Estado().fallo; }

Llamada sCheckDatabaseFormat(const QString& path, qint16& formato, qint16& error) {
    auto* f = Funcion<decltype(::sCheckDatabaseFormat)>(Libreria::Arcb, "sCheckDatabaseFormat");
    if (!f) return Llamada::NoCargada;
    int16_t fo = formato, er = error;
    f(codepage::ToAnsi(path).constData(), &fo, &er);
    formato = fo;
    error = er;
    return Llamada::Hecha;
}

Llamada sGetCallInfo(const QString& path, const QString& indicativo, QString& registro, qint16& status) {
    auto* f = Funcion<decltype(::sGetCallInfo)>(Libreria::Arcb, "sGetCallInfo");
    if (!f) return Llamada::NoCargada;
    Hueco<LongRegistroArcb> hueco(LongRegistroArcb);
    int16_t st = status;
    f(codepage::ToAnsi(path).constData(), codepage::ToAnsi(indicativo).constData(), hueco.data(), &st);
    status = st;
    // The record and its 0 when it is found; nothing otherwise.
    Devuelve(registro, hueco.data(), st == RACCD_OK ? ConCero(hueco.data(), LongRegistroArcb) : 0, LongRegistroArcb);
    return Llamada::Hecha;
}

Llamada QRZInit(const QString& drive, qint16& resultado) {
    auto* f = Funcion<decltype(::QRZInit)>(Libreria::Qrz, "QRZInit");
    if (!f) return Llamada::NoCargada;
    resultado = f(codepage::ToAnsi(drive).constData());
    return Llamada::Hecha;
}

Llamada QRZSearch(qint16 tipo, const QString& indicativo, const QString& nombre, const QString& zip,
                  QString& buffer, qint16 maximo, qint16& resultado) {
    auto* f = Funcion<decltype(::QRZSearch)>(Libreria::Qrz, "QRZSearch");
    if (!f) return Llamada::NoCargada;
    Hueco<LongBufferQRZ> hueco(LongBufferQRZ);
    resultado = f(tipo, codepage::ToAnsi(indicativo).constData(), codepage::ToAnsi(nombre).constData(),
                  codepage::ToAnsi(zip).constData(), hueco.data(), maximo);
    // The callsign and its 0 when a record is found; nothing otherwise.
    Devuelve(buffer, hueco.data(), resultado > 0 ? ConCero(hueco.data(), LongBufferQRZ) : 0, LongBufferQRZ);
    return Llamada::Hecha;
}

Llamada QRZField(qint16 campo, QString& buffer, qint16& longitud) {
    auto* f = Funcion<decltype(::QRZField)>(Libreria::Qrz, "QRZField");
    if (!f) return Llamada::NoCargada;
    Hueco<LongBufferQRZ> hueco(LongBufferQRZ);
    int16_t lon = longitud;
    f(campo, hueco.data(), &lon);
    longitud = lon;
    // The field and its 0, empty when the record lacks it.
    Devuelve(buffer, hueco.data(), ConCero(hueco.data(), LongBufferQRZ), LongBufferQRZ);
    return Llamada::Hecha;
}

Llamada QRZGetEmail(const QString& indicativo, QString& buffer, qint16 tamano, qint32& resultado) {
    auto* f = Funcion<decltype(::QRZGetEmail)>(Libreria::Qrz, "QRZGetEmail");
    if (!f) return Llamada::NoCargada;
    const qsizetype minimo = qMax<qsizetype>(tamano, 1);
    Hueco<LongBufferQRZ> hueco(minimo);
    resultado = f(codepage::ToAnsi(indicativo).constData(), hueco.data(), tamano);
    // The address and its 0 when there is one; nothing otherwise.
    Devuelve(buffer, hueco.data(), resultado > 0 ? qMin<qsizetype>(resultado, minimo) : 0, minimo);
    return Llamada::Hecha;
}

Llamada LookupCallSign(const QString& path, const QString& indicativo, qint16 longitud, QString& buffer,
                       qint16& resultado) {
    auto* f = Funcion<decltype(::LookupCallSign)>(Libreria::Hamcall, "LookupCallSign");
    if (!f) return Llamada::NoCargada;
    const qsizetype minimo = qMax<qsizetype>(longitud, 0) + 1;
    Hueco<LongRegistroBuck> hueco(minimo);
    resultado = f(codepage::ToAnsi(path).constData(), codepage::ToAnsi(indicativo).constData(), longitud,
                  hueco.data());
    // The record, and its 0 when there was room; nothing otherwise.
    const qsizetype escritos = resultado > 0 ? qMin<qsizetype>(resultado + (resultado < longitud ? 1 : 0), minimo) : 0;
    Devuelve(buffer, hueco.data(), escritos, minimo);
    return Llamada::Hecha;
}

}  // namespace libcallbook
