/*
 * Checks ini::GetPrivateProfileString, ini::WritePrivateProfileString and ini::LastError against
 * INI files written byte for byte. Each test lays down raw bytes with WriteFile, calls the ini
 * functions, then reads the file back with ReadFile. The tests pin down how lookups match, how
 * values are trimmed, quoted and cut to the buffer, and which encoding and line ends are kept.
 * They also fix which errno each failing write leaves in LastError.
 */
#include "platform/ini.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Every test gets its own TempDir. The ini path inside it does not exist until a test writes it.
class IniFile : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString ini = dir.file("Doruna.ini");

    // The default "?" tells a missing key apart from an empty value: "Empty=" reads as "", while
    // an absent key reads as "?". The size works as a buffer count, so at most size - 1 characters
    // come back.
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
    // Section and key names match with case and surrounding blanks ignored. A value loses its
    // blanks unless matching quotes enclose it. With two "Dup" lines the first wins. A line
    // without '=' and a commented line never match.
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
    // The Ansi line is not valid UTF-8, so the whole file is read as Windows-1252. Its bytes 0xD8
    // and 0x80 are expected back as Ø and €.
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.section, c.key), c.expected) << c.section << " / " << c.key;
}

TEST_F(IniFile, AMissingFileGivesTheDefaultWithoutTrailingBlanks) {
    // Trailing blanks are taken off the default as well. A path naming a folder reads like a
    // missing file.
    EXPECT_EQ(Read("STARTUP", "LastOpenConfig", 1024, "? "), "?");
    EXPECT_EQ(ini::GetPrivateProfileString("S", "K", "dflt", 1024, dir.path()), "dflt");  // a folder
}

TEST_F(IniFile, AValueIsCutToTheBufferLessOne) {
    WriteFile(ini, "[S]\nK=abcdef\n");
    // With size 4, "abcdef" gives 3 characters, "abc". The default is cut the same way: "default"
    // with size 3 gives "de", and size 1 gives "".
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
    // The [Tail] value ends in a lone 0xD8, so the file is Windows-1252 and ñ is written as the
    // single byte 0xF1. The rewritten line keeps the file's spelling of the key and its own LF
    // end. It loses its indent and the blanks around '='. Every other byte is unchanged, including
    // the same key under [Other].
    ASSERT_TRUE(ini::WritePrivateProfileString("STARTUP", "LastOpenConfig", QString::fromLatin1("/new/c\xF1.mdb"), ini));
    QByteArray expected = before;
    expected.replace("  lastOpenConfig = /old/config.mdb\n", "lastOpenConfig=/new/c\xF1.mdb\n");
    EXPECT_EQ(ReadFile(ini), expected);
    // A successful write leaves LastError at 0.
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
    // The new key goes after the section's last key line. It comes before the comment and blank
    // line that lead into the next section, and it takes the file's CRLF.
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
    // The file has no final line end, so one is added after "k=v" before the new section. The LF
    // matches the file's existing line ends.
    WriteFile(ini, "[Other]\nk=v");  // LF only, no final line end
    ASSERT_TRUE(ini::WritePrivateProfileString("STARTUP", "LastOpenLog", "/l.mdb", ini));
    EXPECT_EQ(ReadFile(ini), "[Other]\nk=v\n[STARTUP]\nLastOpenLog=/l.mdb\n");

    WriteFile(ini, "[Empty]\r\n");
    ASSERT_TRUE(ini::WritePrivateProfileString("Empty", "k", "v", ini));
    EXPECT_EQ(ReadFile(ini), "[Empty]\r\nk=v\r\n");
}

TEST_F(IniFile, WritingCreatesAMissingFileWithCrLf) {
    // A missing file is created with CRLF. Ø fits Windows-1252 and becomes the single byte 0xD8.
    ASSERT_TRUE(ini::WritePrivateProfileString("STARTUP", "LastOpenConfig", QString::fromUtf8("/Ø/config.mdb"), ini));
    EXPECT_EQ(ReadFile(ini), "[STARTUP]\r\nLastOpenConfig=/\xD8/config.mdb\r\n");
}

