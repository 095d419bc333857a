/*
 * Implements a list widget whose lines carry check boxes or radio buttons, keeping each line's
 * state in item data roles. The private delegate only paints and sizes lines. All toggling goes
 * through Toggle, which is reached from mouse presses, double clicks and Space. Every state write
 * goes either through SetState, which keeps the radio rule and emits stateChange, or through
 * StoreState, which writes silently. The rowsInserted connection gives every new line a check
 * state so an indicator appears, and settings that change line height call Relayout so the
 * delegate's size hints are read again.
 */
#include "controls/MyCheckListBox.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

#include <algorithm>

namespace vindera {

namespace {

// Maps to Qt's check states; cbUnchecked and any value outside the enum end at Qt::Unchecked.
Qt::CheckState ToQt(TCheckBoxState state) {
    switch (state) {
    case cbChecked:
        return Qt::Checked;
    case cbGrayed:
        return Qt::PartiallyChecked;
    case cbUnchecked:
        break;
    }
    return Qt::Unchecked;
}

// A line with no check state data reads as 0 and so gives cbUnchecked.
TCheckBoxState StateOf(const QListWidgetItem* item) {
    switch (item->data(Qt::CheckStateRole).toInt()) {
    case Qt::Checked:
        return cbChecked;
    case Qt::PartiallyChecked:
        return cbGrayed;
    default:
        return cbUnchecked;
    }
}

// A line without HeaderRole data reads as false, so only lines marked through SetHeader count as
// headers.
bool IsHeader(const QListWidgetItem* item) {
    return item->data(TMyCheckListBox::HeaderRole).toBool();
}

// Draws headers and radio buttons and sizes the lines; never edits a check
// state, so Qt's own indicator click handling cannot toggle a second time.
class TCheckListDelegate final : public QStyledItemDelegate {
public:
    explicit TCheckListDelegate(TMyCheckListBox* owner)
        : QStyledItemDelegate(owner), FOwner(owner) {}

    // In check-box mode, and for lines without an indicator such as headers, the style draws the
    // line as usual; only radio mode replaces the indicator.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        if (FOwner->CheckKind() != ckRadioButtons ||
            !(opt.features & QStyleOptionViewItem::HasCheckIndicator)) {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
            return;
        }
        // The style has no radio indicator for item views: paint the line
        // without its check box and put a radio button where it would be.
        const QRect indicator =
            style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
        // The panel is drawn first over the full rect, so background and selection also cover the
        // area under the radio button.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        QStyleOptionViewItem rest = opt;
        rest.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        // Starting the remaining rect one pixel past the indicator keeps text and icon from being
        // drawn under the radio button.
        rest.rect.setLeft(indicator.right() + 1);
        style->drawControl(QStyle::CE_ItemViewItem, &rest, painter, widget);

        QStyleOptionButton radio;
        radio.rect = indicator;
        radio.palette = opt.palette;
        // Only the enabled bit is carried over; selection or hover bits of the line are not passed
        // to the radio button.
        radio.state = opt.state & QStyle::State_Enabled;
        switch (opt.checkState) {
        case Qt::Checked:
            radio.state |= QStyle::State_On;
            break;
        case Qt::PartiallyChecked:
            radio.state |= QStyle::State_NoChange;
            break;
        case Qt::Unchecked:
            radio.state |= QStyle::State_Off;
            break;
        }
        style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &radio, painter, widget);
    }

    // Lines are at least LineHeight() tall, so the indicator and ItemHeight always fit.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), FOwner->LineHeight()));
        return size;
    }

    // Returning false for every event leaves mouse and key handling to the list's own overrides.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                     const QModelIndex&) override {
        return false;
    }

protected:
    // Headers lose the check indicator here, which is also what makes paint() skip the radio
    // button for them. They take the owner's header colours, which are read again at each paint.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!index.data(TMyCheckListBox::HeaderRole).toBool())
            return;
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
        option->backgroundBrush = FOwner->HeaderBackgroundColor();
        option->palette.setColor(QPalette::Text, FOwner->HeaderColor());
    }

