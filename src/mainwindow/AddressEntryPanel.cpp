/*
 * A focusable card widget that paints an address's name in a header band and its body lines below
 * it, with positions and size taken from a layout computed from the fields and the font. Every
 * change of content, auto-size flag, font or palette goes through ContentChanged, which resizes by
 * the auto-size flags, schedules a repaint and tells screen readers that name and description
 * changed. Focus switches the header's highlight and emits entered; a mouse press gives focus, and
 * release and double-click emit clicked and doubleClicked. An accessibility factory, installed on
 * the first construction, exposes each card as static text with a read-only text interface.
 */
#include "mainwindow/AddressEntryPanel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <limits>

namespace vindera {

namespace {

// The card as a screen reader meets it: its name, then each line of the body, also as text
// to read line by line. Without it the card is an empty, nameless pane.
class TCardAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // Nothing is cached: every query reads the panel afresh, so the answers follow SetFields at
    // once.
    explicit TCardAccessible(TAddressEntryPanel* card)
        : QAccessibleWidget(card, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return Card()->SpokenName();
        case QAccessible::Description:
            // The description holds only the body lines; the name stays in Name, and Whole() puts
            // it in front only for the text interface.
            return CardLines(Card()->Layout()).join(QLatin1Char('\n'));
        default:
            return QAccessibleWidget::text(t);
        }
    }
    // Answering TextInterface here is what lets assistive tools reach the text methods below.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Read only, without a caret or a selection of its own.
    QString text(int startOffset, int endOffset) const override {
        // mid cuts off an end past the text, e.g. with Whole() as "Anna\nX" (6 characters),
        // text(4, 10) gives "\nX".
        return Whole().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(Whole().size()); }
    // No selection exists, so it is reported as the empty range 0 to 0.
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // One run covering the whole text, carrying no attributes.
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    TAddressEntryPanel* Card() const { return static_cast<TAddressEntryPanel*>(widget()); }
    // The layout is computed anew on each call, so the text always matches the current fields and
    // font.
    QString Whole() const {
        return (QStringList{Card()->SpokenName()} + CardLines(Card()->Layout()))
            .join(QLatin1Char('\n'));
    }
};

// Only this panel class gets the interface; nullptr leaves every other widget to the other
// factories.
QAccessibleInterface* CardAccessible(const QString& key, QObject* object) {
    if (key == QLatin1String(TAddressEntryPanel::staticMetaObject.className()))
        return new TCardAccessible(static_cast<TAddressEntryPanel*>(object));
    return nullptr;
}

} // namespace

