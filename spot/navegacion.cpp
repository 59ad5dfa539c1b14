/*
 * Fetches each address on a thread of its own through inet::Transfer and sends the result back to
 * the object's thread by a queued call to Termina. Termina joins and forgets that thread, then
 * emits Respuesta or Fallo. Requests are numbered in order by siguiente_, and ultimaMostrada_
 * keeps the highest number reported so far. AbortaTodo raises a single shared flag that every
 * running transfer sees; after it, nothing starts or is reported.
 */
#include "spot/navegacion.h"

#include "platform/codepage.h"
#include "platform/inet.h"

#include <QRegularExpression>
#include <QStringDecoder>

Navegacion::Navegacion(QObject* parent)
    : QObject(parent),
      ConnectTimeoutMs(inet::DefaultConnectTimeoutMs),
      TimeoutMs(inet::DefaultTimeoutMs),
      abortar_(std::make_shared<std::atomic<bool>>(false)) {}

Navegacion::~Navegacion() { AbortaTodo(); }

void Navegacion::Navega(const QString& url, const QString& indicativo) {
    if (abortar_->load()) return;
    inet::Request peticion;
    peticion.Url = url;
    // The desktop's proxy settings, as the old browser control took the system's.
    peticion.Access = inet::icUseDefault;
    peticion.ConnectTimeoutMs = ConnectTimeoutMs;
    peticion.TimeoutMs = TimeoutMs;
    peticion.CaFile = inet::CaFileFromEnvironment();
    const int numero = siguiente_++;
    // The thread holds its own reference to the flag, so the atomic that peticion.Abort points at
    // lives as long as the thread, whatever happens to this object.
    std::shared_ptr<std::atomic<bool>> abortar = abortar_;
    hilos_.push_back({numero, indicativo, std::thread([this, numero, peticion, abortar]() mutable {
                          peticion.Abort = abortar.get();
                          const inet::Result resultado = inet::Transfer(peticion);
                          // Queued to the window's thread; dropped if this object is gone by then.
                          QMetaObject::invokeMethod(
                              this, [this, numero, resultado] { Termina(numero, resultado); }, Qt::QueuedConnection);
                      })});
}

void Navegacion::Termina(int numero, const inet::Result& resultado) {
    QString indicativo;
    for (auto it = hilos_.begin(); it != hilos_.end(); ++it) {
        if (it->numero != numero) continue;
        // A joinable std::thread must be joined before erase destroys it, or std::terminate is
        // called.
        it->hilo.join();  // its last step was to queue this call
        indicativo = it->indicativo;
        hilos_.erase(it);
        break;
    }
    // Say requests 3 and 4 are running: if 4 answers first, ultimaMostrada_ becomes 4 and the
    // later answer of 3 is dropped, though its thread is still joined and erased above.
    if (abortar_->load() || numero < ultimaMostrada_) return;
    ultimaMostrada_ = numero;
    if (resultado.Ok())
        emit Respuesta(TextoDePagina(resultado.Body), indicativo);
    else
        emit Fallo(resultado.Number, resultado.Description, indicativo);
}

void Navegacion::AbortaTodo() {
    abortar_->store(true);
    for (Hilo& h : hilos_)
        if (h.hilo.joinable()) h.hilo.join();
    hilos_.clear();
}

QString Navegacion::TextoDePagina(const QByteArray& cuerpo) {
    // The first bytes, such as a byte-order mark, choose the decoder before any declaration is
    // looked at.
    if (const std::optional<QStringConverter::Encoding> marca = QStringConverter::encodingForData(cuerpo)) {
        QStringDecoder decodificador(*marca);
        return decodificador.decode(cuerpo);
    }
    static const QRegularExpression declarada(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_.:-]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Looks only at the first 1024 bytes, read as Latin-1 so that each byte is one character; a
    // tag such as <meta charset="ISO-8859-1"> yields "iso-8859-1".
    const QString nombre = declarada.match(QString::fromLatin1(cuerpo.left(1024))).captured(1).toLower();
    // The old browser read pages labelled Latin-1 as Windows-1252, as browsers still do.
    if (nombre == "windows-1252" || nombre == "cp1252" || nombre == "iso-8859-1" || nombre == "latin1" ||
        nombre == "us-ascii")
        return codepage::FromAnsi(cuerpo);
    // UTF-8 names skip this step so that they reach the plain UTF-8 decoding below; a name Qt does
    // not know gives an invalid decoder and falls through.
    if (!nombre.isEmpty() && nombre != "utf-8" && nombre != "utf8") {
        QStringDecoder otra(nombre.toLatin1().constData());
        if (otra.isValid()) return otra.decode(cuerpo);
    }
    if (nombre.startsWith("utf")) return QString::fromUtf8(cuerpo);
    // No usable declaration was found.
    return codepage::FromUtf8OrAnsi(cuerpo);
}
