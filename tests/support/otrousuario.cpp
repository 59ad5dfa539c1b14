// Test helper, run as root: another local user (65534) beside the tests' user.
//   otrousuario conecta SOCKET TOPIC carpeta|credencial
//       Knocks on a command link. carpeta: as user 65534 in every respect, so the link's
//       folder keeps it out. credencial: user 65534 to the kernel's peer check but root's
//       file access, so that it reaches the socket and only the server's check can refuse
//       it. Prints "connect: <error>", "closed", or the answer frame's type and text.
//   otrousuario carpeta PATH
//       Makes the folder PATH as user 65534, open to all, as someone lying in wait would.
//       Prints "made" or "mkdir: <error>".
//   otrousuario sirve SOCKET
//       Binds SOCKET with root's file access (in the tests' user's own folder), then
//       listens and serves as user 65534: accepts one conversation and accepts each of
//       its frames. Prints "listening" once the socket answers.
//   otrousuario abre PATH compartida|exclusiva|lectura|compacta
//       Opens the database PATH through the engine (shared, exclusive, read-only) or
//       compacts it, as user 65534 in every respect when run as root, else as the user
//       who runs it. Prints "0 opened", or the error's number and description.
#include "platform/db_compact.h"
#include "platform/dde.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const uid_t Nadie = 65534;

bool SeVuelveOtro() {
    if (setegid(Nadie) == 0 && seteuid(Nadie) == 0) return true;
    std::printf("seteuid: %s\n", std::strerror(errno));
    return false;
}

sockaddr_un Direccion(const char* ruta) {
    sockaddr_un dir {};
    dir.sun_family = AF_UNIX;
    std::strncpy(dir.sun_path, ruta, sizeof dir.sun_path - 1);
    return dir;
}

int Conecta(const char* ruta, const char* topico, const char* modo) {
    if (!SeVuelveOtro()) return 1;
    // The real user stays root, so the file system user may go back to it.
    if (std::strcmp(modo, "credencial") == 0) setfsuid(0);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un dir = Direccion(ruta);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&dir), sizeof dir) != 0) {
        std::printf("connect: %s\n", std::strerror(errno));
        return 0;
    }
    const QByteArray inicio = dde::trama::Codifica(dde::trama::Inicio, QString::fromLocal8Bit(topico));
    ::send(fd, inicio.constData(), size_t(inicio.size()), MSG_NOSIGNAL);
    timeval espera{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
    QByteArray leido;
    char bloque[4096];
    for (ssize_t n; (n = ::recv(fd, bloque, sizeof bloque, 0)) > 0;) leido.append(bloque, int(n));
    char tipo = 0;
    QByteArray cuerpo;
    if (dde::trama::Extrae(leido, tipo, cuerpo) != dde::trama::Lectura::Lista) {
        std::printf("closed\n");
        return 0;
    }
    std::printf("%c %s\n", tipo, cuerpo.constData());
    return 0;
}

int Carpeta(const char* ruta) {
    if (!SeVuelveOtro()) return 1;
    if (::mkdir(ruta, 0777) != 0) {
        std::printf("mkdir: %s\n", std::strerror(errno));
        return 0;
    }
    ::chmod(ruta, 0777);
    std::printf("made\n");
    return 0;
}

int Sirve(const char* ruta) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un dir = Direccion(ruta);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&dir), sizeof dir) != 0) {
        std::printf("bind: %s\n", std::strerror(errno));
        return 1;
    }
    // The peer's credentials a client sees are those of the listen call.
    if (!SeVuelveOtro()) return 1;
    if (::listen(fd, 4) != 0) {
        std::printf("listen: %s\n", std::strerror(errno));
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    const int c = ::accept(fd, nullptr, nullptr);
    if (c < 0) return 1;
    timeval espera{10, 0};
    ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
    QByteArray leido;
    char bloque[4096];
    for (ssize_t n; (n = ::recv(c, bloque, sizeof bloque, 0)) > 0;) {
        leido.append(bloque, int(n));
        char tipo = 0;
        QByteArray cuerpo;
        while (dde::trama::Extrae(leido, tipo, cuerpo) == dde::trama::Lectura::Lista) {
            const QByteArray si = dde::trama::Codifica(dde::trama::Acepta, {});
            ::send(c, si.constData(), size_t(si.size()), MSG_NOSIGNAL);
        }
    }
    return 0;
}

int Abre(const char* ruta, const char* modo) {
    if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(Nadie) != 0 || setuid(Nadie) != 0)) {
        std::printf("setuid: %s\n", std::strerror(errno));
        return 1;
    }
    const QString path = QFile::decodeName(ruta);
    try {
        if (std::strcmp(modo, "compacta") == 0) {
            dao::CompactInPlace(path);
        } else {
            dao::Workspace ws = dao::DBEngine::Instance().CreateWorkspace("WRKOtro", "admin", "", 2);
            ws.OpenDatabase(path, std::strcmp(modo, "exclusiva") == 0, std::strcmp(modo, "lectura") == 0);
            ws.Close();
        }
    } catch (const dao::DaoError& e) {
        std::printf("%d %s\n", e.Number, e.Description.toUtf8().constData());
        return 0;
    }
    std::printf("0 opened\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "abre") == 0) return Abre(argv[2], argv[3]);
    if (getuid() != 0) {
        std::fprintf(stderr, "otrousuario runs as root\n");
        return 2;
    }
    const char* orden = argc > 1 ? argv[1] : "";
    if (std::strcmp(orden, "conecta") == 0 && argc == 5) return Conecta(argv[2], argv[3], argv[4]);
    if (std::strcmp(orden, "carpeta") == 0 && argc == 3) return Carpeta(argv[2]);
    if (std::strcmp(orden, "sirve") == 0 && argc == 3) return Sirve(argv[2]);
    std::fprintf(stderr,
                 "usage: otrousuario conecta SOCKET TOPIC carpeta|credencial | carpeta PATH | sirve SOCKET | "
                 "abre PATH compartida|exclusiva|lectura|compacta\n");
    return 2;
}
