/*
 * Tests the settings component that reads and writes registry-style values, addressed by an area
 * and a section, in an INI-format file. Each result is checked through a separate QSettings on the
 * same file, so only what reached the disk counts. The fixture gives every test a fresh file in a
 * temporary folder and sets the options area and section. It also installs a RecordingPresenter
 * through SetComplaints, so error boxes are counted instead of shown, and TearDown puts the
 * previous presenter back. The suites cover parsing of stored numbers and Booleans, text
 * round-trips, how area and section become a group, refused calls, write failures, batched updates
 * and two components sharing one file.
 */
#include "shell/Message.h"
#include "shell/RegIni.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

using namespace vindera;

namespace {

// With this area and the section Options, values land in the group Options at the file's top
// level, since this area prefix itself maps to no group.
const QString OptionsArea = QStringLiteral("\\Software\\Quendel Software\\Vdx\\");
const QString OptionsGroup = QStringLiteral("Options/");

class RecordingPresenter : public TMessagePresenter {
public:
    // Records every request and answers OK, so a caller waiting on the box goes on as if the user
    // had confirmed it.
    int Present(const TMessageRequest& request) override {
        Shown.push_back(request);
        return mrOK;
    }
    std::vector<TMessageRequest> Shown;
};

class RegIniTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The subfolder does not exist yet, so the first successful write has to create it, and a
        // test can check that refused calls leave no file behind.
        fileName = dir.filePath(QStringLiteral("Vindera/Vindera.conf"));
        reg = std::make_unique<TTheRegIniFile>(fileName);
        reg->SetArea(OptionsArea);
        reg->SetSection(QStringLiteral("Options"));
        // SetComplaints returns the presenter it replaces; TearDown restores it, so later tests
        // see the original again.
        previous = TTheRegIniFile::SetComplaints(&presenter);
    }
    void TearDown() override { TTheRegIniFile::SetComplaints(previous); }

    // What another reader of the file sees, independent of the component.
    QVariant Stored(const QString& key) const {
        // A new QSettings on each call reads the file as it is on disk at that moment, with no
        // state shared with the component.
        QSettings settings(fileName, SettingsFileFormat());
        return settings.value(key);
    }
    bool Contains(const QString& key) const {
        QSettings settings(fileName, SettingsFileFormat());
        return settings.contains(key);
    }
    void Store(const QString& key, const QString& value) const {
        QSettings settings(fileName, SettingsFileFormat());
        settings.setValue(key, value);
    }
    QByteArray RawFile() const {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString fileName;
    std::unique_ptr<TTheRegIniFile> reg;
    RecordingPresenter presenter;
    TMessagePresenter* previous = nullptr;
};

TEST(RegIniDefaults, FileLivesUnderTheUsersConfigFolder) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // The variable is saved here and put back at the end so that other tests see the real
    // configuration folder. A failed EXPECT does not stop the test, so the restore still runs.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    EXPECT_EQ(TTheRegIniFile::DefaultFileName(),
              config.path() + QStringLiteral("/Vindera/Vindera.conf"));
    TTheRegIniFile reg;
    EXPECT_EQ(reg.FileName(), config.path() + QStringLiteral("/Vindera/Vindera.conf"));
    qputenv("XDG_CONFIG_HOME", saved);
}

// --- Reading numbers and Booleans: one row per stored text ---

// The error columns say what the getters without a default tell apart: 1 the value is absent,
// 2 it is there but no number, 0 anything else.
struct ReadCase {
    std::optional<const char*> stored; // nullopt: the value is absent
    int intValue;
    int intError;
    bool boolValue;
    int boolError;
};

// Absent gives 1. An empty text gives 0, although RInt falls back to its default. Otherwise the
// presence of Int's optional decides: a stored "0" gives 0 because a value is there, while "abc"
// gives 2.
int IntError(TTheRegIniFile& reg, const QString& what) {
    const std::optional<QString> text = reg.Str(what);
    if (!text)
        return 1;
    return text->isEmpty() || reg.Int(what) ? 0 : 2;
}

// A text that is no number gives the default without being told apart.
int BoolError(TTheRegIniFile& reg, const QString& what) {
    // Only absence is told apart here; a text such as "yes" reads as present and gives code 0.
    return reg.Str(what) ? 0 : 1;
}

// Lets gtest name a failing row by its stored text instead of dumping the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    if (c.stored)
        *os << '"' << *c.stored << '"';
    else
        *os << "absent";
}

class RegIniReadTest : public RegIniTest, public ::testing::WithParamInterface<ReadCase> {};

