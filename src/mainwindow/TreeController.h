#pragma once

#include "mainwindow/BookContext.h"

#include <QAbstractItemView>
#include <QObject>

#include <functional>
#include <optional>

class QTreeWidgetItem;

namespace vindera {

class TCategoryTreeView;
class TListController;

// The category tree and the commands on categories: new, rename, delete, icon,
// reordering by drag and drop, and moving an address onto a category.
class TTreeController : public QObject {
    Q_OBJECT

public:
    TTreeController(const TBookContext& book, TListController& list, QObject* parent = nullptr);

    void ShowTV();
    void TVChange();
    // Empties the tree; before the book's records are freed.
    void Clear();

    void NewCatClick();
    void CatRenameClick();
    void TVEdited(QTreeWidgetItem* node, const QString& text);
    void DelCatClick();
    void CatIconClick();
    void CatPopupMenuPopup();

    bool TVDragOver(QTreeWidgetItem* target, bool fromTree) const;
    void TVDragDrop(QTreeWidgetItem* target, bool fromTree);

    // Moves the selection; the list follows.
    void SelectRoot();
    void SelectCategory(std::int32_t catId);
    bool RootSelected() const;
    TCatEntry* SelectedCategory() const;
    // The categories in tree order.
    QVector<TCatEntry*> Categories() const;

    // States of the commands that depend on the selected node and its addresses.
    void UpdateCategoryCommands();

    // Dialogs, replaced in tests. The name: false when cancelled.
    std::function<bool(QString& name)> AskCategoryName;
    // The icon to apply, or none.
    std::function<std::optional<int>(const QString& name, int current)> ChooseIcon;

private:
    TCategoryTreeView& FTree;
    TBookContext FBook;
    TListController& FList;
    // The tree's own, while a save has them off.
    QAbstractItemView::EditTriggers FEditTriggers;
};

} // namespace vindera
