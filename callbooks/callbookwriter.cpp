/*
 * Turns each Ficha into the record bytes of one callbook kind, converting its texts to
 * Windows-1252 and replacing what that kind would misread. It then pairs each record with its
 * callsign key, hands the pairs to cbformato::Serializa and replaces the file whole through
 * fichero::Sustituye. EscribeArcb also builds the QSL manager file and links stations to it by
 * code 18. EscribeQrz holds the QRZ update lock around its write. Failures from serializing or
 * writing are rethrown as Error.
 */
#include "callbookwriter.h"

#include "callbook_api.h"
#include "formato.h"
#include "platform/codepage.h"
#include "platform/fichero.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace callbookwriter {

Error::Error(const QString& mensaje) : std::runtime_error(mensaje.toStdString()) {}

QString FicheroArcb(const QString& carpeta) { return carpeta + "/DATA/CALLBOOK.DAT"; }
QString FicheroManagersArcb(const QString& carpeta) { return carpeta + "/DATA/QSLMGR.DAT"; }
QString FicheroQrz(const QString& puntoMontaje) { return puntoMontaje + "/CALLBK/CALLBK.DAT"; }
QString FicheroBloqueoQrz(const QString& puntoMontaje) { return puntoMontaje + "/CALLBK/UPDATE.LCK"; }
QString FicheroHamcall(const QString& carpetaHam0) { return carpetaHam0 + "/HAMCALL.DAT"; }

namespace {

// Bytes below menorQue become blanks: ARCB passes 27 because codes 1-26 mark where a field starts,
// the other kinds pass 32.
QByteArray SinControles(QByteArray bytes, unsigned char menorQue) {
    for (char& c : bytes)
        if (static_cast<unsigned char>(c) < menorQue) c = ' ';
    return bytes;
}

// The letters a HamCall text cannot hold, spelt without their accents or in their plain form.
QString SinAcentos(const QString& texto) {
    // Letters whose decomposition gives no plain letter, looked up before any normalization.
    static const QHash<QChar, QString> especiales = {
        {QChar(0xDF), "ss"}, {QChar(0xC6), "AE"}, {QChar(0xE6), "ae"}, {QChar(0xD8), "O"},
        {QChar(0xF8), "o"},  {QChar(0xDE), "TH"}, {QChar(0xFE), "th"}, {QChar(0xD0), "D"},
        {QChar(0xF0), "d"},  {QChar(0xD7), "x"},  {QChar(0xF7), "/"},
    };
    QString r;
    for (QChar c : texto) {
        // Up to 180 a character is kept as it stands; HamCall markers start at 181.
        if (c.unicode() <= 180) {
            r += c;
        } else if (especiales.contains(c)) {
            r += especiales.value(c);
        } else {
            // The ordinal signs and raised digits (3º, ¹) are a letter or digit in another form.
            const QString compatible = QString(c).normalized(QString::NormalizationForm_KD);
            const bool simple = compatible.size() == 1 && compatible[0].unicode() <= 180;
            for (QChar d : simple ? compatible : QString(c).normalized(QString::NormalizationForm_D))
                if (d.category() != QChar::Mark_NonSpacing) r += d;
        }
    }
    return r;
}

void CreaCarpeta(const QString& carpeta) {
    if (!QDir().mkpath(carpeta)) throw Error("cannot create the folder " + carpeta);
}

void Escribe(const QString& fichero, const QByteArray& contenido) {
    CreaCarpeta(QFileInfo(fichero).absolutePath());
    // Sustituye returns 0 on success or an error code, which DescripcionError turns into text.
    if (const int error = fichero::Sustituye(fichero, contenido))
        throw Error("cannot write " + fichero + ": " + fichero::DescripcionError(error));
}

char Letra(Tipo tipo) {
    switch (tipo) {
    case Tipo::Arcb: return cbformato::kTipoArcb;
    case Tipo::Qrz: return cbformato::kTipoQrz;
    case Tipo::Hamcall: return cbformato::kTipoHamcall;
    }
    // Reached only for a value outside the enum.
    return '?';
}

void EscribeFichero(const QString& fichero, Tipo tipo,
                    std::vector<std::pair<std::string, std::string>> registros) {
    std::string bytes;
    try {
        // Serializa's own exceptions are rewrapped so the message names the file.
        bytes = cbformato::Serializa(Letra(tipo), std::move(registros));
    } catch (const std::exception& e) {
        throw Error(fichero + ": " + QString::fromStdString(e.what()));
    }
    Escribe(fichero, QByteArray(bytes.data(), qsizetype(bytes.size())));
}

std::string Std(const QByteArray& b) { return std::string(b.constData(), std::size_t(b.size())); }

// The key is the callsign as given, not uppercased.
std::string Clave(const QString& indicativo) { return Std(codepage::ToAnsi(indicativo)); }

}  // namespace

QByteArray RegistroArcb(const Ficha& ficha) {
    QByteArray r;
    // Each field is its code byte followed by its text, with no terminator: the next code byte
    // ends it.
    for (const Campo& c : ficha.campos) {
        r += char(c.numero);
        r += SinControles(codepage::ToAnsi(c.texto), 27);
    }
    return r;
}

QByteArray RegistroQrz(const Ficha& ficha) {
    QByteArray r;
    for (const Campo& c : ficha.campos) {
        // Each QRZ field is its number and its length as two little-endian 16-bit values, then the
        // text. For example, field 102 holding "abc" gives 66 00 03 00 followed by "abc".
        const QByteArray texto = SinControles(codepage::ToAnsi(c.texto), 32).left(QRZ_BUFFER_SIZE - 1);
        r += char(c.numero & 0xFF);
        r += char((c.numero >> 8) & 0xFF);
        r += char(texto.size() & 0xFF);
        r += char((texto.size() >> 8) & 0xFF);
        r += texto;
    }
    return r;
}

