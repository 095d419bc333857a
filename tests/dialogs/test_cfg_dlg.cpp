/*
 * Exercises the settings dialog and the command that runs it through real Qt widgets under
 * GoogleTest, checking what the dialog shows for stored options, what OK writes back to the
 * options and the settings file, and what Cancel, Escape and close leave untouched. CfgTest builds
 * a temporary data folder, a settings file and a TSettingsCommand over shared options and
 * credentials. WireFakes swaps the command's hooks for lambdas that record each call in steps, and
 * Run installs RunDialog so a test's lambda can change controls and return the dialog's result.
 * The parameterised table feeds every stored-settings row through both the OK and the cancel test,
 * while the other tests cover step order, Enter, the data folder edit, the gateway host and the
 * control texts.
 */
#include "controls/HTTPLabel.h"
#include "dialogs/CfgDlg.h"
#include "mainwindow/SettingsCommand.h"
#include "shell/AppIdentity.h"
#include "shell/CredentialStore.h"
#include "shell/Options.h"
#include "shell/RegIni.h"
#include "shell/SettingsRules.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/TestApp.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

using namespace vindera;

namespace {

// No credential store here: the keyring run lives in its own test program.
const bool NoBus = [] {
    // The lambda runs while namespace constants are initialised, before any test starts, so every
    // credential store made later finds the session bus address pointing at a socket path that
    // does not exist.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vindera-no-bus");
    return true;
}();

// An unreadable or missing file yields an empty array, so a check such as contains("ProgramStyle")
// reads false instead of failing when nothing has been saved yet.
QByteArray ReadAll(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each field gets its own EXPECT rather than an ASSERT, so a run reports every differing field at
// once; fields not listed here are never compared.
void ExpectSameOptions(const TOptions& a, const TOptions& b) {
    EXPECT_EQ(a.ShowAsIcon, b.ShowAsIcon);
    EXPECT_EQ(a.DataPath, b.DataPath);
    EXPECT_EQ(a.DefaultCrypt, b.DefaultCrypt);
    EXPECT_EQ(a.CreateBAKFiles, b.CreateBAKFiles);
    EXPECT_EQ(a.AutoSave, b.AutoSave);
    EXPECT_EQ(a.LockIt, b.LockIt);
    EXPECT_EQ(a.LockTime, b.LockTime);
    EXPECT_EQ(a.ProgramStyle, b.ProgramStyle);
    EXPECT_EQ(a.CAPIMon, b.CAPIMon);
    EXPECT_EQ(a.ZirpelSettings.Username, b.ZirpelSettings.Username);
    EXPECT_EQ(a.ZirpelSettings.Password, b.ZirpelSettings.Password);
    EXPECT_EQ(a.ZirpelSettings.HTTPS, b.ZirpelSettings.HTTPS);
    EXPECT_EQ(a.ZirpelSettings.SMSType, b.ZirpelSettings.SMSType);
    EXPECT_EQ(a.ZirpelSettings.Host, b.ZirpelSettings.Host);
}

// The settings, their file and a command with recording fakes for the other parts.
class CfgTest : public ::testing::Test {
protected:
    // The data folder is created up front so the dialog's folder check on OK finds an existing
    // folder and shows no notice unless a test changes the path. The settings file is only named,
    // not written, which lets the cancel test assert that it never appears.
    void SetUp() override {
        TestApp();
        ASSERT_TRUE(dir.isValid());
        options.DataPath = dir.filePath(QStringLiteral("daten"));
        QDir().mkpath(options.DataPath);
        options.ZirpelSettings.Username = QStringLiteral("meier");
        options.ZirpelSettings.Password = QStringLiteral("geheim");
        options.ZirpelSettings.Host = QStringLiteral("sms.example.org");
        // The settings file lives inside the temporary folder, so every test starts without stored
        // settings and the folder removes it afterwards.
        settings = std::make_unique<TTheRegIniFile>(SettingsFile());
        // The command gets the test's options, settings and credentials, and the tests read
        // options and the file after Run to see what OK wrote.
        command = std::make_unique<TSettingsCommand>(options, *settings, credentials);
    }

    QString SettingsFile() const { return dir.filePath(QStringLiteral("Vindera.conf")); }

    // Fakes that note every call in steps.
    void WireFakes(bool capi = true) {
        // Every fake pushes a readable entry onto steps, so tests can compare the whole call order
        // as one vector.
        TCfgDlgHooks& hooks = command->Hooks();
        hooks.AutoStartEnabled = [this] { return autoStart; };
        hooks.SetAutoStart = [this](bool on) {
            steps.push_back(on ? "autostart on" : "autostart off");
            // On failure the fake shows its own error box and returns false without changing
            // autoStart, which lets a test check that the command goes on with the remaining
            // steps.
            if (autoStartFails) {
                ShowMessageBox(QStringLiteral("Autostart kaputt"), QString(), mkError, mbtOK);
                return false;
            }
            autoStart = on;
            return true;
        };
        // capi is captured by value because the hook outlives this call; the flag decides whether
        // the CAPI checkbox is enabled.
        hooks.CAPIAvailable = [capi] { return capi; };
        hooks.MonitorActive = [this] { return monitor; };
        hooks.SetMonitorActive = [this](bool on) {
            steps.push_back(on ? "monitor on" : "monitor off");
            monitor = on;
        };
        hooks.InfoWindowExists = [this] { return infoWindow; };
        // The entry records the style the options hold at that moment and whether the settings
        // file already contains ProgramStyle, so "style 7 unsaved" shows that the style is applied
        // after the options are copied back but before they are saved.
        command->ApplyStyle = [this] {
            steps.push_back(
                "style " + std::to_string(options.ProgramStyle) +
                (ReadAll(SettingsFile()).contains("ProgramStyle") ? " saved" : " unsaved"));
        };
    }

    // Runs the command; play changes the controls and returns the dialog's result.
    bool Run(const std::function<int(TCfgDlg&)>& play) {
        // play is captured by reference, so the hook is only valid during the Einstellungen1Click
        // call below; dialogs counts how often the dialog was actually opened.
        command->RunDialog = [&](TCfgDlg& dlg) {
            ++dialogs;
            return play(dlg);
        };
        // A null sender is passed, as for a menu click; the returned bool is what each test
        // asserts as accepted or not.
        return command->Einstellungen1Click(nullptr);
    }

    // Presses OK the way the user does and returns what the dialog ended with.
    static int PressOK(TCfgDlg& dlg) {
        // The dialog is shown first so the click goes through the button's real accept path; the
        // result is taken before hiding so it is what the click left behind.
        dlg.show();
        dlg.OKButton->click();
        const int result = dlg.result();
        dlg.hide();
        return dlg.isVisible() ? -1 : result;
    }

    // QTemporaryDir deletes the folder and everything the test wrote into it when the fixture is
    // destroyed.
    QTemporaryDir dir;
    TOptions options;
    TCredentialStore credentials;
    std::unique_ptr<TTheRegIniFile> settings;
    std::unique_ptr<TSettingsCommand> command;
    // Filled by the fakes in call order; tests clear it between runs when they compare a second
    // sequence.
    std::vector<std::string> steps;
    bool autoStart = false;
    bool autoStartFails = false;
    bool monitor = false;
    bool infoWindow = false;
    // Stays zero when the command refuses before building the dialog, as in the information window
    // test.
    int dialogs = 0;
};

// --- The table of stored settings: what the dialog shows and what OK keeps ---

struct OptionsRow {
    // The first six fields are the stored options and whether CAPI is available; the last three
    // are what the dialog is expected to show for them.
    int style;
    int crypt;
    bool lockIt;
    int lockTime;
    int smsType;
    bool capiPresent;
    const char* checkedStyle; // object name of the selected style button, or "" for none
    // The expected combo index; a crypt value outside the six entries, such as 9, is expected to
    // show index 0.
    int cryptIndex;
    // The expected spin box value, which differs from lockTime when the stored time is outside the
    // box's range of 30 to 3600, so 7200 shows as 3600.
    int lockShown;
};

// GoogleTest calls this overload to print a failing parameter, so failures name the row instead of
// dumping raw bytes; only the stored fields are printed.
void PrintTo(const OptionsRow& r, std::ostream* os) {
    *os << "style " << r.style << " crypt " << r.crypt << " lock " << r.lockIt << '/' << r.lockTime
        << " sms " << r.smsType << " capi " << r.capiPresent;
}

class CfgTableTest : public CfgTest, public ::testing::WithParamInterface<OptionsRow> {
protected:
    // CAPIMon is always stored as on, so the table checks that the box shows checked even when
    // CAPI is missing and that OK then clears it.
    void SetUp() override {
        CfgTest::SetUp();
        const OptionsRow& r = GetParam();
        options.ProgramStyle = static_cast<std::uint8_t>(r.style);
        options.DefaultCrypt = static_cast<std::uint8_t>(r.crypt);
        options.LockIt = r.lockIt;
        options.LockTime = r.lockTime;
        options.ZirpelSettings.SMSType = r.smsType;
        options.CAPIMon = true;
        WireFakes(r.capiPresent);
    }
};

// Opens the dialog for one table row, checks each control against the row, presses OK without
// touching anything and then checks both the options in memory and the options read back from the
// file.
TEST_P(CfgTableTest, DialogShowsTheSettingsAndOKWithoutChangesKeepsThem) {
    const OptionsRow& r = GetParam();
    const TOptions before = options;
    ASSERT_TRUE(Run([&](TCfgDlg& dlg) {
        EXPECT_EQ(dlg.Pages->currentIndex(), 0);
        // Exactly the button whose object name equals checkedStyle must be checked; for an empty
        // checkedStyle no button may be, as for styles 3 to 6 and 9.
        for (QAbstractButton* b : dlg.StyleGroup->buttons())
            EXPECT_EQ(b->isChecked(), b->objectName() == QLatin1String(r.checkedStyle))
                << b->objectName().toStdString();
        EXPECT_EQ(dlg.CryptCB->currentIndex(), r.cryptIndex);
        // The list fixes the order of the combo's items, so the index and the text must agree; row
        // crypt 9 expects index 0 and the text at position 0.
        EXPECT_EQ(
            dlg.CryptCB->currentText(),
            QStringList({"BlowFish", "TwoFish", "Cast128", "RC2", "RC5", "RC6"}).at(r.cryptIndex));
        EXPECT_EQ(dlg.LockChkBox->isChecked(), r.lockIt);
        EXPECT_EQ(dlg.LockTimeEdit->value(), r.lockShown);
        dlg.show();
        EXPECT_EQ(dlg.LockTimeEdit->isEnabled(), r.lockIt);
        EXPECT_EQ(dlg.Label3->isEnabled(), r.lockIt);
        EXPECT_EQ(dlg.ZirpelTypeRB1->isChecked(), r.smsType == 0);
        EXPECT_EQ(dlg.ZirpelTypeRB2->isChecked(), r.smsType != 0);
        EXPECT_EQ(dlg.CAPIMonChkBox->isEnabled(), r.capiPresent);
        EXPECT_TRUE(dlg.CAPIMonChkBox->isChecked());
        EXPECT_TRUE(dlg.AutoStartChkBox->isEnabled());
        return PressOK(dlg);
    }));

    // Only the values the dialog itself adjusted may differ after OK: for row {2, 2, false, 7200,
    // ...} the expected lock time becomes 3600, for crypt 9 the method becomes 0, and without CAPI
    // the monitor flag becomes false.
    TOptions expected = before;
    expected.DefaultCrypt = static_cast<std::uint8_t>(r.cryptIndex);
    expected.LockTime = r.lockShown;
    expected.CAPIMon = r.capiPresent;
    ExpectSameOptions(options, expected);

    TOptions stored;
    TCredentialStore session;
    TTheRegIniFile reader(SettingsFile());
    // The fresh options are loaded from the file the command just saved, with the same credential
    // store the command used.
    LoadOptions(stored, reader, credentials);
    stored.DataPath = options.DataPath; // LoadOptions reads the same text
    ExpectSameOptions(stored, expected);
    // The password entered in SetUp must not be written into the plain settings file.
    EXPECT_FALSE(ReadAll(SettingsFile()).contains("geheim")) << "password in the settings file";
    // monitor starts false and CAPIMon is stored as on, so the monitor is switched on by OK
    // exactly when CAPI is present.
    EXPECT_EQ(monitor, r.capiPresent);
}

// Changes every control, leaves the dialog in each of three ways without OK, and expects the
// options, the settings file, the fakes and the autostart state all untouched.
TEST_P(CfgTableTest, CancelEscapeAndCloseChangeNothing) {
    const TOptions before = options;
    // autoStart starts true so that the unchecked autostart box would show up as an "autostart
    // off" step if anything were applied.
    autoStart = true;
    const std::function<void(TCfgDlg&)> endings[] = {
        [](TCfgDlg& dlg) { dlg.CancelButton->click(); },
        [](TCfgDlg& dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); },
        [](TCfgDlg& dlg) { dlg.close(); },
    };
    for (const auto& end : endings) {
        EXPECT_FALSE(Run([&](TCfgDlg& dlg) {
            dlg.show();
            // Every control changed, then the dialog is left without OK.
            dlg.AutoStartChkBox->setChecked(false);
            dlg.ShowAsIconChkBox->toggle();
            dlg.LockChkBox->toggle();
            dlg.LockTimeEdit->setValue(600);
            dlg.CAPIMonChkBox->toggle();
            dlg.DataPathEdit->setText(QStringLiteral("/tmp"));
            dlg.CryptCB->setCurrentIndex(4);
            dlg.rbOffice2010black->setChecked(true);
            dlg.ZirpelPasswordEdit->setText(QStringLiteral("neu"));
            dlg.ZirpelHostEdit->setText(QStringLiteral("other.example.org"));
            end(dlg);
            EXPECT_FALSE(dlg.isVisible());
            // The dialog's own result is returned, so Run must report false for all three ways
            // out.
            return dlg.result();
        }));
    }
    ExpectSameOptions(options, before);
    // The file must not even exist, since nothing may be saved; on failure its content is printed.
    EXPECT_FALSE(QFile::exists(SettingsFile())) << ReadAll(SettingsFile()).constData();
    // The streamed message is only built when the check fails, which is when steps has at least
    // one entry, so front() is never called on an empty vector.
    EXPECT_TRUE(steps.empty()) << steps.front();
    EXPECT_TRUE(autoStart);
    EXPECT_FALSE(monitor);
}

// Styles 0, 1, 2 and 7 each select one named button and the others select none; crypt 9 falls back
// to index 0, and lock time 7200 is shown as 3600. Rows with capiPresent false check that the CAPI
// box is disabled and that OK clears the stored flag.
INSTANTIATE_TEST_SUITE_P(
    StoredSettings, CfgTableTest,
    ::testing::Values(OptionsRow{0, 0, true, 30, 0, true, "rbOffice2003blue", 0, 30},
                      OptionsRow{1, 1, true, 45, 1, false, "rbOffice2003silver", 1, 45},
                      OptionsRow{2, 2, false, 7200, 0, true, "rbStandard", 2, 3600},
                      OptionsRow{3, 3, true, 30, 1, true, "", 3, 30},
                      OptionsRow{4, 4, true, 30, 0, false, "", 4, 30},
                      OptionsRow{5, 5, true, 30, 0, true, "", 5, 30},
                      OptionsRow{6, 9, true, 30, 0, true, "", 0, 30},
                      OptionsRow{7, 0, true, 30, 0, true, "rbOffice2010black", 0, 30},
                      OptionsRow{9, 0, false, 30, 1, false, "", 0, 30}));

// --- The command's steps ---

TEST_F(CfgTest, OKRunsItsStepsInOrder) {
    // autoStart is true, so the dialog shows the autostart box checked and OK calls
    // SetAutoStart(true); one OK answer is queued for the data folder notice.
    WireFakes();
    autoStart = true;
    TScriptedMessages messages;
    messages.AnswerOK();
    // The autostart comes before the copy back; the monitor after the notice.
    command->Hooks().SetAutoStart = [this](bool on) {
        steps.push_back(std::string("autostart ") + (on ? "on" : "off") + ", style " +
                        std::to_string(options.ProgramStyle));
        return true;
    };
    command->Hooks().SetMonitorActive = [&](bool on) {
        // messages.Count() tells whether the notice has already been answered when the monitor is
        // switched.
        steps.push_back(std::string("monitor ") + (on ? "on" : "off") +
                        (messages.Count() == 1 ? " after the notice" : " before the notice"));
    };
    // The new folder does not exist yet; the folder check on OK creates it.
    const QString newFolder = dir.filePath(QStringLiteral("neu"));
    ASSERT_TRUE(Run([&](TCfgDlg& dlg) {
        dlg.CAPIMonChkBox->setChecked(true);
        dlg.rbOffice2010black->setChecked(true);
        dlg.DataPathEdit->setText(newFolder);
        return PressOK(dlg);
    }));
    // Expected order: autostart with the old options, then the new style applied before saving,
    // then the monitor after the notice.
    EXPECT_EQ(steps, (std::vector<std::string>{"autostart on, style 0", "style 7 unsaved",
                                               "monitor on after the notice"}));
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Kind, mkInformation);
    EXPECT_TRUE(messages.Last().Text.startsWith(
        QStringLiteral("Die Änderung des Datenordner wirkt sich erst beim Öffnen")));
    EXPECT_TRUE(QFileInfo(newFolder).isDir()) << "created when the edit was checked";
    EXPECT_EQ(options.DataPath, newFolder);
    // After the command finishes, the saved file holds the new style, unlike the "unsaved" seen
    // inside ApplyStyle.
    EXPECT_TRUE(ReadAll(SettingsFile()).contains("ProgramStyle=7"));
}

