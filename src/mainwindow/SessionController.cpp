#include "mainwindow/SessionController.h"

#include "mainwindow/BookController.h"
#include "mainwindow/EncryptCryptFileDlg.h"
#include "mainwindow/MainUnit.h"
#include "session/Login.h"
#include "session/PasswordDlgs.h"
#include "session/Session.h"
#include "shell/MessageBox.h"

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
      FBook(std::make_unique<TBookController>(main, FProjectOptions, *FSession)) {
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
    return FLogin->Login(true);
}

void TSessionController::LoggedIn() {
    FMain.setSessionCommandsEnabled(true);
    FBook->Opened();
    // Showing the book is no change of it.
    FSession->SetChanged(false);
    FMain.setChanged(false);
}

void TSessionController::LogoutClick() {
    if (!FSession->FormCloseQuery())
        return;
    FMain.setSessionCommandsEnabled(false);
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