QByteArray RegistroHamcall(const Ficha& ficha) {
    QByteArray r;
    for (const Campo& c : ficha.campos) {
        r += char(c.numero);
        QByteArray texto = SinControles(codepage::ToAnsi(SinAcentos(c.texto)), 32);
        // After SinAcentos, any byte above 180 would read as a marker, so it becomes "?".
        for (char& b : texto)
            if (static_cast<unsigned char>(b) > 180) b = '?';
        r += texto;
    }
    return r;
}

QByteArray RegistroQslMgr(const RegistroManager& registro) {
    // Four slots, each a length byte at offset en followed by at most hueco bytes: 0+13, 14+13,
    // 28+15 and 44+8, ending at byte 52. The manager "EA5GVK" puts 6 at byte 14 and its letters at
    // bytes 15-20.
    QByteArray r(53, '\0');
    const auto pon = [&r](int en, int hueco, const QString& texto) {
        const QByteArray b = codepage::ToAnsi(texto).left(hueco);
        r[en] = char(b.size());
        for (int i = 0; i < b.size(); ++i) r[en + 1 + i] = b[i];
    };
    pon(0, 13, registro.indicativo);
    pon(14, 13, registro.manager);
    pon(28, 15, registro.observaciones);
    pon(44, 8, registro.fecha);
    return r;
}

void EscribeArcb(const QString& carpeta, const QList<Ficha>& fichas,
                 const QList<RegistroManager>& managers) {
    // Record 0 stays empty: a station pointing at it would read no managers.
    QByteArray fichero = RegistroQslMgr({});
    // orden keeps each uppercased callsign's first appearance, so a station's records stay
    // together even when the list interleaves them. Managers given for A, B, A become records 1
    // and 2 for A and 3 for B, so primero maps A to 1 and B to 3.
    QHash<QString, int> primero;
    QList<QString> orden;
    QHash<QString, QList<const RegistroManager*>> porIndicativo;
    for (const RegistroManager& m : managers) {
        const QString clave = m.indicativo.toUpper();
        if (!porIndicativo.contains(clave)) orden.append(clave);
        porIndicativo[clave].append(&m);
    }
    int numero = 1;
    for (const QString& clave : orden) {
        primero.insert(clave, numero);
        for (const RegistroManager* m : porIndicativo.value(clave)) {
            fichero += RegistroQslMgr(*m);
            ++numero;
        }
    }

    std::vector<std::pair<std::string, std::string>> registros;
    for (const Ficha& f : fichas) {
        Ficha conManagers = f;
        const QString clave = f.indicativo.toUpper();
        const bool tiene18 =
            std::any_of(f.campos.begin(), f.campos.end(), [](const Campo& c) { return c.numero == 18; });
        // A Ficha that already has code 18 keeps it and gets no second one.
        if (primero.contains(clave) && !tiene18)
            conManagers.campos.append({18, QString::number(primero.value(clave))});
        registros.emplace_back(Clave(f.indicativo), Std(RegistroArcb(conManagers)));
    }
    // The callbook is written before the manager file, and each file is replaced on its own.
    EscribeFichero(FicheroArcb(carpeta), Tipo::Arcb, std::move(registros));
    Escribe(FicheroManagersArcb(carpeta), fichero);
}

void EscribeQrz(const QString& puntoMontaje, const QList<Ficha>& fichas) {
    std::vector<std::pair<std::string, std::string>> registros;
    for (const Ficha& f : fichas) registros.emplace_back(Clave(f.indicativo), Std(RegistroQrz(f)));
    // The lock file lives in CALLBK, so the folder must exist before the lock is taken.
    CreaCarpeta(puntoMontaje + "/CALLBK");
    // The lock is held until the function returns, covering the whole write.
    ActualizacionQrz bloqueo(puntoMontaje);
    EscribeFichero(FicheroQrz(puntoMontaje), Tipo::Qrz, std::move(registros));
}

void EscribeHamcall(const QString& carpetaHam0, const QList<Ficha>& fichas) {
    std::vector<std::pair<std::string, std::string>> registros;
    for (const Ficha& f : fichas) {
        const QByteArray r = RegistroHamcall(f);
        // The check runs before anything is written, so a refused record leaves the old file
        // untouched.
        if (r.size() > 2047) throw Error("HamCall record of " + f.indicativo + " longer than 2047 bytes");
        registros.emplace_back(Clave(f.indicativo), Std(r));
    }
    EscribeFichero(FicheroHamcall(carpetaHam0), Tipo::Hamcall, std::move(registros));
}

void EscribeCrudo(const QString& fichero, Tipo tipo, const QList<RegistroCrudo>& registros) {
    std::vector<std::pair<std::string, std::string>> r;
    for (const RegistroCrudo& c : registros) r.emplace_back(Std(c.indicativo), Std(c.bytes));
    EscribeFichero(fichero, tipo, std::move(r));
}

ActualizacionQrz::ActualizacionQrz(const QString& puntoMontaje) {
    const QString fichero = FicheroBloqueoQrz(puntoMontaje);
    CreaCarpeta(QFileInfo(fichero).absolutePath());
    // The lock file is created if missing and never removed; flock with LOCK_EX waits while
    // another process holds it.
    fd_ = ::open(QFile::encodeName(fichero).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) {
        if (fd_ >= 0) ::close(fd_);
        throw Error("cannot lock " + fichero);
    }
}

// Copying is deleted, so the descriptor is unlocked and closed exactly once.
ActualizacionQrz::~ActualizacionQrz() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

}  // namespace callbookwriter