// A link named like the INI is the user's own setting (one INI shared by several
// folders): the file it names gets the key, and the link stays as the user made it.
TEST_F(IniFile, AnIniThatIsALinkIsWrittenAtItsTargetAndStaysALink) {
    testsupport::TempDir comun;
    const QString compartido = comun.file("shared.ini");
    WriteFile(compartido, "[STARTUP]\r\nLastOpenLog=log.mdb\r\n");
    // QFile::link makes ini a symbolic link to the shared file. The write must land in the shared
    // file and leave the link as it was.
    ASSERT_TRUE(QFile::link(compartido, ini));
    ASSERT_TRUE(ini::WritePrivateProfileString("STARTUP", "LastOpenConfig", "config.mdb", ini));
    EXPECT_TRUE(QFileInfo(ini).isSymLink());
    EXPECT_EQ(ReadFile(compartido), "[STARTUP]\r\nLastOpenLog=log.mdb\r\nLastOpenConfig=config.mdb\r\n");
    // Listing hidden files too shows no temporary or backup file left behind in either folder.
    EXPECT_EQ(QDir(comun.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"shared.ini"}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList({"Doruna.ini"}));

    // A link to nothing is not followed to create a file where it points.
    QFile::remove(ini);
    // A link whose target does not exist makes the write fail with EEXIST. No file is created
    // where the link points.
    ASSERT_TRUE(QFile::link(comun.file("gone.ini"), ini));
    EXPECT_FALSE(ini::WritePrivateProfileString("STARTUP", "K", "v", ini));
    EXPECT_EQ(ini::LastError(), EEXIST);
    EXPECT_FALSE(QFileInfo::exists(comun.file("gone.ini")));
    EXPECT_TRUE(QFileInfo(ini).isSymLink());
}

TEST_F(IniFile, AFileThatCannotBeWrittenGivesFalseAndTheSystemError) {
    WriteFile(dir.file("plain"), "not a folder");
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    struct Case { QString path; int error; };
    // Each path fails with its own errno: a file standing in for a folder gives ENOTDIR, a missing
    // folder gives ENOENT, and a folder as the INI gives EISDIR.
    const Case cases[] = {
        {dir.file("plain/Doruna.ini"), ENOTDIR},
        {dir.file("missing/Doruna.ini"), ENOENT},
        {dir.file("sub"), EISDIR},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ini::WritePrivateProfileString("STARTUP", "K", "v", c.path)) << c.path.toStdString();
        EXPECT_EQ(ini::LastError(), c.error) << c.path.toStdString();
    }
    // The failed writes leave "plain" as it was. A later good write sets LastError back to 0.
    EXPECT_EQ(ReadFile(dir.file("plain")), "not a folder");
    EXPECT_TRUE(ini::WritePrivateProfileString("STARTUP", "K", "v", ini));
    EXPECT_EQ(ini::LastError(), 0);
}

TEST_F(IniFile, AFileOfValidUtf8IsReadAsUtf8AndAnyOtherAsWindows1252) {
    struct Case { QByteArray bytes; QString expected; };
    // A leading byte-order mark is skipped and does not change the decoding. A single invalid byte
    // makes even valid UTF-8 pairs read as Windows-1252, as the "AÃ±o" case shows.
    const Case cases[] = {
        {"[S]\r\nK=A\xC3\xB1o\r\n", QString::fromUtf8("Año")},
        {"\xEF\xBB\xBF[S]\r\nK=A\xC3\xB1o\r\n", QString::fromUtf8("Año")},  // with a byte-order mark
        {"\xEF\xBB\xBF[S]\r\nK=plain\r\n", "plain"},
        {"[S]\r\nK=A\xF1o\r\n", QString::fromUtf8("Año")},
        // One byte that is no UTF-8 makes the whole file Windows-1252.
        {"[S]\r\nK=A\xC3\xB1o\r\nX=\xF1\r\n", QString::fromUtf8("AÃ±o")},
        {"[S]\r\nK=/home/\xD0\x94\xD0\xBE\xD0\xBA/c.mdb\r\n", QString::fromUtf8("/home/Док/c.mdb")},
    };
    for (const Case& c : cases) {
        WriteFile(ini, c.bytes);
        EXPECT_EQ(Read("S", "K"), c.expected) << c.bytes.toStdString();
    }
}

