#pragma once

// Turning the lines of a delimited text file into addresses of the import category.

#include "model/Columns.h"
#include "model/TypeDef.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>

namespace vindera {

// The fields of a line: cut at every occurrence of the separator, matched without regard
// to letter case; quotes are plain characters. A line without the separator is one
// field, an empty line one empty field. An empty separator cuts nothing.
QStringList SplitFields(QStringView line, QStringView separator);

// The name of the category the import fills.
QString CsvImportCategoryName();

struct TCsvImportOptions {
    QString Separator = QStringLiteral(";");
    bool Header = false;       // the first line names the columns and is not imported
    bool RemoveQuotes = false; // every '"' is removed from a line before it is split
    // The 0-based column of the file for each field; -1 for a field not imported.
    std::array<int, LDOCount> Columns;

    TCsvImportOptions() { Columns.fill(-1); }
    bool AnyMapped() const;
};

// A line that had too few fields for the mapping and was skipped.
struct TSkippedLine {
    int LineNumber = 0; // 1-based, the header line counted
    QString Text;       // as read from the file
};

struct TCsvImportResult {
    std::int32_t CatId = 0;
    bool CategoryCreated = false;
    int Imported = 0;
    int SkippedCount = 0;
    // The first skipped lines, at most MaxReportedLines of them.
    QVector<TSkippedLine> Skipped;
    static constexpr int MaxReportedLines = 5;
};

// Imports the lines into the open book's category catId: one new address per data line
// that has the mapped columns. Dates are read in the locale's order; every address is
// changed "now" (TClock).
void ImportCsvLines(TProjectOptions& project, std::int32_t catId, const QStringList& lines,
                    const TCsvImportOptions& options, const QLocale& locale,
                    TCsvImportResult& result);

// The whole import of a file: the category first (it stays even when nothing can be
// imported), then the file's lines. False, with a German message naming the file, when
// the file cannot be read or is empty; nothing is imported then.
bool ImportCsvFile(TProjectOptions& project, const QString& fileName,
                   const TCsvImportOptions& options, const QLocale& locale,
                   TCsvImportResult& result, QString& error);

// What the user is told about the skipped lines: one text per reported line, then one
// for the rest when more were skipped.
QStringList SkippedLineMessages(const TCsvImportResult& result);

} // namespace vindera
