#include "mainwindow/AddressListView.h"

#include "mainwindow/AddressListModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QHeaderView>
#include <QListView>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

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

// "Liste" and "Kleine Symbole" give every item the size of the widest: uniform items cost the
// layout nothing per row, and no name is cut.
class TUniformItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Invalid: each item its own size.
    void SetItemSize(const QSize& size) {
        if (size == FItemSize)
            return;
        FItemSize = size;
        emit sizeHintChanged(QModelIndex());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return FItemSize.isValid() ? FItemSize : QStyledItemDelegate::sizeHint(option, index);
    }

private:
    QSize FItemSize;
};

// The row whose name is widest, -1 for none. Shaping a hundred thousand names costs a good
// part of a second, so each name is first bounded by the sum of its characters' own widths
// (kerning and ligatures only take away), and only names whose bound beats the widest found
// so far are measured whole.
int WidestNameRow(const QVector<TAddressEntry*>& rows, const QFontMetrics& metrics) {
    std::array<int, 256> latin1;
    latin1.fill(-1);
    QHash<char16_t, int> others;
    const auto advance = [&](QChar c) {
        const char16_t code = c.unicode();
        if (code < latin1.size()) {
            if (latin1[code] < 0)
                latin1[code] = metrics.horizontalAdvance(c);
            return latin1[code];
        }
        auto known = others.constFind(code);
        if (known == others.cend())
            known = others.insert(code, c.isSurrogate() ? metrics.maxWidth()
                                                        : metrics.horizontalAdvance(c));
        return *known;
    };
    std::vector<std::pair<int, int>> bounds; // bound, row
    bounds.reserve(static_cast<std::size_t>(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        int bound = 0;
        for (QChar c : rows[row]->LastName.View())
            bound += advance(c);
        bounds.emplace_back(bound, row);
    }
    std::sort(bounds.begin(), bounds.end(), std::greater<>());
    int widest = -1;
    int widestRow = -1;
    for (const auto& [bound, row] : bounds) {
        if (bound <= widest)
            break;
        const int width = metrics.horizontalAdvance(rows[row]->LastName.ToString());
        if (width > widest) {
            widest = width;
            widestRow = row;
        }
    }
    return widestRow;
}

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
    FIcons->setUniformItemSizes(true);
    FItemDelegate = new TUniformItemDelegate(FIcons);
    FIcons->setItemDelegate(FItemDelegate);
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
        FitItems();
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
    FitItems();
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

void TAddressListView::FitItems() {
    if (FStyle == lvsReport)
        return;
    const QFontMetrics metrics = FIcons->fontMetrics();
    const int widestRow = WidestNameRow(FModel->Rows(), metrics);
    // The widest item as the view draws it: picture, text and margins.
    auto* delegate = static_cast<TUniformItemDelegate*>(FItemDelegate);
    delegate->SetItemSize(QSize());
    FWidestItem = widestRow >= 0 ? FIcons->sizeHintForIndex(FModel->index(widestRow, 0))
                                 : QSize(0, metrics.height());
    FWidestItem.setHeight(std::max(FWidestItem.height(), metrics.height() + 4));
    ApplyItemSize();
}

void TAddressListView::ApplyItemSize() {
    if (!FWidestItem.isValid())
        return;
    // A name wider than the whole view is cut there rather than pushing every item out of it.
    const int room = std::max(FIcons->viewport()->width() - 2 * FIcons->spacing(), 1);
    static_cast<TUniformItemDelegate*>(FItemDelegate)
        ->SetItemSize(QSize(std::min(FWidestItem.width(), room), FWidestItem.height()));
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
        FitItems();
    else if (watched == FIcons->viewport() && event->type() == QEvent::Resize)
        ApplyItemSize();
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
