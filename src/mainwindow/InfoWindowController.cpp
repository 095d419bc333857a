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
        // Sized for its card first; then where it was last closed, at the size it had there
        // unless that is too small for this card. A reused window stays where it is.
        FWindow->setAddressEntry(entry);
        if (FSettings) {
            TRePosApp(*FSettings, PositionSection).LoadAppPosition(*FWindow);
            FWindow->GrowToContent();
        }
    } else {
        FWindow->setAddressEntry(entry);
    }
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
