#include "mainwindow/SessionController.h"

#include "mainwindow/BookController.h"
#include "mainwindow/EncryptCryptFileDlg.h"
#include "mainwindow/InfoWindowController.h"
#include "mainwindow/MainUnit.h"
#include "mainwindow/TelephonyController.h"
#include "session/Login.h"
#include "session/PasswordDlgs.h"
#include "session/Session.h"
#include "shell/CfgDlg.h"
#include "shell/MessageBox.h"
#include "shell/SettingsCommand.h"
#include "telephony/CAPIMonitor.h"
#include "telephony/CapiDriver.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>

namespace vindera {

TSessionController::TSessionController(TMain& main, const QString& settingsFile, QObject* parent)
    : QObject(parent), FMain(main),
      FSettings(settingsFile.isEmpty() ? TTheRegIniFile::DefaultFileName() : settingsFile),
      FUi(std::make_unique<TWidgetSessionUi>(&main)),
      FSession(std::make_unique<TSession>(FProjectOptions, FOptions, FCiphers, *FUi, this)),
      FLogin(std::make_unique<TLogin>(*FSession, FOptions, FSettings, FCredentials, &main)),
      FBook(std::make_unique<TBookController>(main, FProjectOptions, *FSession)),
      FTelephony(
          std::make_unique<TTelephonyController>(main, FProjectOptions, FOptions, FBook->List())),
      FSettingsCommand(std::make_unique<TSettingsCommand>(FOptions, FSettings, FCredentials)) {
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
    FMain.closeQuery = [this] { return FSession->FormCloseQuery(); };
    // The file tool works on any file, with or without an open book.
    FMain.Dateienverentschlsseln1->setEnabled(true);
    connect(FMain.Dateienverentschlsseln1, &QAction::triggered, this, [this] {
        TEncryptCryptFileDlg dialog(FCiphers, &FMain);
        dialog.exec();
    });
}

TSessionController::~TSessionController() = default;

bool TSessionController::Start() {
    LoadOptions(FOptions, FSettings, FCredentials);
    // The window wears its scheme before it first shows.
    FSettingsCommand->ApplyStyle();
    return FLogin->Login(true);
}

void TSessionController::LoggedIn() {
    FMain.setSessionCommandsEnabled(true);
    FBook->Opened();
    // Showing the book is no change of it.
    FSession->SetChanged(false);
    FMain.setChanged(false);
    FTelephony->UpdateMonitor();
}

void TSessionController::LogoutClick() {
    if (!FSession->FormCloseQuery())
        return;
    FMain.setSessionCommandsEnabled(false);
    FTelephony->SwitchOffMonitor();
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
