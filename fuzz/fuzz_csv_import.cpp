// CSV import on arbitrary bytes: decoding, line splitting, field splitting and the import
// itself must stay inside the data and account for every line.
//
// Input: 1 byte of options (bits 0-1 separator ";", ",", "\t" or "aB", bit 2 header,
// bit 3 quote removal), 1 byte the highest mapped column (mod 8), then the file's bytes.

#include "exchange/CsvImport.h"
#include "exchange/TextLines.h"
#include "model/DateTime.h"

#include <QByteArrayView>
#include <QLocale>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace vindera;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_csv_import: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte holds the options and the second the highest column, so shorter inputs are
    // skipped.
    if (size < 2)
        return 0;
    // The two-character "aB" separator exercises separators longer than one character, which the
    // length check below scales by Separator.size().
    static const QString separators[] = {QStringLiteral(";"), QStringLiteral(","),
                                         QStringLiteral("\t"), QStringLiteral("aB")};
    TCsvImportOptions options;
    options.Separator = separators[data[0] & 3];
    options.Header = data[0] & 4;
    options.RemoveQuotes = data[0] & 8;
    // For example, data[1] = 13 gives highest 5, so the birthday column is 2 and the comment
    // column is 5; with highest 0, all three fields map to column 0.
    const int highest = data[1] % 8;
    options.Columns[ldoLastName] = 0;
    options.Columns[ldoBirthday] = highest / 2;
    options.Columns[ldoComment] = highest;

    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 2,
                               static_cast<qsizetype>(size - 2));
    const QStringList lines = SplitLines(DecodeText(bytes));
    for (const QString& line : lines) {
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            Fail("a line holds a line end");
        const QStringList fields = SplitFields(line, options.Separator);
        qsizetype length = 0;
        for (const QString& field : fields)
            length += field.size();
        // Fields plus separators must rebuild the line exactly: "a;;b" split on ";" gives "a", ""
        // and "b", so 2 + 2 * 1 = 4, the line's length.
        if (length + (fields.size() - 1) * options.Separator.size() != line.size())
            Fail("fields and separators do not add up to the line");
    }

    static const QLocale german(QLocale::German, QLocale::Germany);
    TProjectOptions book;
    SetNewBookDefaults(book);
    TCsvImportResult result;
    // Category 7 is the value every imported entry is checked for below.
    ImportCsvLines(book, 7, lines, options, german, result);
    // A header line is taken off the count only when there is a line to take.
    const int dataLines = static_cast<int>(lines.size()) - (options.Header && !lines.isEmpty());
    if (result.Imported + result.SkippedCount != std::max(dataLines, 0))
        Fail("a line was neither imported nor skipped");
    if (book.AddressList->Count() != result.Imported)
        Fail("address count differs from the imported count");
    // SkippedCount counts every skipped line, while Skipped may keep at most MaxReportedLines of
    // them.
    if (result.Skipped.size() > TCsvImportResult::MaxReportedLines)
        Fail("too many lines kept for messages");
    for (const TAddressEntry& entry : *book.AddressList)
        if (entry.LastName.isEmpty() || entry.CategoryId != 7)
            Fail("imported address without name or category");
    // Builds the skip messages from the fuzzed result so that this path runs on it too.
    SkippedLineMessages(result);
    return 0;
}
