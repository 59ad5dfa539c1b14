// The prompts' test double: while a PromptScript exists, it answers every message box and
// file dialog in the user's place, in order, and records each one. A prompt it has no
// answer for fails the test instead of hanging: the prompt is printed to stderr and
// UnscriptedPrompt thrown, which no handler of the program takes (fin::Interrupcion), so
// the test sees it as an uncaught exception.
#pragma once

#include "platform/fin.h"
#include "platform/prompt_pruebas.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace prompt {

// A prompt the running test's script did not provide for: no step left and no fallback,
// a step of the other kind (message box / file dialog) next, an answer that is not one
// of the box's buttons, or a scripted file the dialog could not have returned (flag 4096
// and no such file, a folder that is not there).
class UnscriptedPrompt : public fin::Interrupcion {
public:
    explicit UnscriptedPrompt(std::string texto) : texto_(std::move(texto)) {}
    const char* what() const noexcept { return texto_.c_str(); }

private:
    std::string texto_;
};

// What a test sees of one prompt.
struct Recorded {
    bool isFileDialog = false;
    Message message;
    FileDialog fileDialog;
};

class PromptScript : public Respondedor {
public:
    PromptScript();
    ~PromptScript() override;
    PromptScript(const PromptScript&) = delete;
    PromptScript& operator=(const PromptScript&) = delete;

    PromptScript& Answer(prompt::Answer answer);       // next message box
    PromptScript& ChooseFile(const QString& path);     // next file dialog
    PromptScript& CancelFile();                        // next file dialog cancelled
    // An answer computed from the prompt itself, for loops whose length a test does not fix;
    // it is asked once the queue is empty. For a message box it returns the answer as its
    // number ("6") or name ("Yes"); for a file dialog the path, or nothing to cancel.
    using Handler = std::function<std::optional<QString>(const Recorded&)>;
    PromptScript& Fallback(Handler handler);

    const std::vector<Recorded>& Prompts() const { return prompts_; }
    QStringList Texts() const;           // message texts (and dialog titles) in order
    bool Exhausted() const { return queue_.empty(); }
    // The script answering now: the innermost one.
    static PromptScript* Current();

    prompt::Answer Responde(const Message& message) override;
    std::optional<QString> Elige(const FileDialog& dialog) override;

private:
    struct Step { bool file; prompt::Answer answer; std::optional<QString> path; };
    // Records the prompt; answered is false when the script has nothing for it. A message
    // box's answer comes as its number.
    std::optional<QString> Next(const Recorded& prompt, bool& answered);
    [[noreturn]] void Fails(const Recorded& prompt, const QString& reason) const;
    QString NothingFor(bool fileDialog) const;

    std::deque<Step> queue_;
    std::vector<Recorded> prompts_;
    Handler fallback_;
    Respondedor* previous_;
};

}  // namespace prompt
