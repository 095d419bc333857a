#include "mainwindow/SessionController.h"

#include "desktop/MessageBox.h"
#include "desktop/StyleDataModule.h"
#include "desktop/TrayIcon.h"
#include "dialogs/CfgDlg.h"
#include "dialogs/EncryptCryptFileDlg.h"
#include "dialogs/Login.h"
#include "dialogs/LoginDlg.h"
#include "dialogs/PasswordDlgs.h"
#include "mainwindow/BackgroundSave.h"
#include "mainwindow/BirthdayCommands.h"
#include "mainwindow/BookController.h"
#include "mainwindow/HelpCommands.h"
#include "mainwindow/InfoWindowController.h"
#include "mainwindow/ListController.h"
#include "mainwindow/MainUnit.h"
#include "mainwindow/SettingsCommand.h"
#include "mainwindow/TelephonyController.h"
#include "mainwindow/TipStrip.h"
#include "mainwindow/TreeController.h"
#include "mainwindow/WindowLifecycle.h"
#include "session/AccessLock.h"
#include "session/Session.h"
#include "shell/AutoStart.h"
#include "shell/SuspendWatcher.h"
#include "telephony/CAPIMonitor.h"
#include "telephony/CapiDriver.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace vindera {

TSessionController::TSessionController(TMain& main, const QString& settingsFile,
                                       std::unique_ptr<TTrayIcon> tray, QObject* parent)
    : QObject(parent), FMain(main),
      FSettings(settingsFile.isEmpty() ? TTheRegIniFile::DefaultFileName() : settingsFile),
      FUi(std::make_unique<TWidgetSessionUi>(&main)),
      FSession(std::make_unique<TSession>(FProjectOptions, FOptions, FCiphers, *FUi, this)),
      FLogin(std::make_unique<TLogin>(*FSession, FOptions, FSettings, FCredentials, &main)),
      FBook(std::make_unique<TBookController>(main, FProjectOptions, *FSession)),
      FTelephony(
          std::make_unique<TTelephonyController>(main, FProjectOptions, FOptions, FBook->List())),
      FSettingsCommand(std::make_unique<TSettingsCommand>(FOptions, FSettings, FCredentials)),
      FTray(tray ? std::move(tray) : std::make_unique<TSystemTrayIcon>()),
      FLock(std::make_unique<TAccessLock>(FOptions)),
      FLifecycle(std::make_unique<TWindowLifecycle>(main, *FTray, *FLock, FSettings)),
      FHelp(std::make_unique<THelpCommands>(main)) {
    FLogin->LoggedIn = [this] { LoggedIn(); };
    FBook->Info().SetPositionStore(&FSettings);
    FBook->Info().SetSmsOpener(FTelephony->SMS().Hook());
    // From the login the dialog opens above the login dialog.
    FLogin->Configure = [this] {
        QWidget* above = QApplication::activeModalWidget();
        FSettingsCommand->Einstellungen1Click(above ? above : &FMain);
    };
    connect(FMain.Einstellungen1, &QAction::triggered, this,
            [this] { FSettingsCommand->Einstellungen1Click(&FMain); });
    // The settings need no open book.
    FMain.Einstellungen1->setEnabled(true);
    TCfgDlgHooks& hooks = FSettingsCommand->Hooks();
    hooks.InfoWindowExists = [this] { return FBook->Info().InfoWindowExists(); };
    hooks.CAPIAvailable = [] { return CAPIAvailable(); };
    hooks.MonitorActive = [this] { return FTelephony->Monitor().Active(); };
    // The monitor listens only while a book is open; the next login switches it on.
    hooks.SetMonitorActive = [this](bool on) {
        FTelephony->Monitor().SetActive(on && FBook->Context().IsOpen());
    };
    FSettingsCommand->ApplyStyle = [this] {
        FMain.SetStyle(FOptions.ProgramStyle, FOptions.MenuFont);
    };

    connect(FSession.get(), &TSession::changedChanged, &FMain, &TMain::setChanged);
    connect(FSession.get(), &TSession::fileNameChanged, &FMain, &TMain::setFileNameText);
    connect(FMain.Logout, &QAction::triggered, this, &TSessionController::LogoutClick);
    connect(FMain.Speichern1, &QAction::triggered, FSession.get(), &TSession::Speichern1Click);
    connect(FMain.Speichernunter1, &QAction::triggered, FSession.get(),
            &TSession::Speichernunter1Click);
    connect(FMain.Passwortndern1, &QAction::triggered, FSession.get(),
            &TSession::Passwortndern1Click);
    // Quitting while a save runs waits for it, then asks (or saves) as ever.
    FMain.closeQuery = [this] {
        if (FSession->Saving()) {
            FQuitAfterSave = true;
            return false;
        }
        return FSession->FormCloseQuery();
    };
    // The file tool works on any file, with or without an open book.
    FMain.Dateienverentschlsseln1->setEnabled(true);
    connect(FMain.Dateienverentschlsseln1, &QAction::triggered, this, [this] {
        TEncryptCryptFileDlg dialog(FCiphers, &FMain);
        dialog.exec();
    });

    FLock->Hooks.Password = [this] { return FProjectOptions.Password; };
    FMain.Zugriffsperren1->setEnabled(false);
    connect(FMain.Zugriffsperren1, &QAction::triggered, FLock.get(),
            &TAccessLock::Zugriffsperren1Click);
    FLifecycle->StripRunning = [this](bool running) { FMain.TipStrip->SetRunning(running); };
    TWindowLifecycle::TBookHooks& book = FLifecycle->Book;
    book.IsOpen = [this] { return FProjectOptions.IsOpen(); };
    book.IsNew = [this] { return !QFileInfo::exists(FProjectOptions.FileName); };
    book.ClearContent = [this] { FBook->Hidden(); };
    book.RestoreContent = [this] { FBook->Shown(); };
    book.RebuildMenu = [this](TTrayMenu& menu) {
        if (!FSession->MustRebuildMenue())
            return;
        FSession->SetMustRebuildMenue(false);
        // The list's order of the whole book: no second sort, no second set of sort keys.
        menu.Rebuild(FProjectOptions, FBook->Tree().Categories(),
                     FProjectOptions.IsOpen() ? &FBook->List().SortedByName() : nullptr);
    };

    // The address card: opened from the tray, closed by its double click, and the idle lock
    // counts only while neither window is shown.
    TInfoWindowController& info = FBook->Info();
    FLifecycle->SetInfoWindowHooks(
        {[&info](const TAddressEntry& entry) { info.ShowAddressInfo(entry); },
         [&info] { return info.InfoWindowVisible(); }, [&info] { info.CloseInfoWindow(); }});
    connect(&info, &TInfoWindowController::infoWindowClosed, FLifecycle.get(),
            &TWindowLifecycle::infoWindowClosed);
    hooks.AutoStartEnabled = [] { return IsAutoStart(); };
    hooks.SetAutoStart = [](bool on) { return SetAutoStart(on, MessageBoxes()); };
    // The tray menu speaks in the main menu's font.
    connect(FMain.StyleDataModule, &TStyleDataModule::menuFontChanged, this,
            [this](const QFont& font) { FLifecycle->TrayMenu().SetMenuFont(font); });
    FBirthdays = std::make_unique<TBirthdayCommands>(FMain, FProjectOptions, FSettings, *FTray,
                                                     *FLock, *FLifecycle);
    FBackgroundSave = std::make_unique<TBackgroundSave>(FMain, FLifecycle->TrayMenu());
    connect(FSession.get(), &TSession::savingChanged, this, &TSessionController::SavingChanged);
}

