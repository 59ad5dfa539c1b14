// Tests only: who answers the prompts in the user's place, so that no box or dialog is
// shown, and the pieces of the two calls, to look at without showing them.
#pragma once

#include "platform/prompt.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QMessageBox;
class QWidget;

namespace prompt {

// Answers every prompt while it is installed. What it throws goes up from the call.
class Respondedor {
public:
    virtual ~Respondedor() = default;
    // The button pressed.
    virtual Answer Responde(const Message& message) = 0;
    // The file, or the folder (dialog.folder), chosen, as the dialog returns it (with its
    // default extension); nothing when cancelled.
    virtual std::optional<QString> Elige(const FileDialog& dialog) = 0;
};

// Installs one (nullptr: the user answers again); the one it replaces.
Respondedor* PonRespondedor(Respondedor* respondedor);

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

}  // namespace prompt
