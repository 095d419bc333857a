#pragma once

#include "model/TypeDef.h"

#include <QTreeWidget>

#include <functional>

namespace vindera {

// The category tree: a root node for the whole book and one node per category. The tree
// is always expanded. It decides nothing itself: what may be edited, dragged and dropped
// is asked of its owner through the hooks below.
class TCategoryTreeView : public QTreeWidget {
    Q_OBJECT

public:
    static const QString CategoryMimeType;

    explicit TCategoryTreeView(QWidget* parent = nullptr);

    QTreeWidgetItem* Root() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }
    // The category of a node; nullptr for the root and for no node.
    static TCatEntry* CategoryOf(const QTreeWidgetItem* item);
    static void SetCategory(QTreeWidgetItem* item, TCatEntry* category);

    QTreeWidgetItem* SelectedNode() const;
    TCatEntry* SelectedCategory() const { return CategoryOf(SelectedNode()); }
    QTreeWidgetItem* NodeOf(std::int32_t catId) const;
    // Every category node in tree order.
    QList<QTreeWidgetItem*> CategoryNodes() const;
    int NodeCount() const;

    // fromTree: a category of this tree is dragged; else an address of the list.
    std::function<bool(QTreeWidgetItem* target, bool fromTree)> CanDrop;
    std::function<void(QTreeWidgetItem* target, bool fromTree)> Drop;
    // The in-place edit of a node ended with this text (Escape never gets here).
    std::function<void(QTreeWidgetItem* node, const QString& text)> Edited;

    // The node a drag is hovering over with an acceptable drop; nullptr otherwise.
    QTreeWidgetItem* DropTarget() const { return FDropTarget; }

signals:
    void contextMenuRequested(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

private:
    bool acceptsDrag(QDropEvent* event, QTreeWidgetItem*& target, bool& fromTree) const;
    void setDropTarget(QTreeWidgetItem* target, bool fromTree);

    QTreeWidgetItem* FDropTarget = nullptr;
    bool FDropFromTree = false;
};

} // namespace vindera
