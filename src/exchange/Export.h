#pragma once

// The whole book as tab-separated text or as an HTML page, one group per category.

#include "model/TypeDef.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace vindera {

// The exported columns: ldoCategory to ldoComment, in order.
TLDOArray ExportColumns();

// The book as lines: first the captions of the columns, then one line per address: its
// category's name, then the columns' values, the comment last. Addresses come category by
// category, in the order of the category list, each in the order of the address list.
// Tabs and line breaks in values become blanks, so every value stays in its column.
void ForEachExportLine(const TProjectOptions& project, const TLDOArray& columns,
                       const QLocale& locale, const std::function<void(const QString&)>& line);
QStringList GetData(const TProjectOptions& project, const TLDOArray& columns,
                    const QLocale& locale);

// A text as HTML element content: "&", "<", ">", Latin-1 letters and signs, the euro and
// the trade mark sign as entities, everything else unchanged.
QString HtmlEncode(QStringView text);
// The entity name of a character U+00A0..U+00FF, without "&" and ";".
const char* Latin1EntityName(char16_t c);

enum class TExportFormat { Text, Html };

struct TExportSettings {
    TExportFormat Format = TExportFormat::Text;
    bool CategoryHeadings = true;
    QString UserName;
    QLocale Locale;
    QDateTime Now;    // the HTML page's date
    QString Homepage; // the footer's link; none when empty
};

// The footer's second line.
QString ExportClosingLine();

// Writes the export to the device in pieces as it is built. False when a write failed.
bool WriteExport(QIODevice& device, const TProjectOptions& project,
                 const TExportSettings& settings);

// Writes the export to a file, replacing it only when the whole export was written; the file
// is readable by its owner only, as the book it comes from (see WritePrivateFile).
bool ExportToFile(const QString& fileName, const TProjectOptions& project,
                  const TExportSettings& settings);

} // namespace vindera
