/*
 * A tree widget for categories that leaves every decision to its owner's hooks: Edited receives
 * the text of an in-place rename, and CanDrop and Drop judge and carry out drops. Each category
 * node keeps a raw TCatEntry pointer in a custom data role. A drag is either a category moved
 * within this tree or addresses dragged in from another view of the program. During a drag,
 * FDropTarget and FDropFromTree hold the accepted target, and paintEvent draws a line above it for
 * a category or a frame around it for addresses. startDrag builds its own drag, so the base class
 * never removes a node itself.
 */
#include "mainwindow/CategoryTreeView.h"

#include "mainwindow/AddressListModel.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>

namespace vindera {

namespace {

// A role of its own keeps the category pointer apart from the node's text.
constexpr int CategoryRole = Qt::UserRole + 1;

// Hands the edited text to the tree's owner instead of writing it into the node.
class TCategoryNameDelegate : public QStyledItemDelegate {
public:
    explicit TCategoryNameDelegate(TCategoryTreeView* tree)
        : QStyledItemDelegate(tree), FTree(tree) {}

    // The model is never written: the text goes to Edited, and the node keeps its old text until
    // the owner changes it.
    void setModelData(QWidget* editor, QAbstractItemModel*,
                      const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* node = FTree->itemFromIndex(index);
        // Without an Edited hook the rename is simply dropped.
        if (line && node && FTree->Edited)
            FTree->Edited(node, line->text());
    }

private:
    TCategoryTreeView* FTree;
};

} // namespace

const QString TCategoryTreeView::CategoryMimeType =
    QStringLiteral("application/x-vindera-category");

TCategoryTreeView::TCategoryTreeView(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(19);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A rename starts only with a click on a node that is already selected.
    setEditTriggers(QAbstractItemView::SelectedClicked);
    setItemDelegate(new TCategoryNameDelegate(this));
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Every accepted drop is a move; copying is not offered.
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(false); // painted here: a drop means "before" or "into"
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { emit contextMenuRequested(viewport()->mapToGlobal(pos)); });
    // Nothing collapses.
    connect(this, &QTreeWidget::itemCollapsed, this,
            [](QTreeWidgetItem* item) { item->setExpanded(true); });

    // The inactive highlight takes the active colours, so the selected category stays marked while
    // another widget has the focus.
    QPalette palette = this->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    setPalette(palette);
}

TCatEntry* TCategoryTreeView::CategoryOf(const QTreeWidgetItem* item) {
    if (!item)
        return nullptr;
    // The pointer is stored as an integer in a QVariant; a node whose role was never set yields 0,
    // which gives nullptr.
    return reinterpret_cast<TCatEntry*>(item->data(0, CategoryRole).value<quintptr>());
}

void TCategoryTreeView::SetCategory(QTreeWidgetItem* item, TCatEntry* category) {
    // The node does not own the category, so the stored pointer is valid only as long as that
    // category lives.
    item->setData(0, CategoryRole, QVariant::fromValue(reinterpret_cast<quintptr>(category)));
}

QTreeWidgetItem* TCategoryTreeView::SelectedNode() const {
    const QList<QTreeWidgetItem*> items = selectedItems();
    // In single selection at most one node is selected; with none the result is nullptr.
    return items.isEmpty() ? nullptr : items.first();
}

QTreeWidgetItem* TCategoryTreeView::NodeOf(std::int32_t catId) const {
    // A linear search over the root's children that reads each child's category; no match gives
    // nullptr.
    for (QTreeWidgetItem* node : CategoryNodes())
        if (CategoryOf(node)->CatId == catId)
            return node;
    return nullptr;
}

QList<QTreeWidgetItem*> TCategoryTreeView::CategoryNodes() const {
    QList<QTreeWidgetItem*> nodes;
    if (QTreeWidgetItem* root = Root())
        for (int i = 0; i < root->childCount(); ++i)
            nodes.append(root->child(i));
    return nodes;
}

int TCategoryTreeView::NodeCount() const {
    QTreeWidgetItem* root = Root();
    // The root is counted too: a root with three categories gives 4, and no root gives 0.
    return root ? 1 + root->childCount() : 0;
}

