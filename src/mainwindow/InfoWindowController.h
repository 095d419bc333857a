#pragma once

// Opens and closes the address information window; at most one exists.

#include "mainwindow/InfoWindow.h"

#include <QObject>
#include <QPointer>

namespace vindera {

class TTheRegIniFile;

class TInfoWindowController : public QObject {
    Q_OBJECT

public:
    explicit TInfoWindowController(QObject* parent = nullptr);
    // Closes an open window, so that its place is kept.
    ~TInfoWindowController() override;

    // Shows a copy of the address: in a new window, or in the open one with a new card in
    // the same place, brought to the front.
    void ShowAddressInfo(const TAddressEntry& entry);
    // Closes the window if one is open; infoWindowClosed() follows.
    void CloseInfoWindow();
    bool InfoWindowExists() const { return !FWindow.isNull(); }
    bool InfoWindowVisible() const { return FWindow && FWindow->isVisible(); }
    // The open window, or nullptr.
    TInsertPasswordWnd* Window() const { return FWindow; }

    // Where the window keeps its place; without one it opens where the system puts it.
    void SetPositionStore(TTheRegIniFile* settings) { FSettings = settings; }
    // The SMS dialog's opener; the SMS button stays off until one is set.
    void SetSmsOpener(TSmsOpener opener);

signals:
    // The window has closed: its place is stored and it no longer counts as open.
    void infoWindowClosed();

private:
    void InfoWindowClose();

    QPointer<TInsertPasswordWnd> FWindow;
    TTheRegIniFile* FSettings = nullptr;
    TSmsOpener FSmsOpener;
};

} // namespace vindera