private:
    TMyCheckListBox* FOwner;
};

} // namespace

// Header colours start as the palette's tool-tip colours at construction; later palette changes
// don't update them. The delegate is parented to the list and deleted with it.
TMyCheckListBox::TMyCheckListBox(QWidget* parent)
    : QListWidget(parent), FHeaderColor(palette().color(QPalette::ToolTipText)),
      FHeaderBackgroundColor(palette().color(QPalette::ToolTipBase)) {
    setItemDelegate(new TCheckListDelegate(this));
    // Lines added through QListWidget's own calls get their record as well.
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { InitRows(first, last); });
}

// A valid CheckStateRole value is what makes the delegate show an indicator, so lines without one
// get Qt::Unchecked; lines that already carry a state keep it.
void TMyCheckListBox::InitRows(int first, int last) {
    for (int row = first; row <= last; ++row) {
        QListWidgetItem* line = item(row);
        if (line && !line->data(Qt::CheckStateRole).isValid())
            line->setData(Qt::CheckStateRole, Qt::Unchecked);
    }
}

// The flags leave out Qt::ItemIsUserCheckable; toggling is left to Toggle alone.
int TMyCheckListBox::AddItem(const QString& text) {
    auto* line = new QListWidgetItem(text);
    line->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // Because the state is stored before addItem, InitRows, run by rowsInserted, leaves this line
    // as it is.
    line->setData(Qt::CheckStateRole, Qt::Unchecked);
    addItem(line);
    // row() reports where the item actually landed, which can differ from the last row if the list
    // sorts.
    return row(line);
}

QStringList TMyCheckListBox::Items() const {
    QStringList texts;
    texts.reserve(count());
    for (int i = 0; i < count(); ++i)
        texts.append(item(i)->text());
    return texts;
}

bool TMyCheckListBox::Checked(int index) const {
    return State(index) == cbChecked;
}

// Checked() is false for a grayed line, so SetChecked(i, false) on a grayed line clears it and
// SetChecked(i, true) checks it.
void TMyCheckListBox::SetChecked(int index, bool checked) {
    if (!item(index) || Checked(index) == checked)
        return;
    SetState(index, checked ? cbChecked : cbUnchecked);
}

TCheckBoxState TMyCheckListBox::State(int index) const {
    const QListWidgetItem* line = item(index);
    return line ? StateOf(line) : cbUnchecked;
}

// Writes without the radio rule or a signal, for the places where SetState's checks must not run.
void TMyCheckListBox::StoreState(QListWidgetItem* line, TCheckBoxState state) {
    line->setData(Qt::CheckStateRole, ToQt(state));
}

// Public calls and toggling all write through here; stateChange fires once, for this index only,
// and only when the stored state changed.
void TMyCheckListBox::SetState(int index, TCheckBoxState state) {
    QListWidgetItem* line = item(index);
    if (!line)
        return;
    const TCheckBoxState old = StateOf(line);
    if (old == state)
        return;
    // A radio group always keeps its chosen line; another line has to be chosen instead.
    if (FCheckKind == ckRadioButtons && old == cbChecked && state == cbUnchecked)
        return;
    StoreState(line, state);
    if (FCheckKind == ckRadioButtons && state == cbChecked) {
        for (int i = 0; i < count(); ++i) {
            if (i != index && StateOf(item(i)) != cbUnchecked)
                StoreState(item(i), cbUnchecked);
        }
    }
    emit stateChange(index);
}

bool TMyCheckListBox::ItemEnabled(int index) const {
    const QListWidgetItem* line = item(index);
    return line && line->flags().testFlag(Qt::ItemIsEnabled);
}

void TMyCheckListBox::SetItemEnabled(int index, bool enabled) {
    if (QListWidgetItem* line = item(index))
        line->setFlags(line->flags().setFlag(Qt::ItemIsEnabled, enabled));
}

