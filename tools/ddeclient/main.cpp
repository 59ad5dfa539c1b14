// ddeclient: one conversation with a program's command link, as the logging program
// holds it. See Uso below.
#include "platform/dde.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

// Printed to stdout for --help and to stderr after each usage error, so a caller asking for help
// gets it on the stream it reads.
const char* const Uso =
    "Usage: ddeclient SERVICE TOPIC STEP... [--timeout SECONDS]\n"
    "Holds one conversation with the command link SERVICE|TOPIC (Bralto TBralto; names in any case),\n"
    "step by step:\n"
    "  poke ITEM VALUE    puts VALUE into ITEM              prints ACK or NACK\n"
    "  request ITEM       reads ITEM                        prints its text, or NACK\n"
    "  execute COMMAND    runs COMMAND                      prints ACK or NACK, or END when\n"
    "                                                       \"(EXIT)\" ends the conversation\n"
    "  wait ITEM VALUE    reads ITEM until it holds VALUE   prints VALUE\n"
    "--timeout bounds every wait, anywhere it stands (default 10 s): opening the conversation,\n"
    "each answer, each wait step.\n"
    "Exit status: 0 every step accepted; 1 a step refused (the conversation goes on);\n"
    "2 no answer or a wait not met in time; 3 no link, or the conversation ended; 64 usage.\n";

// A refused step only sets the final status to 1 and the steps go on (except a refused wait);
// every other failure returns its code at once, so 2 and 3 end the run.
enum Salida { Bien = 0, Rechazado = 1, Plazo = 2, SinEnlace = 3, MalUso = 64 };

struct Paso {
    QString orden, item, valor;
};

// Each answer is written as UTF-8 with its own newline and flushed at once, so a caller reading
// through a pipe sees the answer to each step as soon as that step ends.
void Imprime(const QString& texto) {
    const QByteArray b = texto.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Error(const QString& texto) { std::fprintf(stderr, "ddeclient: %s\n", texto.toUtf8().constData()); }

// Returns MalUso so a usage error can be reported and returned in one statement.
int Uso64(const QString& texto) {
    Error(texto);
    std::fputs(Uso, stderr);
    return MalUso;
}

}  // namespace

int main(int argc, char** argv) {
    // A caller that stops reading our output must not cut the conversation short.
    std::signal(SIGPIPE, SIG_IGN);
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (args.contains("--help") || args.contains("-h")) {
        std::fputs(Uso, stdout);
        return Bien;
    }

    // --timeout may stand anywhere among the words, and the last one given wins. For example,
    // "--timeout 2.5" gives 2.5 s, which becomes 2500 ms below.
    double segundos = 10;
    QStringList resto;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] != "--timeout") {
            resto << args[i];
            continue;
        }
        bool ok = false;
        // A --timeout with no word after it leaves ok false and is treated as a usage error, just
        // as a word that is not a number is.
        segundos = i + 1 < args.size() ? args[i + 1].toDouble(&ok) : 0;
        if (!ok || segundos < 0) return Uso64("--timeout needs a number of seconds");
        ++i;
    }
    if (resto.size() < 3) return Uso64("name a service, a topic and at least one step");
    const QString servicio = resto[0], topico = resto[1];
    std::vector<Paso> pasos;
    // Each step takes its own word plus its arguments. For example, "poke A 1 request B" gives
    // poke(A,1) at i=2; i then moves to 5 for request(B), and then to 7, where the loop ends.
    for (int i = 2; i < resto.size();) {
        const QString orden = resto[i];
        const int argumentos = orden == "poke" || orden == "wait" ? 2 : orden == "request" || orden == "execute" ? 1 : -1;
        if (argumentos < 0) return Uso64("not a step: " + orden);
        // A step whose last argument would fall past the end is refused. For example, with 4 words
        // a poke at i=2 needs index 4, and 4 >= 4, so it is refused.
        if (i + argumentos >= resto.size()) return Uso64(orden + " needs " + QString::number(argumentos) + " argument(s)");
        pasos.push_back({orden, resto[i + 1], argumentos == 2 ? resto[i + 2] : QString()});
        i += argumentos + 1;
    }

    using Reloj = std::chrono::steady_clock;
    // A timeout of 0 is accepted and gives 0 ms to every wait.
    const int esperaMs = int(segundos * 1000);
    dde::Cliente cliente;
    using R = dde::Cliente::Resultado;
    const dde::Cliente::Respuesta inicio = cliente.Conecta(servicio, topico, esperaMs);
    if (inicio.resultado != R::Aceptado) {
        Error("no conversation with " + servicio + "|" + topico + ": " +
              (inicio.texto.isEmpty() ? QStringLiteral("no answer") : inicio.texto));
        // A conversation that could not open at all counts as a timeout (2) only when nothing
        // answered; any other failure counts as no link (3).
        return inicio.resultado == R::SinRespuesta ? Plazo : SinEnlace;
    }

    int salida = Bien;
    for (const Paso& p : pasos) {
        // Checked before every step, so a step after one that ended the conversation exits with 3
        // rather than reaching the link.
        if (!cliente.Conectado()) {
            Error("the conversation has ended before " + p.orden + " " + p.item);
            return SinEnlace;
        }
        dde::Cliente::Respuesta r;
        if (p.orden == "poke") {
            r = cliente.Poke(p.item, p.valor, esperaMs);
        } else if (p.orden == "execute") {
            r = cliente.Execute(p.item, esperaMs);
        } else if (p.orden == "request") {
            r = cliente.Request(p.item, esperaMs);
        } else {
            // One deadline covers all the reads of a wait step. The loop leaves on the matching
            // text or on any result other than Aceptado, which the switch below then handles.
            const Reloj::time_point hasta = Reloj::now() + std::chrono::milliseconds(esperaMs);
            for (;;) {
                r = cliente.Request(p.item, esperaMs);
                if (r.resultado != R::Aceptado || r.texto == p.valor) break;
                // Clamped at zero once the deadline has passed, which ends the wait with status 2.
                // The pause between reads is at most 10 ms.
                const int restante = int(std::max<long long>(
                    0, std::chrono::duration_cast<std::chrono::milliseconds>(hasta - Reloj::now()).count()));
                if (restante == 0) {
                    Error(QStringLiteral("%1 did not read \"%2\" within %3 s (it reads \"%4\")")
                              .arg(p.item, p.valor, QString::number(segundos), r.texto));
                    return Plazo;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, restante)));
            }
        }

        switch (r.resultado) {
        case R::Aceptado:
            // poke and execute print ACK. request prints the text read, and wait prints that text
            // too, which here equals VALUE.
            Imprime(p.orden == "poke" || p.orden == "execute" ? QStringLiteral("ACK") : r.texto);
            break;
        case R::Rechazado:
            Imprime("NACK");
            Error(p.orden + " " + p.item + ": " + r.texto);
            salida = Rechazado;
            if (p.orden == "wait") return Rechazado;
            break;
        case R::Terminado:
            // The program ends for "(EXIT)" without answering.
            if (p.orden == "execute" && p.item == "(EXIT)") {
                Imprime("END");
                break;
            }
            Error("the conversation ended at " + p.orden + " " + p.item);
            return SinEnlace;
        case R::SinRespuesta:
            Error(p.orden + " " + p.item + ": no answer within " + QString::number(segundos) + " s");
            return Plazo;
        case R::Roto:
            Error(p.orden + " " + p.item + ": " + r.texto);
            return SinEnlace;
        }
    }
    return salida;
}
