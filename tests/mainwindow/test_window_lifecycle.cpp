/*
 * Tests the main window's show, hide, lock, suspend and quit behaviour, once with a tray host and
 * once without. SetUp writes a book of three addresses, logs in again through a scripted login
 * dialog and starts the window shown. The access lock's password prompt takes its answers from a
 * queue the tests fill, and counts each prompt. ExpectHidden and ExpectShown check one fixed set
 * of states each time: the lifecycle flags, window visibility or minimised state, disabled
 * controls, an emptied list and the two tray menu items. The tests drive the tray icon, tray menu,
 * lock and suspend calls and compare the result against those states.
 */
#include "desktop/TrayIcon.h"
#include "dialogs/Login.h"
#include "dialogs/LoginDlg.h"
#include "mainwindow/AddressListModel.h"
#include "mainwindow/AddressListView.h"
#include "mainwindow/BookController.h"
#include "mainwindow/CategoryTreeView.h"
#include "mainwindow/InfoWindowController.h"
#include "mainwindow/ListController.h"
#include "mainwindow/MainUnit.h"
#include "mainwindow/SessionController.h"
#include "mainwindow/WindowLifecycle.h"
#include "session/AccessLock.h"
#include "session/Session.h"
#include "support/FakeTray.h"
#include "support/ScriptedMessages.h"
#include "support/TestApp.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

using namespace vindera;

namespace {

// A main window after the program's start with a book of three addresses; the tray host is
// there or not as the test's parameter says.
class LifecycleTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(data.isValid() && config.isValid());
        // The controller takes ownership of the fake tray. The raw pointer kept here stays valid
        // only as long as the controller lives.
        auto owned = std::make_unique<TFakeTray>();
        tray = owned.get();
        tray->Available = GetParam();
        controller = std::make_unique<TSessionController>(main, config.filePath("Vindera.conf"),
                                                          std::move(owned));
        controller->Options().DataPath = data.path();
        controller->Options().AutoSave = false;
        controller->Options().ShowAsIcon = false;
        controller->Login().RunDialog = [](TLoginDlg& dlg) {
            dlg.UserNameEdit()->setText(QStringLiteral("erika"));
            dlg.PasswordEdit()->setText(QStringLiteral("pw"));
            return int(QDialog::Accepted);
        };
        TProjectOptions& book = controller->ProjectOptions();
        SetNewBookDefaults(book);
        book.UserName = QStringLiteral("erika");
        book.Password = QStringLiteral("pw");
        book.FileName = data.filePath("erika.Vdx");
        for (const char* name : {"Muster", "Beispiel", "Probe"}) {
            TAddressEntry& entry = book.AddressList->Add();
            entry.CategoryId = 0;
            entry.LastName = QString::fromUtf8(name);
        }
        {
            TScriptedMessages none;
            ASSERT_TRUE(controller->Session().SaveAddressFile());
        }
        // The book built above is reset and then logged into again, so the window starts from the
        // file just written rather than from the list in memory.
        ResetProjectOptions(book);
        ASSERT_TRUE(controller->Login().Login(false));
        lifecycle().StartShown(false);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        // Privat holds the three addresses.
        main.TV->setCurrentItem(main.TV->CategoryNodes().value(0));
        ASSERT_EQ(main.LV->Model()->rowCount(), 3);

