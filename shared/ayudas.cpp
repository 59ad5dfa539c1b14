// Small text, path, date and callsign helpers of the shared module.
#include "shared/modulo.h"

#include "platform/prompt.h"
#include "platform/shell.h"

#include <QFileInfo>

#include <optional>

namespace modulo {

// A null value gives empty text. Otherwise every '0' becomes CeroBarrado only while the BarrarCero
// setting is on, so the value itself keeps plain zeros.
QString MuestraCeroBarrado(const QVariant& valor) {
    if (valor.isNull()) return QString();
    QString texto = valor.toString();
    if (Estado().BarrarCero) texto.replace(QChar('0'), CeroBarrado);
    return texto;
}

// Undoes the display form whatever the BarrarCero setting is: both CeroBarrado and
// CeroBarradoMinus turn back into '0'.
QString QuitaCeroBarrado(const QString& texto) {
    QString r = texto;
    r.replace(CeroBarrado, QChar('0'));
    r.replace(CeroBarradoMinus, QChar('0'));
    return r;
}

QString ExtraeSoloIndicativo(const QString& indicativo) {
    QString base = indicativo;
    const int primera = indicativo.indexOf('/');
    if (primera >= 0) {
        const int segunda = indicativo.indexOf('/', primera + 1);
        if (segunda < 0) {
            // The longer side is the callsign; a "/" in the very middle leaves the right side.
            const int p = primera + 1;
            // For example "G3ABC/P" has primera 5, so p is 6 and m is 4, which keeps the left
            // "G3ABC". "EA4/G3ABC" has p 4 and m 5, which keeps "G3ABC" on the right. "AB/CD" has
            // p and m both 3, which keeps "CD".
            const int m = (indicativo.size() + 1) / 2;
            base = p > m ? indicativo.left(primera) : indicativo.mid(primera + 1);
        } else {
            // With two or more slashes the part between the first two is kept, so "EA/G3ABC/P"
            // gives "G3ABC".
            base = indicativo.mid(primera + 1, segunda - primera - 1);
        }
    }
    // The "EH" to "EA" rewrite applies only to the part kept after the split. Slashed zeros are
    // then turned back into '0'.
    if (base.startsWith(QLatin1String("EH"))) base.replace(0, 2, QLatin1String("EA"));
    return QuitaCeroBarrado(base);
}

// Empty text gives true. Each character must be a space or, once upper-cased, an ASCII letter A to
// Z, so digits, punctuation and accented letters give false.
bool EsTextoLetras(const QString& texto) {
    for (QChar c : texto) {
        const QChar u = c.toUpper();
        if (u != QChar(' ') && (u < QChar('A') || u > QChar('Z'))) return false;
    }
    return true;
}

// Only ASCII digits count. Text without one gives an empty string.
QString PrimerDigito(const QString& texto) {
    for (QChar c : texto)
        if (c >= QChar('0') && c <= QChar('9')) return QString(c);
    return QString();
}

// n counts from 1, and CR and LF are dropped from every segment. When the text has fewer than n
// separators, the last segment is returned rather than empty text: "a;b" with n of 5 gives "b".
QString ExtraeLinea(const QString& texto, int n, QChar separador) {
    int contador = 1;
    QString segmento;
    for (QChar c : texto) {
        if (c == separador) {
            if (contador == n) return segmento;
            ++contador;
            segmento.clear();
        } else if (c != QChar('\r') && c != QChar('\n')) {
            segmento.append(c);
        }
    }
    return segmento;
}

// Tag names match without regard to case. A missing opening tag gives empty text, and a missing
// closing tag gives all the rest of the text.
QString ValorEtiquetaXML(const QString& etiqueta, const QString& texto) {
    const QString apertura = "<" + etiqueta + ">";
    const int inicio = texto.indexOf(apertura, 0, Qt::CaseInsensitive);
    if (inicio < 0) return QString();
    const int desde = inicio + apertura.size();
    // The closing tag is looked for after the opening one, so a stray closing tag
    // earlier in the text cannot give a negative length.
    const int fin = texto.indexOf("</" + etiqueta + ">", desde, Qt::CaseInsensitive);
    return fin < 0 ? texto.mid(desde) : texto.mid(desde, fin - desde);
}

namespace {

// Empty text is not taken as digits, so an empty day, month or year field fails the parse.
bool SonDigitos(const QString& t) {
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (c < QChar('0') || c > QChar('9')) return false;
    return true;
}

// Day-first "dd/mm/yyyy" or "dd/mm/yy", optionally followed by a time "h:mm[:ss]".
std::optional<QDateTime> ConvierteDiaPrimero(const QString& texto) {
    const QString t = texto.trimmed();
    const auto separa = [](QChar c) { return c == QChar('/') || c == QChar('-'); };
    // Positions 2 and 5 must hold '/' or '-', so day and month need two digits each. "1/2/2020" is
    // therefore rejected.
    if (t.size() < 8 || !separa(t[2]) || !separa(t[5])) return std::nullopt;
    const QString dia = t.mid(0, 2), mes = t.mid(3, 2);
    // The year runs up to the first blank after it, and anything after that blank is read as the
    // time.
    const int blanco = t.indexOf(' ', 6);
    const QString anyo = blanco < 0 ? t.mid(6) : t.mid(6, blanco - 6);
    if (!SonDigitos(dia) || !SonDigitos(mes) || !SonDigitos(anyo)) return std::nullopt;
    if (anyo.size() != 2 && anyo.size() != 4) return std::nullopt;
    int a = anyo.toInt();
    // Two-digit years pivot at 30: "29" becomes 2029 and "30" becomes 1930.
    if (anyo.size() == 2) a += a < 30 ? 2000 : 1900;
    const QDate fecha(a, mes.toInt(), dia.toInt());
    if (!fecha.isValid()) return std::nullopt;

    QTime hora(0, 0, 0);
    if (blanco >= 0) {
        const QStringList partes = t.mid(blanco + 1).trimmed().split(':');
        // Hours and minutes are required and seconds are optional, with at most two digits a part.
        // QTime rejects hour 24, which is why CDateInt rewrites "24:00:00" before calling this.
        if (partes.size() < 2 || partes.size() > 3) return std::nullopt;
        int v[3] = {0, 0, 0};
        for (int i = 0; i < partes.size(); ++i) {
            if (!SonDigitos(partes[i]) || partes[i].size() > 2) return std::nullopt;
            v[i] = partes[i].toInt();
        }
        hora = QTime(v[0], v[1], v[2]);
        if (!hora.isValid()) return std::nullopt;
    }
    return QDateTime(fecha, hora, Qt::UTC);  // naive, like the dates the engine reads
}

// Without a warning the fallback is midnight of 1 January 2000. After a warning, both Retry and
// Ignore give that same value.
QDateTime FalloCDateInt(const QString& mostrado, bool avisar) {
    const QDateTime normal(QDate(2000, 1, 1), QTime(0, 0, 0), Qt::UTC);
    if (!avisar) return normal;
    const prompt::Answer r = prompt::MsgBox(
        "Wrong Day/Month received in function CDateInt (" + mostrado + "). " +
            "Please report it to the author",
        prompt::AbortRetryIgnore, prompt::Information, TextoIdioma("Info"));
    // One second after midnight tells the caller the user chose Abort.
    return r == prompt::Abort ? QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1), Qt::UTC) : normal;
}

}  // namespace

