#pragma once

// A date box that may stay empty, which QDateEdit cannot: a line edit for typing the
// date (see ParseTypedDate) and a button that drops down a calendar.

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QFrame;
class QLineEdit;
class QToolButton;

namespace vindera {

class TDateField : public QWidget {
    Q_OBJECT

public:
    explicit TDateField(QWidget* parent = nullptr);
    ~TDateField() override;

    // Invalid while the box is empty or its text is no date.
    QDate date() const;
    // An invalid date empties the box.
    void setDate(const QDate& date);
    void clear();

    bool isEmpty() const;
    // Empty or a date; false while the typed text cannot be read.
    bool hasAcceptableInput() const;

    QLineEdit* lineEdit() const { return FEdit; }
    QToolButton* popupButton() const { return FButton; }

    // The drop-down calendar; null until it was first opened.
    QCalendarWidget* calendar() const { return FCalendar; }
    bool isPopupVisible() const;
    void showPopup();
    void hidePopup();

    QSize sizeHint() const override;

signals:
    // The value of date() changed, by typing, by the calendar or by setDate().
    void dateChanged(const QDate& date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QDate Parse(const QString& text) const;
    QString Format(const QDate& date) const;
    void TextChanged(const QString& text);
    void Normalize();
    void ShowValidity();
    void CalendarPicked(const QDate& date);

    QLineEdit* FEdit;
    QToolButton* FButton;
    QFrame* FPopup = nullptr;
    QCalendarWidget* FCalendar = nullptr;
    QDate FDate;
};

} // namespace vindera
