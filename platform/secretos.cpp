/*
 * Keeps secrets in the desktop's keyring through QtKeychain jobs, with a tab-separated file as the
 * fallback. Each public call runs one store job through Ejecuta, which waits in a nested event
 * loop and reduces the outcome to a Respuesta. Whether the store answered, whether it did the
 * work, and its error text decide whether the file is touched at all. The file is read and
 * rewritten whole every time, so each change is a read of all entries, an edit of the list and a
 * full replacement. Clave lower-cases the store key and Busca compares accounts
 * case-insensitively, so both places treat accounts alike.
 */
#include "platform/secretos.h"

#include "platform/fichero.h"
#include "platform/fin.h"

#include <QByteArray>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <qt6keychain/keychain.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace secretos {

namespace {

// Lower-casing makes "Juan" and "JUAN" share one store entry. The file keeps the account as given
// and matches it in Busca instead.
QString Clave(const QString& cuenta) { return cuenta.toLower(); }

QString DescripcionErrno(int e) { return fichero::DescripcionError(e); }

// ---- The store ---------------------------------------------------------------------------

struct Respuesta {
    // The three outcomes are these: contesta and hecho means served; contesta with an empty error
    // means not found; contesta with an error means refused. Neither flag set, with an error, is a
    // store that did not answer.
    bool contesta = false;  // the store answered (found, not found, refused)
    bool hecho = false;     // and did what was asked
    QString valor;
    QString error;
};

// Runs the job and waits for it, at most EsperaMs(). A job that outlives its wait deletes
// itself when it ends.
Respuesta Ejecuta(QKeychain::Job* job) {
    // Auto-delete is off so the job survives finished() until error() and textData() are read
    // below. It is turned back on only for a job abandoned at the timeout.
    job->setAutoDelete(false);
    bool terminado = false;
    QEventLoop bucle;
    // The loop is the connection's context, so this lambda, which holds references to locals, goes
    // away with the loop.
    QObject::connect(job, &QKeychain::Job::finished, &bucle, [&] {
        terminado = true;
        bucle.quit();
    });
    QTimer reloj;
    reloj.setSingleShot(true);
    QObject::connect(&reloj, &QTimer::timeout, &bucle, &QEventLoop::quit);
    reloj.start(EsperaMs());
    job->start();
    // User input is excluded, but other events still run; that is how the job's finished signal
    // and the timer arrive. Either one quits the loop, and terminado tells afterwards which did.
    bucle.exec(QEventLoop::ExcludeUserInputEvents);

    if (!terminado) {
        // A job still running at the timeout is detached from the loop about to be destroyed and
        // deletes itself once it ends. It is neither deleted while running nor leaked afterwards.
        QObject::disconnect(job, nullptr, &bucle, nullptr);
        job->setAutoDelete(true);
    } else if (fin::Terminado()) {
        // A finished job is deleted before the rethrow below, which would otherwise skip the
        // delete at the bottom.
        delete job;
    }
    // The program ended meanwhile: what waited for the store goes no further.
    fin::RelanzaSiTerminado();

    Respuesta r;
    if (!terminado) {
        // With the default 60000 ms this reads "within 60 s"; dividing by 1000.0 keeps fractions,
        // so 1500 ms gives "1.5 s".
        r.error = QStringLiteral("no answer from the secret store within %1 s").arg(EsperaMs() / 1000.0);
        return r;
    }
    // Not found and refusal count as answers, so callers leave the file alone. Any other error
    // counts as a store that could not be reached, which sends Lee and Guarda on to the file.
    switch (job->error()) {
    case QKeychain::NoError:
        r.contesta = r.hecho = true;
        // Only a read job carries a value; for write and delete jobs the cast yields null and
        // valor stays empty.
        if (auto* lectura = qobject_cast<QKeychain::ReadPasswordJob*>(job)) r.valor = lectura->textData();
        break;
    case QKeychain::EntryNotFound:
        r.contesta = true;
        break;
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        r.contesta = true;
        r.error = job->errorString();
        break;
    default:
        r.error = job->errorString();
        break;
    }
    delete job;
    return r;
}

Respuesta LeeAlmacen(const QString& servicio, const QString& cuenta) {
    auto* job = new QKeychain::ReadPasswordJob(servicio);
    job->setKey(Clave(cuenta));
    return Ejecuta(job);
}

Respuesta GuardaAlmacen(const QString& servicio, const QString& cuenta, const QString& valor) {
    auto* job = new QKeychain::WritePasswordJob(servicio);
    job->setKey(Clave(cuenta));
    job->setTextData(valor);
    return Ejecuta(job);
}

Respuesta BorraAlmacen(const QString& servicio, const QString& cuenta) {
    auto* job = new QKeychain::DeletePasswordJob(servicio);
    job->setKey(Clave(cuenta));
    Respuesta r = Ejecuta(job);
    if (r.contesta && r.error.isEmpty()) r.hecho = true;  // nothing to delete is done too
    return r;
}

// ---- The file ----------------------------------------------------------------------------

struct Entrada {
    QString servicio, cuenta, valor;
};

// Percent-encoding turns a tab or newline inside any field into %09 or %0A, so the separators
// never occur within a field.
QByteArray Codifica(const QString& t) { return QUrl::toPercentEncoding(t); }
QString Decodifica(const QByteArray& t) { return QUrl::fromPercentEncoding(t); }

// The entries of the file; false (with the reason) when it exists and cannot be read.
bool LeeFichero(QList<Entrada>& entradas, QString& error) {
    entradas.clear();
    const QByteArray ruta = QFile::encodeName(Fichero());
    // O_NOFOLLOW refuses a symbolic link at the file's own name, and that failure lands in the
    // error branch below.
    const int fd = ::open(ruta.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // A missing file is an empty list, not an error, so the first write to the file can create
        // it.
        if (errno == ENOENT) return true;
        error = Fichero() + ": " + DescripcionErrno(errno);
        return false;
    }
    struct stat st {};
    // Any group or other bit (077) is narrowed to 0600 before the content is read. A failing fstat
    // or fchmod is not reported, and the read goes on.
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077)) ::fchmod(fd, 0600);
    QFile f;
    // Once opened, the QFile closes fd itself (AutoCloseHandle); when open fails, the descriptor
    // is closed by hand.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = Fichero() + ": " + f.errorString();
        return false;
    }
    for (const QByteArray& linea : f.readAll().split('\n')) {
        const QList<QByteArray> campos = linea.split('\t');
        // A line that does not split into exactly three fields is skipped rather than failing the
        // read; the empty piece after the final newline is one such line.
        if (campos.size() != 3) continue;
        entradas.append({Decodifica(campos[0]), Decodifica(campos[1]), Decodifica(campos[2])});
    }
    return true;
}

