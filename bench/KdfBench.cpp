/*
 * Measures what checking one password costs in the two file versions. For version 259 that is the
 * Argon2id key derivation at the default parameters; for version 258 it is, for each cipher type,
 * the key setup from a candidate plus a check-block compare. The summary turns best times into
 * guesses per second on one core, and holds the derivation's real time against a 500 ms floor.
 */
#include "KdfBench.h"

#include "storage/Ansi.h"
#include "storage/CipherSet.h"
#include "storage/KeyDerivation.h"
#include "storage/StreamCrypt.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace vindera::bench {

namespace {

constexpr int kGuessBatch = 1000;

void DeriveDefault(benchmark::State& state) {
    TKdfBlock block;
    // A fresh random salt for each benchmark run; every timed iteration derives from that same
    // salt.
    NewKdfSalt(block.Salt);
    block.Params = DefaultKdfParams(); // measured before the first timed run
    std::uint8_t keys[kDerivedKeySize];
    for (auto _ : state) {
        if (!DeriveFileKeys(QStringLiteral("ein langes Passwort"), block, keys)) {
            state.SkipWithError("the derivation failed");
            break;
        }
        benchmark::DoNotOptimize(keys);
    }
    // The counters report the parameters the timing belongs to, with MemoryKiB shown in MiB: 65536
    // KiB shows as 64.
    state.counters["iterations"] = block.Params.Iterations;
    state.counters["MiB"] = block.Params.MemoryKiB / 1024.0;
}

// An attacker's guess at a 258 file: SHA-1 of the candidate, key schedule, check block.
void Guess258(benchmark::State& state, TCryptTypes type) {
    TCipherSet ciphers;
    // The check block of the right password. found stays 0 unless a candidate matches; it is there
    // so the work is not optimized away.
    const QByteArray target = CheckBlock(ciphers.ForValue(type), "richtig");
    QByteArray candidate = "kandidat0000";
    std::int64_t found = 0;
    for (auto _ : state) {
        for (int i = 0; i < kGuessBatch; ++i) {
            // The last two characters hold i modulo 100 as two digits: i = 437 gives kandidat0037.
            candidate[candidate.size() - 1] = static_cast<char>('0' + i % 10);
            candidate[candidate.size() - 2] = static_cast<char>('0' + i / 10 % 10);
            const TKeyedCipher keyed(ciphers.ForValue(type), candidate);
            found += keyed.CheckMatches(target.constData()) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(found);
    // Items per second then count single guesses, kGuessBatch per iteration.
    state.SetItemsProcessed(state.iterations() * kGuessBatch);
}

} // namespace

void RegisterKdfBenchmarks(int repetitions) {
    benchmark::RegisterBenchmark("Kdf/Argon2idDefault", DeriveDefault)
        ->Iterations(2)
        ->Repetitions(repetitions)
        ->UseRealTime()
        ->MeasureProcessCPUTime() // the lanes run on threads of their own
        ->Unit(benchmark::kMillisecond);
    // One registration per cipher type, named by its display name, with the library's automatic
    // iteration count and default timing.
    for (int t = 0; t < kCryptTypeCount; ++t) {
        const auto type = static_cast<TCryptTypes>(t);
        benchmark::RegisterBenchmark(
            ("Kdf/Guess258/" + CryptTypeDisplayName(type).toStdString()).c_str(), Guess258, type)
            ->Repetitions(repetitions)
            ->Unit(benchmark::kMillisecond);
    }
}

void PrintKdfSummary(const std::function<double(const std::string&)>& bestReal,
                     const std::function<double(const std::string&)>& bestCpu) {
    const double real = bestReal("Kdf/Argon2idDefault");
    const double cpu = bestCpu("Kdf/Argon2idDefault");
    if (real == 0 && bestCpu("Kdf/Guess258/BlowFish") == 0)
        return;
    std::printf("\nPassword guessing, one core\n\n");
    if (real > 0) {
        const TKdfParams p = DefaultKdfParams();
        std::printf("259, Argon2id %u MiB, %u lanes, %u iterations: %.0f ms real, %.0f ms cpu "
                    "per derivation (target >= 500 ms real): %s\n",
                    p.MemoryKiB / 1024, p.Parallelism, p.Iterations, real * 1e3, cpu * 1e3,
                    real >= 0.5 ? "ok" : "MISSED");
        // Uses CPU time rather than real time, because the lanes run in parallel: 2.0 s of process
        // CPU gives 0.5 guesses per second per core.
        std::printf("%-10s %14.2f guesses/s per core\n", "259", cpu > 0 ? 1.0 / cpu : 0.0);
    }
    for (int t = 0; t < kCryptTypeCount; ++t) {
        const std::string name = CryptTypeDisplayName(static_cast<TCryptTypes>(t)).toStdString();
        const double batch = bestCpu("Kdf/Guess258/" + name);
        if (batch > 0)
            std::printf("258 %-6s %14.0f guesses/s per core\n", name.c_str(), kGuessBatch / batch);
    }
}

} // namespace vindera::bench
