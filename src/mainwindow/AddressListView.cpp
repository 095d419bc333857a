#include "mainwindow/AddressListView.h"

#include "mainwindow/AddressListModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QListView>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTreeView>

#include <algorithm>

namespace vindera {

namespace {

// Qt cuts a caption that does not fit its section ("Vornam"); this one ends it with "…".
class TElidingHeaderStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        if (element != CE_HeaderLabel || !header || header->text.isEmpty()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionHeader elided = *header;
        int room = header->rect.width();
        if (!header->icon.isNull())
            room -= pixelMetric(PM_SmallIconSize, header, widget) +
                    pixelMetric(PM_HeaderMargin, header, widget);
        elided.text = header->fontMetrics.elidedText(header->text, Qt::ElideRight, room);
        QProxyStyle::drawControl(element, &elided, painter, widget);
    }
};

} // namespace

TAddressListView::TAddressListView(QWidget* parent) : QStackedWidget(parent) {
    FModel = new TAddressListModel(this);

    FDetails = new QTreeView(this);
    FDetails->setObjectName(QStringLiteral("LVDetails"));
    FDetails->setRootIsDecorated(false);
    FDetails->setItemsExpandable(false);
    FDetails->setUniformRowHeights(true); // a book of 100,000 rows lays out in one step
    FDetails->setAllColumnsShowFocus(true);
    FDetails->setSortingEnabled(false); // the list sorts itself by name only
    FDetails->setModel(FModel);
    FDetails->header()->setSectionsMovable(false);
    FDetails->header()->setStretchLastSection(false);
    FDetails->header()->setSectionsClickable(false);
    FDetails->header()->setMinimumSectionSize(8);
    FDetails->header()->setDefaultSectionSize(50);
    auto* headerStyle = new TElidingHeaderStyle;
    headerStyle->setParent(FDetails->header());
    FDetails->header()->setStyle(headerStyle);
    setUpView(FDetails);

    FIcons = new QListView(this);
    FIcons->setObjectName(QStringLiteral("LVIcons"));
    FIcons->setModel(FModel);
    FIcons->setSelectionModel(FDetails->selectionModel());
    FIcons->setViewMode(QListView::ListMode);
    // The items lie in a grid as wide as the widest name (FitItemGrid): the layout needs no
    // size of each item, and no name is cut.
    FIcons->setUniformItemSizes(false);
    FIcons->setWrapping(true);
    FIcons->setResizeMode(QListView::Adjust);
    FIcons->setMovement(QListView::Static);
    FIcons->setSpacing(2);
    setUpView(FIcons);

    addWidget(FDetails);
    addWidget(FIcons);
    setCurrentWidget(FDetails);

    // Refilling the rows resets the model, and with it the header; the user's widths stay.
    connect(FModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        FSavedWidths.clear();
        for (int i = 0; i < FDetails->header()->count(); ++i)
            FSavedWidths.append(FDetails->header()->sectionSize(i));
    });
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        if (FSavedWidths.size() == FDetails->header()->count())
            for (int i = 0; i < FSavedWidths.size(); ++i)
                FDetails->header()->resizeSection(i, FSavedWidths[i]);
        FitItemGrid();
    });

    QItemSelectionModel* selection = FDetails->selectionModel();
    connect(selection, &QItemSelectionModel::selectionChanged, this,
            &TAddressListView::selectionChangedOrReset);
    connect(FModel, &QAbstractItemModel::modelReset, this,
            &TAddressListView::selectionChangedOrReset);
}

void TAddressListView::setUpView(QAbstractItemView* view) {
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    view->setDefaultDropAction(Qt::MoveAction);
    view->setIconSize(QSize(16, 16));
    view->setMouseTracking(true);
    view->installEventFilter(this); // the menu key

    // The selection stays visible while another control has the focus.
    QPalette palette = view->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    view->setPalette(palette);

    // A hand over the item under the mouse.
    connect(view, &QAbstractItemView::entered, view,
            [view](const QModelIndex&) { view->viewport()->setCursor(Qt::PointingHandCursor); });
    connect(view, &QAbstractItemView::viewportEntered, view,
            [view] { view->viewport()->unsetCursor(); });
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit rowDoubleClicked(index.row());
    });
    view->viewport()->installEventFilter(this);
}

QAbstractItemView* TAddressListView::CurrentView() const {
    return FStyle == lvsReport ? static_cast<QAbstractItemView*>(FDetails) : FIcons;
}

QHeaderView* TAddressListView::Header() const {
    return FDetails->header();
}

