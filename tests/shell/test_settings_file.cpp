/*
 * Checks the settings component that keeps registry-style areas and sections in one INI-style
 * file: where writes land, how a hand-edited file is read, and how a file of the older form is
 * converted once. The SettingsFileTest fixture gives each test a fresh file name in its own
 * temporary directory, and Values reads that file back through QSettings in the component's own
 * format. Writing tests select a place with SetArea and then SetSection before each WStr, WInt or
 * WBool, and reading tests do the same before RStr, RInt or RBool. The conversion test derives its
 * expected values from the fixture with QSettings' IniFormat and SettingsFileKey, then feeds the
 * converted file through LoadOptions.
 */
#include "shell/CredentialStore.h"
#include "shell/Options.h"
#include "shell/RegIni.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// Area of the program's own key. Sections under it become groups of their own, while an area that
// adds a subkey to it becomes one group whose keys carry the section as a prefix.
const QString OptionsArea = QStringLiteral("\\Software\\Quendel Software\\Vdx\\");
// The macro is joined with the literal at compile time, so the build must define it as a string
// literal.
const QString Fixture = QStringLiteral(VINDERA_TEST_DATA "/shell/legacy_settings.conf");

// Builds the application object on the first call and keeps it for the rest of the process. argc
// and argv are static because QCoreApplication keeps referring to them while it lives.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "test_settings_file";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

QByteArray ReadAll(const QString& fileName) {
    QFile file(fileName);
    // A file that cannot be opened gives an empty array, which the conversion test uses to detect
    // a missing fixture.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& fileName, const QByteArray& content) {
    QFile file(fileName);
    // A failed ASSERT here returns from this helper only; the calling test goes on with the
    // failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object exists before the component or QSettings is used, and the
        // directory with the file in it goes away with the fixture.
        App();
        ASSERT_TRUE(dir.isValid());
        fileName = dir.filePath(QStringLiteral("Vindera.conf"));
    }

    // Every value of the file, keyed as the component addresses it.
    QSettings::SettingsMap Values() const {
        // Reads with the same format the component uses, so the map's keys match what
        // SettingsFileKey produces. Every value is turned into text because the expected maps hold
        // only texts.
        QSettings settings(fileName, SettingsFileFormat());
        QSettings::SettingsMap map;
        for (const QString& key : settings.allKeys())
            map.insert(key, settings.value(key).toString());
        return map;
    }

    QTemporaryDir dir;
    QString fileName;
};

TEST_F(SettingsFileTest, ValuesGoToOneGroupPerSectionOfTheProgramsKey) {
    // No file exists yet, so the component starts empty, and each SetArea or SetSection changes
    // where the following writes go.
    TTheRegIniFile reg(fileName);
    // A section directly under the area above the program's key ends up in the General group.
    reg.SetArea(QStringLiteral("\\Software\\"));
    reg.SetSection(QStringLiteral("Quendel Software"));
    reg.WStr(QStringLiteral("Vindera"), QStringLiteral("2.10"));
    reg.SetArea(OptionsArea);
    reg.SetSection(QStringLiteral("Options"));
    reg.WStr(QStringLiteral("DataPath"), QStringLiteral("/home/x/Adressen und Daten/"));
    reg.WInt(QStringLiteral("LockTime"), 45);
    reg.SetSection(QStringLiteral("AutoLogIn"));
    reg.WBool(QStringLiteral("AutoLogin"), true);
    reg.SetSection(QStringLiteral("Layout"));
    reg.WInt(QStringLiteral("Splitter"), 180);
    // Appending a subkey to the program's area moves the writes into a group named after that
    // subkey.
    reg.SetArea(OptionsArea + QStringLiteral("Window Positions\\"));
    reg.SetSection(QStringLiteral("MainWindowPosition"));
    reg.WInt(QStringLiteral("Left"), 12);

    // The file lists General first, then the other groups in alphabetical order with their keys
    // sorted. Booleans are written as 1, blanks inside a value stay unquoted, and the section
    // below a subkey becomes a backslash prefix of the key.
    EXPECT_EQ(QString::fromUtf8(ReadAll(fileName)),
              QStringLiteral("[General]\n"
                             "Vindera=2.10\n"
                             "\n"
                             "[AutoLogIn]\n"
                             "AutoLogin=1\n"
                             "\n"
                             "[Layout]\n"
                             "Splitter=180\n"
                             "\n"
                             "[Options]\n"
                             "DataPath=/home/x/Adressen und "
                             "Daten/\n"
                             "LockTime=45\n"
                             "\n"
                             "[Window Positions]\n"
                             "MainWindowPosition\\Left=12\n"));
}