bool TMyCheckListBox::Header(int index) const {
    const QListWidgetItem* line = item(index);
    return line && IsHeader(line);
}

void TMyCheckListBox::SetHeader(int index, bool header) {
    if (QListWidgetItem* line = item(index))
        line->setData(HeaderRole, header);
}

// A line without user data also gives 0, the same as an index outside the list.
quintptr TMyCheckListBox::UserData(int index) const {
    const QListWidgetItem* line = item(index);
    return line ? line->data(UserDataRole).value<quintptr>() : 0;
}

void TMyCheckListBox::SetUserData(int index, quintptr data) {
    if (QListWidgetItem* line = item(index))
        line->setData(UserDataRole, QVariant::fromValue(data));
}

bool TMyCheckListBox::IsOneChecked() const {
    return CheckedCount() > 0;
}

// Grayed lines are not counted, so IsOneChecked is false for a list that has only grayed lines.
int TMyCheckListBox::CheckedCount() const {
    int checked = 0;
    for (int i = 0; i < count(); ++i)
        checked += StateOf(item(i)) == cbChecked ? 1 : 0;
    return checked;
}

void TMyCheckListBox::CheckAll(TCheckBoxState state, bool allowGrayed, bool allowDisabled) {
    for (int i = 0; i < count(); ++i) {
        const QListWidgetItem* line = item(i);
        if (IsHeader(line))
            continue;
        if (!allowDisabled && !line->flags().testFlag(Qt::ItemIsEnabled))
            continue;
        if (!allowGrayed && StateOf(line) == cbGrayed)
            continue;
        SetState(i, state);
    }
}

// Headers are always skipped, and so are disabled lines when enabledOnly is set. Each write goes
// through SetState and may emit stateChange.
void TMyCheckListBox::ApplyState(TCheckBoxState state, bool enabledOnly) {
    for (int i = 0; i < count(); ++i) {
        const QListWidgetItem* line = item(i);
        if (IsHeader(line) || (enabledOnly && !line->flags().testFlag(Qt::ItemIsEnabled)))
            continue;
        SetState(i, state);
    }
}

// In radio mode this call does nothing.
void TMyCheckListBox::CheckAll() {
    if (FCheckKind == ckCheckBoxes)
        ApplyState(cbChecked, false);
}

void TMyCheckListBox::UnCheckAll() {
    if (FCheckKind == ckCheckBoxes)
        ApplyState(cbUnchecked, false);
}

void TMyCheckListBox::SetCheckKind(TCheckKind kind) {
    if (FCheckKind == kind)
        return;
    // FCheckKind must change before CheckedIndex() runs; that call returns -1 outside radio mode,
    // and every checked line would then be cleared.
    FCheckKind = kind;
    if (kind == ckRadioButtons) {
        const int chosen = CheckedIndex();
        // Grayed lines are cleared as well, and none of these writes emits stateChange. With no
        // checked line, chosen is -1 and all lines end unchecked.
        for (int i = 0; i < count(); ++i) {
            if (i != chosen && StateOf(item(i)) != cbUnchecked)
                StoreState(item(i), cbUnchecked);
        }
    }
    // The two kinds draw different indicators, so the lines are repainted.
    viewport()->update();
}

int TMyCheckListBox::CheckedIndex() const {
    if (FCheckKind != ckRadioButtons)
        return -1;
    for (int i = 0; i < count(); ++i) {
        if (StateOf(item(i)) == cbChecked)
            return i;
    }
    return -1;
}

// An index outside the list or of a disabled line does nothing. In check-box mode this checks the
// line without clearing others.
void TMyCheckListBox::SetCheckedIndex(int index) {
    if (ItemEnabled(index))
        SetChecked(index, true);
}

// The value is only stored; painting doesn't read it.
void TMyCheckListBox::SetFlat(bool flat) {
    FFlat = flat;
    viewport()->update();
}