QItemSelectionModel* TAddressListView::SelectionModel() const {
    return FDetails->selectionModel();
}

void TAddressListView::SetStyle(TLViewStyle style) {
    FStyle = style;
    switch (style) {
    case lvsSmallIcon:
        // Small icons run in rows from left to right.
        FIcons->setFlow(QListView::LeftToRight);
        break;
    case lvsList:
        // A list runs in columns from top to bottom.
        FIcons->setFlow(QListView::TopToBottom);
        break;
    case lvsReport:
        break;
    }
    FitItemGrid();
    QAbstractItemView* view = CurrentView();
    const bool hadFocus = currentWidget() && currentWidget()->hasFocus();
    setCurrentWidget(view);
    if (hadFocus)
        view->setFocus();
    if (const int row = SelectedRow(); row >= 0)
        view->scrollTo(FModel->index(row, 0));
}

void TAddressListView::SetUpdatesSuspended(bool suspended) {
    FDetails->setUpdatesEnabled(!suspended);
    FIcons->setUpdatesEnabled(!suspended);
}

int TAddressListView::SelectedRow() const {
    const QModelIndexList rows = SelectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TAddressListView::SelectRow(int row, bool focus) {
    if (row < 0 || row >= FModel->rowCount()) {
        SelectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = FModel->index(row, 0);
    SelectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    QAbstractItemView* view = CurrentView();
    view->scrollTo(index);
    if (focus)
        view->setFocus();
}

void TAddressListView::FitItemGrid() {
    if (FStyle == lvsReport)
        return;
    // The widest name by its text, then its whole item (picture, margins) as the view draws it.
    const QFontMetrics metrics = FIcons->fontMetrics();
    int widestRow = -1;
    int widestText = -1;
    const QVector<TAddressEntry*>& rows = FModel->Rows();
    for (int row = 0; row < rows.size(); ++row) {
        const int width = metrics.horizontalAdvance(rows[row]->LastName.ToString());
        if (width > widestText) {
            widestText = width;
            widestRow = row;
        }
    }
    const QSize item = widestRow >= 0 ? FIcons->sizeHintForIndex(FModel->index(widestRow, 0))
                                      : QSize(0, metrics.height());
    FItemCell =
        QSize(item.width() + 2 * FIcons->spacing(), std::max(item.height(), metrics.height() + 6));
    ApplyItemGrid();
}

void TAddressListView::ApplyItemGrid() {
    if (!FItemCell.isValid())
        return;
    // A name wider than the whole view is cut there rather than pushing every item out of it.
    const int room = std::max(FIcons->viewport()->width(), 1);
    const QSize grid(std::min(FItemCell.width(), room), FItemCell.height());
    if (FIcons->gridSize() != grid)
        FIcons->setGridSize(grid);
}

int TAddressListView::ColumnRoom() const {
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FDetails);
    return FDetails->viewport()->width() - scrollBar;
}

bool TAddressListView::eventFilter(QObject* watched, QEvent* event) {
    if (!FDetails || !FIcons) // events of the first view while the second is being made
        return QStackedWidget::eventFilter(watched, event);
    const bool isView = watched == FDetails || watched == FIcons;
    const bool isViewport = watched == FDetails->viewport() || watched == FIcons->viewport();
    if (watched == FIcons &&
        (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        FitItemGrid();
    else if (watched == FIcons->viewport() && event->type() == QEvent::Resize)
        ApplyItemGrid();
    if (event->type() == QEvent::ContextMenu && (isView || isViewport)) {
        // A right press has opened the menu already; the menu key opens it at the selection.
        auto* menu = static_cast<QContextMenuEvent*>(event);
        if (menu->reason() != QContextMenuEvent::Mouse) {
            QAbstractItemView* view = CurrentView();
            const int row = SelectedRow();
            QRect rect = row >= 0 ? view->visualRect(FModel->index(row, 0)) : QRect();
            if (!rect.isValid() || !view->viewport()->rect().intersects(rect))
                rect = QRect(QPoint(), QSize(1, 1));
            emit contextMenuRequested(view->viewport()->mapToGlobal(rect.center()));
        }
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == FDetails->viewport() || watched == FIcons->viewport())) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            QAbstractItemView* view = CurrentView();
            const QModelIndex index = view->indexAt(mouse->position().toPoint());
            if (index.isValid())
                SelectRow(index.row());
            else
                SelectionModel()->clearSelection();
            view->setFocus();
            emit contextMenuRequested(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}

} // namespace vindera