        // Each prompt takes the next queued answer. A null string cancels; any other string is
        // offered as the password, so a wrong one takes the error path. An empty queue fails the
        // test and cancels, so an unexpected prompt can neither block nor unlock.
        lock().Hooks.AskPassword = [this](QString& password) {
            ++asked;
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected unlock dialog";
                return TUnlockAnswer::Cancel;
            }
            password = answers.front();
            answers.pop_front();
            return password.isNull() ? TUnlockAnswer::Cancel : TUnlockAnswer::Ok;
        };
    }
    // Destroys the controller in TearDown, before the fixture's window and temporary directories
    // are destroyed.
    void TearDown() override { controller.reset(); }

    TWindowLifecycle& lifecycle() { return controller->Lifecycle(); }
    TAccessLock& lock() { return controller->Lock(); }
    bool HasTray() const { return GetParam(); }
    // Hidden as the user sees it: gone into the tray, or a button on the task bar.
    void ExpectHidden() { ExpectHidden(!HasTray()); }
    // Without a host the window cannot leave the task bar, so hidden means visible but minimised.
    // With a host it is not visible at all. In both cases the tray icon is active, the controls
    // are off and the list model is empty, so no address is on view while hidden.
    void ExpectHidden(bool onTaskBar) {
        EXPECT_TRUE(lifecycle().Hidden());
        EXPECT_FALSE(lifecycle().MainVisible());
        if (onTaskBar) {
            EXPECT_TRUE(main.isVisible());
            EXPECT_TRUE(main.isMinimized());
        } else {
            EXPECT_FALSE(main.isVisible());
        }
        EXPECT_TRUE(tray->IsActive);
        EXPECT_FALSE(main.menuBar()->isEnabled());
        EXPECT_FALSE(main.ToolBar->isEnabled());
        EXPECT_FALSE(main.TV->isEnabled());
        EXPECT_FALSE(main.LV->isEnabled());
        EXPECT_EQ(main.LV->Model()->rowCount(), 0);
        EXPECT_TRUE(lifecycle().TrayMenu().TrayRestore->isEnabled());
        EXPECT_FALSE(lifecycle().TrayMenu().TrayMinimize->isEnabled());
    }
    void ExpectShown() {
        EXPECT_FALSE(lifecycle().Hidden());
        EXPECT_TRUE(lifecycle().MainVisible());
        EXPECT_TRUE(main.menuBar()->isEnabled());
        EXPECT_TRUE(main.ToolBar->isEnabled());
        EXPECT_TRUE(main.TV->isEnabled());
        EXPECT_TRUE(main.LV->isEnabled());
        EXPECT_EQ(main.LV->Model()->rowCount(), 3);
        EXPECT_FALSE(lifecycle().TrayMenu().TrayRestore->isEnabled());
        EXPECT_TRUE(lifecycle().TrayMenu().TrayMinimize->isEnabled());
    }
    // Two rounds, so that events posted while the first round runs are delivered as well.
    void Settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QApplication& app = TestApp(); // before any widget
    QTemporaryDir data;
    QTemporaryDir config;
    TMain main;
    TFakeTray* tray = nullptr;
    std::unique_ptr<TSessionController> controller;
    std::deque<QString> answers; // a null string cancels
    // Number of password prompts the lock has made.
    int asked = 0;
};

TEST_P(LifecycleTest, CloseHidesAndOnlyBeendenQuitsThroughTheCloseQuery) {
    // Wraps the window's closeQuery to count its calls. Closing the window only hides it without
    // asking; Beenden and the tray's close item both go through the query.
    int queries = 0;
    const auto query = main.closeQuery;
    main.closeQuery = [&] {
        ++queries;
        return query();
    };
    QSignalSpy ended(&main, &TMain::closeAccepted);

    // close() returns false because the close becomes a hide, and closeAccepted is not emitted.
    EXPECT_FALSE(main.close());
    ExpectHidden();
    EXPECT_EQ(queries, 0);
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(lock().TimerActive()); // LockIt is on by default

    tray->Click();
    ExpectShown();
    EXPECT_FALSE(lock().TimerActive() && lock().Locked());

    // "Beenden" asks; a refusal keeps everything as it was.
    controller->Session().SetChanged(true);
    {
        TScriptedMessages messages;
        messages.AnswerCancel();
        main.Beenden2->trigger();
    }
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(ended.count(), 0);
    ExpectShown();
    EXPECT_FALSE(main.Quitting());

    {
        TScriptedMessages messages;
        // No means quit without saving. The query runs a second time, closeAccepted fires once and
        // the window goes away.
        messages.AnswerNo();
        lifecycle().TrayMenu().PopupCloseProgram->trigger();
    }
    EXPECT_EQ(queries, 2);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(main.isVisible());
}

