/*
 * Shows every picture of TVImageList in a wrapping icon grid, each captioned with the category
 * name. The dialog closes as soon as a picture is pressed or activated. The item delegate gives
 * all items one cell size, which FillList derives from the caption width, and it underlines the
 * hot item. An event filter on the list's viewport tracks that hot item and handles mouse presses
 * in place of the view. Each non-spontaneous show clears FCancelled and rebuilds the list, so
 * value and Id must be set before exec(). Choose reads Cancelled() and then SelectedIndex() after
 * exec() returns.
 */
#include "dialogs/CatIconDlg.h"

#include "desktop/ImageList.h"
#include "desktop/Keyboard.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace vindera {

namespace {

// Room around an item's picture and caption, and the bounds of an item's width: a long
// category name is cut short with "..." rather than wrapped or widening the grid.
constexpr int ItemMargin = 4;
// Example: a caption 30 pixels wide plus twice the margin is 38, which is raised to 56. One 150
// pixels wide is cut to 100 and elided.
constexpr int MinCaptionWidth = 56;
constexpr int MaxCaptionWidth = 100;

} // namespace

// Gives every item the same cell and underlines the caption of the item under the mouse.
class TCatIconDlg::TItemDelegate : public QStyledItemDelegate {
public:
    // Parented to the dialog, so the delegate is deleted with it. FDialog gives access to the
    // dialog's hot index.
    TItemDelegate(TCatIconDlg* dialog) : QStyledItemDelegate(dialog), FDialog(dialog) {}

    // Invalid until FillList sets it. Until then the base class decides the size.
    QSize CellSize;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return CellSize.isValid() ? CellSize : QStyledItemDelegate::sizeHint(option, index);
    }

protected:
    // Underlines the caption of the hot row. Clearing WrapText keeps a long caption on one line,
    // so it is elided and does not grow the cell.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.row() == FDialog->FHotIndex)
            option->font.setUnderline(true);
        option->features &= ~QStyleOptionViewItem::WrapText;
    }

private:
    TCatIconDlg* FDialog;
};

