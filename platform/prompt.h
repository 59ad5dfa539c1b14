// Message boxes, the open-file dialog and a folder chooser, the way the old platform
// offered them, on QMessageBox and QFileDialog. They wait on the user in an event loop of
// their own; an end of the program taken meanwhile (platform/fin.h) is thrown again as
// they return, and once the program is ending none is shown: the end is thrown instead.
#pragma once

#include <QString>

#include <optional>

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
// cancelled.
std::optional<QString> ShowFolder(const QString& title, const QString& initialFolder);

}  // namespace prompt