// RInt with default 42 and RBool with default true, so that a default is told from a reading.
TEST_P(RegIniReadTest, IntAndBoolFollowTheStoredText) {
    const ReadCase& c = GetParam();
    if (c.stored)
        Store(OptionsGroup + QStringLiteral("Value"), QString::fromUtf8(*c.stored));

    // Writing another key before each read checks that the component's own write neither drops nor
    // overwrites the value stored from outside.
    EXPECT_TRUE(reg->WStr(QStringLiteral("Other"), QStringLiteral("x"))); // a write in between
    EXPECT_EQ(reg->RInt(QStringLiteral("Value"), 42), c.intValue);
    EXPECT_EQ(IntError(*reg, QStringLiteral("Value")), c.intError) << "RInt";

    EXPECT_TRUE(reg->WStr(QStringLiteral("Other"), QStringLiteral("x")));
    // Per the table, a number reads true only as the exact text "1": "01", " 1" and "2" give
    // false. Empty or non-numeric text gives the default.
    EXPECT_EQ(reg->RBool(QStringLiteral("Value"), true), c.boolValue);
    EXPECT_EQ(BoolError(*reg, QStringLiteral("Value")), c.boolError) << "RBool";

    EXPECT_TRUE(presenter.Shown.empty());
}

// A leading space or sign is accepted ("+3" is 3, " 7" is 7), but a trailing space, a fraction,
// hex or a lone "-" is no number. The range is exactly int: "2147483647" reads as INT_MAX, while
// "2147483648" gives the default with code 2.
INSTANTIATE_TEST_SUITE_P(
    StoredTexts, RegIniReadTest,
    ::testing::Values(ReadCase{std::nullopt, 42, 1, true, 1}, ReadCase{"", 42, 0, true, 0},
                      ReadCase{"1", 1, 0, true, 0}, ReadCase{"0", 0, 0, false, 0},
                      ReadCase{"2", 2, 0, false, 0}, ReadCase{"01", 1, 0, false, 0},
                      ReadCase{"yes", 42, 2, true, 0}, ReadCase{"abc", 42, 2, true, 0},
                      ReadCase{"true", 42, 2, true, 0}, ReadCase{"-5", -5, 0, false, 0},
                      ReadCase{"+3", 3, 0, false, 0}, ReadCase{" 7", 7, 0, false, 0},
                      ReadCase{" 1", 1, 0, false, 0}, ReadCase{"7 ", 42, 2, true, 0},
                      ReadCase{"1.5", 42, 2, true, 0}, ReadCase{"0x10", 42, 2, true, 0},
                      ReadCase{"-", 42, 2, true, 0}, ReadCase{"2147483647", INT_MAX, 0, false, 0},
                      ReadCase{"-2147483648", INT_MIN, 0, false, 0},
                      ReadCase{"2147483648", 42, 2, true, 0},
                      ReadCase{"-2147483649", 42, 2, true, 0},
                      ReadCase{"99999999999999999999", 42, 2, true, 0}));

// --- Texts ---

TEST_F(RegIniTest, AbsentTextGivesTheDefaultOrNothing) {
    // RStr falls back to its default only for an absent value. An empty stored text is present and
    // comes back empty, and Str returns an optional holding that empty text rather than nullopt.
    EXPECT_EQ(reg->RStr(QStringLiteral("Missing"), QStringLiteral("Tahoma")),
              QStringLiteral("Tahoma"));
    EXPECT_EQ(reg->Str(QStringLiteral("Missing")), std::nullopt);
    Store(OptionsGroup + QStringLiteral("Empty"), QString());
    EXPECT_EQ(reg->RStr(QStringLiteral("Empty"), QStringLiteral("Tahoma")), QString());
    EXPECT_EQ(reg->Str(QStringLiteral("Empty")), std::optional<QString>(QString()));
}

TEST_F(RegIniTest, TextsSurviveTheFileUnchanged) {
    // Each text contains something INI syntax or QSettings could alter: quotes, commas and
    // semicolons, outer spaces, the @Variant( prefix, backslashes, control characters, a leading #
    // and a very long line.
    const QString texts[] = {
        QStringLiteral("Müller, Köln; \"Straße\" = 5"),
        QStringLiteral("  leading and trailing  "),
        QStringLiteral("@Variant(not one)"),
        QStringLiteral("back\\slash/and/slash"),
        QStringLiteral("line\nbreak\ttab"),
        QStringLiteral("#not a comment"),
        QString(5000, QLatin1Char('x')) + QStringLiteral("end"),
    };
    for (const QString& text : texts) {
        EXPECT_TRUE(reg->WStr(QStringLiteral("Text"), text));
        // A second component reads each text from the file itself, so a copy kept only in reg's
        // memory would not pass.
        TTheRegIniFile other(fileName);
        other.SetArea(OptionsArea);
        other.SetSection(QStringLiteral("Options"));
        EXPECT_EQ(other.RStr(QStringLiteral("Text"), QString()), text);
        EXPECT_EQ(Stored(OptionsGroup + QStringLiteral("Text")).toString(), text);
    }
}

