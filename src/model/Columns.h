#pragma once

// The address fields as columns: captions and the text a cell shows.

#include "model/TypeDef.h"

#include <QLocale>
#include <QString>

#include <array>

namespace vindera {

constexpr int LDOCount = ldoLastChanged + 1;

// One caption per TLDO value; column headers, the column chooser and the export use them.
const std::array<QString, LDOCount>& LDOCaptions();
inline const QString& LDOCaption(TLDO value) {
    return LDOCaptions()[value];
}

// The text field behind a column; null for ldoCategory, ldoBirthday and ldoLastChanged.
TText TAddressEntry::*LDOTextField(TLDO value);

// A birthday as the list shows it: empty for 0, else the short date.
QString FormatBirthday(TDateTime value, const QLocale& locale = QLocale());
// The locale's long time format without its time zone: book times are local times.
QString LongTimeFormat(const QLocale& locale);
// A change date: short date and long time, also for 0.
QString FormatLastChanged(TDateTime value, const QLocale& locale = QLocale());

// The cell text of one column for one address; ldoCategory gives an empty text.
QString CellText(const TAddressEntry& entry, TLDO value, const QLocale& locale = QLocale());

} // namespace vindera
