// Message boxes, the open-file dialog and a folder chooser, the way the old platform
// offered them. Production shows QMessageBox / QFileDialog. Tests install a PromptScript:
// it answers each prompt in order, records every prompt, and fails the test on an
// unscripted one instead of hanging: the calls then print the prompt to stderr and throw
// UnscriptedPrompt, which the test sees as an uncaught exception.
#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QMessageBox;
class QWidget;

namespace prompt {

enum Buttons { OKOnly = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4 };
enum Icon { NoIcon = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };
enum DefaultButton { Default1 = 0, Default2 = 256, Default3 = 512 };
enum Answer { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct Message {
    QString text;
    Buttons buttons = OKOnly;
    Icon icon = NoIcon;
    DefaultButton defaultButton = Default1;
    bool systemModal = false;
    QString title;
};

// A prompt the running test's script did not provide for: no step left and no fallback,
// a step of the other kind (message box / file dialog) next, an answer that is not one
// of the box's buttons, or a scripted file the dialog could not have returned (flag 4096
// and no such file).
class UnscriptedPrompt : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Shows a message box and returns the button pressed. Escape gives Cancel when the box
// has it, No for Yes/No, OK for OK alone and Abort for Abort/Retry/Ignore.
Answer MsgBox(const Message& message);
// The usual short form.
Answer MsgBox(const QString& text, Buttons buttons, Icon icon, const QString& title,
              DefaultButton defaultButton = Default1, bool systemModal = false);

struct FileDialog {
    QString title;
    int flags = 0;              // old dialog flags; 4096 file must exist, 2048 path must exist, 4 hide read-only
    QString filter;             // "Description (*.ext)|*.ext|..."
    QString initialFolder;
    QString defaultExtension;   // ".mdb" or "mdb"
    QString fileName;
    bool folder = false;        // the folder chooser of ShowFolder
};

// Shows the open-file dialog; the chosen path, or nothing when cancelled. A chosen name
// without an extension gets the default extension.
std::optional<QString> ShowOpen(const FileDialog& dialog);

// Shows a folder chooser opened on initialFolder; the chosen folder, or nothing when
// cancelled. Scripts answer it as a file dialog (ChooseFile, CancelFile).
std::optional<QString> ShowFolder(const QString& title, const QString& initialFolder);

// The pieces of the two calls, open to tests so that no dialog has to be shown.
namespace detail {
// The answers a box of these buttons can give, in the order the buttons stand.
std::vector<prompt::Answer> AnswersOf(Buttons buttons);
// The message box MsgBox would show, not yet shown.
std::unique_ptr<QMessageBox> CreateMessageBox(const Message& message, QWidget* parent = nullptr);
// "Database files (*.mdb)|*.mdb|All (*.*)|*.*" -> {"Database files (*.mdb)", "All (*)"}.
QStringList QtFilters(const QString& filter);
// path + default extension when the file name has no extension.
QString WithDefaultExtension(const QString& path, const QString& defaultExtension);
}  // namespace detail

// What a test sees of one prompt.
struct Recorded {
    bool isFileDialog = false;
    Message message;
    FileDialog fileDialog;
};

// Test double: while one exists, prompts are answered from it in order.
class PromptScript {
public:
    PromptScript();
    ~PromptScript();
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

    // Used by MsgBox/ShowOpen. Next records the prompt; answered is false when the script
    // has nothing for it (the caller then throws UnscriptedPrompt). A message box's answer
    // comes as its number.
    static PromptScript* Current();
    std::optional<QString> Next(const Recorded& prompt, bool& answered);

private:
    struct Step { bool file; prompt::Answer answer; std::optional<QString> path; };
    std::deque<Step> queue_;
    std::vector<Recorded> prompts_;
    Handler fallback_;
    PromptScript* previous_;
};

}  // namespace prompt
