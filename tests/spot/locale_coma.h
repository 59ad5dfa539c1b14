// A locale whose decimal separator is a comma, made for the test with the C library's
// own tool (no locale package needed). Returns the folder to give as LOCPATH; the
// locale's name there is "coma_XX".
#pragma once

#include "tests/support/testsupport.h"

#include <QProcess>

inline QString LocaleComa(const testsupport::TempDir& dir) {
    testsupport::WriteFile(dir.file("coma"), "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\n"
                                             "END LC_NUMERIC\n");
    QProcess localedef;
    localedef.setStandardOutputFile(QProcess::nullDevice());
    localedef.setStandardErrorFile(QProcess::nullDevice());
    localedef.start("localedef", {"-c", "-i", dir.file("coma"), dir.file("coma_XX")});
    localedef.waitForFinished();
    return dir.path();
}
