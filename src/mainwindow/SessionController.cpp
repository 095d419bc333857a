#include "mainwindow/SessionController.h"

#include "mainwindow/BookController.h"
#include "mainwindow/HelpCommands.h"
#include "mainwindow/MainUnit.h"
#include "mainwindow/TipStrip.h"
#include "mainwindow/TreeController.h"
#include "mainwindow/WindowLifecycle.h"
#include "session/AccessLock.h"
#include "session/Login.h"
#include "session/PasswordDlgs.h"
#include "session/Session.h"
#include "shell/MessageBox.h"
#include "shell/SuspendWatcher.h"
#include "shell/TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>

namespace vindera {

TSessionController::TSessionController(TMain& main, const QString& settingsFile,
                                       std::unique_ptr<TTrayIcon> tray, QObject* parent)
    : QObject(parent), FMain(main),
      FSettings(settingsFile.isEmpty() ? TTheRegIniFile::DefaultFileName() : settingsFile),
      FUi(std::make_unique<TWidgetSessionUi>(&main)),
      FSession(std::make_unique<TSession>(FProjectOptions, FOptions, FCiphers, *FUi, this)),
      FLogin(std::make_unique<TLogin>(*FSession, FOptions, FSettings, FCredentials, &main)),
      FBook(std::make_unique<TBookController>(main, FProjectOptions, *FSession)),
      FTray(tray ? std::move(tray) : std::make_unique<TSystemTrayIcon>()),
      FLock(std::make_unique<TAccessLock>(FOptions)),
      FLifecycle(std::make_unique<TWindowLifecycle>(main, *FTray, *FLock, FSettings)),
      FHelp(std::make_unique<THelpCommands>(main)) {
    FLogin->LoggedIn = [this] { LoggedIn(); };
    FLogin->Configure = [] {
        ShowMessageBox(QStringLiteral("Die Einstellungen stehen in dieser Version noch nicht zur "
                                      "Verfügung."),
                       QString(), mkInformation, mbtOK);
    };

    connect(FSession.get(), &TSession::changedChanged, &FMain, &TMain::setChanged);
    connect(FSession.get(), &TSession::fileNameChanged, &FMain, &TMain::setFileNameText);
    connect(FMain.Logout, &QAction::triggered, this, &TSessionController::LogoutClick);
    connect(FMain.Speichern1, &QAction::triggered, FSession.get(), &TSession::Speichern1Click);
    connect(FMain.Speichernunter1, &QAction::triggered, FSession.get(),
            &TSession::Speichernunter1Click);
    connect(FMain.Passwortndern1, &QAction::triggered, FSession.get(),
            &TSession::Passwortndern1Click);
    FMain.closeQuery = [this] { return FSession->FormCloseQuery(); };

    FLock->Hooks.Password = [this] { return FProjectOptions.Password; };
    FMain.Zugriffsperren1->setEnabled(false);
    connect(FMain.Zugriffsperren1, &QAction::triggered, FLock.get(),
            &TAccessLock::Zugriffsperren1Click);
    FLifecycle->StripRunning = [this](bool running) { FMain.TipStrip->SetRunning(running); };
    TWindowLifecycle::TBookHooks& book = FLifecycle->Book;
    book.IsOpen = [this] { return FProjectOptions.IsOpen(); };
    book.ClearContent = [this] { FBook->Hidden(); };
    book.RestoreContent = [this] { FBook->Shown(); };
    book.RebuildMenu = [this](TTrayMenu& menu) {
        if (!FSession->MustRebuildMenue())
            return;
        FSession->SetMustRebuildMenue(false);
        menu.Rebuild(FProjectOptions, FBook->Tree().Categories());
    };
}

TSessionController::~TSessionController() = default;

bool TSessionController::Start() {
    LoadOptions(FOptions, FSettings, FCredentials);
    FLifecycle->FormCreate();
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

void TSessionController::Terminate() {
    if (FOptions.AutoSave && FProjectOptions.IsOpen() && FSession->Changed())
        FSession->Speichern1Click();
    FMain.closeQuery = nullptr;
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
    FSession->SetMustRebuildMenue(true);
    FMain.Zugriffsperren1->setEnabled(true);
    FLifecycle->BookOpened();
}

void TSessionController::LogoutClick() {
    if (!FSession->FormCloseQuery())
        return;
    FMain.setSessionCommandsEnabled(false);
    FMain.Zugriffsperren1->setEnabled(false);
    FLifecycle->BookClosing();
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