TEST_F(RegIniTest, TextEndsAtItsFirstNullCharacter) {
    // The text is stored from outside with an embedded null character; RStr returns only the part
    // before it.
    Store(OptionsGroup + QStringLiteral("Text"),
          QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd"));
    EXPECT_EQ(reg->RStr(QStringLiteral("Text"), QString()), QStringLiteral("ab"));
}

TEST_F(RegIniTest, NumbersAndBooleansAreWrittenAsText) {
    reg->WInt(QStringLiteral("LockTime"), 45);
    reg->WInt(QStringLiteral("Negative"), -7);
    reg->WBool(QStringLiteral("On"), true);
    reg->WBool(QStringLiteral("Off"), false);
    // The stored QVariant is a string, not an int, so other readers see text; Booleans become 1
    // and 0.
    EXPECT_EQ(Stored(OptionsGroup + QStringLiteral("LockTime")), QVariant(QStringLiteral("45")));
    EXPECT_EQ(Stored(OptionsGroup + QStringLiteral("Negative")), QVariant(QStringLiteral("-7")));
    EXPECT_EQ(Stored(OptionsGroup + QStringLiteral("On")), QVariant(QStringLiteral("1")));
    EXPECT_EQ(Stored(OptionsGroup + QStringLiteral("Off")), QVariant(QStringLiteral("0")));

    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    EXPECT_TRUE(raw.contains("LockTime=45")) << raw.constData();
    EXPECT_TRUE(raw.contains("On=1")) << raw.constData();
    EXPECT_TRUE(raw.contains("Off=0")) << raw.constData();
}

TEST_F(RegIniTest, EightBitTextIsStoredAsTheAnsiCharactersItStandsFor) {
    // The byte-array overloads keep the bytes as characters in the file, as the expected string
    // shows. RStr with a byte-array default turns them back into the same bytes.
    const QByteArray bytes("Stra\xdf"
                           "e \x80 QUJD+/=");
    reg->WStr(QStringLiteral("AutoLoginId"), bytes);
    EXPECT_EQ(Stored(OptionsGroup + QStringLiteral("AutoLoginId")).toString(),
              QStringLiteral("Straße € QUJD+/="));
    EXPECT_EQ(reg->RStr(QStringLiteral("AutoLoginId"), QByteArray("default")), bytes);
    EXPECT_TRUE(reg->Str(QStringLiteral("AutoLoginId")).has_value());
    EXPECT_EQ(reg->RStr(QStringLiteral("Missing"), QByteArray("default")), QByteArray("default"));
    EXPECT_EQ(reg->Str(QStringLiteral("Missing")), std::nullopt);
}

TEST_F(RegIniTest, DeleteValueRemovesOnlyThatValue) {
    reg->WStr(QStringLiteral("Gone"), QStringLiteral("1"));
    reg->WStr(QStringLiteral("Kept"), QStringLiteral("2"));
    EXPECT_TRUE(reg->DeleteValue(QStringLiteral("Gone")));
    EXPECT_FALSE(Contains(OptionsGroup + QStringLiteral("Gone")));
    EXPECT_EQ(reg->RStr(QStringLiteral("Kept"), QString()), QStringLiteral("2"));
    // Deleting a value that was never there still counts as success.
    EXPECT_TRUE(reg->DeleteValue(QStringLiteral("NeverThere")));
}

// --- Key paths ---

struct PathCase {
    const char* area;
    const char* section;
    const char* keyPath;
    const char* key; // where another reader of the file finds the value "Left"
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.area << '|' << c.section;
}

class RegIniPathTest : public RegIniTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(RegIniPathTest, AreaAndSectionMakeTheGroup) {
    // KeyPath is the area without its outer backslashes, joined to the section by a backslash. In
    // the file, a path along the options area up to that area maps to the top level, a deeper one
    // keeps its remainder as groups, and any other path keeps its whole length. For example, the
    // Window Positions area with section MainWindowPosition stores Left under Window
    // Positions/MainWindowPosition.
    const PathCase& c = GetParam();
    reg->SetArea(QString::fromUtf8(c.area));
    reg->SetSection(QString::fromUtf8(c.section));
    EXPECT_EQ(reg->KeyPath(), QString::fromUtf8(c.keyPath));
    EXPECT_TRUE(reg->WInt(QStringLiteral("Left"), 17));
    EXPECT_EQ(Stored(QString::fromUtf8(c.key)).toString(), QStringLiteral("17"));

    // A second component on the same file, as the window positions use it.
    TTheRegIniFile other(fileName);
    other.SetArea(QString::fromUtf8(c.area));
    other.SetSection(QString::fromUtf8(c.section));
    EXPECT_EQ(other.RInt(QStringLiteral("Left"), 0), 17);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RegIniPathTest,
    ::testing::Values(
        PathCase{"\\Software\\", "Quendel Software", "Software\\Quendel Software", "Left"},
        PathCase{"Software", "Quendel Software", "Software\\Quendel Software", "Left"},
        PathCase{"\\Software\\Quendel Software\\Vdx\\", "Layout",
                 "Software\\Quendel Software\\Vdx\\Layout", "Layout/Left"},
        PathCase{"\\Software\\Quendel Software\\Vdx\\Window Positions\\", "MainWindowPosition",
                 "Software\\Quendel Software\\Vdx\\Window Positions\\MainWindowPosition",
                 "Window Positions/MainWindowPosition/Left"},
        PathCase{"\\Software\\Other\\", "Key", "Software\\Other\\Key", "Software/Other/Key/Left"},
        PathCase{"\\", "Top", "Top", "Top/Left"}));

TEST_F(RegIniTest, SectionsDoNotSeeEachOthersValues) {
    reg->WStr(QStringLiteral("Splitter"), QStringLiteral("150"));
    reg->SetSection(QStringLiteral("Layout"));
    // The value written under Options is not found after switching to Layout, so RInt falls back
    // to 99.
    EXPECT_EQ(reg->RInt(QStringLiteral("Splitter"), 99), 99);
    EXPECT_EQ(reg->Str(QStringLiteral("Splitter")), std::nullopt);
}

// --- Missing Area or Section ---

TEST_F(RegIniTest, MissingAreaOrSectionIsReportedAndNothingHappens) {
    const struct {
        const char* area;
        const char* section;
    } cases[] = {{"", "Options"}, {"\\Software\\", ""}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.area) + "|" + c.section);
        // Counts start from zero for each case.
        presenter.Shown.clear();
        reg->SetArea(OptionsArea);
        reg->SetSection(QStringLiteral("Options"));
        // A read with both names set shows no box and creates no file, so the counts below come
        // only from the empty names.
        ASSERT_EQ(reg->Str(QStringLiteral("Absent")), std::nullopt);

        // Each refused call shows its box at once.
        reg->SetArea(QString::fromUtf8(c.area));
        reg->SetSection(QString::fromUtf8(c.section));
        EXPECT_EQ(reg->RStr(QStringLiteral("X"), QStringLiteral("def")), QStringLiteral("def"));
        EXPECT_EQ(presenter.Shown.size(), 1u);
        EXPECT_EQ(reg->RInt(QStringLiteral("X"), 7), 7);
        EXPECT_EQ(presenter.Shown.size(), 2u);
        EXPECT_TRUE(reg->RBool(QStringLiteral("X"), true));
        EXPECT_EQ(presenter.Shown.size(), 3u);
        // A refused write returns false and shows the same box as a refused read: one box per
        // call.
        EXPECT_FALSE(reg->WStr(QStringLiteral("Written"), QStringLiteral("1")))
            << "nothing was written";

        ASSERT_EQ(presenter.Shown.size(), 4u);
        for (const TMessageRequest& shown : presenter.Shown) {
            EXPECT_EQ(shown.Text, QStringLiteral("Bitte Area und Section angeben."));
            EXPECT_EQ(shown.Kind, mkError);
            EXPECT_EQ(shown.Buttons, mbtOK);
        }
        // Neither the valid read nor the refused calls may create the file.
        EXPECT_FALSE(QFile::exists(fileName)) << "nothing may be written";
    }
}

