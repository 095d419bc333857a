#pragma once

#include "dialogs/CfgDlg.h"

#include <functional>

class QWidget;

namespace vindera {

class TCredentialStore;
class TTheRegIniFile;
struct TOptions;

// "Einstellungen...": shows the settings dialog and, on OK, applies and stores its values.
class TSettingsCommand {
public:
    TSettingsCommand(TOptions& options, TTheRegIniFile& settings, TCredentialStore& credentials,
                     TCfgDlgHooks hooks = {});

    TCfgDlgHooks& Hooks() { return FHooks; }

    // Applies ProgramStyle and MenuFont to the main window.
    std::function<void()> ApplyStyle;
    // Runs the dialog modally; tests replace it to play the user's part.
    std::function<int(TCfgDlg&)> RunDialog;

    // True when the dialog was confirmed. parent: the window the dialog opens above.
    bool Einstellungen1Click(QWidget* parent);

private:
    TOptions& FOptions;
    TTheRegIniFile& FSettings;
    TCredentialStore& FCredentials;
    TCfgDlgHooks FHooks;
};

} // namespace vindera
