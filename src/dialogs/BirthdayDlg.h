#pragma once

// "Geburtstage": the birthdays of the next 30 days with date, name, age and the days until
// each, and the switch of the reminder. A double click (or Enter) on a row closes the list
// and names the address whose card is to open.

#include "model/UpcomingBirthdays.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QTreeWidget;

namespace vindera {

// "Mo., 14.12."
QString BirthdayDayText(const QDate& date);
// "heute", "morgen", "3 Tage"
QString DaysUntilText(int days);

class TBirthdayDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int Days = 30;
    enum { colDate, colName, colAge, colDaysUntil };

    // found: as UpcomingBirthdays gives them; shown by date, then by name.
    TBirthdayDlg(QVector<TBirthdayOccurrence> found, bool remind, QWidget* parent = nullptr);

    QTreeWidget* List() const { return FList; }
    QLabel* Caption() const { return FCaption; }
    QCheckBox* RemindBox() const { return FRemind; }
    // The address whose row was chosen; nullptr when the list was just closed.
    const TAddressEntry* Chosen() const { return FChosen; }

signals:
    void remindChanged(bool remind);

private:
    QVector<TBirthdayOccurrence> FFound;
    QTreeWidget* FList = nullptr;
    QLabel* FCaption = nullptr;
    QCheckBox* FRemind = nullptr;
    const TAddressEntry* FChosen = nullptr;
};

} // namespace vindera