TCatIconDlg::TCatIconDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CatIconDlg"));
    setWindowTitle(QStringLiteral("Symbol für Kategorie festlegen"));
    // Adds the system menu, maximise and close buttons, and removes the context-help button. With
    // the size grip, the grid can be resized to show more pictures per row.
    setWindowFlag(Qt::WindowSystemMenuHint, true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowCloseButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    resize(520, 380);
    setMinimumSize(240, 180);

    LV = new QListWidget(this);
    LV->setObjectName(QStringLiteral("LV"));
    LV->setViewMode(QListView::IconMode);
    LV->setMovement(QListView::Static);
    LV->setResizeMode(QListView::Adjust);
    LV->setFlow(QListView::LeftToRight);
    LV->setWrapping(true);
    LV->setWordWrap(false);
    LV->setTextElideMode(Qt::ElideRight);
    // Uniform sizes let the view take the delegate's single CellSize for every item, instead of
    // measuring each one.
    LV->setUniformItemSizes(true);
    LV->setSpacing(3);
    LV->setIconSize(QSize(TImageList::Size, TImageList::Size));
    LV->setSelectionMode(QAbstractItemView::SingleSelection);
    LV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV->setDragEnabled(false);
    // Mouse tracking delivers MouseMove without a pressed button, which the event filter uses to
    // follow the hot item.
    LV->setMouseTracking(true);
    LV->setAccessibleName(QStringLiteral("Symbole"));
    FDelegate = new TItemDelegate(this);
    LV->setItemDelegate(FDelegate);
    // Mouse events arrive at the viewport, not at the list widget itself, so the filter is
    // installed there.
    LV->viewport()->installEventFilter(this);
    // Enter (or whatever the platform takes for activating an item) applies the current item.
    connect(LV, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        // Makes the activated index current, so SelectedIndex reports it after the dialog closes.
        LV->setCurrentIndex(index);
        accept();
    });

    CancelBtn = new QPushButton(QStringLiteral("&Abbrechen"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Never the default button: Enter in the list applies the picture, it does not cancel.
    CancelBtn->setAutoDefault(false);
    CancelBtn->setDefault(false);
    connect(CancelBtn, &QPushButton::clicked, this, &TCatIconDlg::CancelClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LV, 1);
    layout->addLayout(buttons);
    PressButtonsOnReturn(this);
}

TCatIconDlg::~TCatIconDlg() = default;

// Single selection leaves at most one selected item. Because FillList adds one item per image
// index, the row is the image index.
int TCatIconDlg::SelectedIndex() const {
    const QList<QListWidgetItem*> selected = LV->selectedItems();
    return selected.isEmpty() ? -1 : LV->row(selected.first());
}

// The result of exec() is not used, because closing the window also rejects. For example, with
// currentIndex 5 and the window closed by its title-bar button, FCancelled stays false and item 5
// is still selected, so 5 is returned. With currentIndex -1, nothing is selected and nothing is
// returned.
std::optional<int> TCatIconDlg::Choose(QWidget* parent, const QString& name, int currentIndex) {
    TCatIconDlg dialog(parent);
    dialog.value = name;
    dialog.Id = currentIndex;
    dialog.exec();
    if (dialog.Cancelled())
        return std::nullopt;
    const int index = dialog.SelectedIndex();
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

void TCatIconDlg::showEvent(QShowEvent* event) {
    // A spontaneous show is the window coming back from being minimised: keep the list.
    if (!event->spontaneous()) {
        // Resets the flag on each new showing, so Cancelled() describes only the last run.
        FCancelled = false;
        FillList();
    }
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        // The view lays its items out once it has its final size; scroll again after that.
        QTimer::singleShot(0, this, [this] {
            if (QListWidgetItem* item = LV->currentItem(); item && item->isSelected())
                LV->scrollToItem(item, QAbstractItemView::PositionAtCenter);
        });
    }
}

// Rebuilds the grid from value and Id. The hot index is cleared first, while the old rows still
// exist.
void TCatIconDlg::FillList() {
    SetHotIndex(-1);
    LV->clear();

    const QFontMetrics metrics(LV->font());
    const int captionWidth = std::clamp(metrics.horizontalAdvance(value) + 2 * ItemMargin,
                                        MinCaptionWidth, MaxCaptionWidth);
    // The cell is as wide as the clamped caption. Its height is the picture height plus one text
    // line plus four margins.
    FDelegate->CellSize = QSize(captionWidth, TImageList::Size + metrics.height() + 4 * ItemMargin);

    const TImageList& images = TVImageList();
    // One item per image index from 0 to Count - 1, so a row number and an image index are the
    // same.
    for (int index = 0; index < TImageList::Count; ++index) {
        auto* item = new QListWidgetItem(images.Icon(index), value);
        item->setToolTip(value);
        // Items cannot be edited or dragged. They can only be enabled and selected.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        LV->addItem(item);
    }

    // The Contains check keeps an out-of-range Id, such as -1, from selecting anything.
    if (QListWidgetItem* item = TImageList::Contains(Id) ? LV->item(Id) : nullptr) {
        LV->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
        LV->scrollToItem(item, QAbstractItemView::PositionAtCenter);
    }
    LV->setFocus();
}

// Repaints only the cells of the old and the new hot row. A negative row is skipped. The hand
// cursor shows while any item is hot.
void TCatIconDlg::SetHotIndex(int index) {
    if (index == FHotIndex)
        return;
    const int old = FHotIndex;
    FHotIndex = index;
    // An old or new value of -1 has no item, so the check skips it.
    for (int row : {old, index})
        if (QListWidgetItem* item = row >= 0 ? LV->item(row) : nullptr)
            LV->viewport()->update(LV->visualItemRect(item));
    if (index >= 0)
        LV->viewport()->setCursor(Qt::PointingHandCursor);
    else
        LV->viewport()->unsetCursor();
}

void TCatIconDlg::CancelClick() {
    FCancelled = true;
    reject();
}

// Escape without modifiers goes through CancelClick, so FCancelled is set. QDialog's own Escape
// handling would only reject. Any other key goes on to QDialog.
void TCatIconDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        CancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TCatIconDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched != LV->viewport())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    // indexAt gives an invalid index away from the items, and its row() is -1, which clears the
    // hot item.
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        SetHotIndex(LV->indexAt(mouse->position().toPoint()).row());
        break;
    }
    // Leaving the viewport clears the hot item and the hand cursor.
    case QEvent::Leave:
        SetHotIndex(-1);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A left press on an item picks it at once; any other press changes nothing (the
        // view would otherwise drop the selection on a press beside the items).
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = LV->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid()) {
            LV->setCurrentIndex(index);
            accept();
        }
        // Returning true swallows the press. The view never sees it, so a press beside the items
        // does not drop the selection, and a right press does nothing.
        return true;
    }
    // Releases are swallowed too, so the view never gets a release without its press.
    case QEvent::MouseButtonRelease:
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vindera
