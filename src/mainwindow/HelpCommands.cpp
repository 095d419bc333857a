/*
 * Wires the help menu's three actions: the program's home page, the manual and the about dialog.
 * The home page action is enabled only when ProgramHomepage is not empty, and the click checks
 * this again. ShowAbout defaults to a modal about dialog owned by the main window and may be
 * replaced.
 */
#include "mainwindow/HelpCommands.h"

#include "desktop/Manual.h"
#include "desktop/UrlOpener.h"
#include "dialogs/AboutDlg.h"
#include "mainwindow/MainUnit.h"
#include "shell/AppIdentity.h"

#include <QAction>

namespace vindera {

THelpCommands::THelpCommands(TMain& main, QObject* parent) : QObject(parent), FMain(main) {
    // Without a home page fixed at build time there is nowhere to go.
    FMain.ZurWebseite1->setEnabled(!ProgramHomepage().isEmpty());
    FMain.Kurzanleitungffnen1->setEnabled(true);
    FMain.Info1->setEnabled(true);
    connect(FMain.ZurWebseite1, &QAction::triggered, this, &THelpCommands::ZurWebseite1Click);
    connect(FMain.Kurzanleitungffnen1, &QAction::triggered, this,
            &THelpCommands::Kurzanleitungffnen1Click);
    connect(FMain.Info1, &QAction::triggered, this, &THelpCommands::Info1Click);
    ShowAbout = [this] {
        TAboutDlg dlg(&FMain);
        dlg.exec();
    };
}

void THelpCommands::ZurWebseite1Click() {
    const QString homepage = ProgramHomepage();
    if (!homepage.isEmpty())
        OpenUrl(QUrl(homepage));
}

void THelpCommands::Kurzanleitungffnen1Click() {
    OpenManual();
}

void THelpCommands::Info1Click() {
    // With ShowAbout emptied, the command does nothing.
    if (ShowAbout)
        ShowAbout();
}

} // namespace vindera