// The autostart fake fails and shows its own error, yet the lock time entered in the same dialog
// is still stored in memory and in the file.
TEST_F(CfgTest, AutostartFailureLeavesTheRestApplied) {
    WireFakes();
    autoStartFails = true;
    TScriptedMessages messages;
    messages.AnswerOK();
    ASSERT_TRUE(Run([&](TCfgDlg& dlg) {
        dlg.AutoStartChkBox->setChecked(true);
        dlg.LockTimeEdit->setValue(300);
        return PressOK(dlg);
    }));
    // Only the fake's message may appear: the command adds no message of its own for a failed
    // autostart.
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Autostart kaputt")});
    EXPECT_EQ(options.LockTime, 300);
    EXPECT_TRUE(ReadAll(SettingsFile()).contains("LockTime=300"));
    EXPECT_EQ(steps.front(), "autostart on");
}

// Without WireFakes the command's hooks stay as it sets them; the test expects the autostart and
// CAPI boxes disabled and unchecked where shown, and OK to clear the stored monitor flag.
TEST_F(CfgTest, WithoutTheOtherPartsTheirControlsAreOffAndOKLeavesThemAlone) {
    options.CAPIMon = true;
    ASSERT_TRUE(Run([&](TCfgDlg& dlg) {
        EXPECT_FALSE(dlg.AutoStartChkBox->isEnabled());
        EXPECT_FALSE(dlg.AutoStartChkBox->isChecked());
        EXPECT_FALSE(dlg.CAPIMonChkBox->isEnabled());
        return PressOK(dlg);
    }));
    EXPECT_FALSE(options.CAPIMon);
}

