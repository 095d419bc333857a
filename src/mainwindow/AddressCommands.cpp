/*
 * Carries out the address commands of the main window: the constructor connects each action's
 * triggered signal to its handler, and each handler works on the open book's address list. The
 * list controller supplies the selected address and the rows on show, and the tree controller
 * supplies the categories and the selected category. Every handler that adds, changes or removes
 * addresses marks the book changed, flags the menu for a rebuild and refreshes the list and its
 * counts. Dialogs are run through replaceable function members, so a test can return a result
 * without a modal run.
 */
#include "mainwindow/AddressCommands.h"

#include "desktop/MessageBox.h"
#include "dialogs/AEntry.h"
#include "dialogs/FindDlg.h"
#include "mainwindow/ListController.h"
#include "mainwindow/MainUnit.h"
#include "mainwindow/TreeController.h"
#include "model/DateTime.h"
#include "model/Search.h"

#include <QAction>
#include <QCoreApplication>
#include <QSet>

namespace vindera {

TAddressCommands::TAddressCommands(const TBookContext& book, TListController& list,
                                   TTreeController& tree, QObject* parent)
    : QObject(parent), FBook(book), FList(list), FTree(tree) {
    // The defaults are plain modal exec calls whose result is compared with QDialog::Accepted
    // below.
    RunEditDialog = [](TEntryEditDlg& dlg) { return dlg.exec(); };
    RunFindDialog = [](TFindDlg& dlg) { return dlg.exec(); };

    TMain& main = FBook.Main;
    connect(main.NewEntry, &QAction::triggered, this, &TAddressCommands::NewEntryClick);
    connect(main.EditEntry, &QAction::triggered, this, &TAddressCommands::EditEntryClick);
    connect(main.DelEntry, &QAction::triggered, this, &TAddressCommands::DelEntryClick);
    connect(main.EntryDup, &QAction::triggered, this, &TAddressCommands::EntryDupClick);
    connect(main.DelAllEntriesInCat, &QAction::triggered, this,
            &TAddressCommands::DelAllEntriesInCatClick);
    connect(main.FindEntry, &QAction::triggered, this, &TAddressCommands::FindEntryClick);
}

// With a category selected, selecting the entry's category first makes the list show that
// category, so SelectEntry finds the new or changed entry among its rows; with the root selected
// the whole book is listed already.
void TAddressCommands::ShowChanged(const TAddressEntry& entry, std::int32_t catId) {
    if (!FTree.RootSelected())
        FTree.SelectCategory(catId); // the list follows the tree
    FList.ShowLV();
    FList.SelectEntry(&entry);
}

void TAddressCommands::NewEntryClick() {
    if (!FBook.IsOpen())
        return;
    // Without a category the dialog could never be completed.
    if (FBook.Project.CatList->IsEmpty()) {
        ShowMessageBox(QStringLiteral("Bitte legen Sie zuerst eine Kategorie an, der die neue "
                                      "Adresse zugeordnet werden kann."),
                       QString(), mkInformation, mbtOK);
        return;
    }
    TEntryEditDlg dlg(TEntryEditDlg::emNew, &FBook.Main);
    dlg.FillCategories(FTree.Categories());
    const TCatEntry* selected = FTree.SelectedCategory();
    dlg.SelectCategoryId(selected ? selected->CatId : -1);
    // A cancelled dialog, or one accepted without a category, returns before anything is added, so
    // the book stays as it was.
    if (RunEditDialog(dlg) != QDialog::Accepted || !dlg.SelectedCategory())
        return;

    // Add returns a reference to the new record, which StoreTo fills in place; LastChanged is
    // stamped after StoreTo.
    TAddressEntry& entry = FBook.Project.AddressList->Add();
    dlg.StoreTo(entry);
    entry.LastChanged = TClock::NowAsDateTime();
    FBook.MarkChanged();
    ShowChanged(entry, entry.CategoryId);
    FList.WriteCountsText();
    FBook.MustRebuildMenue();
    FTree.UpdateCategoryCommands();
}

void TAddressCommands::EditEntryClick() {
    TAddressEntry* entry = FList.SelectedEntry();
    if (!entry)
        return;
    TEntryEditDlg dlg(TEntryEditDlg::emChange, &FBook.Main);
    dlg.FillCategories(FTree.Categories());
    dlg.SelectCategoryId(entry->CategoryId);
    dlg.LoadFrom(*entry);
    // The info window is closed before the modal run, not after it.
    if (CloseInfoWindow)
        CloseInfoWindow();
    if (RunEditDialog(dlg) == QDialog::Accepted && dlg.SelectedCategory()) {
        dlg.StoreTo(*entry);
        entry->LastChanged = TClock::NowAsDateTime();
        FBook.MarkChanged();
        ShowChanged(*entry, entry->CategoryId);
        FBook.MustRebuildMenue();
        FTree.UpdateCategoryCommands();
    }
    // The counts are rewritten even when the dialog was cancelled.
    FList.WriteCountsText();
}

void TAddressCommands::DelEntryClick() {
    TAddressEntry* entry = FList.SelectedEntry();
    if (!entry)
        return;
    // Trimming drops the space when a part is empty, e.g. first name "" and last name "Meier" give
    // "Meier".
    const QString name = (entry->FirstName + QLatin1Char(' ') + entry->LastName).trimmed();
    if (ShowMessageBox(QStringLiteral("Möchten Sie die Adresse für \"") + name +
                           QStringLiteral("\" wirklich löschen?"),
                       QString(), mkConfirmation, mbtYesNo) != mrYes)
        return;
    if (CloseInfoWindow)
        CloseInfoWindow();
    FList.Clear(); // the list must not keep a freed record
    FBook.Project.AddressList->Remove(entry);
    FBook.MarkChanged();
    // After the removal the list is rebuilt and its first row is selected.
    FList.ShowLV();
    FList.SelectFirst();
    FList.WriteCountsText();
    FBook.MustRebuildMenue();
    FTree.UpdateCategoryCommands();
}

void TAddressCommands::EntryDupClick() {
    const TAddressEntry* entry = FList.SelectedEntry();
    if (!entry)
        return;
    // Add(*entry) appends a copy of the selected record, and the copy, not the original, is
    // selected afterwards.
    const TAddressEntry& copy = FBook.Project.AddressList->Add(*entry);
    FBook.MarkChanged();
    FList.ShowLV();
    FList.SelectEntry(&copy);
    FList.WriteCountsText();
    FBook.MustRebuildMenue();
}

void TAddressCommands::DelAllEntriesInCatClick() {
    const TCatEntry* category = FTree.SelectedCategory();
    // The action's enabled state is checked as well, so a direct call does nothing while the
    // action is disabled.
    if (!category || !FBook.Main.DelAllEntriesInCat->isEnabled())
        return;
    if (ShowMessageBox(QStringLiteral("Möchten Sie wirklich alle Adressen aus der Kategorie ") +
                           category->CatName + QStringLiteral(" löschen?"),
                       QString(), mkConfirmation, mbtYesNo) != mrYes)
        return;
    // Exactly the addresses the list shows.
    QSet<const TAddressEntry*> shown;
    // The pointers are gathered before FList.Clear() empties the rows; RemoveIf then drops just
    // the records whose address is in the set, so in a list showing part of the book only those
    // rows are deleted.
    for (const TAddressEntry* entry : FList.Rows())
        shown.insert(entry);
    FList.Clear();
    FBook.Project.AddressList->RemoveIf(
        [&](const TAddressEntry& entry) { return shown.contains(&entry); });
    FBook.MarkChanged();
    FList.ShowLV();
    FBook.MustRebuildMenue();
    FList.WriteCountsText();
    FTree.UpdateCategoryCommands();
}

void TAddressCommands::FindEntryClick() {
    if (!FBook.IsOpen())
        return;
    TFindDlg dlg(&FBook.Main);
    if (RunFindDialog(dlg) != QDialog::Accepted)
        return;
    // The whole book first, painted before the search runs.
    if (FTree.RootSelected())
        FList.ShowLV();
    else
        FTree.SelectRoot();
    // Pending events, the repaint among them, are handled here; without this the previous list
    // would stay on screen until the search returns.
    QCoreApplication::processEvents();

    // The search covers the whole address list, not only the rows on show, with the term and case
    // option taken from the dialog.
    const QVector<TAddressEntry*> found =
        FindAddresses(*FBook.Project.AddressList, dlg.Term(), dlg.IgnoreCase());
    // No hits leaves the whole book listed and only informs the user.
    if (found.isEmpty()) {
        ShowMessageBox(QStringLiteral("Es konnte kein Eintrag gefunden werden, der Ihrem "
                                      "Suchbegriff entspricht!"),
                       QString(), mkInformation, mbtOK);
        return;
    }
    FList.ShowLV(-1, &found);
}

} // namespace vindera
