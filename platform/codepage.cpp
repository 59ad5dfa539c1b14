#include "platform/codepage.h"

#include <QStringDecoder>

#include <QList>

#include <array>
#include <cstring>

namespace codepage {

namespace {

// 0x80-0x9F of Windows-1252; the rest of the code page is Latin-1. The five codes the
// code page leaves undefined keep their own value, so every byte survives a round trip.
constexpr std::array<char16_t, 32> kAlto80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char16_t DeByte(unsigned char b) {
    return (b >= 0x80 && b <= 0x9F) ? kAlto80[b - 0x80] : char16_t(b);
}

// The byte for one code point, or '?' when 1252 has none.
char ACodigo(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
    for (std::size_t i = 0; i < kAlto80.size(); ++i)
        if (kAlto80[i] == c) return char(0x80 + i);
    return '?';
}

}  // namespace

int GetACP() { return ACP; }

QString FromAnsi(const QByteArray& bytes) { return FromAnsi(bytes.constData(), int(bytes.size())); }

QString FromAnsi(const char* bytes, int length) {
    if (!bytes) return {};
    if (length < 0) length = int(std::strlen(bytes));
    QString out(length, Qt::Uninitialized);
    QChar* d = out.data();
    for (int i = 0; i < length; ++i) d[i] = QChar(DeByte(static_cast<unsigned char>(bytes[i])));
    return out;
}

QByteArray ToAnsi(const QString& text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    char* d = out.data();
    qsizetype n = 0;
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = s[i];
        // Code points, not UTF-16 units: a character beyond the BMP is one "?".
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(s[i + 1])) ++i;
        d[n++] = ACodigo(c);
    }
    out.truncate(n);
    return out;
}

bool SobreviveIdaYVuelta(QStringView text) {
    // Most texts are Latin-1 without 0x80-0x9F, which maps to itself: checked without a
    // branch, so that the compiler can take many characters at a time.
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    unsigned otros = 0;
    for (qsizetype i = 0; i < text.size(); ++i) otros |= unsigned(p[i] > 0xFF) | unsigned((p[i] & 0xFFE0) == 0x80);
    if (!otros) return true;
    for (const QChar ch : text)
        if (DeByte(static_cast<unsigned char>(ACodigo(ch.unicode()))) != ch.unicode()) return false;
    return true;
}

QString FromUtf8(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

bool IsUtf8(const QByteArray& bytes) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString texto = utf8.decode(bytes);  // the decoding runs only when its result is taken
    return !utf8.hasError();
}

QString FromUtf8OrAnsi(const QByteArray& bytes) { return IsUtf8(bytes) ? QString::fromUtf8(bytes) : FromAnsi(bytes); }

QByteArray ToUtf8(const QString& text) { return text.toUtf8(); }

}  // namespace codepage