// The monitor is already on and CAPIMon stays on, so the first OK must not call SetMonitorActive;
// the second run unchecks the box, and the monitor must be switched off as the last step.
TEST_F(CfgTest, MonitorIsSwitchedOnlyWhenItsStateDiffers) {
    WireFakes();
    monitor = true;
    options.CAPIMon = true;
    ASSERT_TRUE(Run(PressOK));
    EXPECT_EQ(steps, (std::vector<std::string>{"autostart off", "style 0 unsaved"}));
    steps.clear();
    ASSERT_TRUE(Run([](TCfgDlg& dlg) {
        dlg.CAPIMonChkBox->setChecked(false);
        return PressOK(dlg);
    }));
    EXPECT_EQ(steps.back(), "monitor off");
    EXPECT_FALSE(monitor);
}

// With the information window open the command shows an error and returns false before building
// the dialog, so RunDialog is never called and no hook is touched.
TEST_F(CfgTest, OpenInformationWindowRefusesTheDialog) {
    WireFakes();
    infoWindow = true;
    TScriptedMessages messages;
    messages.AnswerOK();
    EXPECT_FALSE(Run(PressOK));
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(messages.Last().Text, QStringLiteral("Schließen Sie das Fenster Adressinformation!"));
    EXPECT_EQ(messages.Last().Kind, mkError);
    EXPECT_TRUE(steps.empty());
}

