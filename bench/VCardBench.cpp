/*
 * Times importing and exporting kCards vCards made from a generated book, each beside a baseline
 * that moves the same bytes without parsing or formatting. A fixture built on first use writes the
 * book's vCards once to adressen.vcf in a temporary directory and keeps the bytes. Import reads
 * that file into a new book on each iteration, and Export writes the fixture's book to export.vcf.
 * ReadBaseline and WriteBaseline read and write in kChunk blocks. PrintVCardSummary sets each run
 * against its baseline with a target ratio.
 */
#include "VCardBench.h"

#include "GeneratedBook.h"
#include "exchange/VCardImport.h"
#include "exchange/VCardWriter.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>

namespace vindera::bench {

namespace {

constexpr int kCards = 100000;
// Block size of both baselines, 65536 bytes; the last write block is shorter, so 200000 bytes go
// as three full blocks and one of 3392.
constexpr qint64 kChunk = 64 * 1024;

struct TVCardFixture {
    // A book of kCards addresses in 7 categories; only its Project part is kept.
    TProjectOptions Book = MakeBook(kCards, 7).Project;
    // The locale handed to the import plan.
    QLocale Locale{QLocale::German, QLocale::Germany};
    // On the disk the program writes to, not in a memory file system.
    QTemporaryDir Dir{QDir::current().filePath(QStringLiteral("vindera-bench-XXXXXX"))};
    QString Vcf, Out;
    QByteArray Bytes;
    QString Error;

    // Writes the export of the whole book as the file Import reads. A failed open or a short write
    // sets Error, and every benchmark in this file then skips.
    TVCardFixture() {
        Vcf = Dir.filePath(QStringLiteral("adressen.vcf"));
        Out = Dir.filePath(QStringLiteral("export.vcf"));
        Bytes = WriteVCards(Book, VCardExportAll(Book), {});
        QFile file(Vcf);
        if (!file.open(QIODevice::WriteOnly) || file.write(Bytes) != Bytes.size())
            Error = QStringLiteral("cannot write the vCard file");
    }
};

TVCardFixture& Fixture() {
    static TVCardFixture fixture;
    return fixture;
}

bool FixtureOrSkip(benchmark::State& state) {
    if (Fixture().Error.isEmpty() && Fixture().Dir.isValid())
        return true;
    state.SkipWithError(("no fixture: " + Fixture().Error.toStdString()).c_str());
    return false;
}

// Every byte read in chunks and looked at once: the least any reader of the file does.
void ReadBaseline(benchmark::State& state) {
    if (!FixtureOrSkip(state))
        return;
    // One buffer for all iterations. Counting newlines touches every byte, and DoNotOptimize keeps
    // the count from being dropped.
    QByteArray chunk(kChunk, Qt::Uninitialized);
    for (auto _ : state) {
        QFile file(Fixture().Vcf);
        file.open(QIODevice::ReadOnly);
        qint64 lines = 0, got;
        while ((got = file.read(chunk.data(), kChunk)) > 0)
            for (qint64 i = 0; i < got; ++i)
                lines += chunk[i] == '\n';
        benchmark::DoNotOptimize(lines);
    }
}

// Only planning and applying the import are timed; making the empty book before and freeing it
// after are paused out. A run fails unless exactly kCards cards come in.
void Import(benchmark::State& state) {
    if (!FixtureOrSkip(state))
        return;
    TVCardFixture& f = Fixture();
    for (auto _ : state) {
        state.PauseTiming();
        TProjectOptions book;
        SetNewBookDefaults(book);
        state.ResumeTiming();
        TVCardImportPlan plan;
        QString error;
        TVCardImportResult result;
        // The plan is built against the new book's own category list.
        if (!PlanVCardImportFile(f.Vcf, *book.CatList, f.Locale, plan, error)) {
            state.SkipWithError("the vCard file did not read");
            break;
        }
        ApplyVCardImport(book, std::move(plan), VCardImportCategoryName(), result);
        if (result.Imported != kCards) {
            state.SkipWithError("the vCard file did not import whole");
            break;
        }
        state.PauseTiming();
        ResetProjectOptions(book); // freeing is not part of the import
        // Whatever the moved-from plan still holds is released here, with timing paused.
        plan = TVCardImportPlan();
        state.ResumeTiming();
    }
}

// The finished bytes written in chunks through the same kind of file.
void WriteBaseline(benchmark::State& state) {
    if (!FixtureOrSkip(state))
        return;
    const QByteArray& bytes = Fixture().Bytes;
    for (auto _ : state) {
        // Each iteration opens a new QSaveFile on Out. commit completes the write, and a failed
        // commit skips the run.
        QSaveFile file(Fixture().Out);
        file.open(QIODevice::WriteOnly);
        for (qint64 at = 0; at < bytes.size(); at += kChunk)
            file.write(bytes.constData() + at, std::min(kChunk, bytes.size() - at));
        if (!file.commit()) {
            state.SkipWithError("cannot write");
            break;
        }
    }
}

void Export(benchmark::State& state) {
    if (!FixtureOrSkip(state))
        return;
    TVCardFixture& f = Fixture();
    for (auto _ : state) {
        QString error;
        // Each iteration formats and writes the whole book again to Out, the same path the write
        // baseline uses.
        if (!ExportVCardFile(f.Out, f.Book, VCardExportAll(f.Book), {}, error)) {
            state.SkipWithError("export failed");
            break;
        }
    }
}

} // namespace

void RegisterVCardBenchmarks(int repetitions) {
    const std::pair<const char*, void (*)(benchmark::State&)> runs[] = {
        {"VCard/ReadBaseline", ReadBaseline},
        {"VCard/Import", Import},
        {"VCard/WriteBaseline", WriteBaseline},
        {"VCard/Export", Export},
    };
    // Two iterations per repetition, timed in wall-clock time.
    for (const auto& [name, fn] : runs)
        benchmark::RegisterBenchmark(name, fn)
            ->Iterations(2)
            ->Repetitions(repetitions)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
}

// Prints nothing when neither Import nor Export ran. Otherwise it prints the file's size in MB and
// each run against its baseline: Import within 10 x ReadBaseline, Export within 5 x WriteBaseline.
// For example, 900 ms against 100 ms gives 9.00, ok.
void PrintVCardSummary(const std::function<double(const std::string&)>& best) {
    if (best("VCard/Import") == 0 && best("VCard/Export") == 0)
        return;
    std::printf("\nvCard, %d cards (%.1f MB)\n\n", kCards, Fixture().Bytes.size() / 1e6);
    std::printf("%-20s %10s %10s %8s  %s\n", "", "real ms", "base ms", "x base", "target");
    const auto line = [&](const char* name, const char* baseline, double target) {
        const double t = best(std::string("VCard/") + name);
        const double b = best(std::string("VCard/") + baseline);
        if (t == 0 || b == 0) {
            std::printf("%-20s (not run)\n", name);
            return;
        }
        std::printf("%-20s %10.1f %10.1f %8.2f  <= %.1f x %s\n", name, t * 1e3, b * 1e3, t / b,
                    target, t / b <= target ? "ok" : "MISSED");
    };
    line("Import", "ReadBaseline", 10.0);
    line("Export", "WriteBaseline", 5.0);
}

} // namespace vindera::bench