TEST_F(SettingsFileTest, HandEditedFileIsReadLeniently) {
    // The file has CRLF line endings, semicolon and hash comment lines, blanks around keys and
    // values, and a line without an equals sign. It also has a quoted value with escapes, a plain
    // value with backslashes, and blanks inside group brackets.
    WriteAll(fileName, "; comment\r\n"
                       "# another\r\n"
                       "[Options]\r\n"
                       "  LockTime = 90 \r\n"
                       "not a value line\r\n"
                       "MenuFont=DejaVu Sans\r\n"
                       "Quoted=\"  blanks \\\"kept\\\"\\n\"\r\n"
                       "Plain=C:\\Daten\\n\r\n"
                       "[ Window Positions ]\r\n"
                       "MainWindowPosition\\Top=7\r\n");
    TTheRegIniFile reg(fileName);
    reg.SetArea(OptionsArea);
    reg.SetSection(QStringLiteral("Options"));
    // Blanks around both key and value are dropped, so "  LockTime = 90 " reads as 90.
    EXPECT_EQ(reg.RInt(QStringLiteral("LockTime"), 0), 90);
    EXPECT_EQ(reg.RStr(QStringLiteral("MenuFont")), QStringLiteral("DejaVu Sans"));
    // Inside quotes the blanks at both ends stay, backslash-quote becomes a quote, and backslash-n
    // becomes a newline.
    EXPECT_EQ(reg.RStr(QStringLiteral("Quoted")), QStringLiteral("  blanks \"kept\"\n"));
    // Backslashes outside quotes are the text itself.
    EXPECT_EQ(reg.RStr(QStringLiteral("Plain")), QStringLiteral("C:\\Daten\\n"));
    // "[ Window Positions ]" matches the group name written without the inner blanks.
    reg.SetArea(OptionsArea + QStringLiteral("Window Positions\\"));
    reg.SetSection(QStringLiteral("MainWindowPosition"));
    EXPECT_EQ(reg.RInt(QStringLiteral("Top"), 0), 7);
}

