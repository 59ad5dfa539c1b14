// Tests only: the desktop's opener recorded instead of started.
#pragma once

#include "platform/shell.h"

#include <QStringList>

namespace shell {

// While one exists, targets are recorded and not opened.
class ShellRecorder {
public:
    ShellRecorder();
    ~ShellRecorder();
    QStringList Opened;
    // When not empty, every target is recorded and then reported failed with this text.
    QString Failure;
    static ShellRecorder* Current();
private:
    ShellRecorder* previous_;
};

}  // namespace shell
