/*
 * Drives the main window's category tree. ShowTV rebuilds it from the open book's category list
 * under a single root node, and each selection change refreshes the address list and the enabled
 * state of the category commands. The commands add, rename, delete and re-icon categories; drag
 * and drop either reorders categories or moves the selected address into another category. Every
 * change marks the book changed and calls MustRebuildMenue. Renaming and dropping are refused
 * while a save runs.
 */
#include "mainwindow/TreeController.h"

#include "desktop/ImageList.h"
#include "desktop/MessageBox.h"
#include "dialogs/CatIconDlg.h"
#include "dialogs/NewCategoryDlg.h"
#include "mainwindow/CategoryTreeView.h"
#include "mainwindow/ListController.h"
#include "mainwindow/MainUnit.h"
#include "session/Session.h"

#include <QAction>
#include <QMenu>
#include <QSignalBlocker>

namespace vindera {

TTreeController::TTreeController(const TBookContext& book, TListController& list, QObject* parent)
    : QObject(parent), FTree(*book.Main.TV), FBook(book), FList(list) {
    TMain& main = FBook.Main;
    // The dialogs sit behind replaceable functions; NewCatClick and CatIconClick do nothing while
    // these are unset.
    AskCategoryName = [this](QString& name) { return TNewCategoryDlg::Ask(&FBook.Main, name); };
    ChooseIcon = [this](const QString& name, int current) {
        return TCatIconDlg::Choose(&FBook.Main, name, current);
    };

    // The view asks these hooks during drag-over, drop and in-place editing.
    FTree.CanDrop = [this](QTreeWidgetItem* target, bool fromTree) {
        return TVDragOver(target, fromTree);
    };
    FTree.Drop = [this](QTreeWidgetItem* target, bool fromTree) { TVDragDrop(target, fromTree); };
    FTree.Edited = [this](QTreeWidgetItem* node, const QString& text) { TVEdited(node, text); };

    connect(&FTree, &QTreeWidget::itemSelectionChanged, this, &TTreeController::TVChange);
    // While a save runs in the background no name is edited and nothing is dragged home.
    connect(&FBook.Session, &TSession::savingChanged, this, [this](bool saving) {
        if (saving) {
            // The current triggers are kept so that the end of the save restores exactly them.
            FEditTriggers = FTree.editTriggers();
            FTree.setEditTriggers(QAbstractItemView::NoEditTriggers);
        } else {
            FTree.setEditTriggers(FEditTriggers);
        }
    });
    connect(main.NewCat, &QAction::triggered, this, &TTreeController::NewCatClick);
    connect(main.CatRename, &QAction::triggered, this, &TTreeController::CatRenameClick);
    connect(main.DelCat, &QAction::triggered, this, &TTreeController::DelCatClick);
    connect(main.CatIcon, &QAction::triggered, this, &TTreeController::CatIconClick);
    connect(main.CatPopupMenu, &QMenu::aboutToShow, this, &TTreeController::CatPopupMenuPopup);
    connect(&FTree, &TCategoryTreeView::contextMenuRequested, main.CatPopupMenu,
            [&main](const QPoint& pos) { main.CatPopupMenu->popup(pos); });
}

void TTreeController::Clear() {
    // Blocks signals so that clearing emits no selection change.
    const QSignalBlocker quiet(FTree);
    FTree.clear();
}

void TTreeController::ShowTV() {
    if (!FBook.IsOpen())
        return;
    const TCatEntry* selected = FTree.SelectedCategory();
    // The selected category's id is remembered across the rebuild; it is -1 when no category is
    // selected.
    const std::int32_t remembered = selected ? selected->CatId : -1;
    {
        // Signals stay blocked while nodes are rebuilt and selected, so TVChange runs once at the
        // end instead of at every step.
        const QSignalBlocker quiet(FTree);
        FTree.clear();
        auto* root = new QTreeWidgetItem(&FTree);
        root->setText(0, FBook.Project.UserName + QStringLiteral("s Adressen"));
        root->setIcon(0, TVImageList().Icon(ImageIndex::Book));
        root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        QTreeWidgetItem* current = nullptr;
        for (TCatEntry& category : *FBook.Project.CatList) {
            auto* node = new QTreeWidgetItem(root);
            node->setText(0, category.CatName);
            node->setIcon(0, TVImageList().Icon(category.ImageIndex));
            node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable |
                           Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
            // Each node carries a pointer to its category entry, which CategoryOf reads back.
            TCategoryTreeView::SetCategory(node, &category);
            if (!current && category.CatId == remembered)
                current = node;
        }
        FTree.expandAll();
        if (!current)
            current = FTree.NodeCount() >= 2 ? root->child(0) : root;
        FTree.setCurrentItem(current);
    }
    if (FTree.isVisible())
        FTree.setFocus();
    TVChange();
}

void TTreeController::TVChange() {
    FList.ShowLV();
    UpdateCategoryCommands();
}

void TTreeController::UpdateCategoryCommands() {
    TMain& main = FBook.Main;
    // With no book open or no category selected, rename, delete and icon are disabled; deleting
    // all entries also needs at least one address in the category.
    const TCatEntry* category = FBook.IsOpen() ? FTree.SelectedCategory() : nullptr;
    for (QAction* action : {main.CatRename, main.DelCat, main.CatIcon})
        action->setEnabled(category != nullptr);
    main.DelAllEntriesInCat->setEnabled(category && FList.GetAddressCount(category->CatId) > 0);
}

void TTreeController::SelectRoot() {
    if (QTreeWidgetItem* root = FTree.Root())
        FTree.setCurrentItem(root);
}

void TTreeController::SelectCategory(std::int32_t catId) {
    if (QTreeWidgetItem* node = FTree.NodeOf(catId))
        FTree.setCurrentItem(node);
}

bool TTreeController::RootSelected() const {
    return FTree.Root() && FTree.SelectedNode() == FTree.Root();
}

TCatEntry* TTreeController::SelectedCategory() const {
    return FTree.SelectedCategory();
}

QVector<TCatEntry*> TTreeController::Categories() const {
    QVector<TCatEntry*> categories;
    for (QTreeWidgetItem* node : FTree.CategoryNodes())
        categories.append(TCategoryTreeView::CategoryOf(node));
    return categories;
}

void TTreeController::NewCatClick() {
    if (!FBook.IsOpen())
        return;
    QString name;
    // A cancelled dialog or an empty name adds nothing.
    if (!AskCategoryName || !AskCategoryName(name) || name.isEmpty())
        return;
    std::int32_t existing = -1;
    // CategoryExists decides what counts as a duplicate; a match shows an error and changes
    // nothing.
    if (CategoryExists(*FBook.Project.CatList, name, existing)) {
        ShowMessageBox(QStringLiteral("Diese Kategorie existiert bereits."), QString(), mkError,
                       mbtOK);
        return;
    }
    TCatEntry& category = FBook.Project.CatList->Add();
    category.CatId = NextFreeCatId(*FBook.Project.CatList);
    category.CatName = name;
    category.ImageIndex = ImageIndex::NewCategory;
    {
        // Selected before the rebuild, which keeps the selected category.
        const QSignalBlocker quiet(FTree);
        // This temporary node exists so that ShowTV finds the new id as the selection and selects
        // its rebuilt node.
        auto* node = new QTreeWidgetItem(FTree.Root());
        TCategoryTreeView::SetCategory(node, &category);
        FTree.setCurrentItem(node);
    }
    FBook.MustRebuildMenue();
    ShowTV();
    FBook.MarkChanged();
    FList.WriteCountsText();
}

void TTreeController::CatRenameClick() {
    QTreeWidgetItem* node = FTree.SelectedNode();
    if (!TCategoryTreeView::CategoryOf(node))
        return;
    // Focus and scrolling come first, so the editor opens on a visible node.
    FTree.setFocus();
    FTree.scrollToItem(node);
    FTree.editItem(node);
}

void TTreeController::TVEdited(QTreeWidgetItem* node, const QString& text) {
    TCatEntry* category = TCategoryTreeView::CategoryOf(node);
    // An unchanged name, or a save in progress, leaves the category as it is.
    if (!category || text == node->text(0) || FBook.Session.Saving())
        return;
    // Names are compared exactly against every category node; the edited node still shows its old
    // text, so it cannot match itself.
    for (QTreeWidgetItem* other : FTree.CategoryNodes()) {
        if (other->text(0) == text) {
            ShowMessageBox(QStringLiteral("Sie können dieser Kategorie nicht diesen Namen "
                                          "vergeben, da bereits eine Kategorie mit diesem Namen "
                                          "existiert!"),
                           QString(), mkError, mbtOK);
            return;
        }
    }
    category->CatName = text;
    node->setText(0, text);
    FBook.MarkChanged();
    FBook.MustRebuildMenue();
}

void TTreeController::DelCatClick() {
    QTreeWidgetItem* node = FTree.SelectedNode();
    TCatEntry* category = TCategoryTreeView::CategoryOf(node);
    if (!category)
        return;
    // Refused while any address belongs to the category.
    if (FList.GetAddressCount(category->CatId) > 0) {
        ShowMessageBox(QStringLiteral("Sie können diese Kategorie nicht löschen, da dieser "
                                      "Kategorie noch Adressen zugeordnet sind!"),
                       QString(), mkError, mbtOK);
        return;
    }
    // Two nodes means the root plus this category, which is the last one.
    if (FTree.NodeCount() == 2) {
        ShowMessageBox(QStringLiteral("Sie können diese Kategorie nicht löschen, da mindestens "
                                      "eine Kategorie vorhanden sein muss!"),
                       QString(), mkError, mbtOK);
        return;
    }
    if (ShowMessageBox(QStringLiteral("Möchten Sie die Kategorie ") + category->CatName +
                           QStringLiteral(" wirklich löschen?"),
                       QString(), mkConfirmation, mbtYesNo) != mrYes)
        return;
    {
        const QSignalBlocker quiet(FTree);
        // The node is deleted before the entry it points to is removed; the selection then falls
        // to the first remaining category.
        delete node;
        FBook.Project.CatList->Remove(category);
        const QList<QTreeWidgetItem*> nodes = FTree.CategoryNodes();
        FTree.setCurrentItem(nodes.isEmpty() ? FTree.Root() : nodes.first());
    }
    // Signals were blocked above, so TVChange is called directly to refresh the list and the
    // commands.
    TVChange();
    FBook.MarkChanged();
    FBook.MustRebuildMenue();
    FList.WriteCountsText();
}

void TTreeController::CatIconClick() {
    TCatEntry* category = FTree.SelectedCategory();
    if (!category || !ChooseIcon)
        return;
    const std::optional<int> chosen =
        ChooseIcon(FTree.SelectedNode()->text(0), category->ImageIndex);
    if (!chosen)
        return;
    category->ImageIndex = *chosen;
    FBook.MarkChanged();
    ShowTV();
    FBook.MustRebuildMenue();
}

void TTreeController::CatPopupMenuPopup() {
    TMain& main = FBook.Main;
    // The popup items copy the enabled state of the main commands just before the menu shows.
    main.cpNewCat->setEnabled(main.NewCat->isEnabled());
    main.cpCatRename->setEnabled(main.CatRename->isEnabled());
    main.cpDelCat->setEnabled(main.DelCat->isEnabled());
    main.cpCatIcon->setEnabled(main.CatIcon->isEnabled());
}

bool TTreeController::TVDragOver(QTreeWidgetItem* target, bool fromTree) const {
    const TCatEntry* targetCategory = TCategoryTreeView::CategoryOf(target);
    if (!targetCategory || !FBook.IsOpen() || FBook.Session.Saving())
        return false;
    if (fromTree) {
        QTreeWidgetItem* dragged = FTree.SelectedNode();
        // A tree drag moves the selected node, which must be a category and must not be the target
        // itself.
        if (!TCategoryTreeView::CategoryOf(dragged) || target == dragged)
            return false;
        // Before the node below itself is where it already is.
        QTreeWidgetItem* root = FTree.Root();
        // For example, dragging index 1 onto index 2 is refused: after the decrement in TVDragDrop
        // it would land at index 1 again.
        return root->indexOfChild(target) != root->indexOfChild(dragged) + 1;
    }
    const TAddressEntry* entry = FList.SelectedEntry();
    // An address drop needs a selected address that is not already in the target category.
    return entry && entry->CategoryId != targetCategory->CatId;
}

void TTreeController::TVDragDrop(QTreeWidgetItem* target, bool fromTree) {
    // Re-checks the drop, including the saving check, so it is applied only where the drag was
    // allowed.
    if (!TVDragOver(target, fromTree))
        return;
    TCatEntry* targetCategory = TCategoryTreeView::CategoryOf(target);
    if (fromTree) {
        TCatEntry* dragged = FTree.SelectedCategory();
        TCatList& list = *FBook.Project.CatList;
        const int from = list.IndexOf(dragged);
        int to = list.IndexOf(targetCategory);
        if (from < to)
            --to; // the target moves up once the dragged one is out
        // For categories A, B, C, D: dragging A (0) onto D (3) gives to = 2 and the order B, C, A,
        // D, with A just above D; dragging D onto A gives D, A, B, C.
        list.Move(from, to);
        ShowTV(); // keeps the dragged category selected
        FBook.MarkChanged();
        FBook.MustRebuildMenue();
        return;
    }
    TAddressEntry* entry = FList.SelectedEntry();
    entry->CategoryId = targetCategory->CatId;
    FBook.MarkChanged();
    // Selecting the target category refreshes the list through TVChange; the moved address is then
    // selected again there.
    SelectCategory(targetCategory->CatId);
    FList.SelectEntry(entry);
    FBook.MustRebuildMenue();
}

} // namespace vindera