bool EscribeFichero(const QList<Entrada>& entradas, QString& error) {
    const QString carpeta = QFileInfo(Fichero()).absolutePath();
    if (!QDir().mkpath(carpeta)) {
        // When mkpath fails with errno at zero, the message reports EACCES so it still carries a
        // reason.
        error = carpeta + ": " + DescripcionErrno(errno ? errno : EACCES);
        return false;
    }
    ::chmod(QFile::encodeName(carpeta).constData(), 0700);

    QByteArray contenido;
    for (const Entrada& e : entradas)
        contenido += Codifica(e.servicio) + '\t' + Codifica(e.cuenta) + '\t' + Codifica(e.valor) + '\n';

    // Made for the user alone before a byte is written.
    if (const int e = fichero::Sustituye(Fichero(), contenido, 0600)) {
        error = Fichero() + ": " + DescripcionErrno(e);
        return false;
    }
    return true;
}

// Returns the index of the first entry with this exact service and this account in any letter
// case, or -1. The service name is compared case-sensitively.
int Busca(const QList<Entrada>& entradas, const QString& servicio, const QString& cuenta) {
    for (int i = 0; i < entradas.size(); ++i)
        if (entradas[i].servicio == servicio && entradas[i].cuenta.compare(cuenta, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Drops the file's entry of this key, when the file has one.
void QuitaDelFichero(const QString& servicio, const QString& cuenta, Resultado& r) {
    QList<Entrada> entradas;
    // An unreadable file is left as it is, with the reason in errorFichero; a key absent from the
    // file causes no rewrite.
    if (!LeeFichero(entradas, r.errorFichero)) return;
    const int i = Busca(entradas, servicio, cuenta);
    if (i < 0) return;
    entradas.removeAt(i);
    EscribeFichero(entradas, r.errorFichero);
}

}  // namespace

QString Fichero() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/bralto/secretos";
}

int& EsperaMs() {
    // Callers and tests can assign through the returned reference, and every later Ejecuta waits
    // for the new value.
    static int ms = 60000;
    return ms;
}

Resultado Lee(const QString& servicio, const QString& cuenta) {
    Resultado r;
    const Respuesta almacen = LeeAlmacen(servicio, cuenta);
    r.almacenResponde = almacen.contesta;
    r.errorAlmacen = almacen.error;
    if (almacen.hecho) {
        r.lugar = Lugar::Almacen;
        r.valor = almacen.valor;
        return r;
    }
    // Refused: the user said no to the store; the file is not a way round that.
    if (almacen.contesta && !almacen.error.isEmpty()) return r;

    QList<Entrada> entradas;
    // An unreadable file ends the read with lugar Ninguno; errorAlmacen may be set as well.
    if (!LeeFichero(entradas, r.errorFichero)) return r;
    const int i = Busca(entradas, servicio, cuenta);
    if (i < 0) return r;
    r.lugar = Lugar::Fichero;
    r.valor = entradas[i].valor;
    // Kept in the file while no store answered: it belongs in the store now.
    if (almacen.contesta && GuardaAlmacen(servicio, cuenta, r.valor).hecho) {
        // The entry leaves the file only after the store accepted it. If the rewrite then fails,
        // lugar stays Almacen, the entry stays in the file and errorFichero is set.
        r.lugar = Lugar::Almacen;
        entradas.removeAt(i);
        EscribeFichero(entradas, r.errorFichero);
    }
    return r;
}

Resultado Guarda(const QString& servicio, const QString& cuenta, const QString& valor) {
    Resultado r;
    const Respuesta almacen = GuardaAlmacen(servicio, cuenta, valor);
    r.almacenResponde = almacen.contesta;
    r.errorAlmacen = almacen.error;
    if (almacen.hecho) {
        r.lugar = Lugar::Almacen;
        // Dropping the file's copy means a later Lee whose store does not answer cannot return the
        // older value from the file.
        QuitaDelFichero(servicio, cuenta, r);
        return r;
    }
    if (almacen.contesta) return r;  // refused

    QList<Entrada> entradas;
    if (!LeeFichero(entradas, r.errorFichero)) return r;
    const int i = Busca(entradas, servicio, cuenta);
    // An existing key is overwritten in place, keeping its position; a new key goes to the end.
    if (i >= 0) entradas[i] = {servicio, cuenta, valor};
    else entradas.append({servicio, cuenta, valor});
    // lugar becomes Fichero only after the whole file has been replaced.
    if (EscribeFichero(entradas, r.errorFichero)) r.lugar = Lugar::Fichero;
    return r;
}

Resultado Borra(const QString& servicio, const QString& cuenta) {
    Resultado r;
    const Respuesta almacen = BorraAlmacen(servicio, cuenta);
    r.almacenResponde = almacen.contesta;
    r.errorAlmacen = almacen.error;
    if (almacen.hecho) r.lugar = Lugar::Almacen;
    // The file is cleaned whatever the store said, even when it did not answer. lugar stays
    // Ninguno when the entry was removed only from the file.
    QuitaDelFichero(servicio, cuenta, r);
    return r;
}

}  // namespace secretos
