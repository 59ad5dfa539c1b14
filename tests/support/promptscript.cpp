/*
 * Answers the program's message boxes and file dialogs from a queue of scripted steps during a
 * test. Constructing a PromptScript installs it as the responder through PonRespondedor and keeps
 * the one it replaced; destruction puts that one back, so scripts nest. Responde and Elige both go
 * through Next, which records the prompt and takes the front step when its kind matches, or asks
 * the fallback once the queue is empty. A prompt left without a usable answer ends in Fails, which
 * prints the reason and throws, so the test fails instead of waiting for a user.
 */
#include "tests/support/promptscript.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace prompt {

namespace {

// Follows the newest live script: set by each constructor and moved back to the previous one by
// each destructor.
PromptScript* gActual = nullptr;

QString NombreDe(Answer a) {
    switch (a) {
    case OK: return QStringLiteral("OK");
    case Cancel: return QStringLiteral("Cancel");
    case Abort: return QStringLiteral("Abort");
    case Retry: return QStringLiteral("Retry");
    case Ignore: return QStringLiteral("Ignore");
    case Yes: return QStringLiteral("Yes");
    case No: return QStringLiteral("No");
    }
    return {};
}

// Text that parses as an integer is compared with each answer's numeric value, and any other text
// with each answer's name ignoring case, so "yes" gives Yes; text like "7x" matches neither and
// gives nullopt.
std::optional<Answer> LeeRespuesta(const QString& texto) {
    bool numero = false;
    const int n = texto.toInt(&numero);
    for (Answer a : {OK, Cancel, Abort, Retry, Ignore, Yes, No})
        if ((numero && n == a) || (!numero && texto.compare(NombreDe(a), Qt::CaseInsensitive) == 0)) return a;
    return std::nullopt;
}

QString Describe(const Recorded& p) {
    if (p.isFileDialog) return QStringLiteral("file dialog \"%1\"").arg(p.fileDialog.title);
    return QStringLiteral("message box \"%1\" (title \"%2\")").arg(p.message.text, p.message.title);
}

}  // namespace

// previous_ is taken from PonRespondedor's result in the initializer, before gActual points here,
// so the destructor can restore exactly what this script replaced.
PromptScript::PromptScript() : previous_(PonRespondedor(this)) {
    gActual = this;
}

PromptScript::~PromptScript() {
    PonRespondedor(previous_);
    // When the restored responder is not a PromptScript the cast yields null, and Current() then
    // reports no script.
    gActual = dynamic_cast<PromptScript*>(previous_);
}

PromptScript* PromptScript::Current() { return gActual; }

PromptScript& PromptScript::Answer(prompt::Answer answer) {
    queue_.push_back({false, answer, std::nullopt});
    return *this;
}

PromptScript& PromptScript::ChooseFile(const QString& path) {
    queue_.push_back({true, OK, path});
    return *this;
}

PromptScript& PromptScript::CancelFile() {
    queue_.push_back({true, Cancel, std::nullopt});
    return *this;
}

PromptScript& PromptScript::Fallback(Handler handler) {
    fallback_ = std::move(handler);
    return *this;
}

QStringList PromptScript::Texts() const {
    QStringList textos;
    for (const Recorded& p : prompts_) textos << (p.isFileDialog ? p.fileDialog.title : p.message.text);
    return textos;
}

prompt::Answer PromptScript::Responde(const Message& message) {
    Recorded r;
    r.message = message;
    bool answered = false;
    const std::optional<QString> texto = Next(r, answered);
    // Fails never returns, so past these checks answered is true and a holds a value.
    if (!answered) Fails(r, NothingFor(false));
    const std::optional<prompt::Answer> a = texto ? LeeRespuesta(*texto) : std::nullopt;
    if (!a) Fails(r, QStringLiteral("no answer given"));
    // An answer that the box offers no button for fails here instead of reaching the program.
    const std::vector<prompt::Answer> posibles = detail::AnswersOf(message.buttons);
    if (std::find(posibles.begin(), posibles.end(), *a) == posibles.end())
        Fails(r, QStringLiteral("the box has no button ") + NombreDe(*a));
    return *a;
}

std::optional<QString> PromptScript::Elige(const FileDialog& dialog) {
    constexpr int kArchivoDebeExistir = 4096;
    Recorded r;
    r.isFileDialog = true;
    r.fileDialog = dialog;
    bool answered = false;
    std::optional<QString> ruta = Next(r, answered);
    if (!answered) Fails(r, NothingFor(true));
    // A cancelled dialog skips the folder and file checks and is returned as cancelled.
    if (!ruta) return std::nullopt;
    if (dialog.folder) {
        if (!QFileInfo(*ruta).isDir()) Fails(r, QStringLiteral("the chooser gives only an existing folder, not ") + *ruta);
        return ruta;
    }
    // The default extension is applied before the existence check, so the path checked is the path
    // returned.
    ruta = detail::WithDefaultExtension(*ruta, dialog.defaultExtension);
    if ((dialog.flags & kArchivoDebeExistir) && !QFileInfo(*ruta).isFile())
        Fails(r, QStringLiteral("the dialog accepts only an existing file, not ") + *ruta);
    return ruta;
}

std::optional<QString> PromptScript::Next(const Recorded& prompt, bool& answered) {
    prompts_.push_back(prompt);
    answered = false;
    if (!queue_.empty()) {
        // A step of the other kind stays queued: the test expected a different prompt here.
        if (queue_.front().file != prompt.isFileDialog) return std::nullopt;
        // Copied before pop_front, which destroys the front element.
        const Step paso = queue_.front();
        queue_.pop_front();
        answered = true;
        // A message-box answer travels as its number, so queued steps and fallback text are parsed
        // by the same LeeRespuesta.
        return paso.file ? paso.path : std::optional<QString>(QString::number(paso.answer));
    }
    // The fallback is consulted only once the queue is empty; a step of the wrong kind at the
    // front stops the fallback from being asked.
    if (!fallback_) return std::nullopt;
    answered = true;
    return fallback_(prompt);
}

// The message names the reason and describes the prompt, for example a message box's text and
// title.
void PromptScript::Fails(const Recorded& p, const QString& motivo) const {
    const QByteArray texto = (QStringLiteral("Unscripted prompt: ") + motivo + QStringLiteral(": ") + Describe(p)).toUtf8();
    // Also on stderr: an exception leaving an event handler may be reported without its text.
    std::fprintf(stderr, "%s\n", texto.constData());
    std::fflush(stderr);
    throw UnscriptedPrompt(texto.toStdString());
}

// Only reached when Next left answered false: either the queue is empty with no fallback, or its
// front step is of the other kind.
QString PromptScript::NothingFor(bool fileDialog) const {
    if (Exhausted()) return QStringLiteral("nothing left in the script");
    return fileDialog ? QStringLiteral("the script's next step answers a message box")
                      : QStringLiteral("the script's next step answers a file dialog");
}

}  // namespace prompt
