#include "mainwindow/InfoWindowController.h"

#include "desktop/ReposApp.h"

namespace vindera {

namespace {

const QString PositionSection = QStringLiteral("QuickAccessWindowPosition");

} // namespace

TInfoWindowController::TInfoWindowController(QObject* parent) : QObject(parent) {}

TInfoWindowController::~TInfoWindowController() {
    QPointer<TInsertPasswordWnd> window = FWindow;
    CloseInfoWindow();
    // No event loop may be left to run the window's own deletion.
    delete window;
}

void TInfoWindowController::ShowAddressInfo(const TAddressEntry& entry) {
    if (!FWindow) {
        FWindow = new TInsertPasswordWnd;
        FWindow->SetSmsOpener(FSmsOpener);
        connect(FWindow, &TInsertPasswordWnd::closing, this,
                &TInfoWindowController::InfoWindowClose);
        // Where it was last closed; a reused window stays where it is.
        if (FSettings)
            TRePosApp(*FSettings, PositionSection).LoadAppPosition(*FWindow);
    }
    FWindow->setAddressEntry(entry);
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
}

void TInfoWindowController::CloseInfoWindow() {
    if (FWindow)
        FWindow->close();
}

void TInfoWindowController::InfoWindowClose() {
    if (sender() != FWindow)
        return;
    if (FSettings)
        TRePosApp(*FSettings, PositionSection).SaveAppPosition(*FWindow);
    FWindow = nullptr;
    emit infoWindowClosed();
}

void TInfoWindowController::SetSmsOpener(TSmsOpener opener) {
    FSmsOpener = std::move(opener);
    if (FWindow)
        FWindow->SetSmsOpener(FSmsOpener);
}

} // namespace vindera
