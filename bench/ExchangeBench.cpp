/*
 * Times CSV import and text and HTML export of a generated book of kAddresses addresses. Each is
 * set against a baseline that does only the file work it cannot avoid: reading and splitting the
 * CSV, or writing the finished export document. One fixture, built on first use, writes the CSV
 * into a temporary folder, sets up the import columns and both export settings, and keeps the
 * finished documents. Each benchmark first checks the fixture and skips if it recorded an error.
 * The summary sets each operation's best time against its baseline, each with its own target
 * ratio.
 */
#include "ExchangeBench.h"

#include "GeneratedBook.h"
#include "exchange/CsvImport.h"
#include "exchange/Export.h"
#include "exchange/TextLines.h"
#include "model/DateTime.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>

namespace vindera::bench {

namespace {

constexpr int kAddresses = 100000;

// 13 columns, the way a spreadsheet would hold the book.
const TLDO kCsvColumns[] = {ldoLastName, ldoFirstName,  ldoStreet,       ldoLocation,
                            ldoBirthday, ldoTelPrivate, ldoMobilPrivate, ldoTelBusiness,
                            ldoWebSite,  ldoPEmail,     ldoBEmail,       ldoICQ,
                            ldoComment};

// Birthday is written as a German date, or left empty when it is 0 or converts to an invalid date.
// Every other column is the entry's text field, reached through the member pointer LDOTextField
// returns.
QString CsvValue(const TAddressEntry& entry, TLDO column, const QLocale& locale) {
    if (column == ldoBirthday) {
        const QDate date = DateTimeToQDate(entry.Birthday);
        return entry.Birthday != 0 && date.isValid() ? locale.toString(date, "dd.MM.yyyy")
                                                     : QString();
    }
    QString text = entry.*LDOTextField(column);
    // One line per address and no separator inside a value.
    for (QChar& c : text)
        if (c == u';' || c == u'\r' || c == u'\n' || c == u'"')
            c = u' ';
    return text;
}

struct TExchangeFixture {
    // Seven categories; only the project is kept, not the marker data.
    TProjectOptions Book = MakeBook(kAddresses, 7).Project;
    QLocale Locale{QLocale::German, QLocale::Germany};
    // On the disk the program writes to, not in a memory file system.
    QTemporaryDir Dir{QDir::current().filePath(QStringLiteral("vindera-bench-XXXXXX"))};
    QString Csv, Out;
    TCsvImportOptions Options;
    QString FinishedText, FinishedHtml;
    TExportSettings Text, Html;
    QString Error;

