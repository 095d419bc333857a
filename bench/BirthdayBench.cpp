/*
 * Times finding the birthdays within kDays of a fixed day among kAddresses generated addresses,
 * against a loop that only adds up every Birthday value, and prints the ratio of their best times
 * against a 2.0 target. Both benchmarks share one generated book, which Addresses builds on first
 * use and keeps for the rest of the process.
 */
#include "BirthdayBench.h"

#include "GeneratedBook.h"

#include "model/UpcomingBirthdays.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace vindera::bench {

namespace {

constexpr int kAddresses = 100000;
constexpr int kDays = 30;
// A fixed day, so every run searches the same window; it lies near the year end, so the kDays
// window runs into the next year.
const QDate kToday(2026, 12, 13);

const TAddressList& Addresses() {
    // Built once and never freed, so the book outlives every benchmark; it is built by the first
    // call, which comes before the timed loop.
    static const TGeneratedBook* book = new TGeneratedBook(MakeBook(kAddresses));
    return *book->Project.AddressList;
}

void Next30Days(benchmark::State& state) {
    const TAddressList& addresses = Addresses();
    qsizetype found = 0;
    for (auto _ : state) {
        const QVector<TBirthdayOccurrence> result = UpcomingBirthdays(addresses, kToday, kDays);
        // Kept from the last iteration and shown as a counter, so a run also reports how many
        // occurrences the search found.
        found = result.size();
        benchmark::DoNotOptimize(result.constData());
    }
    state.counters["found"] = static_cast<double>(found);
}

// Reads every Birthday once: what any search over them costs at least.
void BirthdayPass(benchmark::State& state) {
    const TAddressList& addresses = Addresses();
    for (auto _ : state) {
        double sum = 0;
        for (const TAddressEntry& entry : addresses)
            sum += entry.Birthday;
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

void RegisterBirthdayBenchmarks(int repetitions) {
    const std::pair<const char*, void (*)(benchmark::State&)> runs[] = {
        {"Birthdays/Next30Days", Next30Days},
        {"Birthdays/PlainPass", BirthdayPass},
    };
    for (const auto& [name, fn] : runs)
        benchmark::RegisterBenchmark(name, fn)
            ->Iterations(50)
            ->Repetitions(repetitions)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
}

void PrintBirthdaySummary(const std::function<double(const std::string&)>& best) {
    const double search = best("Birthdays/Next30Days");
    const double pass = best("Birthdays/PlainPass");
    // best returns 0 for a benchmark that did not run; then nothing is printed, which also keeps
    // the ratio from dividing by zero.
    if (search == 0 || pass == 0)
        return;
    std::printf("\nBirthdays of the next %d days, %d addresses\n\n", kDays, kAddresses);
    std::printf("%-12s %10s %8s  %s\n", "", "real us", "ratio", "target");
    // best gives seconds, so times 1e6 prints microseconds: 0.00042 s prints as 420.0.
    std::printf("%-12s %10.1f\n", "PlainPass", pass * 1e6);
    std::printf("%-12s %10.1f %8.2f  <= 2.0 x PlainPass: %s\n", "Next30Days", search * 1e6,
                search / pass, search / pass <= 2.0 ? "ok" : "MISSED");
}

} // namespace vindera::bench
