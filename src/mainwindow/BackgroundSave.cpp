#include "mainwindow/BackgroundSave.h"

#include "mainwindow/MainUnit.h"
#include "mainwindow/TrayMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMenu>

namespace vindera {

TBackgroundSave::TBackgroundSave(TMain& main, TTrayMenu& tray, QObject* parent)
    : QObject(parent), FMain(main), FWaiting(new QActionGroup(this)) {
    FWaiting->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    // Opening and showing what is there goes on: the card, mail, web pages, the manual and
    // "Beenden", which waits for the save by itself. The view style is a change of the book
    // and has its group of its own.
    for (QAction* action :
         {main.Logout, main.Speichern1, main.TarvikImport1, main.Importieren1, main.VCardImport1,
          main.Speichernunter1, main.Exportieren1, main.VCardExport1, main.Passwortndern1,
          main.Zugriffsperren1, main.Einstellungen1, main.GeburtstageExportieren1, main.mnuSendSMS,
          main.NewEntry, main.EditEntry, main.DelEntry, main.EntryDup, main.FindEntry, main.NewCat,
          main.CatRename, main.DelCat, main.CatIcon, main.DelAllEntriesInCat, main.Geburtstage1,
          main.Spaltenanzeigen1, main.Dateienverentschlsseln1, main.Info1,
          // The context menus' items set their states from the commands when they open,
          // but not all of them; they wait as well.
          main.pmSendSMS, main.pmNewEntry, main.pmEditEntry, main.pmDelEntry, main.pmEntryDup,
          main.pmFindEntry, main.MoveToCategoryMenu->menuAction(), main.pmDelAllEntriesInCat,
          main.pmSpaltenanzeigen, main.cpNewCat, main.cpCatRename, main.cpDelCat, main.cpCatIcon,
          tray.TrayBirthdays, tray.TrayLockAccess})
        FWaiting->addAction(action);
}

TBackgroundSave::~TBackgroundSave() {
    SetSaving(false);
}

void TBackgroundSave::SetSaving(bool saving) {
    if (FSaving == saving)
        return;
    FSaving = saving;
    FWaiting->setEnabled(!saving);
    FMain.ViewStyleGroup->setEnabled(!saving);
    if (saving) {
        // The pointer that says "busy, but go on".
        QApplication::setOverrideCursor(Qt::BusyCursor);
        FFileText = FMain.statusPanel(TMain::spFileName)->text();
        FMain.setFileNameText(FFileText + QStringLiteral(" – wird gespeichert …"));
    } else {
        QApplication::restoreOverrideCursor();
        FMain.setFileNameText(FFileText);
    }
}

} // namespace vindera
