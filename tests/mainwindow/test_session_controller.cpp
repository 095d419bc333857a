/*
 * Drives a main window through its session controller: logging in and out, saving, settings, and
 * ending the program. The fixture writes a book for one user into a temporary data folder,
 * replaces the login dialog with a function that takes names from a queue, and logs in. Tests
 * trigger the window's actions and check enabled states, status texts and what reaches disk.
 * Sealed saves run their key derivation on a worker thread, and a single-shot timer, started when
 * saving begins, runs its checks inside the save's wait. Scripted messages answer any message
 * boxes.
 */
#include "desktop/ReposApp.h"
#include "dialogs/CfgDlg.h"
#include "dialogs/Login.h"
#include "dialogs/LoginDlg.h"
#include "mainwindow/AddressListView.h"
#include "mainwindow/BookController.h"
#include "mainwindow/CategoryTreeView.h"
#include "mainwindow/InfoWindowController.h"
#include "mainwindow/ListController.h"
#include "mainwindow/MainUnit.h"
#include "mainwindow/SessionController.h"
#include "mainwindow/SettingsCommand.h"
#include "session/Session.h"
#include "storage/AddressFile.h"
#include "storage/KeyDerivation.h"
#include "storage/SealedFile.h"
#include "support/ScriptedMessages.h"
#include "support/TestApp.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// The main window with a logged-in book of one user; dialogs are played by the test.
class SessionControllerTest : public ::testing::Test {
protected:
    // Builds a saved book, clears the in-memory options, and logs in again, so each test starts
    // from a book that was read from disk.
    void SetUp() override {
        TestApp();
        ASSERT_TRUE(data.isValid() && config.isValid());
        controller.Options().DataPath = data.path();
        controller.Options().AutoSave = false;
        // The login dialog is never shown: names are taken from nextLogin, the password is always
        // "pw", and an empty queue ends the program by rejecting.
        controller.Login().RunDialog = [this](TLoginDlg& dlg) {
            ++loginDialogs;
            // Records whether the address card still exists at the moment the login dialog runs.
            cardAtLogin = controller.Book().Info().InfoWindowExists();
            if (nextLogin.isEmpty()) {
                dlg.ExitProgram = true;
                return int(QDialog::Rejected);
            }
            dlg.UserNameEdit()->setText(nextLogin.takeFirst());
            dlg.PasswordEdit()->setText(QStringLiteral("pw"));
            return int(QDialog::Accepted);
        };
        // A saved book for erika.
        TProjectOptions& book = controller.ProjectOptions();
        controller.Options().DataPath = data.path();
        // The book is given new-book defaults, then the user, password and file name are set,
        // before it is saved.
        SetNewBookDefaults(book);
        book.UserName = QStringLiteral("erika");
        book.Password = QStringLiteral("pw");
        book.FileName = data.filePath("erika.Vdx");
        TScriptedMessages none;
        // No message answers are scripted during this save.
        ASSERT_TRUE(controller.Session().SaveAddressFile());
        // The options are emptied, so the login below must read the book back from the file.
        ResetProjectOptions(book);
        nextLogin = {QStringLiteral("erika")};
        ASSERT_TRUE(controller.Login().Login(false));
        // The count is reset, so tests see only their own login dialogs.
        loginDialogs = 0;
    }

    // Member order matters: the application first, then the temporary folders, since the
    // controller's configuration path is taken from config.
    QApplication& app = TestApp(); // before any widget
    QTemporaryDir data;
    QTemporaryDir config;
    TMain main;
    TSessionController controller{main, config.filePath("Vindera.conf")};
    QStringList nextLogin;
    int loginDialogs = 0;
    bool cardAtLogin = false;
};

