#pragma once

#include "dialogs/SMSSendDlg.h"

#include <QObject>

#include <memory>

namespace vindera {

class TCAPIMonitor;
class TListController;
class TMain;
struct TProjectOptions;
struct TOptions;

// Calls and short messages in the main window: the incoming-call monitor with its notices,
// and the "SMS schreiben..." commands.
class TTelephonyController : public QObject {
    Q_OBJECT

public:
    TTelephonyController(TMain& main, TProjectOptions& project, TOptions& options,
                         TListController& list, QObject* parent = nullptr);
    ~TTelephonyController() override;

    // The monitor; its Active() and SetActive() are what the settings dialog switches.
    TCAPIMonitor& Monitor() { return *FMonitor; }
    TSMSOpener& SMS() { return FSMS; }

    // After a login and after the settings were confirmed: on when the driver library is
    // there and the settings ask for it.
    void UpdateMonitor();
    // At logout.
    void SwitchOffMonitor();

    // Names the caller from the open book in a notice of its own.
    void CAPIMonitorRing(const QString& caller, const QString& receiver);
    // "SMS schreiben..." for the address selected in the list.
    void mnuSendSMSClick();

private:
    TMain& FMain;
    TProjectOptions& FProject;
    TOptions& FOptions;
    TListController& FList;
    std::unique_ptr<TCAPIMonitor> FMonitor;
    TSMSOpener FSMS;
};

} // namespace vindera
