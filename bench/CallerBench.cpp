/*
 * Times naming a caller through CallerName over a generated book of kAddresses addresses, once for
 * a number only the last address holds and once for a number no address holds. Each lookup is set
 * against a plain string compare over all six number fields, reduced to digits ahead of time. One
 * fixture, built on first use, prepares the book, the digit strings and two checks; if a check
 * fails, every benchmark skips with its message. The summary prints each lookup's best time as a
 * multiple of its scan, against a 15x target.
 */
#include "CallerBench.h"

#include "GeneratedBook.h"

#include "telephony/CallerLookup.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace vindera::bench {

namespace {

constexpr int kAddresses = 100000;

struct TCallerFixture {
    TGeneratedBook Generated = MakeBook(kAddresses, 20);
    // The six number fields of every address reduced to digits, in the order they are tried.
    std::vector<QString> Digits;
    QString Last = QStringLiteral("09991234567");
    QString Nobody = QStringLiteral("01234567890123");
    QString Error;

    TCallerFixture() {
        TAddressList& list = *Generated.Project.AddressList;
        // The last address holds a number no other one has, written as people do.
        list[list.Count() - 1].TelPrivate = QStringLiteral("0999 / 123 45-67");
        Digits.reserve(static_cast<std::size_t>(list.Count()) * 6);
        for (const TAddressEntry& e : list)
            for (const TText* field : {&e.FaxBusiness, &e.FaxPrivate, &e.MobilBusiness,
                                       &e.MobilPrivate, &e.TelBusiness, &e.TelPrivate})
                Digits.push_back(DigitsOnly(*field));
        // These checks make the timed runs measure what their names say: Last must lead to the
        // last address and to no earlier one, and Nobody to none. Otherwise Error is set and the
        // benchmarks skip.
        if (FindCaller(list, Last) != &list[list.Count() - 1])
            Error = QStringLiteral("the last address's number is found elsewhere");
        else if (FindCaller(list, Nobody))
            Error = QStringLiteral("the unknown number is in the book");
    }
};

TCallerFixture& Fixture() {
    static TCallerFixture fixture;
    return fixture;
}

bool FixtureOrSkip(benchmark::State& state) {
    if (Fixture().Error.isEmpty())
        return true;
    state.SkipWithError(Fixture().Error.toStdString().c_str());
    return false;
}

void Lookup(benchmark::State& state, bool last) {
    if (!FixtureOrSkip(state))
        return;
    TCallerFixture& f = Fixture();
    const QString& caller = last ? f.Last : f.Nobody;
    for (auto _ : state) {
        QString name = CallerName(*f.Generated.Project.AddressList, caller);
        benchmark::DoNotOptimize(name);
    }
}

void ScanBaseline(benchmark::State& state, bool last) {
    if (!FixtureOrSkip(state))
        return;
    TCallerFixture& f = Fixture();
    const QString& caller = last ? f.Last : f.Nobody;
    for (auto _ : state) {
        // Starting at size() means not found. For Last the match is the last string pushed, index
        // size()-1, so both callers compare against every entry.
        std::size_t found = f.Digits.size();
        for (std::size_t i = 0; i < f.Digits.size(); ++i)
            if (f.Digits[i] == caller) {
                found = i;
                break;
            }
        benchmark::DoNotOptimize(found);
    }
}

} // namespace

void RegisterCallerBenchmarks(int repetitions) {
    const struct {
        const char* Name;
        void (*Fn)(benchmark::State&, bool);
        bool Last;
    } runs[] = {
        {"Caller/LastAddress", Lookup, true},
        {"Caller/Nobody", Lookup, false},
        {"Caller/ScanLastAddress", ScanBaseline, true},
        {"Caller/ScanNobody", ScanBaseline, false},
    };
    for (const auto& run : runs)
        benchmark::RegisterBenchmark(run.Name, run.Fn, run.Last)
            ->Iterations(20)
            ->Repetitions(repetitions)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
}

void PrintCallerSummary(const std::function<double(const std::string&)>& best) {
    // Without the scan baseline there is nothing to divide by, so nothing is printed.
    if (best("Caller/ScanNobody") == 0)
        return;
    std::printf("\nCaller lookup, %d addresses, against a scan of %d digit strings\n\n", kAddresses,
                kAddresses * 6);
    std::printf("%-16s %10s %10s %8s  %s\n", "", "real ms", "scan ms", "x scan", "target <= 15 x");
    for (const char* name : {"LastAddress", "Nobody"}) {
        const double t = best(std::string("Caller/") + name);
        const double b = best(std::string("Caller/Scan") + name);
        if (t == 0 || b == 0) {
            std::printf("%-16s (not run)\n", name);
            continue;
        }
        // Seconds times 1e3 prints milliseconds: a lookup of 0.030 s against a scan of 0.004 s
        // prints 30.00, 4.00 and 7.50, which is ok.
        std::printf("%-16s %10.2f %10.2f %8.2f  %s\n", name, t * 1e3, b * 1e3, t / b,
                    t / b <= 15.0 ? "ok" : "MISSED");
    }
}

} // namespace vindera::bench