// After login, only the commands that need an open book are enabled; Save waits for a change.
TEST_F(SessionControllerTest, LoginEnablesTheSessionCommandsAndShowsTheFile) {
    EXPECT_TRUE(main.Logout->isEnabled());
    EXPECT_TRUE(main.Passwortndern1->isEnabled());
    EXPECT_TRUE(main.Speichernunter1->isEnabled());
    EXPECT_FALSE(main.Speichern1->isEnabled()); // nothing changed yet
    EXPECT_EQ(main.statusPanel(TMain::spFileName)->text(), QStringLiteral("erika.Vdx"));
    EXPECT_TRUE(main.Details1->isChecked());

    // Marking the book changed enables Save, and saving disables it again.
    controller.Session().SetChanged(true);
    EXPECT_TRUE(main.Speichern1->isEnabled());
    TScriptedMessages none;
    main.Speichern1->trigger();
    EXPECT_FALSE(controller.Session().Changed());
    EXPECT_FALSE(main.Speichern1->isEnabled());
}

// A sealed book's save: its key derivation runs on a worker thread while the window stays in
// use. The checks run from a timer that fires inside the save, whatever the machine's speed.
TEST_F(SessionControllerTest, TheWindowStaysInUseWhileASealedBookIsSavedAndEditsWait) {
    // Sets small default derivation parameters for this test and restores the defaults when the
    // guard goes out of scope.
    struct TQuickDerivation {
        TQuickDerivation() { SetDefaultKdfParams(TKdfParams{8192, 1, 1}); }
        ~TQuickDerivation() { SetDefaultKdfParams(std::nullopt); }
    } quick;
    TProjectOptions& book = controller.ProjectOptions();
    // The sealed file version makes the save use the worker-thread key derivation.
    book.FileVersion = kSealedFileVersion;
    for (const char* name : {"Adler", "Berger", "Clausen", "Dietz"})
        book.AddressList->Add().LastName = QString::fromLatin1(name);
    // The list must be shown before a row can be selected and moved by keys.
    controller.Book().List().ShowLV();
    main.LV->SelectRow(0);
    controller.Session().SetChanged(true);
    // The file panel text is kept, so the test can check it changes during the save and comes back
    // afterwards.
    const QString fileText = main.statusPanel(TMain::spFileName)->text();
    int quits = 0;
    QObject::connect(&main, &TMain::closeAccepted, [&] { ++quits; });

    bool firedDuringTheSave = false;
    QObject context;
    // Connected with context as receiver, so the connection ends when context is destroyed and
    // cannot reach the locals afterwards.
    QObject::connect(&controller.Session(), &TSession::savingChanged, &context, [&](bool saving) {
        if (!saving)
            return;
        // A zero-delay timer fires from the event loop that the save runs while it waits, so the
        // checks see the save in progress.
        QTimer::singleShot(0, &context, [&] {
            firedDuringTheSave = controller.Session().Saving();
            // Busy, and saying so, but nothing modal in the way.
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
            EXPECT_NE(main.statusPanel(TMain::spFileName)->text(), fileText);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            // Menus and the list are there to use: the selection moves with the keys.
            for (QMenu* menu : {main.Datei1, main.Bearbeiten1, main.Ansicht1})
                EXPECT_TRUE(menu->isEnabled() && menu->menuAction()->isEnabled());
            EXPECT_TRUE(main.LV->isEnabled() && main.TV->isEnabled());
            // A key press on the details view must move the selection from row 0 to 1.
            QTest::keyClick(main.LV->DetailsView(), Qt::Key_Down);
            EXPECT_EQ(main.LV->SelectedRow(), 1);
            EXPECT_TRUE(main.Eintragausfhren1->isEnabled()); // the card shows a copy
            // What would change the book or save it again waits, greyed.
            for (QAction* action : {main.NewEntry,
                                    main.EditEntry,
                                    main.DelEntry,
                                    main.EntryDup,
                                    main.NewCat,
                                    main.CatRename,
                                    main.DelCat,
                                    main.Importieren1,
                                    main.VCardImport1,
                                    main.TarvikImport1,
                                    main.Liste1,
                                    main.KleineSymbole1,
                                    main.Spaltenanzeigen1,
                                    main.Speichern1,
                                    main.Speichernunter1,
                                    main.Passwortndern1,
                                    main.Logout,
                                    main.Einstellungen1,
                                    main.Dateienverentschlsseln1,
                                    main.tbNewEntry,
                                    main.tbSave,
                                    main.tbLogout})
                EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
            // A command that arrives anyway (a shortcut, a double click) does nothing.
            const int count = book.AddressList->Count();
            // These three would add, remove or change the view; the count and style checks after
            // them show that none took effect.
            main.EntryDup->trigger();
            main.DelEntry->trigger();
            main.Liste1->trigger();
            EXPECT_EQ(book.AddressList->Count(), count);
            EXPECT_EQ(book.FileOptions.ListViewStyle, lvsReport);
            // Quitting waits for the save.
            main.Beenden2->trigger();
            // The quit is held back while saving.
            EXPECT_EQ(quits, 0);
        });
    });
    // Returns only after the save, including the timer's checks, has finished.
    main.Speichern1->trigger();

    // Proves that the checks really ran during the save and not after it.
    EXPECT_TRUE(firedDuringTheSave);
    EXPECT_FALSE(controller.Session().Saving());
    EXPECT_FALSE(controller.Session().Changed());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(main.statusPanel(TMain::spFileName)->text(), fileText);
    // Each command has its own state back.
    EXPECT_TRUE(main.NewEntry->isEnabled());
    EXPECT_TRUE(main.EditEntry->isEnabled()); // a row is selected
    EXPECT_TRUE(main.Liste1->isEnabled());
    EXPECT_TRUE(main.Logout->isEnabled());
    EXPECT_FALSE(main.Speichern1->isEnabled()); // nothing left to save
    // The quit asked for during the save follows it.
    EXPECT_EQ(quits, 0);
    // The held-back quit arrives through the event queue, so it counts only after events are
    // processed.
    QApplication::processEvents();
    EXPECT_EQ(quits, 1);
    // Reading the file back with the same password and ciphers shows that the sealed save wrote
    // all four entries.
    TProjectOptions onDisk;
    ASSERT_EQ(ReadAddressFile(book.FileName, QStringLiteral("pw"), controller.Ciphers(), onDisk),
              TOpenStatus::Opened);
    EXPECT_EQ(onDisk.FileVersion, kSealedFileVersion);
    EXPECT_EQ(onDisk.AddressList->Count(), 4);
}

