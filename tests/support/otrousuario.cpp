// Test helper, run as root: another local user knocking on a command link.
// otrousuario SOCKET TOPIC carpeta|credencial
//   carpeta     as user 65534 in every respect: the link's folder keeps it out.
//   credencial  user 65534 to the kernel's peer check, but root's file access, so that it
//               reaches the socket and only the server's check can refuse it.
// Prints what it got: "connect: <error>", "closed", or the answer frame's type and text.
#include "platform/dde.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4 || getuid() != 0) {
        std::fprintf(stderr, "usage (as root): otrousuario SOCKET TOPIC carpeta|credencial\n");
        return 2;
    }
    const uid_t nadie = 65534;
    if (setegid(nadie) != 0 || seteuid(nadie) != 0) {
        std::printf("seteuid: %s\n", std::strerror(errno));
        return 1;
    }
    // The real user stays root, so the file system user may go back to it.
    if (std::strcmp(argv[3], "credencial") == 0) setfsuid(0);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un dir {};
    dir.sun_family = AF_UNIX;
    std::strncpy(dir.sun_path, argv[1], sizeof dir.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0) {
        std::printf("connect: %s\n", std::strerror(errno));
        return 0;
    }
    const QByteArray inicio = dde::trama::Codifica(dde::trama::Inicio, QString::fromLocal8Bit(argv[2]));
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