QDateTime CDateInt(const QString& texto, bool avisar) {
    const QString dia = texto.mid(0, 2), mes = texto.mid(3, 2);
    // Day and month are compared as two-digit text, which orders like numbers here, so "01" to
    // "31" and "01" to "12" pass. An impossible date such as "31/02" still gets through this check
    // and fails later in QDate.
    if (!SonDigitos(dia) || !SonDigitos(mes) || dia.size() != 2 || mes.size() != 2 ||
        dia <= QLatin1String("00") || dia >= QLatin1String("32") ||
        mes <= QLatin1String("00") || mes >= QLatin1String("13"))
        return FalloCDateInt(dia + "/" + mes, avisar);

    QString t = texto;
    bool sumaDia = false;
    // An end-of-day "24:00:00" is parsed as 00:00:00 of the same date, and one day is added back
    // afterwards, giving the next midnight.
    if (t.endsWith(QLatin1String("24:00:00"))) {
        t.replace(t.size() - 8, 8, QLatin1String("00:00:00"));
        sumaDia = true;
    }
    // Only the last eight characters are searched, so "01/02/03 12.30.00" becomes "01/02/03
    // 12:30:00" while the date part is left untouched.
    const int cola = qMax(0, t.size() - 8);
    if (t.indexOf('.', cola) >= 0) {
        for (int i = cola; i < t.size(); ++i)
            if (t[i] == QChar('.')) t[i] = QChar(':');
    }

    const std::optional<QDateTime> r = ConvierteDiaPrimero(t);
    if (!r) return FalloCDateInt(t, avisar);
    return sumaDia ? r->addDays(1) : *r;
}

// Only '/' is taken as a separator. A path with no slash, or whose only slash is its first
// character, gives empty text, which is why LeeRuta tests a leading '/' separately.
QString ExtraeCarpeta(const QString& path) {
    const int barra = path.lastIndexOf('/');
    return barra <= 0 ? QString() : path.left(barra);
}

// Only one trailing separator is removed: "a//" gives "a/".
QString QuitaBarraFinal(const QString& texto) {
    if (texto.endsWith('/') || texto.endsWith('\\')) return texto.left(texto.size() - 1);
    return texto;
}

QString SustituyeCaracter(const QString& texto, const QString& caracter, const QString& sustituto) {
    // Compared one character at a time: a longer "character" never matches.
    if (caracter.size() != 1) return texto;
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto) {
        // The replacement may be of any length. An empty one deletes the character.
        if (c == caracter[0]) r += sustituto;
        else r += c;
    }
    return r;
}

QString ReemplazaCaracter(const QString& caracter, const QString& sustituto, const QString& texto) {
    // This is SustituyeCaracter with its arguments in a different order.
    return SustituyeCaracter(texto, caracter, sustituto);
}

namespace {

void NoSeAbre(const QString& destino, const QString& motivo) {
    prompt::MsgBox(TextoPropio("NoSeAbre", "Could not open") + " " + destino + "\r" + motivo, prompt::OKOnly,
                   prompt::Exclamation, TextoIdioma("Atencion"));
}

}  // namespace

void AbrirConShell(const QString& destino) {
    // Only targets that shell::EsFichero treats as files are checked for existence. Everything
    // else goes straight to ShellExecuteOpen, whose failure callback shows the returned words in
    // parentheses.
    if (shell::EsFichero(destino) && !QFileInfo::exists(destino))
        return NoSeAbre(destino, TextoPropio("FicNoExis", "file not found"));
    shell::ShellExecuteOpen(destino, [destino](const QString& palabras) {
        NoSeAbre(destino,
                 TextoPropio("SinProgramaAbrir", "The desktop has no program to open it, or the program failed.") +
                     "\r(" + palabras + ")");
    });
}

}  // namespace modulo
