// The browser's navigation to the spot service. Each address is fetched on a thread of
// its own through the transfer layer, so the window and the poll never wait for the
// service; the answer comes back on the window's thread with the callsign of the spot
// it answers.
//
// - Every request runs to its end: each one is a spot, and a newer one does not cancel
//   an older one. Only the newest answer to arrive so far is shown: an older request's
//   answer that comes after a newer one's is dropped.
// - AbortaTodo() (shutdown) raises the abort hook of every transfer still running; they
//   stop within a few milliseconds. Nothing is reported for them.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <list>
#include <memory>
#include <thread>

namespace inet { struct Result; }

class Navegacion : public QObject {
    Q_OBJECT
public:
    explicit Navegacion(QObject* parent = nullptr);
    ~Navegacion() override;

    // Starts fetching the address and returns at once; nothing after AbortaTodo().
    void Navega(const QString& url, const QString& indicativo);
    void AbortaTodo();
    // Requests whose answer has not come back yet.
    int EnCurso() const { return int(hilos_.size()); }

    int ConnectTimeoutMs;
    int TimeoutMs;

    // The page's bytes as text: its byte-order mark or declared charset, else UTF-8 when
    // they are valid UTF-8, else Windows-1252.
    static QString TextoDePagina(const QByteArray& cuerpo);

signals:
    void Respuesta(const QString& html, const QString& indicativo);
    void Fallo(int numero, const QString& descripcion, const QString& indicativo);

private:
    struct Hilo {
        int numero;
        QString indicativo;
        std::thread hilo;
    };
    void Termina(int numero, const inet::Result& resultado);

    std::list<Hilo> hilos_;
    std::shared_ptr<std::atomic<bool>> abortar_;
    int siguiente_ = 0;
    int ultimaMostrada_ = -1;
};