void TMyCheckListBox::SetHeaderColor(const QColor& color) {
    FHeaderColor = color;
    viewport()->update();
}

void TMyCheckListBox::SetHeaderBackgroundColor(const QColor& color) {
    FHeaderBackgroundColor = color;
    viewport()->update();
}

// The delegate's size hint reads this height, so the items are laid out again.
void TMyCheckListBox::SetItemHeight(int height) {
    if (FStandardItemHeight == height)
        return;
    FStandardItemHeight = height;
    Relayout();
}

// "Wg" covers both ascent and descent. Example: text 17 px, indicator 13 px and ItemHeight 16 give
// 17.
int TMyCheckListBox::LineHeight() const {
    const int text = fontMetrics().size(Qt::TextSingleLine, QStringLiteral("Wg")).height();
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    return std::max({text, indicator, FStandardItemHeight});
}

// scheduleDelayedItemsLayout makes the view ask for every size hint again on its next layout pass.
void TMyCheckListBox::Relayout() {
    scheduleDelayedItemsLayout();
    viewport()->update();
}

// A null line, from a press on empty space or when there is no current item, can't be toggled.
bool TMyCheckListBox::IsToggleable(const QListWidgetItem* line) const {
    return line && line->flags().testFlag(Qt::ItemIsEnabled) && !IsHeader(line);
}

// The cycle is unchecked, checked, unchecked; with AllowGrayed it is unchecked, grayed, checked,
// unchecked. In radio mode a checked line stays checked because SetState refuses to clear it.
// clickCheck is emitted even when nothing changed.
void TMyCheckListBox::Toggle(int index) {
    switch (State(index)) {
    case cbUnchecked:
        SetState(index, FAllowGrayed ? cbGrayed : cbChecked);
        break;
    case cbChecked:
        SetState(index, cbUnchecked);
        break;
    case cbGrayed:
        SetState(index, cbChecked);
        break;
    }
    emit clickCheck();
}

void TMyCheckListBox::mousePressEvent(QMouseEvent* event) {
    int target = -1;
    // The line under the press is picked before the base class handles the press and toggled after
    // it, so selection and current line move first. FNoPressToggle turns this off while a double
    // click is passed on.
    if (event->button() == Qt::LeftButton && !FNoPressToggle) {
        QListWidgetItem* line = itemAt(event->position().toPoint());
        if (IsToggleable(line))
            target = row(line);
    }
    QListWidget::mousePressEvent(event);
    if (target >= 0)
        Toggle(target);
}

void TMyCheckListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // Each press of a quick double click toggles, like two single clicks.
    int target = -1;
    if (event->button() == Qt::LeftButton) {
        QListWidgetItem* line = itemAt(event->position().toPoint());
        if (IsToggleable(line))
            target = row(line);
    }
    {
        // The base class may hand the event on to mousePressEvent.
        const QScopedValueRollback guard(FNoPressToggle, true);
        // FNoPressToggle is true only for this call; the rollback restores it when the block ends,
        // so later single presses toggle again.
        QListWidget::mouseDoubleClickEvent(event);
    }
    // The first press of the double click already toggled in mousePressEvent; this toggles for the
    // second press.
    if (target >= 0)
        Toggle(target);
}

void TMyCheckListBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
        // Space is accepted even when the current line can't toggle, so the base class never sees
        // it.
        if (IsToggleable(currentItem()))
            Toggle(currentRow());
        event->accept();
        return;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        if (FCheckKind == ckCheckBoxes) {
            // Only enabled, non-header lines change. In radio mode these keys fall through to the
            // base class.
            ApplyState(event->key() == Qt::Key_Plus ? cbChecked : cbUnchecked, true);
            emit clickCheck();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QListWidget::keyPressEvent(event);
}

void TMyCheckListBox::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    // Font and style changes alter LineHeight(), so the lines are laid out again; the base class
    // handles the event first.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        Relayout();
}

} // namespace vindera
