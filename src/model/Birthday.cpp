/*
 * Turns a month and day into a date in the marker year, and recognises such dates; 0 never counts
 * as one.
 */
#include "model/Birthday.h"

#include "model/DateTime.h"

namespace vindera {

TDateTime YearlessBirthday(int month, int day) {
    return QDateToDateTime(QDate(YearlessBirthdayYear, month, day));
}

bool IsYearlessBirthday(TDateTime value) {
    if (value == 0)
        return false;
    const QDate date = DateTimeToQDate(value);
    return date.isValid() && date.year() == YearlessBirthdayYear;
}

} // namespace vindera
