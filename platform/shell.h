// Opening a file, web address or mailto: target with the desktop's opener.
// Tests install a recorder instead, so nothing is really opened.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace shell {

// Asks the desktop to open the target; false when it could not be handed over.
bool ShellExecuteOpen(const QString& target);

// Test double: while one exists, targets are recorded and not opened.
class ShellRecorder {
public:
    ShellRecorder();
    ~ShellRecorder();
    QStringList Opened;
    static ShellRecorder* Current();
private:
    ShellRecorder* previous_;
};

}  // namespace shell
