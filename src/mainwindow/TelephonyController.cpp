/*
 * Connects the main window to the incoming-call monitor and to SMS sending. The monitor's ring
 * signal leads to a notice that names the caller from the open book. The "SMS schreiben..." action
 * sends to the address selected in the list. UpdateMonitor and SwitchOffMonitor decide when the
 * monitor listens.
 */
#include "mainwindow/TelephonyController.h"

#include "desktop/MessageBox.h"
#include "dialogs/IncomingCallForm.h"
#include "mainwindow/ListController.h"
#include "mainwindow/MainUnit.h"
#include "model/TypeDef.h"
#include "shell/Options.h"
#include "telephony/CAPIMonitor.h"
#include "telephony/CallerLookup.h"
#include "telephony/CapiDriver.h"

#include <QAction>

namespace vindera {

TTelephonyController::TTelephonyController(TMain& main, TProjectOptions& project, TOptions& options,
                                           TListController& list, QObject* parent)
    : QObject(parent), FMain(main), FProject(project), FOptions(options), FList(list),
      FMonitor(std::make_unique<TCAPIMonitor>(MessageBoxes())), FSMS(options) {
    FMonitor->SetUnknownText(QStringLiteral("Unbekannt"));
    connect(FMonitor.get(), &TCAPIMonitor::OnRing, this, &TTelephonyController::CAPIMonitorRing);
    connect(FMain.mnuSendSMS, &QAction::triggered, this, &TTelephonyController::mnuSendSMSClick);
    // Tells the list controller that the SMS command exists.
    FList.SMSCommandAvailable = true;
}

TTelephonyController::~TTelephonyController() = default;

void TTelephonyController::UpdateMonitor() {
    // The monitor listens only when the driver library is available and the CAPIMon option is set;
    // if either is false, it is switched off.
    FMonitor->SetActive(CAPIAvailable() && FOptions.CAPIMon);
}

void TTelephonyController::SwitchOffMonitor() {
    FMonitor->SetActive(false);
}

void TTelephonyController::CAPIMonitorRing(const QString& caller, const QString& receiver) {
    // The monitor runs only while a book is open; a late call finds an empty one.
    static const TAddressList none;
    // Falls back to a shared empty list when there is no address list, so the lookup still runs
    // and finds no name.
    const TAddressList& addresses = FProject.AddressList ? *FProject.AddressList : none;
    ShowIncomingCall(&FMain, CallerName(addresses, caller), receiver);
}

void TTelephonyController::mnuSendSMSClick() {
    const TAddressEntry* entry = FList.SelectedEntry();
    // Nothing is sent without a selected address or while the main window is hidden.
    if (!entry || !FMain.isVisible())
        return;
    FSMS.SendSMS(&FMain, entry->MobilPrivate, entry->MobilBusiness);
}

} // namespace vindera
