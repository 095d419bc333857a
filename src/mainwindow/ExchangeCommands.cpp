/*
 * Runs the open book's import and export commands. Each handler returns early when no book is
 * open, shows its dialog through a replaceable runner, and does the work under a wait cursor.
 * Failures are reported in error boxes, and imports hand their result to ShowImported.
 * ShowImported selects the target category in the tree, lets ShowTV refill tree and list once, and
 * updates the counts text and the menu flag. The constructor sets the runners to modal exec()
 * calls; tests may swap them before a click.
 */
#include "mainwindow/ExchangeCommands.h"

#include "desktop/FileDialogs.h"
#include "desktop/MessageBox.h"
#include "desktop/WaitCursor.h"
#include "dialogs/ExportDlg.h"
#include "dialogs/ImportDlg.h"
#include "dialogs/VCardExportDlg.h"
#include "dialogs/VCardImportDlg.h"
#include "exchange/CsvImport.h"
#include "exchange/PhoneBook.h"
#include "mainwindow/CategoryTreeView.h"
#include "mainwindow/ListController.h"
#include "mainwindow/MainUnit.h"
#include "mainwindow/TreeController.h"

#include <QAction>
#include <QSignalBlocker>
#include <QTreeWidgetItem>

namespace vindera {

TExchangeCommands::TExchangeCommands(const TBookContext& book, TListController& list,
                                     TTreeController& tree, QObject* parent)
    : QObject(parent), FBook(book), FList(list), FTree(tree) {
    // A wizard counts as finished only when exec() returned Accepted; the export dialogs' results
    // are not used.
    RunWizard = [](TImportDlg& wizard) { return wizard.exec() == QDialog::Accepted; };
    RunExportDialog = [](QDialog& dialog) { dialog.exec(); };
    RunVCardWizard = [](TVCardImportDlg& wizard) { return wizard.exec() == QDialog::Accepted; };
    RunVCardExportDialog = [](QDialog& dialog) { dialog.exec(); };
    TMain& main = FBook.Main;
    connect(main.Importieren1, &QAction::triggered, this, &TExchangeCommands::Importieren1Click);
    connect(main.TarvikImport1, &QAction::triggered, this, &TExchangeCommands::TarvikImport1Click);
    connect(main.Exportieren1, &QAction::triggered, this, &TExchangeCommands::Exportieren1Click);
    connect(main.VCardImport1, &QAction::triggered, this, &TExchangeCommands::VCardImport1Click);
    connect(main.VCardExport1, &QAction::triggered, this, &TExchangeCommands::VCardExport1Click);
}

// The five exchange actions are switched together with the book's open state.
void TExchangeCommands::SetEnabled(bool open) {
    TMain& main = FBook.Main;
    for (QAction* action : {main.Importieren1, main.TarvikImport1, main.Exportieren1,
                            main.VCardImport1, main.VCardExport1})
        action->setEnabled(open);
}

void TExchangeCommands::ShowImported(std::int32_t catId, bool categoryCreated, bool imported) {
    // A new category changes the menu, so it is marked first; imported addresses mark it again
    // after the refill.
    if (categoryCreated)
        FBook.MustRebuildMenue();
    if (categoryCreated || imported)
        FBook.MarkChanged(); // before the refill: the list's order follows the book's changes
    TCategoryTreeView& view = *FBook.Main.TV;
    {
        // Selected before the rebuild, which keeps the selected category: one refill.
        const QSignalBlocker quiet(view);
        // A category the import has just created has no node yet, so a node is added under the
        // root for it and can be selected before the rebuild.
        QTreeWidgetItem* node = view.NodeOf(catId);
        if (!node && view.Root()) {
            for (TCatEntry& category : *FBook.Project.CatList)
                if (category.CatId == catId) {
                    node = new QTreeWidgetItem(view.Root());
                    TCategoryTreeView::SetCategory(node, &category);
                    break;
                }
        }
        // When no node is found, the tree keeps its current item.
        if (node)
            view.setCurrentItem(node);
    }
    // The blocker has ended here, so this is the single refill of tree and list.
    FTree.ShowTV();
    FBook.Main.setCountsText(ImportCountsText(FBook.Project));
    if (imported)
        FBook.MustRebuildMenue();
}

void TExchangeCommands::Importieren1Click() {
    if (!FBook.IsOpen())
        return;
    TImportDlg wizard(&FBook.Main);
    // A missing runner is treated like a cancelled wizard.
    if (!RunWizard || !RunWizard(wizard))
        return;
    TCsvImportResult result;
    QString error;
    bool read;
    {
        TWaitCursor busy;
        read = ImportCsvFile(FBook.Project, wizard.FileName(), wizard.ImportOptions(), QLocale(),
                             result, error);
    }
    // Even after a failed read the result goes on to ShowImported, which marks and refills only
    // according to its flags.
    if (!read)
        ShowMessageBox(error, QString(), mkError, mbtOK);
    // Each skipped line gets its own error box, after the read error if there is one.
    for (const QString& message : SkippedLineMessages(result))
        ShowMessageBox(message, QString(), mkError, mbtOK);
    ShowImported(result.CatId, result.CategoryCreated, result.Imported > 0);
}

void TExchangeCommands::TarvikImport1Click() {
    if (!FBook.IsOpen())
        return;
    const QString fileName =
        GetOpenFileName(&FBook.Main, QStringLiteral("Datei öffnen"), QStringLiteral("TV-TBook.dat"),
                        QStringLiteral("TV-TBook.dat (TV-TBook.dat)"));
    // An empty name means the file dialog was cancelled.
    if (fileName.isEmpty())
        return;
    TPhoneBookImportResult result;
    QString error;
    bool read;
    {
        TWaitCursor busy;
        read = ImportPhoneBookFile(FBook.Project, fileName, result, error);
    }
    if (!read)
        ShowMessageBox(error, QString(), mkError, mbtOK);
    ShowImported(result.CatId, result.CategoryCreated, result.Imported > 0);
}

void TExchangeCommands::Exportieren1Click() {
    if (!FBook.IsOpen())
        return;
    TExportDlg dialog(FBook.Project, &FBook.Main);
    if (RunExportDialog)
        RunExportDialog(dialog);
}

void TExchangeCommands::VCardImport1Click() {
    if (!FBook.IsOpen())
        return;
    TVCardImportDlg wizard(*FBook.Project.CatList, &FBook.Main);
    // An empty plan is left alone, since the first card's category is read next.
    if (!RunVCardWizard || !RunVCardWizard(wizard) || wizard.Plan().Addresses.isEmpty())
        return;
    // Shown afterwards: the chosen category, or the first card's when every card named its own.
    const QString firstCategory = wizard.Plan().Addresses.first().Category;
    TVCardImportResult result;
    {
        TWaitCursor busy;
        // firstCategory was copied before the plan is taken out of the wizard.
        ApplyVCardImport(FBook.Project, wizard.TakePlan(), wizard.DefaultCategory(), result);
    }
    std::int32_t shown = result.DefaultCatId;
    // A negative DefaultCatId means no chosen category applies; the first card's category is then
    // looked up by name into shown.
    if (shown < 0)
        CategoryExists(*FBook.Project.CatList, firstCategory, shown);
    ShowImported(shown, result.CategoriesCreated > 0, result.Imported > 0);
}

void TExchangeCommands::VCardExport1Click() {
    if (!FBook.IsOpen())
        return;
    // The dialog gets at most the one selected entry, and -1 as category id when no category is
    // selected.
    QVector<const TAddressEntry*> selected;
    if (const TAddressEntry* entry = FList.SelectedEntry())
        selected.append(entry);
    const TCatEntry* category = FTree.SelectedCategory();
    TVCardExportDlg dialog(FBook.Project, selected, category ? category->CatId : -1, &FBook.Main);
    if (RunVCardExportDialog)
        RunVCardExportDialog(dialog);
}

} // namespace vindera
