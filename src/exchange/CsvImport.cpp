/*
 * Splits delimited text lines into fields and turns each line into an address in one category.
 * ImportCsvFile resets the result, finds or creates the import category, reads the lines, then
 * hands them to ImportCsvLines. SplitFieldViews serves both the public SplitFields and the import
 * loop. Lines with too few fields for the highest mapped column are counted, and up to
 * MaxReportedLines of them are kept for SkippedLineMessages.
 */
#include "exchange/CsvImport.h"

#include "exchange/TextLines.h"
#include "model/DateText.h"
#include "model/DateTime.h"
#include "model/ImageIndex.h"

#include <algorithm>

namespace vindera {

namespace {

// Longer lines are cut to 200 characters and followed by U+2026.
constexpr int MaxShownLineLength = 200;

// The line as the message shows it: a very long line would push the box off the screen.
QString ShownLine(const QString& line) {
    if (line.size() <= MaxShownLineLength)
        return line;
    return line.left(MaxShownLineLength) + QChar(0x2026);
}

} // namespace

namespace {

// The cuts of SplitFields, as views into the line.
void SplitFieldViews(QStringView line, QStringView separator, QList<QStringView>& fields) {
    // Cleared first, because the caller reuses the list for every line.
    fields.clear();
    // An empty separator leaves the whole line as one field.
    if (separator.isEmpty()) {
        fields.append(line);
        return;
    }
    // Matched on the line itself: an upper-cased copy can be longer ("ß" gives "SS") and
    // would shift every later cut. ASCII signs and digits have no other case, and nothing
    // else folds to them: those separators are matched exactly, which is faster.
    const bool caseless = std::all_of(separator.begin(), separator.end(),
                                      [](QChar c) { return c.unicode() < 0x80 && !c.isLetter(); });
    // Separator ";" is matched exactly; separator "x" is matched caselessly, so "X" splits too.
    const Qt::CaseSensitivity sensitivity = caseless ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = line.indexOf(separator, start, sensitivity);
        if (at < 0)
            break;
        // Adjacent separators give empty fields: "a;;b" gives "a", "", "b".
        fields.append(line.sliced(start, at - start));
        start = at + separator.size();
    }
    // The text after the last separator is always a field: "a;" gives "a", "".
    fields.append(line.sliced(start));
}

} // namespace

QStringList SplitFields(QStringView line, QStringView separator) {
    QList<QStringView> views;
    SplitFieldViews(line, separator, views);
    QStringList fields;
    fields.reserve(views.size());
    for (QStringView view : views)
        fields.append(view.toString());
    return fields;
}

QString CsvImportCategoryName() {
    return QStringLiteral("Importierte Daten");
}

bool TCsvImportOptions::AnyMapped() const {
    for (int column : Columns)
        if (column >= 0)
            return true;
    return false;
}

void ImportCsvLines(TProjectOptions& project, std::int32_t catId, const QStringList& lines,
                    const TCsvImportOptions& options, const QLocale& locale,
                    TCsvImportResult& result) {
    result.CatId = catId;
    // The highest mapped column. It is -1 when nothing is mapped, and then no line is skipped.
    int maxColumn = -1;
    for (int column : options.Columns)
        maxColumn = std::max(maxColumn, column);
    // One timestamp for every new entry; the current year goes to the date parser for dates typed
    // without a year.
    const TDateTime now = TClock::NowAsDateTime();
    const int currentYear = TClock::Now().date().year();
    // The views in fields point into raw or into unquoted, so they are valid only until the next
    // line overwrites unquoted.
    QString unquoted;          // reused: no allocation per line
    QList<QStringView> fields; // views into the line or into unquoted

    for (qsizetype i = options.Header ? 1 : 0; i < lines.size(); ++i) {
        const QString& raw = lines[i];
        QStringView line = raw;
        // Every '"' is dropped before splitting, wherever it stands in the line.
        if (options.RemoveQuotes && raw.contains(QLatin1Char('"'))) {
            unquoted.resize(0);
            for (QChar c : raw)
                if (c != u'"')
                    unquoted += c;
            line = unquoted;
        }
        SplitFieldViews(line, options.Separator, fields);
        // A mapped column 4 needs at least 5 fields; a line with fewer fields is skipped and
        // reported.
        if (maxColumn >= fields.size()) {
            if (result.Skipped.size() < TCsvImportResult::MaxReportedLines)
                result.Skipped.append({static_cast<int>(i + 1), raw});
            ++result.SkippedCount;
            continue;
        }
        // The entry is appended before any field is read, so each accepted line adds exactly one
        // address.
        TAddressEntry& entry = project.AddressList->Add();
        entry.CategoryId = catId;
        // The placeholder stays when the last-name column is unmapped or empty.
        entry.LastName = QStringLiteral("<kein Name>");
        entry.LastChanged = now;
        for (int ldo = 0; ldo < LDOCount; ++ldo) {
            const int column = options.Columns[ldo];
            if (column < 0)
                continue;
            const QStringView text = fields[column];
            switch (static_cast<TLDO>(ldo)) {
            // These two columns are ignored; the category and the change time come from catId and
            // now.
            case ldoCategory:
            case ldoLastChanged:
                break;
            case ldoLastName:
                if (!text.isEmpty())
                    entry.LastName = text.toString();
                break;
            case ldoBirthday:
                entry.Birthday =
                    QDateToDateTime(ParseTypedDate(text.toString(), locale, currentYear));
                break;
            default:
                // Every other LDO with a text member is copied verbatim; an LDO without one is
                // ignored.
                if (const auto field = LDOTextField(static_cast<TLDO>(ldo)))
                    entry.*field = text.toString();
                break;
            }
        }
        ++result.Imported;
    }
}

bool ImportCsvFile(TProjectOptions& project, const QString& fileName,
                   const TCsvImportOptions& options, const QLocale& locale,
                   TCsvImportResult& result, QString& error) {
    // The category is found or created before the file is read, so it exists even when reading
    // fails.
    result = TCsvImportResult();
    result.CatId = FindOrCreateCategory(*project.CatList, CsvImportCategoryName(),
                                        ImageIndex::Import, result.CategoryCreated);
    QStringList lines;
    if (!ReadTextLines(fileName, lines, error))
        return false;
    ImportCsvLines(project, result.CatId, lines, options, locale, result);
    return true;
}

QStringList SkippedLineMessages(const TCsvImportResult& result) {
    QStringList messages;
    for (const TSkippedLine& line : result.Skipped)
        messages.append(QStringLiteral("Fehler beim Importieren der Datei (Anzahl Felder in Zeile "
                                       "bestimmt zu gering), Fehlerzeile war %1, Inhalt der "
                                       "Zeile \"%2\"")
                            .arg(QString::number(line.LineNumber), ShownLine(line.Text)));
    // Lines skipped beyond those kept with their text; one such line gets its own sentence.
    const int more = result.SkippedCount - static_cast<int>(result.Skipped.size());
    if (more == 1)
        messages.append(QStringLiteral("Eine weitere Zeile hatte ebenfalls zu wenige Felder und "
                                       "wurde nicht importiert."));
    else if (more > 1)
        messages.append(QStringLiteral("%1 weitere Zeilen hatten ebenfalls zu wenige Felder und "
                                       "wurden nicht importiert.")
                            .arg(more));
    return messages;
}

} // namespace vindera
