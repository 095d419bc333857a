/*
 * Implements TDateField: a line edit that holds the date as text, and a tool button that toggles a
 * calendar popup. Every text change is parsed into FDate, updates the validity look and emits
 * dateChanged only when the parsed value differs; finishing the edit rewrites a valid date in the
 * locale's format. The popup frame and its calendar are created on the first showPopup and kept;
 * one event filter serves both the line edit's keys and the popup's Escape.
 */
#include "controls/DateField.h"

#include "model/DateText.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace vindera {

TDateField::TDateField(QWidget* parent)
    : QWidget(parent), FEdit(new QLineEdit(this)), FButton(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(FEdit, 1);
    layout->addWidget(FButton);

    FEdit->setClearButtonEnabled(false);
    FEdit->installEventFilter(this);
    // Clicking the button must not take the focus away from the text, or leaving the
    // field would fire while the user only picks a date.
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setArrowType(Qt::DownArrow);
    FButton->setToolTip(QStringLiteral("Kalender öffnen (Alt+Pfeil nach unten)"));
    setFocusProxy(FEdit);
    setFocusPolicy(FEdit->focusPolicy());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(FEdit, &QLineEdit::textChanged, this, &TDateField::TextChanged);
    connect(FEdit, &QLineEdit::editingFinished, this, &TDateField::Normalize);
    connect(FButton, &QToolButton::clicked, this, [this] {
        if (isPopupVisible())
            hidePopup();
        else
            showPopup();
    });
}

TDateField::~TDateField() = default;

QDate TDateField::date() const {
    return FDate;
}

// FDate is not set here; it follows from the textChanged that setText raises, which TextChanged
// parses back.
void TDateField::setDate(const QDate& date) {
    FEdit->setText(date.isValid() ? Format(date) : QString());
}

void TDateField::clear() {
    FEdit->clear();
}

bool TDateField::isEmpty() const {
    return FEdit->text().trimmed().isEmpty();
}

bool TDateField::hasAcceptableInput() const {
    return isEmpty() || FDate.isValid();
}

// Parsing follows the widget's locale and is handed the current year; a text that cannot be read
// yields an invalid QDate.
QDate TDateField::Parse(const QString& text) const {
    return ParseTypedDate(text, locale(), QDate::currentDate().year());
}

QString TDateField::Format(const QDate& date) const {
    return locale().toString(date, DateFieldFormat(locale()));
}

void TDateField::TextChanged(const QString& text) {
    const QDate parsed = Parse(text);
    // Compared before assigning, so typing into a text that stays unreadable, or clearing an
    // already empty one, sends no dateChanged.
    const bool changed = parsed != FDate;
    FDate = parsed;
    ShowValidity();
    if (changed)
        emit dateChanged(FDate);
}

// "1.2.90" becomes "01.02.1990" once the user is done, so the century is plain to see.
void TDateField::Normalize() {
    if (FDate.isValid()) {
        const QString text = Format(FDate);
        if (text != FEdit->text())
            FEdit->setText(text);
    }
}

void TDateField::ShowValidity() {
    const bool bad = !hasAcceptableInput();
    // The dynamic property invalidDate remembers the state last shown, so the palette and tooltip
    // are only touched when validity flips, not on every keystroke.
    if (bad == FEdit->property("invalidDate").toBool())
        return;
    FEdit->setProperty("invalidDate", bad);
    if (bad) {
        QPalette palette = FEdit->palette();
        palette.setColor(QPalette::Base, QColor(0xff, 0xe1, 0xe1));
        palette.setColor(QPalette::Text, QColor(0x8b, 0x00, 0x00));
        FEdit->setPalette(palette);
        FEdit->setToolTip(QStringLiteral("Kein gültiges Datum"));
    } else {
        FEdit->setPalette(QPalette());
        FEdit->setToolTip(QString());
    }
}

bool TDateField::isPopupVisible() const {
    return FPopup && FPopup->isVisible();
}

void TDateField::showPopup() {
    // A hidden field has no place on screen to anchor the popup to, so the request is ignored.
    if (!isVisible())
        return;
    if (!FPopup) {
        // Created once with the field as parent and reused on later openings; Qt::Popup makes it
        // close when the user clicks outside it.
        FPopup = new QFrame(this, Qt::Popup);
        FPopup->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(FPopup);
        layout->setContentsMargins(1, 1, 1, 1);
        FCalendar = new QCalendarWidget(FPopup);
        FCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        FCalendar->setGridVisible(false);
        layout->addWidget(FCalendar);
        connect(FCalendar, &QCalendarWidget::clicked, this, &TDateField::CalendarPicked);
        connect(FCalendar, &QCalendarWidget::activated, this, &TDateField::CalendarPicked);
        FPopup->installEventFilter(this);
    }
    FCalendar->setLocale(locale());
    // Opens on the typed date, or on today's month when the box is empty or unreadable.
    const QDate shown = FDate.isValid() ? FDate : QDate::currentDate();
    FCalendar->setSelectedDate(shown);
    FCalendar->setCurrentPage(shown.year(), shown.month());

    FPopup->adjustSize();
    // Placed below the field; near the right edge it shifts left but not past the screen's left
    // edge, and near the bottom it flips above: with a popup 250 high and the field's bottom at
    // 900 on a screen ending at 1000, it opens at the field's top minus 250.
    QPoint pos = mapToGlobal(QPoint(0, height()));
    const QSize size = FPopup->sizeHint();
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (pos.x() + size.width() > area.right())
            pos.setX(std::max(area.left(), area.right() - size.width()));
        if (pos.y() + size.height() > area.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
    }
    FPopup->move(pos);
    FPopup->show();
    FCalendar->setFocus(Qt::PopupFocusReason);
}

void TDateField::hidePopup() {
    if (FPopup)
        FPopup->hide();
}

// Going through setDate makes the picked date arrive as typed text would, with dateChanged from
// TextChanged; focus then returns to the edit.
void TDateField::CalendarPicked(const QDate& date) {
    hidePopup();
    setDate(date);
    FEdit->setFocus(Qt::PopupFocusReason);
}

bool TDateField::eventFilter(QObject* watched, QEvent* event) {
    // Escape closes the calendar only, not the dialog around the field.
    if (watched == FPopup && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        hidePopup();
        return true;
    }
    if (watched == FEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool altDown = key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier);
        // Alt+Down, with or without further modifiers, or F4 alone opens the calendar; the key is
        // consumed so the line edit does not act on it too.
        if (altDown || (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier)) {
            showPopup();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TDateField::changeEvent(QEvent* event) {
    // Rewrites a valid date in the new locale's format; an empty or unreadable text is left as
    // typed.
    if (event->type() == QEvent::LocaleChange && FDate.isValid())
        setDate(FDate);
    QWidget::changeEvent(event);
}

QSize TDateField::sizeHint() const {
    // Room for the longest date of the locale plus the button.
    const QString sample = Format(QDate(2000, 12, 28));
    const int text = FEdit->fontMetrics().horizontalAdvance(sample + QStringLiteral("  ")) + 16;
    QSize hint = QWidget::sizeHint();
    hint.setWidth(std::max(hint.width(), text + FButton->sizeHint().width() + 2));
    return hint;
}

} // namespace vindera
