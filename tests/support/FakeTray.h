#pragma once

// A tray icon the test holds in its hand: a host there or not, clicks on demand, and the
// notifications it was asked to show.

#include "desktop/TrayIcon.h"

#include <QList>
#include <QString>

namespace vindera {

class TFakeTray : public TTrayIcon {
public:
    struct TMessage {
        QString Title, Text;
    };

    bool Available = true;
    bool IsActive = false;
    bool Locked = false;
    QMenu* Attached = nullptr;
    QList<TMessage> Messages;

    bool IsSystemTrayAvailable() const override { return Available; }
    void SetActive(bool active) override { IsActive = active; }
    bool Active() const override { return IsActive; }
    void SetLocked(bool locked) override { Locked = locked; }
    bool ShowsLocked() const override { return Locked; }
    void AttachMenu(QMenu* menu) override { Attached = menu; }
    void ShowMessage(const QString& title, const QString& text) override {
        Messages.append({title, text});
    }

    void Click() { emit clicked(); }
    void ClickMessage() { emit messageClicked(); }
    void HostGone() {
        Available = false;
        emit availabilityChanged(false);
    }
    void HostBack() {
        Available = true;
        emit availabilityChanged(true);
    }
};

} // namespace vindera