TAddressEntryPanel::TAddressEntryPanel(QWidget* parent) : QWidget(parent) {
    // The function-local static runs the install once per process, however many cards are created.
    static const bool accessible = [] {
        QAccessible::installFactory(CardAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Base);
    // A starting size; CalculateSize runs only when content, a flag, the font or the palette
    // changes.
    resize(25, 25);
}

void TAddressEntryPanel::SetFields(const TCardFields& fields) {
    // Equal fields return early, so no resize, repaint or accessibility event follows.
    if (FFields == fields)
        return;
    FFields = fields;
    ContentChanged();
}

// field points to one QString member of TCardFields, so one method serves each text field.
void TAddressEntryPanel::SetField(QString TCardFields::*field, const QString& text) {
    if (FFields.*field == text)
        return;
    FFields.*field = text;
    ContentChanged();
}

void TAddressEntryPanel::setAutoCalcWidth(bool on) {
    if (FAutoCalcWidth == on)
        return;
    FAutoCalcWidth = on;
    ContentChanged();
}

void TAddressEntryPanel::setAutoCalcHeight(bool on) {
    if (FAutoCalcHeight == on)
        return;
    FAutoCalcHeight = on;
    ContentChanged();
}

void TAddressEntryPanel::ContentChanged() {
    // Sizing happens here, never while painting: a widget must not resize in paintEvent.
    CalculateSize();
    update();
    // Events are built only while an assistive tool listens; name and description each get their
    // own event.
    if (QAccessible::isActive()) {
        for (QAccessible::Event change :
             {QAccessible::NameChanged, QAccessible::DescriptionChanged}) {
            QAccessibleEvent event(this, change);
            QAccessible::updateAccessibility(&event);
        }
    }
}

QString TAddressEntryPanel::SpokenName() const {
    const QString name = Layout().Name;
    // A card with an empty name is still announced with a fallback text rather than nothing.
    return name.isEmpty() ? QStringLiteral("Adresse ohne Namen") : name;
}

TCardLayout TAddressEntryPanel::Layout() const {
    return LayoutCard(FFields, font());
}

// width and height always receive the needed size, even when nothing is resized. With both flags
// the whole size follows it; with one flag only that side does. E.g. needed 200x80, current
// 150x50, only height automatic: target 150x80 and true. Neither flag leaves the size alone and
// returns false.
bool TAddressEntryPanel::CalculateSize(int& width, int& height) {
    const QSize needed = Layout().Size;
    width = needed.width();
    height = needed.height();
    QSize target = size();
    if (FAutoCalcWidth && FAutoCalcHeight) {
        if (needed != size())
            target = needed;
    } else if (FAutoCalcHeight) {
        target.setHeight(height);
    } else if (FAutoCalcWidth) {
        target.setWidth(width);
    }
    if (target == size())
        return false;
    resize(target);
    return true;
}

bool TAddressEntryPanel::CalculateSize() {
    int width = 0;
    int height = 0;
    return CalculateSize(width, height);
}

// Copies the text built by FullCopyText; CopyToClipboard2 copies the LabelCopyText form instead.
void TAddressEntryPanel::CopyToClipboard() const {
    QGuiApplication::clipboard()->setText(FullCopyText(FFields), QClipboard::Clipboard);
}

void TAddressEntryPanel::CopyToClipboard2() const {
    QGuiApplication::clipboard()->setText(LabelCopyText(FFields), QClipboard::Clipboard);
}

void TAddressEntryPanel::paintEvent(QPaintEvent*) {
    const TCardLayout layout = Layout();
    const QPalette& colors = palette();
    QPainter painter(this);
    painter.fillRect(rect(), colors.color(QPalette::Base));
    painter.setPen(colors.color(QPalette::Shadow));
    // Shrinking by one pixel keeps the frame's right and bottom lines inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    // Texts are clipped by the card, never by a measured box.
    const int room = std::numeric_limits<short>::max();
    const auto draw = [&painter, room](const QPoint& pos, int height, const QString& text) {
        painter.drawText(QRect(pos, QSize(room, height)),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    };

    QFont bold = font();
    bold.setBold(true);
    // The header is drawn in highlight colours while the card is active, in button colours
    // otherwise.
    painter.fillRect(layout.HeaderRect(width()),
                     colors.color(FActive ? QPalette::Highlight : QPalette::Button));
    painter.setFont(bold);
    painter.setPen(colors.color(FActive ? QPalette::HighlightedText : QPalette::ButtonText));
    draw(layout.NamePos, layout.NameHeight, layout.Name);

    QFont underlined = font();
    underlined.setUnderline(true);
    painter.setPen(colors.color(QPalette::Text));
    for (const TCardText& text : layout.Body) {
        // Each body line picks the underlined copy or the plain font on its own.
        painter.setFont(text.Underlined ? underlined : font());
        draw(text.Pos, layout.LineHeight, text.Text);
    }
}

void TAddressEntryPanel::SetActive(bool active) {
    if (FActive == active)
        return;
    FActive = active;
    // Only the header area is repainted, as only its colours depend on FActive.
    update(Layout().HeaderRect(width()));
}

void TAddressEntryPanel::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    SetActive(true);
    emit entered();
}

// Any other loss of focus clears the header's highlight.
void TAddressEntryPanel::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Another program or a menu taking over leaves the card its window's focused control.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        SetActive(false);
}

void TAddressEntryPanel::mousePressEvent(QMouseEvent* event) {
    // A press only takes focus; clicked waits for the release.
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void TAddressEntryPanel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // clicked needs a left-button release inside the card, so releasing after dragging off it
    // emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TAddressEntryPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    event->accept();
    emit doubleClicked();
}

void TAddressEntryPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Font and palette change the layout's size and colours, so the card is sized and painted
    // anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        ContentChanged();
}

} // namespace vindera
