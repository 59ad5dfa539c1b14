/*
 * A PromptScript, while it lives, answers MsgBox, ShowOpen and ShowFolder calls from a queue of
 * steps taken in order. It records every prompt it sees and throws UnscriptedPrompt for one it
 * cannot answer. An optional fallback answers once the queue is empty, and a script made later
 * takes over from an earlier one until it is destroyed. The detail helpers are tested on their
 * own: building a QMessageBox from a Message, turning old filter strings into Qt filters, and
 * adding a default extension.
 */
#include "tests/support/promptscript.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace prompt;

namespace {

// One file-open description shared by several tests. Its default extension lets a scripted bare
// name resolve to an existing .mdb file. Its flags reach the record unchanged, and flag 4096 makes
// a missing file unacceptable.
FileDialog OpenConfig() {
    FileDialog d;
    d.title = "Select the configuration file to use";
    d.flags = 6148;
    d.filter = "Database files (*.mdb)|*.mdb";
    d.defaultExtension = ".mdb";
    return d;
}

TEST(PromptScript, AnswersPromptsInOrderAndRecordsThem) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.file("config.mdb"), "");
    PromptScript script;
    // Steps are used one per prompt, in the order the prompts appear.
    script.Answer(Yes).ChooseFile(dir.file("config")).CancelFile().Answer(Cancel);

    EXPECT_EQ(MsgBox("Retry?", YesNo, Question, "Warning !", Default2), Yes);
    EXPECT_EQ(ShowOpen(OpenConfig()), dir.file("config.mdb"));  // the default extension is added
    // CancelFile makes the open dialog return nullopt.
    EXPECT_EQ(ShowOpen(OpenConfig()), std::nullopt);
    EXPECT_EQ(MsgBox("Go on?", OKCancel, Exclamation, "T"), Cancel);

    // Exhausted means every queued step was used. Texts lists each prompt's text, with a file
    // dialog giving its title.
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(script.Texts(), QStringList({"Retry?", "Select the configuration file to use",
                                           "Select the configuration file to use", "Go on?"}));
    const Recorded& first = script.Prompts().at(0);
    EXPECT_FALSE(first.isFileDialog);
    EXPECT_EQ(first.message.buttons, YesNo);
    EXPECT_EQ(first.message.icon, Question);
    EXPECT_EQ(first.message.title, "Warning !");
    EXPECT_EQ(first.message.defaultButton, Default2);
    EXPECT_TRUE(script.Prompts().at(1).isFileDialog);
    EXPECT_EQ(script.Prompts().at(1).fileDialog.flags, 6148);
}

TEST(PromptScript, APromptTheScriptDoesNotCoverThrows) {
    {
        // A script with no steps throws for every prompt.
        PromptScript empty;
        EXPECT_THROW(MsgBox("Unexpected", OKOnly, Critical, "T"), UnscriptedPrompt);
        EXPECT_THROW(ShowOpen(OpenConfig()), UnscriptedPrompt);
        EXPECT_EQ(empty.Prompts().size(), 2u);  // still recorded, for the failure message
    }
    {
        PromptScript wrongKind;
        // An answer meant for a message does not satisfy a file dialog. The dialog throws, and the
        // step stays queued for the next message box.
        wrongKind.Answer(OK);
        EXPECT_THROW(ShowOpen(OpenConfig()), UnscriptedPrompt);
        EXPECT_EQ(MsgBox("Then this", OKOnly, Critical, "T"), OK);  // the step waited for its box
    }
    {
        PromptScript notAButton;
        // An answer must be one of the box's buttons: Cancel is not on an OKOnly box, and Ignore
        // is not on a YesNo box.
        notAButton.Answer(Cancel).Answer(Ignore);
        EXPECT_THROW(MsgBox("Only OK", OKOnly, Critical, "T"), UnscriptedPrompt);
        EXPECT_THROW(MsgBox("Yes or no", YesNo, Question, "T"), UnscriptedPrompt);
    }
    {
        PromptScript impossibleFile;
        impossibleFile.ChooseFile("/no/such/config.mdb");  // flag 4096: the dialog would refuse it
        EXPECT_THROW(ShowOpen(OpenConfig()), UnscriptedPrompt);
    }
}

TEST(PromptScript, TheFallbackAnswersOnceTheQueueIsEmpty) {
    PromptScript script;
    // The fallback gets each prompt's record and returns the answer as text. Either a button name
    // such as "No" or the button's number works, and nullopt for a file dialog acts as a cancel.
    // The first prompt still takes the queued Yes.
    script.Answer(Yes).Fallback([](const Recorded& p) -> std::optional<QString> {
        if (p.isFileDialog) return std::nullopt;
        return p.message.text.startsWith("Retry") ? QString("No") : QString::number(OK);
    });
    EXPECT_EQ(MsgBox("Retry 1", YesNo, Question, "T"), Yes);
    EXPECT_EQ(MsgBox("Retry 2", YesNo, Question, "T"), No);
    EXPECT_EQ(MsgBox("Done", OKOnly, Information, "T"), OK);
    EXPECT_EQ(ShowOpen(OpenConfig()), std::nullopt);
    // Prompts answered by the fallback are recorded as well.
    EXPECT_EQ(script.Prompts().size(), 4u);
}