    TExchangeFixture() {
        // UserName is copied into both export settings below.
        Book.UserName = QStringLiteral("erika");
        Csv = Dir.filePath(QStringLiteral("adressen.csv"));
        Out = Dir.filePath(QStringLiteral("export.out"));
        QString csv;
        QStringList header;
        for (TLDO column : kCsvColumns)
            header << QLatin1Char('"') + LDOCaption(column) + QLatin1Char('"');
        csv += header.join(QLatin1Char(';')) + QStringLiteral("\r\n");
        for (const TAddressEntry& entry : *Book.AddressList) {
            QStringList fields;
            for (TLDO column : kCsvColumns)
                fields << QLatin1Char('"') + CsvValue(entry, column, Locale) + QLatin1Char('"');
            csv += fields.join(QLatin1Char(';')) + QStringLiteral("\r\n");
        }
        QFile file(Csv);
        // A failed write only records Error; the constructor carries on, and the benchmarks skip
        // later through FixtureOrSkip.
        if (!file.open(QIODevice::WriteOnly) || file.write(csv.toUtf8()) < 0)
            Error = QStringLiteral("cannot write the CSV file");
        Options.Header = true;
        Options.RemoveQuotes = true;
        // Maps each column to its position in the file, in header order: ldoLastName to 0,
        // ldoBirthday to 4.
        for (int i = 0; i < int(std::size(kCsvColumns)); ++i)
            Options.Columns[kCsvColumns[i]] = i;

        Text.Format = TExportFormat::Text;
        Text.UserName = Book.UserName;
        Text.Locale = Locale;
        // A fixed Now instead of the clock, so repeated exports get the same value.
        Text.Now = QDateTime(QDate(2024, 6, 11), QTime(12, 0));
        // Html copies every Text setting and changes only the format.
        Html = Text;
        Html.Format = TExportFormat::Html;
        // The finished documents, for the bare encode-and-write runs.
        if (!ExportToFile(Out, Book, Text))
            Error = QStringLiteral("text export failed");
        // The HTML export overwrites Out next, so the text document is read back first. Both
        // strings feed the write baselines and the sizes in the summary.
        FinishedText = QString::fromUtf8(ReadBytes(Out));
        if (!ExportToFile(Out, Book, Html))
            Error = QStringLiteral("HTML export failed");
        FinishedHtml = QString::fromUtf8(ReadBytes(Out));
    }
    static QByteArray ReadBytes(const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TExchangeFixture& Fixture() {
    static TExchangeFixture fixture;
    return fixture;
}

bool FixtureOrSkip(benchmark::State& state) {
    // Also skips when the temporary folder could not be made, even if Error stayed empty.
    if (Fixture().Error.isEmpty() && Fixture().Dir.isValid())
        return true;
    state.SkipWithError(("no fixture: " + Fixture().Error.toStdString()).c_str());
    return false;
}

// Read, decode and split into lines with nothing but Qt.
void CsvReadBaseline(benchmark::State& state) {
    if (!FixtureOrSkip(state))
        return;
    for (auto _ : state) {
        QFile file(Fixture().Csv);
        file.open(QIODevice::ReadOnly);
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        benchmark::DoNotOptimize(lines.size());
    }
}

void CsvImport(benchmark::State& state) {
    if (!FixtureOrSkip(state))
        return;
    TExchangeFixture& f = Fixture();
    for (auto _ : state) {
        // Making the empty book is paused out of the timing, so only ImportCsvFile is measured,
        // each time into a fresh book.
        state.PauseTiming();
        TProjectOptions book;
        SetNewBookDefaults(book);
        state.ResumeTiming();
        TCsvImportResult result;
        QString error;
        if (!ImportCsvFile(book, f.Csv, f.Options, f.Locale, result, error) ||
            result.Imported != kAddresses) {
            state.SkipWithError("the CSV file did not import whole");
            break;
        }
        state.PauseTiming();
        ResetProjectOptions(book); // freeing is not part of the import
        state.ResumeTiming();
    }
}

void WriteFinished(benchmark::State& state, const QString& text) {
    if (!FixtureOrSkip(state))
        return;
    for (auto _ : state) {
        // QSaveFile writes into a temporary file and replaces Out only on commit; a failed commit
        // skips the benchmark.
        QSaveFile file(Fixture().Out);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        if (!file.commit()) {
            state.SkipWithError("cannot write");
            break;
        }
    }
}

void Export(benchmark::State& state, bool html) {
    if (!FixtureOrSkip(state))
        return;
    TExchangeFixture& f = Fixture();
    for (auto _ : state)
        if (!ExportToFile(f.Out, f.Book, html ? f.Html : f.Text)) {
            state.SkipWithError("export failed");
            break;
        }
}

} // namespace

void RegisterExchangeBenchmarks(int repetitions) {
    // std::function instead of a function pointer, because four entries are lambdas that bind the
    // document or the format.
    const std::pair<const char*, std::function<void(benchmark::State&)>> runs[] = {
        {"Exchange/CsvReadBaseline", CsvReadBaseline},
        {"Exchange/CsvImport", CsvImport},
        {"Exchange/TextWriteBaseline",
         [](benchmark::State& s) { WriteFinished(s, Fixture().FinishedText); }},
        {"Exchange/TextExport", [](benchmark::State& s) { Export(s, false); }},
        {"Exchange/HtmlWriteBaseline",
         [](benchmark::State& s) { WriteFinished(s, Fixture().FinishedHtml); }},
        {"Exchange/HtmlExport", [](benchmark::State& s) { Export(s, true); }},
    };
    for (const auto& [name, fn] : runs)
        benchmark::RegisterBenchmark(name, fn)
            ->Iterations(2)
            ->Repetitions(repetitions)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
}

void PrintExchangeSummary(const std::function<double(const std::string&)>& best) {
    // Prints only when at least one of the three operations ran.
    if (best("Exchange/CsvImport") == 0 && best("Exchange/TextExport") == 0 &&
        best("Exchange/HtmlExport") == 0)
        return;
    // Sizes in MB: a file of 12,345,678 bytes shows as 12.3. The text and HTML sizes are those of
    // their UTF-8 bytes.
    std::printf("\nImport and export, %d addresses (CSV %.1f MB, text %.1f MB, HTML %.1f MB)\n\n",
                kAddresses, QFile(Fixture().Csv).size() / 1e6,
                Fixture().FinishedText.toUtf8().size() / 1e6,
                Fixture().FinishedHtml.toUtf8().size() / 1e6);
    std::printf("%-20s %10s %10s %8s  %s\n", "", "real ms", "base ms", "x base", "target");
    const auto line = [&](const char* name, const char* baseline, double target) {
        const double t = best(std::string("Exchange/") + name);
        const double b = best(std::string("Exchange/") + baseline);
        if (t == 0 || b == 0) {
            std::printf("%-20s (not run)\n", name);
            return;
        }
        std::printf("%-20s %10.1f %10.1f %8.2f  <= %.1f x %s\n", name, t * 1e3, b * 1e3, t / b,
                    target, t / b <= target ? "ok" : "MISSED");
    };
    // Each pair has its own target: import may take up to 4x reading the file, text export 5x and
    // HTML export 4x writing the finished document.
    line("CsvImport", "CsvReadBaseline", 4.0);
    line("TextExport", "TextWriteBaseline", 5.0);
    line("HtmlExport", "HtmlWriteBaseline", 4.0);
}

} // namespace vindera::bench