TEST_F(SettingsFileTest, FileOfTheOlderFormIsRewrittenOnceAndKeepsEveryValue) {
    // The conversion rewrites the file in place, so it works on a copy in the temporary directory.
    WriteAll(fileName, ReadAll(Fixture));
    ASSERT_FALSE(ReadAll(fileName).isEmpty()) << "fixture missing";

    // What the older file says, read as it was written (QSettings' own INI format).
    QSettings::SettingsMap expected;
    {
        // A separate copy in another directory is read here, so QSettings never touches the
        // fixture or the file under test.
        QTemporaryDir other;
        const QString copy = other.filePath(QStringLiteral("old.ini"));
        QFile::copy(Fixture, copy);
        QSettings old(copy, QSettings::IniFormat);
        for (const QString& key : old.allKeys()) {
            // Each key is split at its last slash into path and name. For example, "A/B/Name"
            // becomes SettingsFileKey("A\\B", "Name"), while a key with no slash is kept as it is.
            const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
            const QString path = slash < 0 ? QString() : key.left(slash);
            const QVariant value = old.value(key);
            // IniFormat reads an unquoted value containing a comma as a string list; joining with
            // ", " gives back the text the converted file holds.
            const QString text = value.typeId() == QMetaType::QStringList
                                     ? value.toStringList().join(QStringLiteral(", "))
                                     : value.toString();
            expected.insert(slash < 0 ? key
                                      : SettingsFileKey(QString(path).replace(QLatin1Char('/'),
                                                                              QLatin1Char('\\')),
                                                        key.mid(slash + 1)),
                            text);
        }
    }
    // Guards the comparison below, since a changed or unread fixture would otherwise let an empty
    // or shorter map match.
    ASSERT_EQ(expected.size(), 31);

    // Constructing the component is enough to convert the file; nothing else runs before the file
    // is read again.
    TTheRegIniFile reg(fileName);
    const QByteArray migrated = ReadAll(fileName);
    EXPECT_EQ(Values(), expected);
    for (const char* group :
         {"[General]", "[Options]", "[AutoLogIn]", "[Layout]", "[Window Positions]"})
        EXPECT_TRUE(migrated.contains(group)) << group << "\n" << migrated.constData();
    // Neither the old registry path nor a group named after its first part may remain.
    EXPECT_FALSE(migrated.contains("Quendel")) << migrated.constData();
    EXPECT_FALSE(migrated.contains("[Software]")) << migrated.constData();
    EXPECT_TRUE(migrated.contains("\nDataPath=/home/jürgen/Adressen und Daten/\n"))
        << migrated.constData();
    // A value containing a comma is written as one plain text, not as a list.
    EXPECT_TRUE(migrated.contains("\nZirpelUsername=meier, hans\n")) << migrated.constData();
    EXPECT_TRUE(migrated.contains("\nMainWindowPosition\\Height=440\n")) << migrated.constData();

    // The component reads the values where the program looks for them.
    reg.SetArea(OptionsArea);
    reg.SetSection(QStringLiteral("AutoLogIn"));
    EXPECT_TRUE(reg.RBool(QStringLiteral("AutoLogin"), false));
    // The literal is split because a hex escape takes every hex digit after it, and the letter e
    // would otherwise join the escape.
    EXPECT_EQ(reg.RStr(QStringLiteral("AutoLoginId"), QByteArray()), QByteArray("Stra\xdf"
                                                                                "e"));
    reg.SetSection(QStringLiteral("Layout"));
    EXPECT_EQ(reg.RInt(QStringLiteral("Splitter"), 0), 212);
    reg.SetArea(OptionsArea + QStringLiteral("Window Positions\\"));
    reg.SetSection(QStringLiteral("QuickAccessWindowPosition"));
    // Negative numbers come through the conversion unchanged.
    EXPECT_EQ(reg.RInt(QStringLiteral("Left"), 0), -5);

    TCredentialStore credentials;
    TOptions options;
    // Fills the options from the converted file through the component, with the credential store
    // passed alongside.
    LoadOptions(options, reg, credentials);
    EXPECT_EQ(options.LastUserName, QStringLiteral("Jürgen"));
    EXPECT_EQ(options.MenuFont, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(options.ProgramStyle, 7);
    EXPECT_FALSE(options.ShowAsIcon);
    EXPECT_EQ(options.DataPath, QStringLiteral("/home/jürgen/Adressen und Daten/"));
    EXPECT_EQ(options.DefaultCrypt, 3);
    EXPECT_FALSE(options.CreateBAKFiles);
    EXPECT_FALSE(options.AutoSave);
    EXPECT_EQ(options.LockTime, 120);
    EXPECT_EQ(options.HotKey2, 0);
    EXPECT_EQ(options.ZirpelSettings.Username, QStringLiteral("meier, hans"));
    EXPECT_EQ(options.ZirpelSettings.Host, QStringLiteral("sms.example.org:8443"));
    EXPECT_EQ(options.ZirpelSettings.SMSType, 1);
    EXPECT_TRUE(options.CAPIMon);

    // Once only: a second component leaves the new file as it is.
    const QByteArray afterLoad = ReadAll(fileName);
    TTheRegIniFile again(fileName);
    EXPECT_EQ(ReadAll(fileName), afterLoad);
    // Returns false when the file is not of the older form.
    EXPECT_FALSE(MigrateLegacySettingsFile(fileName));
}

// Neither a group named Software nor a value text that resembles the old key path makes the file
// count as the older form. Nothing is converted, and the bytes stay the same after a component is
// built.
TEST_F(SettingsFileTest, FileOfTheCurrentFormIsNeverTakenForTheOlderOne) {
    // A group of the new form that happens to be called "Software" and a value text that
    // looks like an old key name.
    const QByteArray content = "[Options]\n"
                               "Note=Quendel%20Software\\Vdx\n"
                               "\n"
                               "[Software]\n"
                               "Other\\Key=1\n";
    WriteAll(fileName, content);
    EXPECT_FALSE(MigrateLegacySettingsFile(fileName));
    TTheRegIniFile reg(fileName);
    EXPECT_EQ(ReadAll(fileName), content);
}

} // namespace