TSessionController::~TSessionController() = default;

bool TSessionController::Start() {
    LoadOptions(FOptions, FSettings, FCredentials);
    FLifecycle->FormCreate();
    // The window wears its scheme before it first shows.
    FSettingsCommand->ApplyStyle();
    if (!FLogin->Login(true))
        return false;
    FLifecycle->StartShown(FOptions.ShowAsIcon);
    // Locked before the machine sleeps; without logind there is no such notice.
    FSuspend = std::make_unique<TSuspendWatcher>();
    connect(FSuspend.get(), &TSuspendWatcher::aboutToSleep, FLifecycle.get(),
            &TWindowLifecycle::LockForSuspend);
    FSuspend->Start();
    return true;
}

void TSessionController::SavingChanged(bool saving) {
    FBackgroundSave->SetSaving(saving);
    if (saving)
        return;
    // Queued: after the command that saved has taken the result (the change mark above all).
    if (std::exchange(FTerminateAfterSave, false))
        QTimer::singleShot(0, this, &TSessionController::Terminate);
    else if (std::exchange(FQuitAfterSave, false))
        QTimer::singleShot(0, &FMain, &TMain::Beenden2Click);
}

void TSessionController::Terminate() {
    if (FSession->Saving()) {
        FTerminateAfterSave = true;
        return;
    }
    if (FOptions.AutoSave && FProjectOptions.IsOpen() && FSession->Changed())
        FSession->Speichern1Click();
    FMain.closeQuery = nullptr;
    // A dialog runs its own loop, and before the program's loop runs (the first login)
    // quit() does nothing: the dialogs end first, the login's as a cancelled login.
    while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        if (auto* login = qobject_cast<TLoginDlg*>(dialog))
            login->ExitProgram = true;
        dialog->reject();
    }
    // "Beenden", without its question now: quit() alone asks the windows to close first,
    // and a shown or minimised main window answers a close by going into the tray.
    FMain.Beenden2Click();
    QCoreApplication::quit();
}

void TSessionController::Finish() {
    FLifecycle->FormDestroy();
}

void TSessionController::LoggedIn() {
    FMain.setSessionCommandsEnabled(true);
    FBook->Opened();
    // Showing the book is no change of it.
    FSession->SetChanged(false);
    FMain.setChanged(false);
    FTelephony->UpdateMonitor();
    FSession->SetMustRebuildMenue(true);
    FMain.Zugriffsperren1->setEnabled(true);
    FLifecycle->BookOpened();
    FBirthdays->Opened();
}

void TSessionController::LogoutClick() {
    if (!FSession->FormCloseQuery())
        return;
    FMain.setSessionCommandsEnabled(false);
    FTelephony->SwitchOffMonitor();
    FMain.Zugriffsperren1->setEnabled(false);
    FLifecycle->BookClosing();
    FBirthdays->Closed();
    FBook->Closed();
    FSession->CloseBook();
    FMain.setFileNameText(QString());
    QCoreApplication::processEvents();
    if (!FLogin->Login(false)) {
        FMain.closeQuery = nullptr;
        QCoreApplication::quit();
    }
}

} // namespace vindera
