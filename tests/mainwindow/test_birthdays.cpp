// Birthdays in the running program: the list dialog, the reminder at the tray icon with
// the lock, the card it opens, and the calendar export from the menu.

#include "dialogs/BirthdayDlg.h"
#include "dialogs/Login.h"
#include "dialogs/LoginDlg.h"
#include "mainwindow/BirthdayCommands.h"
#include "mainwindow/BookController.h"
#include "mainwindow/InfoWindowController.h"
#include "mainwindow/MainUnit.h"
#include "mainwindow/SessionController.h"
#include "mainwindow/WindowLifecycle.h"
#include "model/DateTime.h"
#include "session/AccessLock.h"
#include "session/BirthdayReminder.h"
#include "session/Session.h"
#include "shell/RegIni.h"
#include "support/FakeTray.h"
#include "support/QtPrint.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/TestApp.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <deque>

using namespace vindera;

namespace {

// Converts a calendar day to the TDateTime that address entries store as a birthday; in SetUp a
// plain 0 is used for a person without one, and Otto, set that way, appears in no message, list or
// export below.
TDateTime Day(int year, int month, int day) {
    return QDateToDateTime(QDate(year, month, day));
}

// Collects the text of every column of one top-level row, so a whole row can be compared to a
// QStringList at once; callers assert the row count first, because the row is read without a
// check.
QStringList Row(const QTreeWidget& list, int row) {
    QStringList texts;
    for (int column = 0; column < list.columnCount(); ++column)
        texts << list.topLevelItem(row)->text(column);
    return texts;
}

// Press, release, and the second press as a double click, as the user's mouse sends them.
void DoubleClickRow(QTreeWidget& list, int row) {
    // The click lands on the centre of the row's visual rectangle, which only has a useful
    // position once the dialog is shown and exposed; both callers wait for that before calling
    // this.
    const QPoint at = list.visualItemRect(list.topLevelItem(row)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
}

// With today 13.12.2026, rows are sorted by date and then by shown name. Änne comes before Erika,
// so names are not ordered by raw code points, where Ä (U+00C4) would follow E. Lea has no first
// name, so she shows as "Ohnejahr".
TEST(BirthdayDlg, TheNextDaysByDateThenNameAndADoubleClickChoosesTheRow) {
    TestApp();
    TAddressEntry erika, max, lea, anna;
    erika.FirstName = QStringLiteral("Erika");
    erika.LastName = QStringLiteral("Mustermann");
    max.FirstName = QStringLiteral("Max");
    max.LastName = QStringLiteral("Mustermann");
    lea.LastName = QStringLiteral("Ohnejahr");
    anna.FirstName = QStringLiteral("Änne");
    anna.LastName = QStringLiteral("Zeta");
    const QDate today(2026, 12, 13);
    // Judging by the rows, each entry carries the day, the number of days until it (2 becomes "2
    // Tage", 0 becomes "heute") and the age (0 leaves the age column empty); the trailing true is
    // the starting state of the remind box.
    TBirthdayDlg dialog({{&erika, today.addDays(2), 2, 46},
                         {&max, today, 0, 50},
                         {&lea, today.addDays(2), 2, 0},
                         {&anna, today.addDays(2), 2, 30}},
                        true);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Geburtstage"));
    EXPECT_EQ(dialog.Caption()->text(), QStringLiteral("&Geburtstage der nächsten 30 Tage:"));
    QTreeWidget& list = *dialog.List();
    EXPECT_EQ(list.headerItem()->text(0), QStringLiteral("Datum"));
    ASSERT_EQ(list.topLevelItemCount(), 4);
    EXPECT_EQ(Row(list, 0), (QStringList{"So., 13.12.", "Max Mustermann", "50", "heute"}));
    EXPECT_EQ(Row(list, 1), (QStringList{"Di., 15.12.", "Änne Zeta", "30", "2 Tage"}));
    EXPECT_EQ(Row(list, 2), (QStringList{"Di., 15.12.", "Erika Mustermann", "46", "2 Tage"}));
    EXPECT_EQ(Row(list, 3), (QStringList{"Di., 15.12.", "Ohnejahr", "", "2 Tage"}));
    // One day gives "morgen", so the last column has three forms: today, tomorrow, and a count of
    // days.
    EXPECT_EQ(DaysUntilText(1), QStringLiteral("morgen"));
    EXPECT_TRUE(dialog.RemindBox()->isChecked());

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Row 2 is Erika after sorting, not the order she was passed in; the double click both chooses
    // her and accepts the dialog.
    DoubleClickRow(list, 2);
    EXPECT_EQ(dialog.Chosen(), &erika);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // An empty list switches the caption to the "niemand" sentence, and a click on the unchecked
    // box reports true through remindChanged; with no row double-clicked, Chosen stays null.
    TBirthdayDlg empty({}, false);
    EXPECT_EQ(empty.Caption()->text(),
              QStringLiteral("In den nächsten 30 Tagen hat niemand &Geburtstag."));
    EXPECT_FALSE(empty.RemindBox()->isChecked());
    bool remind = false;
    QObject::connect(&empty, &TBirthdayDlg::remindChanged, [&](bool on) { remind = on; });
    empty.RemindBox()->click();
    EXPECT_TRUE(remind);
    EXPECT_EQ(empty.Chosen(), nullptr);
}

// The program after a login on a settable day, with a tray icon the test holds.
class BirthdaysTest : public ::testing::Test {
protected:
    // The clock reads the fixture's now through this, so a test can move the time before any
    // check. The login dialog and the unlock prompt are scripted, and the book with three people
    // is written to erika.Vdx before ResetProjectOptions, so the login that LogIn runs finds those
    // people in the file.
    void SetUp() override {
        ASSERT_TRUE(data.isValid() && config.isValid());
        // Any later change to now is seen at once by everything that asks TClock for the time.
        TClock::Set([this] { return now; });
        // The controller takes ownership of the tray; the raw pointer stays valid for as long as
        // the controller lives.
        auto owned = std::make_unique<TFakeTray>();
        tray = owned.get();
        controller = std::make_unique<TSessionController>(main, config.filePath("Vindera.conf"),
                                                          std::move(owned));
        controller->Options().DataPath = data.path();
        controller->Options().AutoSave = false;
        controller->Login().RunDialog = [](TLoginDlg& dlg) {
            dlg.UserNameEdit()->setText(QStringLiteral("erika"));
            dlg.PasswordEdit()->setText(QStringLiteral("pw"));
            return int(QDialog::Accepted);
        };
        // Each unlock prompt consumes one scripted answer: a null QString refuses, and any other
        // string is entered as the password. A prompt with no answer left fails the test and
        // refuses.
        controller->Lock().Hooks.AskPassword = [this](QString& password) {
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected unlock dialog";
                return TUnlockAnswer::Cancel;
            }
            password = answers.front();
            answers.pop_front();
            return password.isNull() ? TUnlockAnswer::Cancel : TUnlockAnswer::Ok;
        };
        TProjectOptions& book = controller->ProjectOptions();
        SetNewBookDefaults(book);
        book.UserName = QStringLiteral("erika");
        book.Password = QStringLiteral("pw");
        book.FileName = data.filePath("erika.Vdx");
        const struct {
            const char *first, *last;
            TDateTime birthday;
        } people[] = {{"Max", "Mustermann", Day(1976, 12, 14)},
                      {"Otto", "Ohnetag", 0},
                      {"Erika", "Mustermann", Day(1980, 12, 13)}};
        for (const auto& person : people) {
            TAddressEntry& entry = book.AddressList->Add();
            entry.FirstName = QString::fromUtf8(person.first);
            entry.LastName = QString::fromUtf8(person.last);
            entry.Birthday = person.birthday;
        }
        // A message helper with no answers is in scope while saving, so the save is expected to go
        // through without a message box.
        TScriptedMessages none;
        ASSERT_TRUE(controller->Session().SaveAddressFile());
        ResetProjectOptions(book);
    }
    // The controller is destroyed first, while the clock still points at this fixture's now; the
    // clock is cleared afterwards so no later test calls into a destroyed fixture.
    void TearDown() override {
        controller.reset();
        TClock::Set(nullptr);
    }

    void LogIn() {
        ASSERT_TRUE(controller->Login().Login(false));
        controller->Lifecycle().StartShown(false);
    }
    TBirthdayCommands& Birthdays() { return controller->Birthdays(); }
    TAccessLock& Lock() { return controller->Lock(); }
    TInfoWindowController& Info() { return controller->Book().Info(); }
    // Gives "Last First" of the card shown by the info window, or an empty string when there is no
    // window or it is hidden.
    QString CardName() const {
        TInsertPasswordWnd* window = controller->Book().Info().Window();
        return window && window->isVisible() ? window->AddressEntry().LastName + QLatin1Char(' ') +
                                                   window->AddressEntry().FirstName
                                             : QString();
    }
    // Hides the main window the way the tray command does, so later clicks act on a program in the
    // tray.
    void Hide() { controller->Lifecycle().TrayMinimizeClick(); }

    // Members are built in declaration order, so this must stay above main.
    QApplication& app = TestApp(); // before any widget
    QTemporaryDir data;
    QTemporaryDir config;
    // On this day Erika (born 13.12.1980) turns 46 today and Max (born 14.12.1976) turns 50
    // tomorrow.
    QDateTime now{QDate(2026, 12, 13), QTime(9, 0)};
    TMain main;
    TFakeTray* tray = nullptr;
    std::unique_ptr<TSessionController> controller;
    // Filled by each test just before it triggers an unlock prompt.
    std::deque<QString> answers;
};

// The login gives one notification naming both people, in date order, and the first one, Erika, is
// the card that a click on it opens.
TEST_F(BirthdaysTest, AtLoginOneNotificationWhoseClickOpensTheFirstCard) {
    LogIn();
    ASSERT_EQ(tray->Messages.size(), 1);
    EXPECT_EQ(tray->Messages[0].Title, QStringLiteral("Geburtstag"));
    EXPECT_EQ(tray->Messages[0].Text,
              QStringLiteral("Erika Mustermann wird heute 46.\nMax Mustermann wird morgen 50."));
    for (QAction* command : {main.Geburtstage1, main.GeburtstageExportieren1,
                             controller->Lifecycle().TrayMenu().TrayBirthdays})
        EXPECT_TRUE(command->isEnabled()) << command->text().toStdString();

    Hide();
    tray->ClickMessage();
    EXPECT_EQ(CardName(), QStringLiteral("Mustermann Erika"));

    // The same day again: no second notification.
    Info().CloseInfoWindow();
    // Closing and reopening the book on the same day must not repeat the notification; after the
    // final close the commands are disabled and the old message has nobody left to open.
    controller->Birthdays().Closed();
    controller->Birthdays().Opened();
    EXPECT_EQ(tray->Messages.size(), 1);
    controller->Birthdays().Closed();
    EXPECT_FALSE(main.Geburtstage1->isEnabled());
    EXPECT_FALSE(controller->Lifecycle().TrayMenu().TrayBirthdays->isEnabled());
    tray->ClickMessage();
    EXPECT_TRUE(CardName().isEmpty()) << "nobody to open after the book closed";
}

// At 5.12 23:00 Erika is eight days away and no message is shown. Just after midnight she is seven
// days away, which is inside the reminder's range, but the program is locked. So the message is
// held back until the unlock, and locking and unlocking again on the same day does not repeat it.
// Max, eight days away on 6.12, is not in the message.
TEST_F(BirthdaysTest, NothingWhileLockedThenOnceAfterTheUnlock) {
    now = QDateTime(QDate(2026, 12, 5), QTime(23, 0)); // Erika eight days away
    LogIn();
    EXPECT_TRUE(tray->Messages.isEmpty());
    main.Zugriffsperren1->trigger();
    ASSERT_TRUE(Lock().Locked());

    now = QDateTime(QDate(2026, 12, 6), QTime(0, 0, 1)); // the midnight look
    Birthdays().Reminder().Check();
    EXPECT_TRUE(tray->Messages.isEmpty());

    answers = {QString(), QStringLiteral("pw")};
    // The first scripted answer is null, so this unlock is refused and the program stays locked
    // without a message.
    tray->Click(); // refused
    EXPECT_TRUE(tray->Messages.isEmpty());
    tray->Click();
    ASSERT_FALSE(Lock().Locked());
    ASSERT_EQ(tray->Messages.size(), 1);
    EXPECT_EQ(tray->Messages[0].Text,
              QStringLiteral("Erika Mustermann wird am Sonntag, 13.12., 46."));

    main.Zugriffsperren1->trigger();
    answers = {QStringLiteral("pw")};
    tray->Click();
    EXPECT_EQ(tray->Messages.size(), 1);
}

// A click on the notification while locked goes through the unlock prompt: a refusal leaves the
// program locked and opens no card, and the correct password opens Erika's card.
TEST_F(BirthdaysTest, AClickOnTheNotificationWhileLockedAsksForThePasswordFirst) {
    LogIn();
    ASSERT_EQ(tray->Messages.size(), 1);
    main.Zugriffsperren1->trigger();
    answers = {QString()};
    tray->ClickMessage();
    EXPECT_TRUE(CardName().isEmpty());
    EXPECT_TRUE(Lock().Locked());
    answers = {QStringLiteral("pw")};
    tray->ClickMessage();
    EXPECT_EQ(CardName(), QStringLiteral("Mustermann Erika"));
}

// RunDialog stands in for showing the dialog modally. Otto has no birthday, so only two rows
// appear. Unchecking the box turns the reminder off and stores "0" under Options/BirthdayReminder.
// A double click on the second row opens Max's card.
TEST_F(BirthdaysTest, TheListFromTheMenusOpensACardAndSwitchesTheReminder) {
    LogIn();
    int shown = 0;
    Birthdays().RunDialog = [&](TBirthdayDlg& dialog) {
        ++shown;
        QTreeWidget& list = *dialog.List();
        ASSERT_EQ(list.topLevelItemCount(), 2);
        EXPECT_EQ(Row(list, 0), (QStringList{"So., 13.12.", "Erika Mustermann", "46", "heute"}));
        EXPECT_EQ(Row(list, 1), (QStringList{"Mo., 14.12.", "Max Mustermann", "50", "morgen"}));
        EXPECT_TRUE(dialog.RemindBox()->isChecked());
        dialog.RemindBox()->click();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        DoubleClickRow(list, 1);
    };
    main.Geburtstage1->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(CardName(), QStringLiteral("Mustermann Max"));
    EXPECT_FALSE(Birthdays().Reminder().Enabled());
    TTheRegIniFile& settings = controller->SettingsFile();
    settings.SetSection(QStringLiteral("Options"));
    EXPECT_EQ(settings.RStr(QStringLiteral("BirthdayReminder")), QStringLiteral("0"));

    // From the tray while locked: the password first; refused, no list.
    Info().CloseInfoWindow();
    Hide();
    main.Zugriffsperren1->trigger();
    answers = {QString()};
    // The unlock is refused here, so the hook is not called and shown stays at 1.
    controller->Lifecycle().TrayMenu().TrayBirthdays->trigger();
    EXPECT_EQ(shown, 1);
    answers = {QStringLiteral("pw")};
    Birthdays().RunDialog = [&](TBirthdayDlg& dialog) {
        ++shown;
        EXPECT_FALSE(dialog.RemindBox()->isChecked());
        EXPECT_EQ(dialog.parentWidget(), nullptr) << "the hidden window would hide it";
        // Locking closes the list: no names in a locked program.
        dialog.show();
        // Locking while the list is open has to close it. Afterwards the program stays locked and
        // no card is open.
        Lock().Zugriffsperren1Click();
        EXPECT_FALSE(dialog.isVisible());
    };
    controller->Lifecycle().TrayMenu().TrayBirthdays->trigger();
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(Lock().Locked());
    EXPECT_TRUE(CardName().isEmpty());
}

// The export asks for a .ics file and writes one VEVENT per person with a birthday (Erika and Max,
// 2). Saving into a missing folder gives an error naming the path. A book without any birthday
// gets a message and no file dialog at all.
TEST_F(BirthdaysTest, TheCalendarExportAsksForAFileAndSaysHowItWent) {
    LogIn();
    const QString file = data.filePath(QStringLiteral("Geburtstage.ics"));
    {
        TScriptedFileDialogs dialogs;
        TScriptedMessages messages;
        dialogs.Choose(file);
        messages.AnswerOK();
        main.GeburtstageExportieren1->trigger();
        EXPECT_EQ(dialogs.Last().Kind, TFileDialogKind::Save);
        EXPECT_EQ(dialogs.Last().Caption, QStringLiteral("Geburtstage als Kalender exportieren"));
        EXPECT_EQ(dialogs.Last().Start, QStringLiteral("Geburtstage.ics"));
        EXPECT_EQ(dialogs.Last().DefaultSuffix, QStringLiteral("ics"));
        EXPECT_EQ(messages.Texts(),
                  QStringList{QStringLiteral("Export erfolgreich abgeschlossen!")});
    }
    EXPECT_EQ(ReadAll(file).count("BEGIN:VEVENT"), 2);
    {
        TScriptedFileDialogs dialogs;
        TScriptedMessages messages;
        const QString nowhere = data.filePath(QStringLiteral("fehlt/g.ics"));
        dialogs.Choose(nowhere);
        messages.AnswerOK();
        main.GeburtstageExportieren1->trigger();
        EXPECT_EQ(messages.Last().Text,
                  QStringLiteral("Fehler beim Speichern der Datei ") + nowhere + QLatin1Char('!'));
        EXPECT_EQ(messages.Last().Kind, mkError);
    }
    // The birthdays are cleared in the loaded list only, to reach the case where the book holds
    // none.
    for (TAddressEntry& entry : *controller->ProjectOptions().AddressList)
        entry.Birthday = 0;
    TScriptedFileDialogs none;
    TScriptedMessages messages;
    messages.AnswerOK();
    main.GeburtstageExportieren1->trigger();
    EXPECT_EQ(messages.Texts(),
              QStringList{QStringLiteral("Im Adressbuch ist kein Geburtstag eingetragen.")});
    EXPECT_EQ(none.Count(), 0);
}

} // namespace