// --- Write failures ---

TEST_F(RegIniTest, WriteFailureIsReturnedAndLeavesTheValueAsItWas) {
    // The folder of the file cannot be made: a plain file stands where it should be.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TTheRegIniFile broken(blocker + QStringLiteral("/Vindera.conf"));
    broken.SetArea(OptionsArea);
    broken.SetSection(QStringLiteral("Options"));

    EXPECT_FALSE(broken.WStr(QStringLiteral("LastUserName"), QStringLiteral("anna")));
    EXPECT_FALSE(broken.WInt(QStringLiteral("LockTime"), 30));
    // A failed write keeps no value in memory either, so reads give the default and Str gives
    // nullopt.
    EXPECT_EQ(broken.RStr(QStringLiteral("LastUserName"), QStringLiteral("def")),
              QStringLiteral("def"));
    EXPECT_EQ(broken.Str(QStringLiteral("LastUserName")), std::nullopt);
    EXPECT_TRUE(presenter.Shown.empty()) << "write failures are not reported";

    // The presenter and the fixture's working file are unaffected by the broken component.
    EXPECT_TRUE(reg->WStr(QStringLiteral("LastUserName"), QStringLiteral("anna")));
}

// --- One file, read once, written once per update ---

TEST_F(RegIniTest, WritesOfAnUpdateGoOutTogether) {
    ASSERT_TRUE(reg->WStr(QStringLiteral("Gone"), QStringLiteral("1")));
    const QByteArray before = RawFile();
    {
        // Until the outermost TUpdate commits, writes and deletes stay in memory; a nested
        // update's Commit returns true without touching the file.
        TTheRegIniFile::TUpdate update(*reg);
        EXPECT_TRUE(reg->WStr(QStringLiteral("Name"), QStringLiteral("anna")));
        EXPECT_TRUE(reg->WInt(QStringLiteral("LockTime"), 45));
        EXPECT_TRUE(reg->DeleteValue(QStringLiteral("Gone")));
        {
            TTheRegIniFile::TUpdate inner(*reg);
            EXPECT_TRUE(reg->WBool(QStringLiteral("On"), true));
            EXPECT_TRUE(inner.Commit()) << "the outer update writes";
        }
        // Held back, yet the component reads what it was told.
        EXPECT_EQ(RawFile(), before);
        // Reads during the update see the pending values, including the deletion of Gone.
        EXPECT_EQ(reg->RStr(QStringLiteral("Name")), QStringLiteral("anna"));
        EXPECT_EQ(reg->Int(QStringLiteral("LockTime")), 45);
        EXPECT_EQ(reg->Str(QStringLiteral("Gone")), std::nullopt);
        EXPECT_EQ(reg->Bool(QStringLiteral("On")), true);
        EXPECT_TRUE(update.Commit());
    }
    // All changes go out in one write: keys in sorted order, and Gone removed.
    EXPECT_EQ(RawFile(), QByteArray("[Options]\n"
                                    "LockTime=45\n"
                                    "Name=anna\n"
                                    "On=1\n"));
}

