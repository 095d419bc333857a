/*
 * Checks the autostart entry handling against a folder tree inside a QTemporaryDir. It covers
 * three things: AutoStartExec quoting and its round trip through ExecProgram, SetAutoStart writing
 * or removing the user's desktop entry, and IsAutoStart judging the user's file ahead of the
 * machine-wide ones, in their order. Each fixture test points TAutoStartPlaces at files in that
 * tree, so nothing outside it is touched. A TMessageScript in scope records each message shown and
 * takes its queued answers, so tests can check the text, caption, kind and buttons. Written user
 * entries are also run through desktop-file-validate.
 */
#include "shell/AutoStart.h"

#include "support/MessageScript.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

class AutoStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The user file and the two machine-wide files sit in separate subtrees, so a test can
        // block one folder by putting a plain file where it belongs without touching the others.
        places.UserFile = dir.filePath(QStringLiteral("home/autostart/vindera.desktop"));
        places.SystemFiles = {dir.filePath(QStringLiteral("etc1/autostart/vindera.desktop")),
                              dir.filePath(QStringLiteral("etc2/autostart/vindera.desktop"))};
        // A program path with a space in it, so every entry written by default needs quoting.
        places.Program = QStringLiteral("/opt/Vindera 2/bin/vindera");
    }

    // Parent folders are made first. A fatal assertion inside this void helper ends only the
    // helper, not the calling test.
    static void Write(const QString& fileName, const QByteArray& text) {
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    static QByteArray Read(const QString& fileName) {
        QFile file(fileName);
        // A missing or unreadable file reads as an empty array, which callers compare against
        // instead of failing here.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The exec text is taken verbatim, so callers pass either text already quoted by AutoStartExec
    // or a raw Exec value to test parsing. Hidden=true is appended only when asked for.
    static QByteArray Entry(const QString& exec, bool hidden = false) {
        return "[Desktop Entry]\nType=Application\nName=Vindera\nExec=" + exec.toUtf8() + "\n" +
               (hidden ? "Hidden=true\n" : "");
    }
    // The freedesktop validator's verdict on a file we wrote.
    static void ExpectValid(const QString& fileName) {
        // A missing validator fails the test rather than skipping it.
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        ASSERT_FALSE(validator.isEmpty()) << "desktop-file-utils is missing";
        QProcess process;
        process.start(validator, {fileName});
        // Waits at most 20 seconds for the validator to end.
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
        // Any output, even with exit code 0, also counts as a failure.
        EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
    }

    QTemporaryDir dir;
    TAutoStartPlaces places;
};

TEST(AutoStartExecLine, QuotesWhatAShellOrTheLauncherWouldTakeApart) {
    struct Case {
        const char* program;
        const char* exec;
    };
    // The whole path is always put in double quotes. A percent sign is doubled, and a double
    // quote, dollar sign, backtick or backslash gets a backslash before it.
    const Case cases[] = {
        {"/usr/bin/vindera", R"("/usr/bin/vindera")"},
        {"/opt/Vindera 2/vindera", R"("/opt/Vindera 2/vindera")"},
        {"/opt/100%/vindera", R"("/opt/100%%/vindera")"},
        {"/opt/a\"b/$HOME/`x`/back\\slash", R"("/opt/a\"b/\$HOME/\`x\`/back\\slash")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const QString exec = AutoStartExec(QString::fromUtf8(c.program));
        EXPECT_EQ(exec, QString::fromUtf8(c.exec));
        // ExecProgram must undo AutoStartExec exactly for every case.
        EXPECT_EQ(ExecProgram(exec), QString::fromUtf8(c.program));
    }
    // An unquoted program ends at the first space, so its arguments are dropped. An opening quote
    // with no closing one gives an empty result.
    EXPECT_EQ(ExecProgram(QStringLiteral("/usr/bin/vindera --minimized")),
              QStringLiteral("/usr/bin/vindera"));
    EXPECT_EQ(ExecProgram(QStringLiteral("\"/usr/bin/vindera")), QString());
}

TEST_F(AutoStartTest, SetWritesAValidUserEntryAndUnsetRemovesIt) {
    // The loop body removes what it wrote, so each program path starts with no user file.
    for (const char* program : {"/opt/Vindera 2/bin/vindera", "/opt/50% \"off\"/$x/vindera",
                                "/home/erika/Programme/vindera"}) {
        SCOPED_TRACE(program);
        places.Program = QString::fromUtf8(program);
        TMessageScript none;
        EXPECT_FALSE(IsAutoStart(places));
        EXPECT_TRUE(SetAutoStart(true, places, TMessageScript::Forwarder()));
        EXPECT_TRUE(IsAutoStart(places));
        // The validator must accept the entry even for the path with a percent sign, quotes and a
        // dollar sign.
        ExpectValid(places.UserFile);
        EXPECT_TRUE(SetAutoStart(false, places, TMessageScript::Forwarder()));
        EXPECT_FALSE(QFile::exists(places.UserFile));
        EXPECT_FALSE(IsAutoStart(places));
        // Nothing to remove is no failure.
        EXPECT_TRUE(SetAutoStart(false, places, TMessageScript::Forwarder()));
    }
}

TEST_F(AutoStartTest, OnlyThisVeryProgramCounts) {
    struct Case {
        const char* exec;
        bool hidden;
        bool set;
    };
    // Extra arguments after the exact quoted program still count as set. A Hidden entry, a path
    // differing only in letter case, an unquoted path, another program and an empty Exec do not.
    const Case cases[] = {
        {R"("/opt/Vindera 2/bin/vindera")", false, true},
        {R"("/opt/Vindera 2/bin/vindera" --egal)", false, true},
        {R"("/opt/Vindera 2/bin/vindera")", true, false},
        {R"("/opt/vindera 2/bin/vindera")", false, false}, // another case is another file
        {R"(/opt/Vindera\s2/bin/vindera)", false, false},  // unquoted: "/opt/Vindera" runs
        {R"("/usr/bin/vindera")", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        // Each case overwrites the same user file, so no case depends on an earlier one.
        Write(places.UserFile, Entry(QString::fromUtf8(c.exec), c.hidden));
        EXPECT_EQ(IsAutoStart(places), c.set);
    }
}

TEST_F(AutoStartTest, TheUsersFileOverridesTheMachinesAndNeverDeletesIt) {
    const QByteArray machine = Entry(AutoStartExec(places.Program));
    // An entry in the second machine-wide folder alone is enough to make IsAutoStart true.
    Write(places.SystemFiles[1], machine);
    EXPECT_TRUE(IsAutoStart(places));

    // Unset: the machine-wide file stays, the user's file hides it.
    TMessageScript none;
    // With a machine-wide entry present, unsetting writes a Hidden=true user entry instead of
    // touching the machine's file.
    EXPECT_TRUE(SetAutoStart(false, places, TMessageScript::Forwarder()));
    EXPECT_EQ(Read(places.SystemFiles[1]), machine);
    EXPECT_TRUE(Read(places.UserFile).contains("Hidden=true"));
    ExpectValid(places.UserFile);
    EXPECT_FALSE(IsAutoStart(places));

    // Setting again rewrites the user file without any Hidden key.
    EXPECT_TRUE(SetAutoStart(true, places, TMessageScript::Forwarder()));
    EXPECT_FALSE(Read(places.UserFile).contains("Hidden"));
    EXPECT_TRUE(IsAutoStart(places));

    // The first machine-wide folder wins over the second.
    QFile::remove(places.UserFile);
    // With the user file gone, the first folder's entry for another program decides, even though
    // the second folder's entry matches.
    Write(places.SystemFiles[0], Entry(QStringLiteral("/usr/bin/other")));
    EXPECT_FALSE(IsAutoStart(places));
}

TEST_F(AutoStartTest, AFolderThatCannotBeMadeIsAFailure) {
    // A file where the autostart folder belongs; as root, rights would not stop us.
    Write(dir.filePath(QStringLiteral("home/autostart")), "kein Ordner");
    TMessageScript messages;
    messages.AnswerOK();
    EXPECT_FALSE(SetAutoStart(true, places, TMessageScript::Forwarder()));
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Text, QStringLiteral("Kann Autostartwert nicht setzen 20"));
    EXPECT_EQ(messages.Last().Caption, QStringLiteral("Vindera"));
    EXPECT_EQ(messages.Last().Kind, mkError);
    EXPECT_EQ(messages.Last().Buttons, mbtOK);
}

TEST_F(AutoStartTest, HidingTheMachinesEntryCanFail) {
    Write(places.SystemFiles[0], Entry(AutoStartExec(places.Program)));
    // A folder where the user's file belongs: nothing can be written there.
    QDir().mkpath(places.UserFile + QStringLiteral("/voll"));
    // The folder is no entry: the machine-wide one holds.
    TMessageScript messages;
    messages.AnswerOK();
    // The message must end in a code other than 0, and the machine-wide file must still exist.
    EXPECT_FALSE(SetAutoStart(false, places, TMessageScript::Forwarder()));
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(
        messages.Last().Text.startsWith(QStringLiteral("Kann Autostarteintrag nicht löschen ")));
    EXPECT_NE(messages.Last().Text, QStringLiteral("Kann Autostarteintrag nicht löschen 0"));
    EXPECT_TRUE(QFile::exists(places.SystemFiles[0]));
}

TEST(AutoStartPlacesTest, FollowTheXdgFolders) {
    // The variables are restored before any expectation runs, so a failure cannot leave them
    // changed. XDG_CONFIG_DIRS is split on colons, keeping its order.
    const QByteArray savedHome = qgetenv("XDG_CONFIG_HOME");
    const QByteArray savedDirs = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_HOME", "/tmp/vindera-home-config");
    qputenv("XDG_CONFIG_DIRS", "/tmp/vindera-a:/tmp/vindera-b");
    const TAutoStartPlaces places = TAutoStartPlaces::Current();
    qputenv("XDG_CONFIG_HOME", savedHome);
    qputenv("XDG_CONFIG_DIRS", savedDirs);
    EXPECT_EQ(places.UserFile,
              QStringLiteral("/tmp/vindera-home-config/autostart/vindera.desktop"));
    EXPECT_EQ(places.SystemFiles, (QStringList{"/tmp/vindera-a/autostart/vindera.desktop",
                                               "/tmp/vindera-b/autostart/vindera.desktop"}));
}

} // namespace