TEST_F(SessionControllerTest, LogoutClosesTheAddressCardBeforeTheNextLoginAndKeepsItsPlace) {
    // A card is opened and moved to a known geometry, so its stored position can be checked after
    // logout.
    TInfoWindowController& info = controller.Book().Info();
    TAddressEntry entry;
    entry.LastName = QStringLiteral("Muster");
    info.ShowAddressInfo(entry);
    ASSERT_TRUE(info.InfoWindowExists());
    info.Window()->setGeometry(150, 110, 320, 200);

    nextLogin = {QStringLiteral("erika")};
    // Logout runs the login dialog once; the queued name logs the same user in again.
    main.Logout->trigger();
    EXPECT_EQ(loginDialogs, 1);
    // The card was already gone when the login dialog ran.
    EXPECT_FALSE(cardAtLogin);
    EXPECT_FALSE(info.InfoWindowExists());

    // The position is read from the controller's configuration file under the card's key.
    TTheRegIniFile settings(config.filePath("Vindera.conf"));
    const TStoredPosition stored =
        TRePosApp(settings, QStringLiteral("QuickAccessWindowPosition")).ReadStored();
    EXPECT_EQ(QRect(stored.Left, stored.Top, stored.Width, stored.Height),
              QRect(150, 110, 320, 200));
}

