// The DDE-like link between the logging program and Bralto: a conversation named by a
// service ("Bralto") and a topic ("TBralto") in which the client pokes items, requests
// items and executes commands, each accepted or refused.
//
// The road:
// - The link lives in the user's own folder (paths::TempPath: $XDG_RUNTIME_DIR, or else a
//   folder of the user's cache only the user can enter), in its folder "dde": mode 0700,
//   owned by the user and no link; anything else is refused.
// - A service is the Unix-domain socket <dde folder>/<service in lower case>: names match
//   whatever their case, the topic too (items are the handlers' to match). Each side
//   checks the other's user id (SO_PEERCRED): a server refuses clients of another user, a
//   client refuses a server of another user.
// - Frames: a 4-byte big-endian length, then that many bytes: one type byte and a UTF-8
//   text. A length of 0 or over TramaMaxima is refused and the conversation closed.
//     client: 'I' topic | 'P' item NUL value | 'R' item | 'E' command
//     server: 'A' accepted | 'N' refused, with the reason | 'D' the requested text
//   The first frame of a conversation names its topic; every frame is answered by one
//   frame, in order, except a command after which the server closes the conversation
//   without answering (the program ended). A conversation that leaves over SalidaMaxima
//   bytes of answers unread is closed.
// - A server serves any number of conversations, one frame at a time, in the order the
//   frames came, and reads whenever the event loop runs, nested loops of its own handlers
//   included. While a poke or command handler runs and while the server is paused,
//   requests (and topics) are answered at once; pokes and commands wait, each holding up
//   its own conversation, and run afterwards in the order they came.
// - Once the program is ending (platform/fin.h) nothing more is served: the
//   conversations are closed unanswered, as the process's end closes them.
// - At start a service name that still answers belongs to a running server and is left
//   alone; a stale socket that nobody answers on is replaced. A server removes its
//   socket when it closes and when the process exits.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace dde {

// Largest frame body (type byte and text), in bytes.
inline constexpr int TramaMaxima = 64 * 1024;
// Answers a conversation may leave unread; past it the conversation is closed.
inline constexpr qint64 SalidaMaxima = 1024 * 1024;

// The folder of the links, made when crear is set and missing. Empty, with the reason in
// *error, when there is none or it is not the user's own.
QString CarpetaEnlaces(bool crear, QString* error = nullptr);
// A service name is letters, digits, "_", "-" and "." (not leading).
bool NombreServicioValido(const QString& servicio);
// Service, topic and item names match whatever their case.
bool MismoNombre(const QString& a, const QString& b);

// ---- Frames (shared by both sides; open to tests) ------------------------------------

namespace trama {
enum Tipo : char {
    Inicio = 'I', Poke = 'P', Request = 'R', Execute = 'E',
    Acepta = 'A', Rechaza = 'N', Datos = 'D',
};
// The frame's bytes; the text is cut at TramaMaxima - 1 bytes.
QByteArray Codifica(char tipo, const QString& texto);
QByteArray CodificaPoke(const QString& item, const QString& valor);
enum class Lectura { Incompleta, Lista, Invalida };
// Takes the first whole frame off the front of buffer. Invalida: a length of 0 or over
// TramaMaxima (the stream cannot be followed any further).
Lectura Extrae(QByteArray& buffer, char& tipo, QByteArray& cuerpo);
// The body as text; false when it is not UTF-8.
bool Texto(const QByteArray& cuerpo, QString& texto);
}  // namespace trama

// ---- Server --------------------------------------------------------------------------

class Servidor : public QObject {
    Q_OBJECT
public:
    enum class Inicio { Sirviendo, EnUso, Fallo };
    // What an executed command asks the server to answer.
    enum class Respuesta { Acepta, Rechaza, Ninguna };

    struct Manejadores {
        // True: accepted.
        std::function<bool(const QString& item, const QString& valor)> Poke;
        // The item's text; nothing: refused.
        std::function<std::optional<QString>(const QString& item)> Request;
        // Ninguna closes the conversation unanswered.
        std::function<Respuesta(const QString& comando)> Execute;
        // Refused peers and broken conversations, for the program's trace.
        std::function<void(const QString& aviso)> Aviso;
    };

    Servidor(QString servicio, QString topico, Manejadores manejadores, QObject* parent = nullptr);
    ~Servidor() override;

    // Starts listening. EnUso: another server answers on the name. Fallo: no folder, a bad
    // name, or the socket could not be made. *motivo says which.
    Inicio Inicia(QString* motivo = nullptr);
    bool Sirviendo() const;
    QString Ruta() const { return ruta_; }

    // Counted: while paused no poke or command runs.
    void Pausa();
    void Reanuda();

private:
    struct Conversacion;
    void NuevaConexion();
    void Pendiente(QLocalSocket* socket);
    void Atiende();
    Conversacion* Busca(const QPointer<QLocalSocket>& socket);
    void Sirve(Conversacion& c);
    void AtiendeTrama(Conversacion& c, char tipo, const QByteArray& cuerpo);
    void Responde(Conversacion& c, char tipo, const QString& texto = {});
    void Cierra(Conversacion& c, const QString& aviso);
    void Avisa(const QString& aviso);
    bool Ocupado() const;
    // Every conversation closed unanswered; nothing of them is served any more.
    void CierraTodas();

    QString servicio_, topico_, ruta_;
    Manejadores manejadores_;
    std::unique_ptr<QLocalServer> servidor_;
    std::vector<std::unique_ptr<Conversacion>> conversaciones_;
    std::vector<QPointer<QLocalSocket>> cola_;    // conversations with unread bytes, in order
    std::vector<QPointer<QLocalSocket>> espera_;  // conversations whose poke or command waits, in order
    int profundidad_ = 0;  // Atiende on the stack
    int ejecutando_ = 0;   // poke and command handlers running
    int pausas_ = 0;
};

// ---- Client --------------------------------------------------------------------------

// The logging program's side: blocking calls, each bounded by its wait.
class Cliente {
public:
    enum class Resultado {
        Aceptado,    // 'A' or 'D'
        Rechazado,   // 'N'; texto is the reason
        Terminado,   // the server closed the conversation without answering
        SinRespuesta,// nothing within the wait
        Roto,        // no link, or a frame that is not one; texto says what
    };
    struct Respuesta {
        Resultado resultado;
        QString texto;
    };

    Cliente() = default;
    ~Cliente();
    Cliente(const Cliente&) = delete;
    Cliente& operator=(const Cliente&) = delete;

    // Opens the conversation, retrying while the service is not (yet) answering, until
    // esperaMs has passed.
    Respuesta Conecta(const QString& servicio, const QString& topico, int esperaMs);
    Respuesta Poke(const QString& item, const QString& valor, int esperaMs);
    Respuesta Request(const QString& item, int esperaMs);
    Respuesta Execute(const QString& comando, int esperaMs);
    void Desconecta();
    bool Conectado() const { return fd_ >= 0; }

private:
    Respuesta Envia(const QByteArray& trama, int esperaMs);
    int fd_ = -1;
    QByteArray buffer_;
};

}  // namespace dde