TEST_P(LifecycleTest, MinimisingHidesToo) {
    // Minimising through the window system counts as hiding, just like the tray's minimise item.
    main.showMinimized();
    Settle();
    ExpectHidden();
    lifecycle().TrayIconDblClick();
    ExpectShown();
    EXPECT_FALSE(main.isMinimized());
}

TEST_P(LifecycleTest, NoShortcutRunsWhileHidden) {
    // The window keeps the keyboard even while it is hidden, the harshest case.
    controller->Session().SetChanged(true);
    // Only whether the commands run counts here, not their dialogs.
    for (QAction* command : {main.Speichern1, main.FindEntry, main.NewEntry})
        QObject::disconnect(command, &QAction::triggered, nullptr, nullptr);
    // Makes the window active so QTest's key clicks reach its shortcuts.
    QApplication::setActiveWindow(&main);
    QSignalSpy find(main.FindEntry, &QAction::triggered);
    QTest::keyClick(&main, Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(find.count(), 1) << "the shortcut must work while the window shows";

    QSignalSpy save(main.Speichern1, &QAction::triggered);
    QSignalSpy insert(main.NewEntry, &QAction::triggered);
    lifecycle().TrayMinimizeClick();
    ExpectHidden();
    ASSERT_TRUE(main.Speichern1->isEnabled()) << "the command's own state is left alone";
    QApplication::setActiveWindow(&main);
    // While hidden, none of the three shortcuts fires even though Save stays enabled. Find keeps
    // the count of 1 from before the hide.
    QTest::keyClick(&main, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&main, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(&main, Qt::Key_Insert);
    EXPECT_EQ(save.count(), 0);
    EXPECT_EQ(find.count(), 1);
    EXPECT_EQ(insert.count(), 0);
}

TEST_P(LifecycleTest, ShownAgainEachCommandFollowsItsOwnRule) {
    // No change: "Speichern" stays off; the root is no category to delete.
    lifecycle().TrayMinimizeClick();
    tray->Click();
    ExpectShown();
    EXPECT_FALSE(main.Speichern1->isEnabled());
    EXPECT_TRUE(main.NewEntry->isEnabled());
    EXPECT_TRUE(main.Zugriffsperren1->isEnabled());
    // The selected address's commands follow the selection of the refilled list.
    EXPECT_EQ(main.EditEntry->isEnabled(), controller->Book().List().SelectedEntry() != nullptr);
}

TEST_P(LifecycleTest, TheInformationWindowClosesWhenTheWindowComesBack) {
    bool infoVisible = true;
    int closed = 0;
    // The hooks are, in order, a show callback, a visibility query and a close callback. Here the
    // close callback counts its calls and reports the window as gone afterwards.
    lifecycle().SetInfoWindowHooks({[](const TAddressEntry&) {}, [&] { return infoVisible; },
                                    [&] {
                                        ++closed;
                                        infoVisible = false;
                                    }});
    lifecycle().TrayMinimizeClick();
    // Hiding leaves the information window open. Showing the main window again closes it, exactly
    // once.
    EXPECT_EQ(closed, 0);
    tray->Click();
    EXPECT_EQ(closed, 1);
}

TEST_P(LifecycleTest, LockedItAsksForThePasswordBeforeShowing) {
    // The lock command hides the window as well as locking it, and the tray icon shows the locked
    // state.
    main.Zugriffsperren1->trigger(); // Ctrl+L
    ExpectHidden();
    EXPECT_TRUE(lock().Locked());
    EXPECT_TRUE(tray->Locked);

    // First click: the prompt is cancelled. Second click: the wrong password is rejected with a
    // message answered OK. Both leave the window hidden and locked, with two prompts counted.
    answers = {QString(), QStringLiteral("falsch")};
    tray->Click();
    Settle();
    {
        TScriptedMessages messages;
        messages.AnswerOK();
        tray->Click();
        EXPECT_EQ(messages.Last().Text, QStringLiteral("Das Passwort ist nicht korrekt!"));
    }
    Settle();
    EXPECT_EQ(asked, 2);
    ExpectHidden();
    EXPECT_TRUE(lock().Locked());

    answers = {QStringLiteral("pw")};
    // RestoreRequested also prompts. The correct password both unlocks the book and shows the
    // window.
    lifecycle().RestoreRequested(); // a second start
    EXPECT_EQ(asked, 3);
    ExpectShown();
    EXPECT_FALSE(lock().Locked());
    EXPECT_FALSE(tray->Locked);
}

TEST_P(LifecycleTest, TheTrayMenuOpensOnlyUnlocked) {
    QMenu* menu = lifecycle().TrayMenu().Menu();
    // Unlocked, the tray menu opens at once without a prompt.
    lifecycle().ShowTrayMenu(QPoint(100, 100));
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(lifecycle().TrayMenu().CategoryMenus().size(), 1); // only Privat holds any
    // The lock closes it.
    main.Zugriffsperren1->trigger();
    EXPECT_FALSE(menu->isVisible());

    // Locked, opening the menu prompts first, and a cancel leaves it closed.
    answers = {QString()};
    lifecycle().ShowTrayMenu(QPoint(100, 100));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(asked, 1);

    answers = {QStringLiteral("pw")};
    lifecycle().ShowTrayMenu(QPoint(100, 100));
    EXPECT_TRUE(menu->isVisible());
    // Unlocked for the menu only: the window stays hidden and the count runs again.
    EXPECT_TRUE(lifecycle().Hidden());
    EXPECT_TRUE(lock().TimerActive());
    menu->close();
}

TEST_P(LifecycleTest, AddressItemsOpenTheInformationWindow) {
    TTrayMenu& trayMenu = lifecycle().TrayMenu();
    lifecycle().ShowTrayMenu(QPoint(10, 10));
    ASSERT_EQ(trayMenu.CategoryMenus().size(), 1);
    QMenu* privat = trayMenu.CategoryMenus().first();
    // FillCategoryMenu adds one item per address in Privat, so its three addresses give three
    // items.
    trayMenu.FillCategoryMenu(privat);
    ASSERT_EQ(privat->actions().size(), 3);
    trayMenu.Menu()->close();

    // The program's own wiring opens the address card, which stays while the window hides;
    // bringing the window back closes it.
    TInfoWindowController& info = controller->Book().Info();
    for (QAction* item : privat->actions())
        EXPECT_TRUE(item->isEnabled());
    lifecycle().TrayMinimizeClick();
    // With the window hidden, picking an address shows its information window through the
    // controller's own hooks. This also stops the idle count, so the lock cannot trigger while the
    // card is up.
    privat->actions().first()->trigger();
    EXPECT_TRUE(info.InfoWindowVisible());
    EXPECT_FALSE(lock().TimerActive()) << "the card is shown: no idle time";
    lifecycle().TrayIconDblClick();
    EXPECT_FALSE(info.InfoWindowExists());
    EXPECT_TRUE(main.isVisible());

    // Without an information window to open, the items wait.
    lifecycle().SetInfoWindowHooks({});
    for (QAction* item : privat->actions())
        EXPECT_FALSE(item->isEnabled());

    QStringList shown;
    lifecycle().SetInfoWindowHooks({[&](const TAddressEntry& entry) { shown << entry.LastName; },
                                    [] { return false; }, [] {}});
    for (QAction* item : privat->actions())
        EXPECT_TRUE(item->isEnabled());
    privat->actions().first()->trigger();
    // The first item is Beispiel. Items are ordered by last name, as the rebuild test's order
    // Beispiel, Muster, Anna Neumann, Probe also shows.
    EXPECT_EQ(shown, QStringList{QStringLiteral("Beispiel")});

    // Chosen while locked: the password first; refused, nothing shows.
    lifecycle().TrayMinimizeClick();
    main.Zugriffsperren1->trigger();
    // While locked, the first pick cancels the prompt and shows nothing. The second pick enters
    // the password, unlocks the book and shows the address.
    answers = {QString(), QStringLiteral("pw")};
    privat->actions().first()->trigger();
    EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(lock().Locked());
    privat->actions().first()->trigger();
    EXPECT_EQ(shown.size(), 2);
    EXPECT_FALSE(lock().Locked());
    EXPECT_FALSE(lock().TimerActive()); // the information window holds it off now

    // Closing the information window while the main window is hidden counts again.
    lifecycle().infoWindowClosed();
    EXPECT_TRUE(lock().TimerActive());
}

TEST_P(LifecycleTest, TheMenuIsRebuiltOnlyAfterTheBookChanged) {
    TTrayMenu& trayMenu = lifecycle().TrayMenu();
    // Fills the first category's submenu and returns its item texts, or an empty list if there is
    // no such submenu.
    const auto items = [&] {
        QStringList texts;
        QMenu* privat = trayMenu.CategoryMenus().value(0);
        if (!privat)
            return texts;
        trayMenu.FillCategoryMenu(privat);
        for (const QAction* item : privat->actions())
            texts << item->text();
        return texts;
    };
    lifecycle().ShowTrayMenu(QPoint(10, 10));
    trayMenu.Menu()->close();
    EXPECT_EQ(items(), (QStringList{"Beispiel", "Muster", "Probe"}));

    // An address added straight to the list, with nothing told, leaves the menu at its three
    // items. The menu is only rebuilt once the book has been marked as needing it.
    TAddressEntry& added = controller->ProjectOptions().AddressList->Add();
    added.CategoryId = 0;
    added.FirstName = QStringLiteral("Anna");
    added.LastName = QStringLiteral("Neumann");
    lifecycle().ShowTrayMenu(QPoint(10, 10));
    trayMenu.Menu()->close();
    EXPECT_EQ(items().size(), 3) << "rebuilt although nothing said the book changed";

    controller->Book().Context().MustRebuildMenue();
    lifecycle().ShowTrayMenu(QPoint(10, 10));
    trayMenu.Menu()->close();
    // After the rebuild, the new address appears as first name plus last name, sorted under
    // Neumann between Muster and Probe.
    EXPECT_EQ(items(), (QStringList{"Beispiel", "Muster", "Anna Neumann", "Probe"}));
    EXPECT_EQ(trayMenu.Menu()->SideBarCaption(), QStringLiteral("Vindera"));
}

TEST_P(LifecycleTest, ALostHostLeavesTheWindowOnTheTaskBar) {
    if (!HasTray())
        GTEST_SKIP() << "without a host there is nothing to lose";
    // With a host the window leaves the task bar entirely. When the host vanishes it returns there
    // minimised, and when the host comes back it goes into the tray again.
    lifecycle().TrayMinimizeClick();
    ASSERT_FALSE(main.isVisible());
    tray->HostGone();
    ExpectHidden(true);
    tray->HostBack();
    EXPECT_FALSE(main.isVisible());
}

TEST_P(LifecycleTest, BroughtBackFromTheTaskBarWhileLocked) {
    if (HasTray())
        GTEST_SKIP() << "with a host the window is not on the task bar";
    main.Zugriffsperren1->trigger();
    // Without a host, the lock leaves the window minimised on the task bar instead of hiding it.
    ASSERT_TRUE(main.isMinimized());
    answers = {QString()};
    main.showNormal(); // the user clicks its task-bar button
    Settle();
    // Restoring the window asks for the password. If cancelled, the window is put back to
    // minimised and stays in the hidden state.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(main.isMinimized());
    ExpectHidden();

    answers = {QStringLiteral("pw")};
    main.showNormal();
    Settle();
    EXPECT_EQ(asked, 2);
    ExpectShown();
}

TEST_P(LifecycleTest, ShowAsIconStartsHiddenWhereATrayIsAndShownElsewhere) {
    // Runs once for a book already on disk and once for one whose file does not exist yet. Each
    // round has its own window, fake tray and configuration file.
    for (bool newBook : {false, true}) {
        SCOPED_TRACE(newBook ? "a new book" : "a saved book");
        TMain other;
        auto owned = std::make_unique<TFakeTray>();
        TFakeTray* otherTray = owned.get();
        otherTray->Available = HasTray();
        TSessionController second(
            other, config.filePath(QStringLiteral("Other%1.conf").arg(newBook)), std::move(owned));
        second.Options().DataPath = data.path();
        second.Options().ShowAsIcon = true;
        // The login runs before the tray icon is set up; the icon only becomes active with
        // StartShown.
        second.Login().RunDialog = [&](TLoginDlg& dlg) {
            EXPECT_FALSE(otherTray->IsActive) << "no tray icon during the login";
            dlg.UserNameEdit()->setText(QStringLiteral("erika"));
            dlg.PasswordEdit()->setText(QStringLiteral("pw"));
            return int(QDialog::Accepted);
        };
        ASSERT_TRUE(second.Login().Login(false));
        // A new book is written at its first save.
        if (newBook)
            second.ProjectOptions().FileName = data.filePath("neu.Vdx");
        second.Lifecycle().StartShown(true);
        EXPECT_TRUE(otherTray->IsActive);
        EXPECT_EQ(other.isVisible(), !HasTray());
        if (HasTray()) {
            EXPECT_TRUE(second.Lifecycle().Hidden());
            EXPECT_TRUE(second.Lock().TimerActive());
            // Someone new learns where the program went, once with the book's first login.
            ASSERT_EQ(otherTray->Messages.size(), newBook ? 1 : 0);
            if (newBook) {
                EXPECT_EQ(otherTray->Messages[0].Title, QStringLiteral("Vindera"));
                EXPECT_TRUE(otherTray->Messages[0].Text.contains(QStringLiteral("Infobereich")));
                EXPECT_TRUE(otherTray->Messages[0].Text.contains(QStringLiteral("Klick")));
            }
        } else {
            // Nowhere to hide to: shown as without the option, not minimised, not locking.
            EXPECT_FALSE(second.Lifecycle().Hidden());
            EXPECT_TRUE(second.Lifecycle().MainVisible());
            EXPECT_FALSE(other.isMinimized());
            EXPECT_TRUE(other.menuBar()->isEnabled());
            EXPECT_FALSE(second.Lock().TimerActive());
            EXPECT_TRUE(otherTray->Messages.isEmpty());
        }
    }
}

TEST_P(LifecycleTest, BeforeSleepDialogsAreCancelledAndTheBookLocksEvenWithLockItOff) {
    controller->Options().LockIt = false;
    // A modal dialog of the main window and an unrelated top-level widget. Before sleep, the
    // dialog is rejected and both close, then the book locks even though LockIt was switched off.
    QDialog edit(&main);
    edit.setModal(true);
    edit.show();
    QWidget other;
    other.show();
    lifecycle().LockForSuspend();
    EXPECT_FALSE(edit.isVisible());
    EXPECT_EQ(edit.result(), QDialog::Rejected);
    EXPECT_FALSE(other.isVisible());
    ExpectHidden();
    EXPECT_TRUE(lock().Locked());
    EXPECT_TRUE(tray->Locked);
    // Locked already: nothing more happens.
    lifecycle().LockForSuspend();
    EXPECT_TRUE(lock().Locked());
}

TEST_P(LifecycleTest, BeforeSleepOnlyTheProgramsOwnWindowsClose) {
    // Qt keeps widgets of its own among the top-level ones; the icon of an XEmbed tray is one
    // outside the window manager, and closing it takes the icon out of the tray.
    struct TCase {
        const char* Name;
        Qt::WindowFlags Flags;
        bool Closes;
    };
    // Each case pairs window flags with whether LockForSuspend must close a top-level widget made
    // with them.
    const TCase cases[] = {
        {"icon in an XEmbed tray",
         Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint, false},
        {"the tray's balloon", Qt::ToolTip, false},
        {"window", Qt::Window, true},
        {"card", Qt::Tool | Qt::WindowStaysOnTopHint, true},
        {"dialog", Qt::Dialog, true},
    };
    std::vector<std::unique_ptr<QWidget>> windows;
    for (const TCase& c : cases) {
        windows.push_back(std::make_unique<QWidget>(nullptr, c.Flags));
        windows.back()->show();
    }
    lifecycle().LockForSuspend();
    for (size_t i = 0; i < windows.size(); ++i)
        EXPECT_EQ(windows[i]->isVisible(), !cases[i].Closes) << cases[i].Name;
    ExpectHidden();
    EXPECT_TRUE(lock().Locked());
}

TEST_P(LifecycleTest, BeforeSleepTheInformationWindowHoldsTheLockOff) {
    // The main window is already hidden and the information window is visible. Suspend neither
    // closes the card nor locks the book.
    lifecycle().TrayMinimizeClick();
    bool infoVisible = true;
    lifecycle().SetInfoWindowHooks(
        {[](const TAddressEntry&) {}, [&] { return infoVisible; }, [&] { infoVisible = false; }});
    lifecycle().LockForSuspend();
    EXPECT_FALSE(lock().Locked());
    EXPECT_TRUE(infoVisible); // the main window was hidden: nothing else was closed
}

TEST_P(LifecycleTest, WithNoBookOpenSleepLocksNothing) {
    // With no book open, LockForSuspend neither hides the window nor locks anything.
    controller->Session().CloseBook();
    lifecycle().LockForSuspend();
    EXPECT_FALSE(lock().Locked());
    EXPECT_TRUE(main.isVisible());
}

TEST_P(LifecycleTest, TerminatedFromOutsideSavesOnlyWithAutoSave) {
    // Each round adds an unsaved address. Without AutoSave, Terminate drops it and the book stays
    // changed. With AutoSave it is saved and the flag is cleared. Terminate also empties
    // main.closeQuery, so the query is put back before the next round.
    for (bool autoSave : {false, true}) {
        SCOPED_TRACE(autoSave);
        controller->Options().AutoSave = autoSave;
        controller->ProjectOptions().AddressList->Add().LastName = QStringLiteral("Neu");
        controller->Session().SetChanged(true);
        TScriptedMessages none; // nobody is asked anything
        controller->Terminate();
        EXPECT_EQ(controller->Session().Changed(), !autoSave);
        EXPECT_FALSE(main.closeQuery);
        main.closeQuery = [this] { return controller->Session().FormCloseQuery(); };
    }
}

TEST_P(LifecycleTest, TerminatedWhileTheLoginWaitsEndsTheLogin) {
    int shown = 0;
    controller->Login().RunDialog = [&](TLoginDlg& dlg) {
        // The first showing queues Terminate and enters the dialog's own event loop, where the
        // queued call runs. A second showing would mean the login came back, so it exits instead
        // of blocking.
        if (++shown > 1) { // offered again: give up instead of waiting for ever
            dlg.ExitProgram = true;
            return int(QDialog::Rejected);
        }
        QTimer::singleShot(0, controller.get(), &TSessionController::Terminate);
        return dlg.exec();
    };
    TScriptedMessages none;
    controller->LogoutClick();
    EXPECT_EQ(shown, 1) << "the login is not offered again";
    EXPECT_FALSE(controller->ProjectOptions().IsOpen());
    // Terminate leaves no book open and clears the close query, as in the test above.
    EXPECT_FALSE(main.closeQuery);
}

INSTANTIATE_TEST_SUITE_P(TrayHost, LifecycleTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithTray" : "WithoutTray";
                         });

} // namespace
