#include "platform/ini.h"

#include "platform/codepage.h"
#include "platform/fichero.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ini {

namespace {

// Like GetLastError: one per thread, the outcome of the last write.
thread_local int gUltimoError = 0;

// The blanks the old profile parser skips around names and values.
bool EsBlanco(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

QString Recorta(QStringView s) {
    qsizetype a = 0, b = s.size();
    while (a < b && EsBlanco(s[a])) ++a;
    while (b > a && EsBlanco(s[b - 1])) --b;
    return s.mid(a, b - a).toString();
}

bool Iguales(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// How the file's bytes are text: valid UTF-8 is UTF-8 (all ASCII is both), anything else
// Windows-1252.
enum class Codigo { Ascii, Utf8, Ansi };

const QByteArray MarcaUtf8 = QByteArrayLiteral("\xEF\xBB\xBF");

Codigo CodigoDe(const QByteArray& cuerpo) {
    bool ascii = true;
    for (char c : cuerpo)
        if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
    if (ascii) return Codigo::Ascii;
    return codepage::IsUtf8(cuerpo) ? Codigo::Utf8 : Codigo::Ansi;
}

QString Texto(const QByteArray& bytes, Codigo codigo) {
    return codigo == Codigo::Ansi ? codepage::FromAnsi(bytes) : QString::fromUtf8(bytes);
}

QByteArray Bytes(const QString& texto, Codigo codigo) {
    return codigo == Codigo::Ansi ? codepage::ToAnsi(texto) : texto.toUtf8();
}

// Whether Windows-1252 holds the text exactly.
bool CabeEnAnsi(const QString& texto) { return codepage::FromAnsi(codepage::ToAnsi(texto)) == texto; }

// One line of the file: its bytes as found (line end included) and what it means.
struct Linea {
    enum Tipo { Otra, Seccion, Clave };
    QByteArray bytes;
    Tipo tipo = Otra;
    QString nombre;  // section or key name
    QString valor;   // key lines only
};

Linea Analiza(const QByteArray& bytes, Codigo codigo) {
    Linea l;
    l.bytes = bytes;
    const QString texto = Recorta(Texto(bytes, codigo));
    if (texto.isEmpty() || texto.startsWith(u';')) return l;
    if (texto.startsWith(u'[')) {
        const qsizetype cierre = texto.lastIndexOf(u']');
        if (cierre > 0) {
            l.tipo = Linea::Seccion;
            l.nombre = Recorta(QStringView(texto).mid(1, cierre - 1));
            return l;
        }
    }
    const qsizetype igual = texto.indexOf(u'=');
    if (igual < 0) return l;
    l.tipo = Linea::Clave;
    l.nombre = Recorta(QStringView(texto).left(igual));
    l.valor = Recorta(QStringView(texto).mid(igual + 1));
    return l;
}

// The file's lines, read as if it had no byte-order mark.
struct Contenido {
    QByteArray marca;  // the UTF-8 byte-order mark, when the file begins with one
    Codigo codigo = Codigo::Ascii;
    QList<Linea> lineas;
};

Contenido Lineas(const QByteArray& bytes) {
    Contenido c;
    const QByteArray cuerpo = bytes.startsWith(MarcaUtf8) ? bytes.mid(MarcaUtf8.size()) : bytes;
    c.marca = bytes.left(bytes.size() - cuerpo.size());
    c.codigo = CodigoDe(cuerpo);
    qsizetype inicio = 0;
    while (inicio < cuerpo.size()) {
        qsizetype fin = cuerpo.indexOf('\n', inicio);
        fin = fin < 0 ? cuerpo.size() : fin + 1;
        c.lineas.append(Analiza(cuerpo.mid(inicio, fin - inicio), c.codigo));
        inicio = fin;
    }
    return c;
}

// The value of a key as the reader finds it; false when the key is not there.
bool Busca(const QList<Linea>& lineas, const QString& seccion, const QString& clave, QString& valor) {
    bool dentro = false, enSeccion = false;
    for (const Linea& l : lineas) {
        if (l.tipo == Linea::Seccion) {
            if (enSeccion) break;  // only the first section of that name counts
            dentro = Iguales(l.nombre, seccion);
            enSeccion = dentro;
        } else if (dentro && l.tipo == Linea::Clave && Iguales(l.nombre, clave)) {
            valor = l.valor;
            if (valor.size() >= 2 && (valor.front() == u'"' || valor.front() == u'\'') && valor.back() == valor.front())
                valor = valor.mid(1, valor.size() - 2);
            return true;
        }
    }
    return false;
}

// The value as the line holds it: quoted when the reader would otherwise drop blanks
// around it or quotes of its own.
QString Escrito(const QString& valor) {
    if (valor.isEmpty()) return valor;
    const bool blancos = EsBlanco(valor.front()) || EsBlanco(valor.back());
    const bool comillas = valor.size() >= 2 && (valor.front() == u'"' || valor.front() == u'\'') &&
                          valor.back() == valor.front();
    return blancos || comillas ? u'"' + valor + u'"' : valor;
}

// Reads the whole file; false with errno set when it exists but cannot be read.
bool LeeArchivo(const QByteArray& ruta, QByteArray& contenido, bool& existe) {
    contenido.clear();
    existe = false;
    const int fd = ::open(ruta.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    existe = true;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            errno = e;
            return false;
        }
        contenido.append(buf, n);
    }
    ::close(fd);
    return true;
}

// A new file is created directly. An existing one is replaced through a temporary file
// and a rename, so a failure half way never leaves a truncated INI; it is rewritten in
// place only when its folder does not let us create the temporary file.
bool Guarda(const QByteArray& ruta, const QByteArray& datos, bool existe) {
    if (!existe) {
        const int fd = ::open(ruta.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        bool ok = fichero::EscribeTodo(fd, datos);
        int e = errno;
        if (::close(fd) != 0 && ok) { ok = false; e = errno; }
        if (!ok) { ::unlink(ruta.constData()); errno = e; }
        return ok;
    }
    struct stat st {};
    if (::stat(ruta.constData(), &st) != 0) return false;
    const int error = fichero::Sustituye(QFile::decodeName(ruta), datos, int(st.st_mode & 07777));
    if (error == 0) return true;
    if (error != EACCES && error != EPERM && error != EROFS) {
        errno = error;
        return false;
    }
    const int directo = ::open(ruta.constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (directo < 0) return false;
    bool ok = fichero::EscribeTodo(directo, datos);
    int e = errno;
    if (::close(directo) != 0 && ok) { ok = false; e = errno; }
    if (!ok) errno = e;
    return ok;
}

QByteArray Ruta(const QString& fileName) {
    // Writing through a symbolic link changes the file it points at, not the link.
    const QFileInfo info(fileName);
    if (info.isSymLink() && info.exists()) return QFile::encodeName(info.canonicalFilePath());
    return QFile::encodeName(fileName);
}

}  // namespace

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                int bufferSize, const QString& fileName) {
    if (bufferSize <= 0) return {};
    // The old call strips trailing blanks from the default.
    QString resultado = defaultValue;
    while (!resultado.isEmpty() && EsBlanco(resultado.back())) resultado.chop(1);

    QByteArray contenido;
    bool existe = false;
    if (LeeArchivo(QFile::encodeName(fileName), contenido, existe) && existe)
        Busca(Lineas(contenido).lineas, Recorta(section), Recorta(key), resultado);
    if (resultado.size() > bufferSize - 1) resultado.truncate(bufferSize - 1);
    return resultado;
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& fileName) {
    gUltimoError = 0;
    for (const QString* t : {&section, &key, &value})
        if (t->contains(u'\n') || t->contains(u'\r')) {
            gUltimoError = EINVAL;
            return false;
        }
    const QByteArray ruta = Ruta(fileName);
    QByteArray contenido;
    bool existe = false;
    if (!LeeArchivo(ruta, contenido, existe) || (existe && ::access(ruta.constData(), W_OK) != 0)) {
        gUltimoError = errno ? errno : EIO;
        return false;
    }

    // New lines take the line end the file already uses; a new file gets CR LF.
    const qsizetype lf = contenido.indexOf('\n');
    const QByteArray finLinea = (lf < 0 || (lf > 0 && contenido[lf - 1] == '\r')) ? "\r\n" : "\n";
    const QString seccion = Recorta(section), clave = Recorta(key);

    // Lines as found, and the lines to write as text (without their line end).
    struct Salida {
        QByteArray bytes;
        QString texto;
        QByteArray fin;
        bool nueva = false;
    };
    const Contenido leido = Lineas(contenido);
    QList<Salida> salida;
    for (const Linea& l : leido.lineas) salida.append({l.bytes, {}, {}, false});
    auto nueva = [&](const QString& texto) { return Salida{{}, texto, finLinea, true}; };

    qsizetype cabecera = -1, ultima = -1;  // the section's header and its last key line
    for (qsizetype i = 0; i < leido.lineas.size(); ++i) {
        const Linea& l = leido.lineas[i];
        if (l.tipo == Linea::Seccion) {
            if (cabecera >= 0) break;
            if (Iguales(l.nombre, seccion)) cabecera = ultima = i;
        } else if (cabecera >= 0 && l.tipo == Linea::Clave) {
            if (Iguales(l.nombre, clave)) {
                // Same line end as before; the key keeps the spelling the file gave it.
                const QByteArray fin = l.bytes.endsWith("\r\n") ? "\r\n" : l.bytes.endsWith('\n') ? "\n" : "";
                salida[i] = Salida{{}, l.nombre + u'=' + Escrito(value), fin, true};
                cabecera = -2;
                break;
            }
            ultima = i;
        }
    }
    auto terminada = [&](qsizetype i) {
        if (i < 0) return;
        Salida& s = salida[i];
        if (s.nueva ? s.fin.isEmpty() : !s.bytes.endsWith('\n')) (s.nueva ? s.fin : s.bytes) += finLinea;
    };
    if (cabecera == -1) {
        terminada(salida.size() - 1);
        salida.append(nueva(u'[' + seccion + u']'));
        salida.append(nueva(clave + u'=' + Escrito(value)));
    } else if (cabecera >= 0) {
        terminada(ultima);
        salida.insert(ultima + 1, nueva(clave + u'=' + Escrito(value)));
    }

    // The file keeps its code page while that holds every text and the result cannot be
    // taken for UTF-8; otherwise the whole file becomes UTF-8.
    auto junta = [&](Codigo codigo) {
        QByteArray r = leido.marca;
        for (const Salida& s : salida) {
            if (s.nueva) r += Bytes(s.texto, codigo) + s.fin;
            else if (codigo == Codigo::Utf8 && leido.codigo == Codigo::Ansi) r += codepage::FromAnsi(s.bytes).toUtf8();
            else r += s.bytes;
        }
        return r;
    };
    bool cabe = leido.codigo != Codigo::Utf8;
    for (const Salida& s : salida)
        if (s.nueva && !CabeEnAnsi(s.texto)) cabe = false;
    QByteArray bytes = junta(cabe ? Codigo::Ansi : Codigo::Utf8);
    if (cabe && CodigoDe(bytes.mid(leido.marca.size())) == Codigo::Utf8) bytes = junta(Codigo::Utf8);

    // What cannot be read back as written (a key the reader takes for something else, a
    // character no encoding holds) is not stored at all.
    QString releido;
    if (!Busca(Lineas(bytes).lineas, seccion, clave, releido) || releido != value) {
        gUltimoError = EINVAL;
        return false;
    }
    errno = 0;
    if (!Guarda(ruta, bytes, existe)) {
        gUltimoError = errno ? errno : EIO;
        return false;
    }
    return true;
}

int LastError() { return gUltimoError; }

}  // namespace ini
