/*
 * Runs the settings dialog. It refuses while the address information window exists, fills the
 * dialog from the options, and on acceptance writes the autostart entry, applies and saves the
 * options and style, and switches the call monitor to match. Each outside service comes through an
 * optional hook, so an unset hook skips its step.
 */
#include "mainwindow/SettingsCommand.h"

#include "desktop/MessageBox.h"
#include "shell/CredentialStore.h"
#include "shell/Options.h"
#include "shell/RegIni.h"
#include "shell/SettingsRules.h"

#include <QCheckBox>

namespace vindera {

TSettingsCommand::TSettingsCommand(TOptions& options, TTheRegIniFile& settings,
                                   TCredentialStore& credentials, TCfgDlgHooks hooks)
    : FOptions(options), FSettings(settings), FCredentials(credentials), FHooks(std::move(hooks)) {
    // By default the dialog runs modally; RunDialog can be replaced to decide the result another
    // way.
    RunDialog = [](TCfgDlg& dlg) { return dlg.exec(); };
}

bool TSettingsCommand::Einstellungen1Click(QWidget* parent) {
    if (FHooks.InfoWindowExists && FHooks.InfoWindowExists()) {
        ShowMessageBox(QStringLiteral("Schließen Sie das Fenster Adressinformation!"), QString(),
                       mkError, mbtOK);
        return false;
    }

    // Kept so that, after Apply, a changed data folder can raise its notice.
    const QString oldDataPath = FOptions.DataPath;
    // Autostart is offered only when both hooks exist, and the checkbox is read only then.
    const bool autoStartAvailable = FHooks.AutoStartEnabled && FHooks.SetAutoStart;
    const bool capiAvailable = FHooks.CAPIAvailable && FHooks.CAPIAvailable();
    TCfgDlg dlg(parent);
    dlg.Fill(FOptions, autoStartAvailable, autoStartAvailable && FHooks.AutoStartEnabled(),
             capiAvailable, FCredentials.Available());
    if (RunDialog(dlg) != QDialog::Accepted)
        return false;

    // The autostart entry is written on every confirmation; a failure has been reported by
    // the autostart code and the other settings still apply.
    if (autoStartAvailable)
        FHooks.SetAutoStart(dlg.AutoStartChkBox->isChecked());
    dlg.Apply(FOptions);
    if (ApplyStyle)
        ApplyStyle();
    SaveOptions(FOptions, FSettings, FCredentials);
    if (!SameDataFolder(FOptions.DataPath, oldDataPath))
        ShowMessageBox(QStringLiteral("Die Änderung des Datenordner wirkt sich erst beim Öffnen "
                                      "oder Neuanlegen einer Adressdatei aus! Auf Dateien im "
                                      "alten Datenordner kann nicht mehr zugegriffen werden, Sie "
                                      "können diese aber manuell in den neuen Ordner kopieren."),
                       QString(), mkInformation, mbtOK);
    if (FHooks.SetMonitorActive) {
        const bool on = capiAvailable && FOptions.CAPIMon;
        // Without a MonitorActive hook the state is always set; otherwise only on a difference.
        // For example, with CAPI available, CAPIMon on and the monitor off, this calls
        // SetMonitorActive(true).
        if (!FHooks.MonitorActive || FHooks.MonitorActive() != on)
            FHooks.SetMonitorActive(on);
    }
    return true;
}

} // namespace vindera