TEST(PromptScript, AnInnerScriptHandsBackToTheOuterOne) {
    PromptScript outer;
    outer.Answer(No);
    {
        PromptScript inner;
        inner.Answer(Yes);
        // Constructing a script makes it current. Destroying it hands back to the outer script,
        // which records only the prompts it answered itself.
        EXPECT_EQ(PromptScript::Current(), &inner);
        EXPECT_EQ(MsgBox("inner", YesNo, Question, "T"), Yes);
    }
    EXPECT_EQ(MsgBox("outer", YesNo, Question, "T"), No);
    EXPECT_EQ(outer.Texts(), QStringList{"outer"});
}

TEST(PromptMessageBox, HasTheButtonsDefaultAndEscapeOfTheOldCall) {
    struct Case { Buttons buttons; DefaultButton def; QMessageBox::StandardButtons qt; QMessageBox::StandardButton
                  defaultButton, escape; };
    using B = QMessageBox;
    // Default3 on a box with one button falls back to that button. Escape goes to Cancel when the
    // box has one, and otherwise to Abort or No.
    const Case cases[] = {
        {OKOnly, Default1, B::Ok, B::Ok, B::Ok},
        {OKOnly, Default3, B::Ok, B::Ok, B::Ok},  // no third button: the first
        {OKCancel, Default2, B::Ok | B::Cancel, B::Cancel, B::Cancel},
        {AbortRetryIgnore, Default2, B::Abort | B::Retry | B::Ignore, B::Retry, B::Abort},
        {YesNoCancel, Default3, B::Yes | B::No | B::Cancel, B::Cancel, B::Cancel},
        {YesNo, Default1, B::Yes | B::No, B::Yes, B::No},
    };
    for (const Case& c : cases) {
        Message m;
        m.text = "Line 1\r\n<b>Line 2</b>";
        m.buttons = c.buttons;
        m.defaultButton = c.def;
        m.icon = Exclamation;
        m.title = "Warning !";
        // The box is only built, never shown. "\r\n" becomes "\n", and because the format is plain
        // text the tags stay as written. Exclamation maps to Qt's Warning icon.
        auto box = detail::CreateMessageBox(m);
        SCOPED_TRACE(int(c.buttons));
        EXPECT_EQ(box->standardButtons(), c.qt);
        EXPECT_EQ(box->defaultButton(), box->button(c.defaultButton));
        EXPECT_EQ(box->escapeButton(), box->button(c.escape));
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->windowTitle(), "Warning !");
        EXPECT_EQ(box->text(), "Line 1\n<b>Line 2</b>");
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_FALSE(box->isVisible());
    }
}

TEST(PromptFileDialog, OldFiltersBecomeQtFilters) {
    // Each "name|pattern" pair becomes one Qt filter. The pattern list, with ';' turned into
    // spaces and "*.*" into "*", replaces any bracketed list in the name or is appended to it. An
    // empty string gives no filters.
    EXPECT_EQ(detail::QtFilters("Database files (*.mdb)|*.mdb"), QStringList{"Database files (*.mdb)"});
    EXPECT_EQ(detail::QtFilters("Pictures|*.jpg;*.gif|All files (*.*)|*.*"),
              QStringList({"Pictures (*.jpg *.gif)", "All files (*)"}));
    EXPECT_EQ(detail::QtFilters(""), QStringList{});
}

TEST(PromptFileDialog, TheDefaultExtensionGoesOnANameWithoutOne) {
    struct Case { const char* path; const char* ext; const char* expected; };
    // The extension is added with or without its dot. A name that already has an extension, or an
    // empty extension, leaves the path alone, and a dot in a folder name does not count.
    const Case cases[] = {
        {"/data/config", ".mdb", "/data/config.mdb"},
        {"/data/config", "mdb", "/data/config.mdb"},
        {"/data/config.old", ".mdb", "/data/config.old"},
        {"/da.ta/config", ".mdb", "/da.ta/config.mdb"},
        {"/data/config", "", "/data/config"},
    };
    for (const Case& c : cases) EXPECT_EQ(detail::WithDefaultExtension(c.path, c.ext), c.expected) << c.path;
}

}  // namespace

namespace {

// ShowFolder is answered by the same ChooseFile and CancelFile steps. It is recorded as a file
// dialog with the folder flag, the title and the initial folder. Only an existing folder is
// accepted: a file or a missing path throws.
TEST(PromptFolderDialog, IsScriptedAsAFileDialogAndGivesOnlyAnExistingFolder) {
    testsupport::TempDir dir;
    QDir().mkpath(dir.file("cd/CALLBK"));
    testsupport::WriteFile(dir.file("fichero"), "x");
    PromptScript script;
    script.ChooseFile(dir.file("cd")).CancelFile().ChooseFile(dir.file("fichero")).ChooseFile(dir.file("no/hay"));
    EXPECT_EQ(ShowFolder("Choose the folder", dir.file("cd/CALLBK")), dir.file("cd"));
    EXPECT_EQ(ShowFolder("Choose the folder", ""), std::nullopt);
    // The chooser could not have given these.
    EXPECT_THROW(ShowFolder("Choose the folder", ""), UnscriptedPrompt);
    EXPECT_THROW(ShowFolder("Choose the folder", ""), UnscriptedPrompt);

    const Recorded& first = script.Prompts().at(0);
    EXPECT_TRUE(first.isFileDialog);
    EXPECT_TRUE(first.fileDialog.folder);
    EXPECT_EQ(first.fileDialog.title, "Choose the folder");
    EXPECT_EQ(first.fileDialog.initialFolder, dir.file("cd/CALLBK"));
}

}  // namespace
