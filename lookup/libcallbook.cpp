#include "lookup/libcallbook.h"

#include "platform/codepage.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>
#include <link.h>

namespace libcallbook {

namespace {

EstadoLibrerias EstadoInicial() {
    EstadoLibrerias e;
    for (Libreria l : {Libreria::Arcb, Libreria::Qrz, Libreria::Hamcall})
        e.librerias[std::size_t(l)].nombre = NombrePorDefecto(l);
    return e;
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
    dlerror();
    void* f = dlsym(h, simbolo);
    if (!f) {
        Estado().fallo = QStringLiteral("%1 has no function %2")
                             .arg(Estado().librerias[std::size_t(libreria)].ruta, QString::fromLatin1(simbolo));
        return nullptr;
    }
    return reinterpret_cast<F*>(f);
}

// The bytes of a buffer, never fewer than the library may write.
QByteArray Bytes(const QString& texto, qsizetype minimo) {
    QByteArray b = codepage::ToAnsi(texto);
    if (b.size() < minimo) b.append(minimo - b.size(), '\0');
    return b;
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

EstadoLibrerias& Estado() {
    static EstadoLibrerias estado = EstadoInicial();
    return estado;
}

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
    QByteArray buffer = Bytes(registro, LongRegistroArcb);
    int16_t st = status;
    f(codepage::ToAnsi(path).constData(), codepage::ToAnsi(indicativo).constData(), buffer.data(), &st);
    status = st;
    registro = codepage::FromAnsi(buffer);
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
    QByteArray bytes = Bytes(buffer, LongBufferQRZ);
    resultado = f(tipo, codepage::ToAnsi(indicativo).constData(), codepage::ToAnsi(nombre).constData(),
                  codepage::ToAnsi(zip).constData(), bytes.data(), maximo);
    buffer = codepage::FromAnsi(bytes);
    return Llamada::Hecha;
}

Llamada QRZField(qint16 campo, QString& buffer, qint16& longitud) {
    auto* f = Funcion<decltype(::QRZField)>(Libreria::Qrz, "QRZField");
    if (!f) return Llamada::NoCargada;
    QByteArray bytes = Bytes(buffer, LongBufferQRZ);
    int16_t lon = longitud;
    f(campo, bytes.data(), &lon);
    longitud = lon;
    buffer = codepage::FromAnsi(bytes);
    return Llamada::Hecha;
}

Llamada QRZGetEmail(const QString& indicativo, QString& buffer, qint16 tamano, qint32& resultado) {
    auto* f = Funcion<decltype(::QRZGetEmail)>(Libreria::Qrz, "QRZGetEmail");
    if (!f) return Llamada::NoCargada;
    QByteArray bytes = Bytes(buffer, qMax<qsizetype>(tamano, 1));
    resultado = f(codepage::ToAnsi(indicativo).constData(), bytes.data(), tamano);
    buffer = codepage::FromAnsi(bytes);
    return Llamada::Hecha;
}

Llamada LookupCallSign(const QString& path, const QString& indicativo, qint16 longitud, QString& buffer,
                       qint16& resultado) {
    auto* f = Funcion<decltype(::LookupCallSign)>(Libreria::Hamcall, "LookupCallSign");
    if (!f) return Llamada::NoCargada;
    QByteArray bytes = Bytes(buffer, qMax<qsizetype>(longitud, 0) + 1);
    resultado = f(codepage::ToAnsi(path).constData(), codepage::ToAnsi(indicativo).constData(), longitud,
                  bytes.data());
    buffer = codepage::FromAnsi(bytes);
    return Llamada::Hecha;
}

}  // namespace libcallbook