TEST_F(IniFile, EveryValueWrittenReadsBackAsItWasAndAnAsciiFileStaysByteForByte) {
    const QString values[] = {
        QString::fromUtf8("/home/user/Документы/config.mdb"),
        QString::fromUtf8("/datos/Año/config.mdb"),
        QString::fromUtf8("/Ø/€/config.mdb"),
        QString::fromUtf8("/home/Ã±/x.mdb"),  // in Windows-1252 its bytes would look like UTF-8
        QString::fromUtf8("/srv/\U0001F4FB.mdb"),      // beyond the BMP
        "  blanks around  ",
        "\"quoted\"",
        "'single'",
        "",
    };
    const QByteArray starts[] = {
        QByteArray(),                                           // no file yet
        "[Other]\r\nk=v\r\n[STARTUP]\r\nLastOpenLog=log.mdb\r\n",  // ASCII
        "[Other]\r\nk=Espa\xF1\xD8l\r\n[STARTUP]\r\n",           // Windows-1252
        "\xEF\xBB\xBF[Other]\r\nk=Espa\xC3\xB1ol\r\n",            // UTF-8 with a mark
    };
    for (const QByteArray& start : starts) {
        for (const QString& value : values) {
            SCOPED_TRACE(start.toStdString() + " <- " + value.toStdString());
            QFile::remove(ini);
            // A null start means no file at all, so the write must create it.
            if (!start.isNull()) WriteFile(ini, start);
            // The [Other] value is read before the write so any change in its meaning is caught,
            // such as one from a changed file encoding.
            const QString other = Read("Other", "k");
            ASSERT_TRUE(ini::WritePrivateProfileString("STARTUP", "LastOpenConfig", value, ini));
            EXPECT_EQ(ini::LastError(), 0);
            EXPECT_EQ(Read("STARTUP", "LastOpenConfig"), value);
            EXPECT_EQ(Read("Other", "k"), other);  // the other lines mean what they meant
            // A byte-order mark is kept exactly when the file had one.
            EXPECT_EQ(ReadFile(ini).startsWith("\xEF\xBB\xBF"), start.startsWith("\xEF\xBB\xBF"));
        }
    }

    // Writing the value a key already holds leaves an ASCII file byte for byte as it was.
    const QByteArray ascii = "[STARTUP]\r\nLastOpenConfig=/old.mdb\r\n; note\r\n";
    WriteFile(ini, ascii);
    ASSERT_TRUE(ini::WritePrivateProfileString("STARTUP", "LastOpenConfig", "/old.mdb", ini));
    EXPECT_EQ(ReadFile(ini), ascii);
}

TEST_F(IniFile, AWindows1252FileBecomesUtf8OnlyWhenAValueNeedsIt) {
    WriteFile(ini, "[S]\r\nA=Espa\xF1ol\r\n");
    // "Año" fits Windows-1252, so ñ stays the single byte 0xF1.
    ASSERT_TRUE(ini::WritePrivateProfileString("S", "B", QString::fromUtf8("Año"), ini));
    EXPECT_EQ(ReadFile(ini), "[S]\r\nA=Espa\xF1ol\r\nB=A\xF1o\r\n");
    // Cyrillic does not fit Windows-1252, so the whole file is re-encoded as UTF-8. That includes
    // the ñ on line A, which becomes C3 B1.
    ASSERT_TRUE(ini::WritePrivateProfileString("S", "B", QString::fromUtf8("/home/Док"), ini));
    EXPECT_EQ(ReadFile(ini), "[S]\r\nA=Espa\xC3\xB1ol\r\nB=/home/\xD0\x94\xD0\xBE\xD0\xBA\r\n");
}

TEST_F(IniFile, AValueThatCannotBeStoredIsAnErrorAndChangesNothing) {
    const QByteArray before = "[STARTUP]\r\nK=/old\r\n";
    // A lone high surrogate has no encoding, so the value cannot be stored.
    const QString loneSurrogate = QString("/a") + QChar(0xD800) + "b";
    struct Case { QString section, key, value; };
    // Each case fails with EINVAL and leaves the file unchanged. Keys holding '=' or starting with
    // ';' would read back as a different key or as a comment.
    const Case cases[] = {
        {"STARTUP", "K", loneSurrogate},
        {"STARTUP", "a=b", "v"},   // read back as key "a"
        {"STARTUP", "; K", "v"},   // read back as a comment
    };
    for (const Case& c : cases) {
        WriteFile(ini, before);
        EXPECT_FALSE(ini::WritePrivateProfileString(c.section, c.key, c.value, ini)) << c.key.toStdString();
        EXPECT_EQ(ini::LastError(), EINVAL);
        EXPECT_EQ(ReadFile(ini), before);
    }
}

TEST_F(IniFile, AValueWithALineBreakIsRefused) {
    // A Linux file name may hold one; written as it stands it would add lines of its own.
    WriteFile(ini, "[STARTUP]\r\nK=/old\r\n");
    // This value would add a [STARTUP] line and a second K of its own. It is refused with EINVAL
    // and the file stays as it was.
    EXPECT_FALSE(ini::WritePrivateProfileString("STARTUP", "K", "/a\n[STARTUP]\nK=/b", ini));
    EXPECT_EQ(ini::LastError(), EINVAL);
    EXPECT_EQ(ReadFile(ini), "[STARTUP]\r\nK=/old\r\n");
}

}  // namespace