// The changes question is asked for each answer; only Cancel stays logged in with the change kept.
TEST_F(SessionControllerTest, LogoutAsksAboutChangesFirst) {
    struct Case {
        const char* name;
        int answer;
        bool loggedOut;
    };
    // Each case adds one entry in memory before logging out.
    const Case cases[] = {{"Cancel", mrCancel, false}, {"No", mrNo, true}, {"Yes", mrYes, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.ProjectOptions().AddressList->Add().LastName = QStringLiteral("Neu");
        controller.Session().SetChanged(true);
        nextLogin = {QStringLiteral("erika")};
        loginDialogs = 0;
        // The scripted answer is given to the changes question that Logout asks.
        TScriptedMessages messages;
        messages.Answer(c.answer);
        main.Logout->trigger();
        EXPECT_EQ(messages.Last().Text, QStringLiteral("Die Adressdatei wurde geändert. Möchten "
                                                       "Sie die Änderungen speichern?"));
        // Cancel shows no login dialog; No and Yes log in again once.
        EXPECT_EQ(loginDialogs, c.loggedOut ? 1 : 0);
        EXPECT_TRUE(controller.ProjectOptions().IsOpen());
        EXPECT_EQ(controller.ProjectOptions().UserName, QStringLiteral("erika"));
        EXPECT_EQ(controller.Session().Changed(), !c.loggedOut);
        // After Cancel the unused queued name is dropped, so it cannot serve a later case.
        if (!c.loggedOut)
            nextLogin.clear();
    }
    // "No" dropped its address; "Yes" saved its one before the book was read again.
    EXPECT_EQ(controller.ProjectOptions().AddressList->Count(), 1);
}

// The saved file asks for small icons and its own column widths; after it is opened again, the
// list must show details while keeping the widths.
TEST_F(SessionControllerTest, AnOpenedBookStartsInDetailsAndTheWidthsGoIntoTheFile) {
    // The file stored small icons and its own widths.
    TProjectOptions& book = controller.ProjectOptions();
    book.FileOptions.ListViewStyle = lvsSmallIcon;
    book.FileOptions.ListDetailsOptions = {ldoLastName, ldoFirstName};
    book.FileOptions.ListDetailsWidths = {140, 90};
    book.AddressList->Add().LastName = QStringLiteral("Muster");
    {
        TScriptedMessages none;
        ASSERT_TRUE(controller.Session().SaveAddressFile());
    }
    nextLogin = {QStringLiteral("erika")};
    // The No answer discards the marked change, so the logout goes straight to a new login.
    TScriptedMessages messages;
    messages.AnswerNo(); // nothing to keep of the book before
    controller.Session().SetChanged(true);
    main.Logout->trigger();

    // The reference book still names the controller's options object, now filled from the file
    // again.
    EXPECT_EQ(book.FileOptions.ListViewStyle, lvsReport);
    EXPECT_TRUE(main.Details1->isChecked());
    EXPECT_EQ(main.LV->Style(), lvsReport);
    EXPECT_FALSE(controller.Session().Changed()); // showing is no change
    EXPECT_EQ(main.statusPanel(TMain::spChanged)->text(), QString());
    EXPECT_EQ(main.statusPanel(TMain::spCounts)->text(),
              QStringLiteral("1 Adressen in 2 Kategorien"));
    // The tree root is named after the user, in the form "<name>s Adressen".
    EXPECT_EQ(main.TV->Root()->text(0), QStringLiteral("erikas Adressen"));
    // The first column keeps the 140 that the file stored.
    EXPECT_EQ(main.LV->Header()->sectionSize(0), 140);

    // A width the user dragged is saved with the book.
    main.LV->Header()->resizeSection(1, 111);
    // The drag alone does not mark a change, so the test marks one in order to save.
    controller.Session().SetChanged(true);
    {
        TScriptedMessages none;
        main.Speichern1->trigger();
    }
    TProjectOptions reread;
    ASSERT_EQ(ReadAddressFile(book.FileName, QStringLiteral("pw"), controller.Ciphers(), reread),
              TOpenStatus::Opened);
    EXPECT_EQ(reread.FileOptions.ListViewStyle, lvsReport);
    // The dragged width of column 1 is saved, while column 0 keeps its stored value.
    EXPECT_EQ(reread.FileOptions.ListDetailsWidths, (TIntegerArray{140, 111}));
}

// --- "Einstellungen..." and "Konfiguration..." ---

TEST_F(SessionControllerTest, SettingsCommandIsThereWithOrWithoutABook) {
    EXPECT_TRUE(main.Einstellungen1->isEnabled());
    // The settings command has Ctrl+O as its shortcut.
    EXPECT_EQ(main.Einstellungen1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_TRUE(main.tbSettings->isEnabled());
    int shown = 0;
    // Both the menu item and the tool button must open the dialog with the main window as parent.
    controller.Settings().RunDialog = [&](TCfgDlg& dlg) {
        ++shown;
        EXPECT_EQ(dlg.parentWidget(), &main);
        return int(QDialog::Rejected);
    };
    main.Einstellungen1->trigger();
    main.tbSettings->trigger();
    EXPECT_EQ(shown, 2);

    // A window without a book yet.
    TMain fresh;
    // A controller on a window where nobody has logged in yet.
    TSessionController freshController{fresh, config.filePath("fresh.conf")};
    EXPECT_FALSE(fresh.Logout->isEnabled());
    EXPECT_TRUE(fresh.Einstellungen1->isEnabled());
}

// After the data folder changes, the next login lists the other folder's users, while saving still
// writes the open book's own file.
TEST_F(SessionControllerTest, NewDataFolderServesTheNextLoginWhileTheOpenBookKeepsItsFile) {
    // A second folder with a book of its own.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    {
        // The second user's book is written straight to the other folder, outside the controller.
        TProjectOptions book;
        SetNewBookDefaults(book);
        book.UserName = QStringLiteral("max");
        TCipherSet ciphers;
        QString error;
        ASSERT_TRUE(WriteAddressFile(other.filePath("max.Vdx"), book, QStringLiteral("pw"),
                                     TSaveOptions(), ciphers, error))
            << error.toStdString();
    }
    const QString erikaFile = data.filePath("erika.Vdx");
    // The open book's bytes are kept, so the later save can be shown to have rewritten that file.
    const QByteArray erikaBefore = [&] {
        QFile f(erikaFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // Shows the dialog, points it at the other folder, picks cipher index 5 and presses OK, then
    // returns the dialog's result.
    controller.Settings().RunDialog = [&](TCfgDlg& dlg) {
        dlg.show();
        dlg.DataPathEdit->setText(other.path());
        dlg.CryptCB->setCurrentIndex(5);
        dlg.OKButton->click();
        return dlg.result();
    };
    {
        TScriptedMessages messages;
        messages.AnswerOK(); // the data-folder notice
        // Changing the data folder shows a notice, which the scripted OK answers.
        main.Einstellungen1->trigger();
        EXPECT_TRUE(
            messages.Last().Text.startsWith(QStringLiteral("Die Änderung des Datenordner")));
    }
    EXPECT_EQ(controller.Options().DataPath, other.path());
    // A new cipher waits for the next save: the book is not changed by it.
    EXPECT_EQ(controller.Options().DefaultCrypt, 5);
    // Neither the new folder nor the new cipher marks the open book as changed.
    EXPECT_FALSE(controller.Session().Changed());
    EXPECT_EQ(main.statusPanel(TMain::spChanged)->text(), QString());

    // The open book still saves into its own file in the old folder.
    controller.ProjectOptions().AddressList->Add().LastName = QStringLiteral("Neu");
    controller.Session().SetChanged(true);
    {
        TScriptedMessages none;
        main.Speichern1->trigger();
    }
    EXPECT_FALSE(controller.Session().Changed());
    QFile saved(erikaFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file in the old folder changed, and no copy of it appeared in the new folder.
    EXPECT_NE(saved.readAll(), erikaBefore);
    EXPECT_FALSE(QFile::exists(other.filePath("erika.Vdx")));

    // "Konfiguration..." at the next login: back to the first folder, the list follows.
    QStringList listed;
    // Inside the login dialog the user list is read, Config is pressed to switch back to the first
    // folder, and the list is read again.
    controller.Login().RunDialog = [&](TLoginDlg& dlg) {
        ++loginDialogs;
        const auto names = [&dlg] {
            QStringList names;
            for (int i = 0; i < dlg.UserList()->count(); ++i)
                names << dlg.UserList()->item(i)->text();
            return names;
        };
        listed << names().join(QLatin1Char(','));
        // Replaced from inside the login dialog, so the click below uses this settings dialog.
        controller.Settings().RunDialog = [&](TCfgDlg& cfg) {
            cfg.show();
            cfg.DataPathEdit->setText(data.path());
            cfg.OKButton->click();
            return cfg.result();
        };
        TScriptedMessages messages;
        messages.AnswerOK();
        // A click on Config must run the settings dialog and refill the user list from the
        // restored folder.
        dlg.ConfigButton()->click();
        listed << names().join(QLatin1Char(','));
        // Ending the program makes Login return false instead of asking again.
        dlg.ExitProgram = true;
        return int(QDialog::Rejected);
    };
    // Exactly two readings are expected, one before Config and one after it.
    EXPECT_FALSE(controller.Login().Login(false));
    ASSERT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed[0].contains(QStringLiteral("max"))) << listed[0].toStdString();
    EXPECT_FALSE(listed[0].contains(QStringLiteral("erika"))) << listed[0].toStdString();
    EXPECT_TRUE(listed[1].contains(QStringLiteral("erika"))) << listed[1].toStdString();
    EXPECT_FALSE(listed[1].contains(QStringLiteral("max"))) << listed[1].toStdString();
}

// Last in this file: the end it waits for quits the application, and with it every later
// event loop of this process.
TEST_F(SessionControllerTest, TerminatedDuringASealedSaveEndsOnlyAfterIt) {
    // The same small derivation parameters as above, restored at the end of the test.
    struct TQuickDerivation {
        TQuickDerivation() { SetDefaultKdfParams(TKdfParams{8192, 1, 1}); }
        ~TQuickDerivation() { SetDefaultKdfParams(std::nullopt); }
    } quick;
    // With AutoSave on, the end could trigger a second save; the derivation count below shows that
    // it does not.
    controller.Options().AutoSave = true;
    controller.ProjectOptions().FileVersion = kSealedFileVersion;
    controller.ProjectOptions().AddressList->Add().LastName = QStringLiteral("Neu");
    controller.Session().SetChanged(true);
    // The number of key derivations so far; the end must add exactly one.
    const int derivations = FileKeyDerivationCount();
    bool firedDuringTheSave = false;
    QObject context;
    // The end is requested from inside the save, through a zero-delay timer started when saving
    // begins.
    QObject::connect(&controller.Session(), &TSession::savingChanged, &context, [&](bool saving) {
        if (saving)
            QTimer::singleShot(0, &context, [&] {
                firedDuringTheSave = controller.Session().Saving();
                controller.Terminate(); // SIGTERM: no second save, no end yet
                EXPECT_TRUE(main.closeQuery);
                EXPECT_TRUE(controller.Session().Changed());
            });
    });
    TScriptedMessages none; // nobody is asked anything
    main.Speichern1->trigger();
    // The requested end has not happened yet when the save returns.
    EXPECT_TRUE(firedDuringTheSave);
    EXPECT_TRUE(main.closeQuery) << "the end comes after the save has its result";
    // The end follows once events are processed.
    QApplication::processEvents();
    EXPECT_FALSE(main.closeQuery);
    EXPECT_FALSE(controller.Session().Changed());
    // One derivation means one save: the end did not save a second time.
    EXPECT_EQ(FileKeyDerivationCount(), derivations + 1) << "saved once";
}

} // namespace