TEST_F(RegIniTest, FailedUpdateLeavesEveryValueAsItWas) {
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TTheRegIniFile broken(blocker + QStringLiteral("/Vindera.conf"));
    broken.SetArea(OptionsArea);
    broken.SetSection(QStringLiteral("Options"));
    // The writes are made while the update is open, so nothing reaches the disk before Commit.
    TTheRegIniFile::TUpdate update(broken);
    broken.WStr(QStringLiteral("LastUserName"), QStringLiteral("anna"));
    broken.WInt(QStringLiteral("LockTime"), 45);
    // A failed Commit discards the pending values and keeps returning false when called again.
    EXPECT_FALSE(update.Commit());
    EXPECT_FALSE(update.Commit()) << "asked again, the answer stays";
    EXPECT_EQ(broken.Str(QStringLiteral("LastUserName")), std::nullopt);
    EXPECT_EQ(broken.Str(QStringLiteral("LockTime")), std::nullopt);
}

TEST_F(RegIniTest, ComponentsOnOneFileKeepEachOthersValues) {
    ASSERT_TRUE(reg->WStr(QStringLiteral("First"), QStringLiteral("1")));
    TTheRegIniFile other(fileName);
    other.SetArea(OptionsArea);
    other.SetSection(QStringLiteral("Options"));
    ASSERT_TRUE(other.WStr(QStringLiteral("Second"), QStringLiteral("2")));
    // The file was replaced behind reg's back: its next read and write take that in.
    EXPECT_EQ(reg->RStr(QStringLiteral("Second")), QStringLiteral("2"));
    ASSERT_TRUE(other.WStr(QStringLiteral("Second"), QStringLiteral("3")));
    // reg last saw Second as 2. Its write has to start from the file as other left it, or Second=3
    // would be lost.
    ASSERT_TRUE(reg->WStr(QStringLiteral("Third"), QStringLiteral("4")));
    EXPECT_EQ(RawFile(), QByteArray("[Options]\n"
                                    "First=1\n"
                                    "Second=3\n"
                                    "Third=4\n"));
    // The reverse holds too: other reads the value reg wrote after it.
    EXPECT_EQ(other.RStr(QStringLiteral("Third")), QStringLiteral("4"));
}

} // namespace
