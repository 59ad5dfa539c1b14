#include "platform/ini.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cerrno>

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

class IniFile : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString ini = dir.file("Doruna.ini");

    QString Read(const QString& section, const QString& key, int size = 1024, const QString& def = "?") {
        return ini::GetPrivateProfileString(section, key, def, size, ini);
    }
};

TEST_F(IniFile, ReadsValuesTheWayTheOldCallDid) {
    WriteFile(ini,
              "; LastOpenConfig=commented\r\n"
              "[Startup]\r\n"
              "  lastopenconfig  =  /data/config.mdb  \r\n"
              "Quoted=\"  two words \"\r\n"
              "Single='x'\r\n"
              "Unbalanced=\"x\r\n"
              "Empty=\r\n"
              "Ansi=EA4\xD8XY \x80\r\n"
              "Dup=first\r\n"
              "Dup=second\r\n"
              "NoEquals\r\n"
              "\r\n"
              "  [ Other ]  \r\n"
              "Key=other\r\n");
    struct Case { const char* section; const char* key; QString expected; };
    const Case cases[] = {
        {"STARTUP", "LASTOPENCONFIG", "/data/config.mdb"},
        {"  startup ", " LastOpenConfig ", "/data/config.mdb"},
        {"STARTUP", "Quoted", "  two words "},
        {"STARTUP", "Single", "x"},
        {"STARTUP", "Unbalanced", "\"x"},
        {"STARTUP", "Empty", ""},
        {"STARTUP", "Ansi", QString::fromUtf8("EA4ØXY €")},
        {"STARTUP", "Dup", "first"},
        {"STARTUP", "NoEquals", "?"},
        {"STARTUP", "Key", "?"},          // belongs to the next section
        {"Other", "Key", "other"},
        {"Missing", "LastOpenConfig", "?"},
        {"Other", "LastOpenConfig", "?"},
        {"Startup", "; LastOpenConfig", "?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.section, c.key), c.expected) << c.section << " / " << c.key;
}

TEST_F(IniFile, AMissingFileGivesTheDefaultWithoutTrailingBlanks) {
    EXPECT_EQ(Read("STARTUP", "LastOpenConfig", 1024, "? "), "?");
    EXPECT_EQ(ini::GetPrivateProfileString("S", "K", "dflt", 1024, dir.path()), "dflt");  // a folder
}

TEST_F(IniFile, AValueIsCutToTheBufferLessOne) {
    WriteFile(ini, "[S]\nK=abcdef\n");
    EXPECT_EQ(Read("S", "K", 4), "abc");
    EXPECT_EQ(Read("S", "K", 7), "abcdef");
    EXPECT_EQ(Read("S", "K", 1), "");
    EXPECT_EQ(Read("S", "Missing", 3, "default"), "de");
}

TEST_F(IniFile, WritingAKeyChangesOnlyItsLine) {
    const QByteArray before =
        "; written by hand\n"
        "[Other]\n"
        "LastOpenConfig=not this one\n"
        "\n"
        "[startup]\r\n"
        "  lastOpenConfig = /old/config.mdb\n"
        "LastOpenLog=/old/log.mdb\n"
        "\n"
        "[Tail]\n"
        "x=\xD8";
    WriteFile(ini, before);
    ASSERT_TRUE(ini::WritePrivateProfileString("STARTUP", "LastOpenConfig", QString::fromLatin1("/new/c\xF1.mdb"), ini));
    QByteArray expected = before;
    expected.replace("  lastOpenConfig = /old/config.mdb\n", "lastOpenConfig=/new/c\xF1.mdb\n");
    EXPECT_EQ(ReadFile(ini), expected);
    EXPECT_EQ(ini::LastError(), 0);
    EXPECT_EQ(Read("startup", "lastopenconfig"), QString::fromLatin1("/new/c\xF1.mdb"));
}

TEST_F(IniFile, ANewKeyGoesAtTheEndOfItsSection) {
    WriteFile(ini,
              "[STARTUP]\r\n"
              "LastOpenConfig=/c.mdb\r\n"
              "; about the next section\r\n"
              "\r\n"
              "[Other]\r\n"
              "k=v\r\n");
    ASSERT_TRUE(ini::WritePrivateProfileString("startup", "LastOpenLog", "/l.mdb", ini));
    EXPECT_EQ(ReadFile(ini),
              "[STARTUP]\r\n"
              "LastOpenConfig=/c.mdb\r\n"
              "LastOpenLog=/l.mdb\r\n"
              "; about the next section\r\n"
              "\r\n"
              "[Other]\r\n"
              "k=v\r\n");
}

TEST_F(IniFile, ANewSectionIsAppendedWithTheFilesLineEnds) {
    WriteFile(ini, "[Other]\nk=v");  // LF only, no final line end
    ASSERT_TRUE(ini::WritePrivateProfileString("STARTUP", "LastOpenLog", "/l.mdb", ini));
    EXPECT_EQ(ReadFile(ini), "[Other]\nk=v\n[STARTUP]\nLastOpenLog=/l.mdb\n");

    WriteFile(ini, "[Empty]\r\n");
    ASSERT_TRUE(ini::WritePrivateProfileString("Empty", "k", "v", ini));
    EXPECT_EQ(ReadFile(ini), "[Empty]\r\nk=v\r\n");
}

TEST_F(IniFile, WritingCreatesAMissingFileWithCrLf) {
    ASSERT_TRUE(ini::WritePrivateProfileString("STARTUP", "LastOpenConfig", QString::fromUtf8("/Ø/config.mdb"), ini));
    EXPECT_EQ(ReadFile(ini), "[STARTUP]\r\nLastOpenConfig=/\xD8/config.mdb\r\n");
}

TEST_F(IniFile, AFileThatCannotBeWrittenGivesFalseAndTheSystemError) {
    WriteFile(dir.file("plain"), "not a folder");
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    struct Case { QString path; int error; };
    const Case cases[] = {
        {dir.file("plain/Doruna.ini"), ENOTDIR},
        {dir.file("missing/Doruna.ini"), ENOENT},
        {dir.file("sub"), EISDIR},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ini::WritePrivateProfileString("STARTUP", "K", "v", c.path)) << c.path.toStdString();
        EXPECT_EQ(ini::LastError(), c.error) << c.path.toStdString();
    }
    EXPECT_EQ(ReadFile(dir.file("plain")), "not a folder");
    EXPECT_TRUE(ini::WritePrivateProfileString("STARTUP", "K", "v", ini));
    EXPECT_EQ(ini::LastError(), 0);
}

TEST_F(IniFile, AValueWithALineBreakIsRefused) {
    // A Linux file name may hold one; written as it stands it would add lines of its own.
    WriteFile(ini, "[STARTUP]\r\nK=/old\r\n");
    EXPECT_FALSE(ini::WritePrivateProfileString("STARTUP", "K", "/a\n[STARTUP]\nK=/b", ini));
    EXPECT_EQ(ini::LastError(), EINVAL);
    EXPECT_EQ(ReadFile(ini), "[STARTUP]\r\nK=/old\r\n");
}

}  // namespace
