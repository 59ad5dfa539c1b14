// The ANSI code page is Windows-1252. Conversions between it, UTF-8 and QString.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace codepage {

inline constexpr int ACP = 1252;
int GetACP();
// Every byte maps to one character; the five codes 1252 leaves undefined map to U+0081 etc.
QString FromAnsi(const QByteArray& bytes);
QString FromAnsi(const char* bytes, int length = -1);
// Characters outside 1252 become "?".
QByteArray ToAnsi(const QString& text);
// Whether FromAnsi(ToAnsi(text)) is the text itself: every character is one of 1252's.
bool SobreviveIdaYVuelta(QStringView text);
QString FromUtf8(const QByteArray& bytes);
// Whether the bytes are valid UTF-8 (plain ASCII is).
bool IsUtf8(const QByteArray& bytes);
// Text of unknown encoding: UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString FromUtf8OrAnsi(const QByteArray& bytes);
QByteArray ToUtf8(const QString& text);

}  // namespace codepage
