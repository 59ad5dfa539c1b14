/*
 * Checks the single-byte codepage conversions: each byte becomes exactly one character and back
 * again, sample bytes match their Windows-1252 characters in both directions, characters with no
 * byte become '?', and text given without a length ends at its first NUL.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace {

TEST(Codepage, EveryByteRoundTripsThroughOneCharacter) {
    QByteArray all;
    // All 256 byte values, NUL included; the QByteArray overload converts every one, so 256
    // characters must come out.
    for (int b = 0; b < 256; ++b) all.append(char(b));
    const QString text = codepage::FromAnsi(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(codepage::ToAnsi(text), all);
    // The UTF-8 conversions must also be lossless for every one of those 256 characters.
    EXPECT_EQ(codepage::FromUtf8(codepage::ToUtf8(text)), text);
}

TEST(Codepage, KnownCharactersHaveTheirWindows1252Codes) {
    struct Case { unsigned char byte; char16_t ch; };
    const Case cases[] = {
        {0x41, u'A'},     {0x80, u'\u20AC'}, {0x81, u'\u0081'}, {0x82, u'\u201A'}, {0x8A, u'\u0160'},
        {0x8D, u'\u008D'}, {0x8F, u'\u008F'}, {0x90, u'\u0090'}, {0x93, u'\u201C'}, {0x96, u'\u2013'},
        {0x99, u'\u2122'}, {0x9D, u'\u009D'}, {0x9F, u'\u0178'}, {0xA0, u'\u00A0'}, {0xD8, u'\u00D8'},
        {0xF8, u'\u00F8'}, {0xFF, u'\u00FF'},
    };
    for (const Case& c : cases) {
        const char byte = char(c.byte);
        EXPECT_EQ(codepage::FromAnsi(&byte, 1), QString(QChar(c.ch))) << int(c.byte);
        // Each case is checked in both directions; the streamed byte value names the failing case.
        EXPECT_EQ(codepage::ToAnsi(QString(QChar(c.ch))), QByteArray(1, byte)) << int(c.byte);
    }
}

TEST(Codepage, CharactersOutside1252BecomeAQuestionMark) {
    // U+0080 and U+0099 would be bytes that mean other characters in 1252.
    EXPECT_EQ(codepage::ToAnsi(QString::fromUtf8("a\u0100\u0080\u0099\U0001F600b")), "a????b");
}

TEST(Codepage, AnsiTextStopsAtItsNulUnlessALengthIsGiven) {
    EXPECT_EQ(codepage::FromAnsi("EA4\xD8" "XY\0rest"), QString::fromUtf8("EA4ØXY"));
    EXPECT_EQ(codepage::FromAnsi("a\0b", 3), QString("a") + QChar(0) + "b");
    EXPECT_EQ(codepage::GetACP(), 1252);
}

}  // namespace