struct NoticeRow {
    const char* before; // relative to the test folder unless absolute or "~"; "" standard folder
    const char* after;
    bool notice;
};

// Each row stores one data path, types another and expects the notice only when they name
// different folders: a trailing slash or the same home-relative path is no change, and an empty
// field equals the standard folder from DefaultDataFolder().
TEST_F(CfgTest, DataFolderNoticeComesExactlyWhenTheFolderChanged) {
    const QString home = QDir::homePath();
    // The folder in the home directory must exist so the "~" rows pass the folder check; it is
    // removed after the loop.
    QDir().mkpath(home + QStringLiteral("/vindera-cfg-x"));
    const NoticeRow rows[] = {
        {"daten", "daten", false},
        {"daten", "daten/", false},
        {"~/vindera-cfg-x", "~/vindera-cfg-x/", false},
        {"", "", false},
        {"", "DEFAULT", false},
        {"daten", "anders", true},
        {"", "daten", true},
    };
    for (const NoticeRow& row : rows) {
        // Empty and "~" texts are kept as typed so the dialog's own home expansion is exercised;
        // "DEFAULT" becomes the standard folder, any other text a folder in the test directory.
        const auto resolve = [&](const char* text) {
            const QString t = QString::fromUtf8(text);
            if (t.isEmpty() || t.startsWith(QLatin1Char('~')))
                return t;
            if (t == QLatin1String("DEFAULT"))
                return DefaultDataFolder();
            return dir.filePath(t);
        };
        options.DataPath = resolve(row.before);
        TScriptedMessages messages;
        // An OK answer is queued only where a notice is expected, and the count below must match
        // exactly, so an extra notice fails the row.
        if (row.notice)
            messages.AnswerOK();
        ASSERT_TRUE(Run([&](TCfgDlg& dlg) {
            dlg.DataPathEdit->setText(resolve(row.after));
            return PressOK(dlg);
        })) << row.before
            << " -> " << row.after;
        EXPECT_EQ(messages.Count(), row.notice ? 1 : 0) << row.before << " -> " << row.after;
    }
    QDir(home + QStringLiteral("/vindera-cfg-x")).removeRecursively();
}