void TCategoryTreeView::mousePressEvent(QMouseEvent* event) {
    // A right click selects the node under the pointer before the menu opens.
    if (event->button() == Qt::RightButton) {
        // Right clicks skip the base handler, so they start neither a drag nor a rename; the
        // context menu then opens through customContextMenuRequested.
        if (QTreeWidgetItem* node = itemAt(event->position().toPoint()))
            setCurrentItem(node);
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

QStringList TCategoryTreeView::mimeTypes() const {
    return {CategoryMimeType, TAddressListModel::AddressMimeType};
}

QMimeData* TCategoryTreeView::mimeData(const QList<QTreeWidgetItem*>& items) const {
    // The root and an empty list yield no data, so the root cannot be dragged.
    if (items.isEmpty() || !CategoryOf(items.first()))
        return nullptr;
    auto* data = new QMimeData;
    // The payload is the category id as decimal text.
    data->setData(CategoryMimeType, QByteArray::number(CategoryOf(items.first())->CatId));
    return data;
}

bool TCategoryTreeView::acceptsDrag(QDropEvent* event, QTreeWidgetItem*& target,
                                    bool& fromTree) const {
    const QMimeData* data = event->mimeData();
    // A category drag counts only when it comes from this tree. An address drag counts only when
    // it comes from another widget of this program, because a drag from another application has no
    // source.
    fromTree = event->source() == this && data->hasFormat(CategoryMimeType);
    const bool fromList = event->source() != this && event->source() != nullptr &&
                          data->hasFormat(TAddressListModel::AddressMimeType);
    if (!fromTree && !fromList)
        return false;
    // The node under the pointer may be nullptr; CanDrop decides whether empty space is a target.
    target = itemAt(event->position().toPoint());
    // Without a CanDrop hook, nothing is accepted.
    return CanDrop && CanDrop(target, fromTree);
}

void TCategoryTreeView::setDropTarget(QTreeWidgetItem* target, bool fromTree) {
    // A repaint happens only on a change, because dragMoveEvent fires on every pointer move.
    if (target == FDropTarget && fromTree == FDropFromTree)
        return;
    FDropTarget = target;
    FDropFromTree = fromTree;
    viewport()->update();
}

void TCategoryTreeView::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    // Entering checks only the formats; the target is judged on each move, so a drag can enter and
    // still be refused over a node.
    if (data->hasFormat(CategoryMimeType) || data->hasFormat(TAddressListModel::AddressMimeType))
        event->accept();
    else
        event->ignore();
}

void TCategoryTreeView::dragMoveEvent(QDragMoveEvent* event) {
    QTreeWidgetItem* target = nullptr;
    bool fromTree = false;
    if (acceptsDrag(event, target, fromTree)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        setDropTarget(target, fromTree);
    } else {
        event->ignore();
        // A refused position clears the indicator, so no stale mark stays on the last accepted
        // node.
        setDropTarget(nullptr, false);
    }
}

void TCategoryTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropTarget(nullptr, false);
    QTreeWidget::dragLeaveEvent(event);
}

void TCategoryTreeView::dropEvent(QDropEvent* event) {
    // The indicator is cleared first, so it also goes when the drop is refused.
    setDropTarget(nullptr, false);
    QTreeWidgetItem* target = nullptr;
    bool fromTree = false;
    if (!acceptsDrag(event, target, fromTree)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    if (Drop)
        Drop(target, fromTree);
}

void TCategoryTreeView::startDrag(Qt::DropActions) {
    // The owner moves the records and rebuilds the nodes; the base class would remove
    // the dragged node after a move on its own.
    QTreeWidgetItem* node = SelectedNode();
    // Only a category node starts a drag, so the root and an empty selection are skipped.
    if (!CategoryOf(node))
        return;
    QMimeData* data = mimeData({node});
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(node->icon(0).pixmap(16, 16));
    // The returned action is not used; any move is carried out through Drop.
    drag->exec(Qt::MoveAction);
}

void TCategoryTreeView::paintEvent(QPaintEvent* event) {
    QTreeWidget::paintEvent(event);
    // The mark is drawn over the base painting, and only while a drag is over an accepted target.
    if (!FDropTarget)
        return;
    QPainter painter(viewport());
    // visualItemRect gives the node's current place in the viewport, so a scrolled tree still
    // marks the right row.
    const QRect rect = visualItemRect(FDropTarget);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    if (FDropFromTree)
        painter.drawLine(rect.left(), rect.top() + 1, rect.right(), rect.top() + 1); // before it
    else
        painter.drawRect(rect.adjusted(1, 1, -1, -1)); // into it
}

} // namespace vindera