// --- Enter ---

TEST_F(CfgTest, EnterMovesOnOnTheFirstTwoPagesAndConfirmsOnTheSMSPage) {
    TCfgDlg dlg;
    // The dialog is filled directly, without the command, so only its own key handling is tested.
    dlg.Fill(options, true, false, true, false);
    dlg.show();
    // The window is made active because key clicks only reach a focused control in an active
    // window.
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    const std::pair<int, QWidget*> controls[] = {
        {0, dlg.AutoStartChkBox}, {0, dlg.ShowAsIconChkBox}, {0, dlg.LockChkBox},
        {0, dlg.LockTimeEdit},    {0, dlg.CAPIMonChkBox},    {1, dlg.DataPathEdit},
        {1, dlg.CryptCB},         {1, dlg.AutoSaveChkBox},   {1, dlg.CreateBAKCB},
    };
    // On the first two pages Return must keep the dialog open and move the focus off the control,
    // instead of pressing the default OK button.
    for (const auto& [page, control] : controls) {
        dlg.Pages->setCurrentIndex(page);
        control->setFocus();
        ASSERT_TRUE(control->hasFocus()) << control->objectName().toStdString();
        QTest::keyClick(control, Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible()) << control->objectName().toStdString();
        EXPECT_FALSE(control->hasFocus()) << control->objectName().toStdString();
    }
    // Return on the lock checkbox moved the focus but must not have toggled it.
    EXPECT_EQ(dlg.LockChkBox->isChecked(), options.LockIt) << "Enter toggled the box";

    // Page 3 holds the SMS fields, where Return confirms the dialog.
    dlg.Pages->setCurrentIndex(3);
    dlg.ZirpelUserNameEdit->setFocus();
    QTest::keyClick(dlg.ZirpelUserNameEdit, Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// The lock time controls follow the lock checkbox, and the spin box runs from 30 to 3600 in steps
// of 10, so one step up from 30 gives 40.
TEST_F(CfgTest, LockTimeFollowsTheLockBoxAndTheSpinBoxKeepsItsRange) {
    TCfgDlg dlg;
    options.LockIt = false;
    dlg.Fill(options, false, false, false, false);
    dlg.show();
    EXPECT_FALSE(dlg.LockTimeEdit->isEnabled());
    EXPECT_FALSE(dlg.Label3->isEnabled());
    dlg.LockChkBox->click();
    EXPECT_TRUE(dlg.LockTimeEdit->isEnabled());
    EXPECT_TRUE(dlg.Label3->isEnabled());
    EXPECT_TRUE(dlg.SecondsLabel->isEnabled());
    EXPECT_EQ(dlg.LockTimeEdit->minimum(), 30);
    EXPECT_EQ(dlg.LockTimeEdit->maximum(), 3600);
    EXPECT_EQ(dlg.LockTimeEdit->singleStep(), 10);
    dlg.LockTimeEdit->setValue(30);
    dlg.LockTimeEdit->stepUp();
    EXPECT_EQ(dlg.LockTimeEdit->value(), 40);
}

// --- The data folder edit ---

enum class FolderExpect { Kept, Warned, Refused };

struct FolderRow {
    const char* name;
    std::function<QString(const QString& base)> make; // the text typed, given a scratch folder
    FolderExpect expect;
    const char* message; // start of the message shown, or nullptr
};

// Runs each typed folder through DataPathEditExit: kept folders exist afterwards, warned folders
// are kept with a warning, refused folders clear the edit and show an error.
TEST_F(CfgTest, LeavingTheFolderEditChecksTheFolder) {
    // A regular file, so a path below it can never be created.
    QFile regular(dir.filePath(QStringLiteral("datei")));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    const QString readOnly = dir.filePath(QStringLiteral("nur-lesen"));
    QDir().mkpath(readOnly);
    // Without write permission for the owner, the folder exists but cannot be written to.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);

    const std::vector<FolderRow> rows = {
        {"existing", [](const QString& b) { return b + "/daten"; }, FolderExpect::Kept, nullptr},
        {"nested creatable", [](const QString& b) { return b + "/a/b/c"; }, FolderExpect::Kept,
         nullptr},
        {"below a regular file", [](const QString& b) { return b + "/datei/x"; },
         FolderExpect::Refused, "Der Datenordner existiert nicht!"},
        {"relative", [](const QString&) { return QStringLiteral("daten/x"); },
         FolderExpect::Refused, "Der Datenordner muss als vollständiger Pfad"},
        {"quotes", [](const QString& b) { return b + "/\"Adressen\""; }, FolderExpect::Kept,
         nullptr},
        {"trailing slash", [](const QString& b) { return b + "/mit/"; }, FolderExpect::Kept,
         nullptr},
        {"not writable", [=](const QString&) { return readOnly; }, FolderExpect::Warned,
         "In den Datenordner darf nicht geschrieben werden!"},
    };
    for (const FolderRow& row : rows) {
        // A process running as root can write despite the permissions, so the warning would not
        // appear.
        if (QString::fromLatin1(row.name) == QLatin1String("not writable") && ::geteuid() == 0)
            continue; // root may write anywhere
        TCfgDlg dlg;
        dlg.Fill(options, false, false, false, false);
        const QString typed = row.make(dir.path());
        dlg.DataPathEdit->setText(typed);
        TScriptedMessages messages;
        if (row.message)
            messages.AnswerOK();
        // The return value is whether the typed text was kept; a refusal also empties the edit.
        const bool kept = dlg.DataPathEditExit();
        EXPECT_EQ(kept, row.expect != FolderExpect::Refused) << row.name;
        if (row.message) {
            EXPECT_TRUE(messages.Last().Text.startsWith(QString::fromUtf8(row.message)))
                << row.name << ": " << messages.Last().Text.toStdString();
            EXPECT_EQ(messages.Last().Kind,
                      row.expect == FolderExpect::Warned ? mkWarning : mkError)
                << row.name;
        }
        // A refused text empties the edit; a kept one, including quotes and trailing slashes,
        // stays as typed and names a folder that now exists.
        if (row.expect == FolderExpect::Refused) {
            EXPECT_EQ(dlg.DataPathEdit->text(), QString()) << row.name;
        } else {
            EXPECT_EQ(dlg.DataPathEdit->text(), typed) << row.name;
            EXPECT_TRUE(QFileInfo(typed).isDir()) << row.name;
        }
    }
    // Write permission is restored so the temporary directory can delete the folder.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A leading "~" is replaced by the home directory, and the missing folders below it are created.
TEST_F(CfgTest, HomeFolderIsExpandedInTheEdit) {
    TCfgDlg dlg;
    dlg.Fill(options, false, false, false, false);
    dlg.DataPathEdit->setText(QStringLiteral("~/vindera-cfg-home/x"));
    EXPECT_TRUE(dlg.DataPathEditExit());
    EXPECT_EQ(dlg.DataPathEdit->text(), QDir::homePath() + QStringLiteral("/vindera-cfg-home/x"));
    EXPECT_TRUE(QFileInfo(dlg.DataPathEdit->text()).isDir());
    QDir(QDir::homePath() + QStringLiteral("/vindera-cfg-home")).removeRecursively();
}

// Two refusals and the standard folder notice are answered in turn, so three OK answers are
// queued.
TEST_F(CfgTest, RefusedFolderKeepsTheDialogOpenAndOKChecksAgain) {
    TScriptedMessages messages;
    messages.AnswerOK().AnswerOK().AnswerOK();
    ASSERT_TRUE(Run([&](TCfgDlg& dlg) {
        dlg.show();
        // Confirmed without leaving the edit: OK checks and stays open.
        dlg.DataPathEdit->setText(QStringLiteral("relativ"));
        // OK checks the folder itself even though the edit was never left, refuses the relative
        // path and switches to page 1, where the edit is.
        dlg.OKButton->click();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.Pages->currentIndex(), 1);
        // Refused on leaving the edit: the next OK stays open once more.
        QFile regular(dir.filePath(QStringLiteral("datei")));
        EXPECT_TRUE(regular.open(QIODevice::WriteOnly));
        regular.close();
        dlg.DataPathEdit->setText(dir.filePath(QStringLiteral("datei/x")));
        dlg.DataPathEditExit();
        // The edit is already empty after the refusal, yet this OK stays open without a further
        // message.
        dlg.OKButton->click();
        EXPECT_TRUE(dlg.isVisible());
        // Now empty: the standard folder.
        return PressOK(dlg);
    }));
    // Two refusals, then the notice: the standard folder is another folder.
    ASSERT_EQ(messages.Count(), 3);
    EXPECT_TRUE(messages.Texts()[0].startsWith(QStringLiteral("Der Datenordner muss")));
    EXPECT_EQ(messages.Texts()[1], QStringLiteral("Der Datenordner existiert nicht!"));
    EXPECT_TRUE(messages.Texts()[2].startsWith(QStringLiteral("Die Änderung des Datenordner")));
    EXPECT_EQ(options.DataPath, QString());
}

// The scripted dialogs answer the first request with a folder whose name holds quotes and cancel
// the second one.
TEST_F(CfgTest, BrowseButtonAsksThroughTheFolderDialogAndKeepsQuotes) {
    TScriptedFileDialogs dialogs;
    const QString chosen = dir.filePath(QStringLiteral("\"Meine\" Adressen"));
    QDir().mkpath(chosen);
    dialogs.Choose(chosen).Cancel();
    TCfgDlg dlg;
    dlg.Fill(options, false, false, false, false);
    dlg.DataPathButton->click();
    EXPECT_EQ(dialogs.Last().Caption,
              QStringLiteral("Wählen Sie einen Ordner, in dem die Passwortdateien abgelegt "
                             "werden sollen."));
    EXPECT_EQ(dialogs.Last().Kind, TFileDialogKind::Folder);
    // The folder dialog starts in the current data path and must ask for a folder, not a file.
    EXPECT_EQ(dialogs.Last().Start, options.DataPath);
    EXPECT_EQ(dlg.DataPathEdit->text(), chosen);
    dlg.DataPathButton->click(); // cancelled: the edit stays
    EXPECT_EQ(dlg.DataPathEdit->text(), chosen);
}

// --- The SMS page ---

TEST_F(CfgTest, GatewayHostIsCheckedOnOK) {
    // Checked rows: host names and IPv4 addresses with optional port, and bracketed IPv6; rejected
    // rows: empty text, a scheme, a path, a space, port 0 or above 65535, a leading hyphen, an
    // octet above 255, bad IPv6 digits and an empty label.
    struct {
        const char* host;
        bool valid;
    } rows[] = {{"sms.example.org", true},
                {"sms.example.org:8443", true},
                {"192.0.2.7", true},
                {"192.0.2.7:80", true},
                {"[2001:db8::1]:443", true},
                {"localhost", true},
                {"", false},
                {"http://sms.example.org", false},
                {"sms.example.org/x", false},
                {"sms example", false},
                {"host:0", false},
                {"host:70000", false},
                {"-bad.example", false},
                {"999.1.1.1", false},
                {"[zz::1]", false},
                {"a..b", false}};
    for (const auto& row : rows) {
        EXPECT_EQ(IsValidGatewayHost(QString::fromUtf8(row.host)), row.valid) << row.host;
    }
    TScriptedMessages messages;
    messages.AnswerOK();
    ASSERT_TRUE(Run([&](TCfgDlg& dlg) {
        dlg.show();
        dlg.ZirpelHostEdit->setText(QStringLiteral("http://x"));
        // An invalid host keeps the dialog open on page 3 with an error; the corrected host is
        // then accepted and saved as ZirpelHost.
        dlg.OKButton->click();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.Pages->currentIndex(), 3);
        dlg.ZirpelHostEdit->setText(QStringLiteral("sms.example.net:8443"));
        return PressOK(dlg);
    }));
    EXPECT_TRUE(messages.Last().Text.startsWith(
        QStringLiteral("Der Server des SMS-Gateways ist ungültig.")));
    EXPECT_EQ(options.ZirpelSettings.Host, QStringLiteral("sms.example.net:8443"));
    EXPECT_TRUE(ReadAll(SettingsFile()).contains("ZirpelHost=sms.example.net:8443"));
}

TEST_F(CfgTest, SMSPageLinksToTheGatewaysHomePageAndSaysWhereThePasswordIsKept) {
    TCfgDlg dlg;
    dlg.Fill(options, false, false, false, false);
    // The home page is built as an HTTPS URL from the host field with a fixed query, and the link
    // label follows it.
    EXPECT_EQ(dlg.GatewayHomePage(), QUrl(QStringLiteral("https://sms.example.org/?Src=Vdx")));
    EXPECT_EQ(dlg.ZirpelLinkLabel->Url(), QStringLiteral("https://sms.example.org/?Src=Vdx"));
    EXPECT_TRUE(dlg.ZirpelLinkLabel->isEnabled());
    // An invalid host empties the URL and disables the link; with plain text format the quote and
    // attribute in the host are never read as markup.
    dlg.ZirpelHostEdit->setText(QStringLiteral("evil\" onclick=x"));
    EXPECT_TRUE(dlg.GatewayHomePage().isEmpty());
    EXPECT_TRUE(dlg.ZirpelLinkLabel->Url().isEmpty());
    EXPECT_FALSE(dlg.ZirpelLinkLabel->isEnabled());
    EXPECT_EQ(dlg.ZirpelLinkLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(dlg.ZirpelPasswordEdit->echoMode(), QLineEdit::Password);
    // With the last Fill argument false the hint says the password is kept only for this session;
    // with it true the hint is hidden.
    EXPECT_FALSE(dlg.ZirpelPasswordHint->isHidden());
    EXPECT_TRUE(dlg.ZirpelPasswordHint->text().contains(QStringLiteral("nur für diese Sitzung")));
    dlg.Fill(options, false, false, false, true);
    EXPECT_TRUE(dlg.ZirpelPasswordHint->isHidden());
}

// An empty host field, or one holding DefaultZirpelHost with or without blanks, shows as empty
// with a grey placeholder, and OK stores DefaultGatewayHost() instead of reporting an error.
TEST_F(CfgTest, AnUnsetGatewayIsAnEmptyFieldWithAHintAndNoSignUpLink) {
    const QString none = QString::fromLatin1(DefaultZirpelHost);
    // This build's gateway, if it names one, is what an empty field stands for.
    const QString fallback = DefaultGatewayHost();
    const struct {
        const char* Name;
        QString Stored;
        QString Shown; // in the field
        QString Kept;  // after OK
    } cases[] = {
        {"stand-in for none", none, "", fallback},
        {"stand-in with blanks", " " + none + " ", "", fallback},
        {"empty", "", "", fallback},
        {"real host", "sms.example.net:8443", "sms.example.net:8443", "sms.example.net:8443"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        options.ZirpelSettings.Host = c.Stored;
        ASSERT_TRUE(Run([&](TCfgDlg& dlg) {
            EXPECT_EQ(dlg.ZirpelHostEdit->text(), c.Shown);
            EXPECT_FALSE(dlg.ZirpelHostEdit->placeholderText().isEmpty());
            // The hint is grey, as every placeholder of the desktop.
            EXPECT_NE(dlg.ZirpelHostEdit->palette().color(QPalette::PlaceholderText),
                      dlg.ZirpelHostEdit->palette().color(QPalette::Text));
            // A sign-up page only where the build knows the service's gateway.
            EXPECT_EQ(dlg.ZirpelLinkLabel->isHidden(), ProgramSmsGateway().isEmpty());
            const QLabel* note = dlg.findChild<QLabel*>(QStringLiteral("SMSNoteLabel"));
            EXPECT_EQ(note->text().endsWith(QStringLiteral("Webseite ein:")),
                      !ProgramSmsGateway().isEmpty());
            return PressOK(dlg); // an empty field is no error
        }));
        EXPECT_EQ(options.ZirpelSettings.Host, c.Kept);
        // A host counts as set only when it is neither empty nor DefaultZirpelHost.
        EXPECT_EQ(GatewayHostIsSet(options.ZirpelSettings.Host),
                  !c.Kept.isEmpty() && c.Kept != none);
    }
}

// --- Texts and names ---

TEST_F(CfgTest, ControlsCarryTheirTextsAndNames) {
    // The dialog is only constructed, never filled, so these texts come from its setup alone.
    TCfgDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Einstellungen"));
    QStringList pages;
    for (int i = 0; i < dlg.Pages->count(); ++i)
        pages << dlg.Pages->tabText(i);
    // An ampersand marks the mnemonic letter of each tab, and the four tabs appear in this order.
    EXPECT_EQ(pages, QStringList({"A&llgemein", "&Speichern", "St&yle", "SMS-&Versand"}));
    const std::pair<const char*, const char*> texts[] = {
        {"ShowAsIconChkBox", " Beim Programmstart als Sy&mbol neben der Uhr anzeigen."},
        {"LockChkBox", " &Zugriff automatisch sperren"},
        {"Label3", "Zeit der &Inaktivität"},
        {"SecondsLabel", "Sekunden"},
        {"SecurityLabel", " Sicherheit "},
        {"LockNoteLabel", "Die Sperrung wird nur ausgeführt, wenn das Hauptfenster geschlossen "
                          "(Symbol neben der Uhr)  und die Adressinformation nicht aktiv ist."},
        {"CAPIMonChkBox",
         "&Eingehende Anrufe melden (erfordert ISDN-Hardware und CAPI 2.0-Treiber)"},
        {"CryptLabel", "Verschlüsselung der Adressdateien, nach folgendem Ver&fahren:"},
        {"AutoSaveChkBox", " Automatisch beim &Beenden speichern"},
        {"CreateBAKCB",
         " Sicherungs&kopie (BAK-Datei) vor dem Speichern einer bestehenden Datei anlegen."},
        {"rbStandard", "S&tandard"},
        {"rbOffice2003blue", "Office 2003 &blau"},
        {"rbOffice2003silver", "Office 2003 s&ilber"},
        {"rbOffice2010black", "Office 2010 sch&warz"},
        {"ZirpelHTTPSChkBox", "Übermittlung per &HTTPS"},
        {"ZirpelTypeRB1", "SMS ohne Absen&der versenden"},
        {"ZirpelTypeRB2", "SMS mit &eigenen Absender versenden"},
        {"OKButton", "&OK"},
        {"CancelButton", "&Abbrechen"},
    };
    // The generic text property is read so labels, checkboxes, radio buttons and push buttons
    // compare the same way; leading spaces are part of the expected texts.
    for (const auto& [name, text] : texts) {
        QWidget* w = dlg.findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(w, nullptr) << name;
        const QVariant shown = w->property("text");
        EXPECT_EQ(shown.toString(), QString::fromUtf8(text)) << name;
    }
    // These controls only need to exist under their names, because their texts are not fixed.
    for (const char* name : {"AutoStartChkBox", "LockTimeEdit", "DataPathEdit", "CryptCB",
                             "ZirpelUserNameEdit", "ZirpelPasswordEdit", "ZirpelHostEdit"})
        EXPECT_NE(dlg.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    EXPECT_TRUE(dlg.AutoStartChkBox->text().contains(QStringLiteral("Anmeldung")));
    // The placeholder shows the standard folder, matching the rule that an empty data path means
    // that folder.
    EXPECT_EQ(dlg.DataPathEdit->placeholderText(), DefaultDataFolder());
    EXPECT_FALSE(dlg.CryptCB->toolTip().isEmpty());
}

} // namespace
