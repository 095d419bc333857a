// Throughput of the six ciphers against Crypto++, and what opening and saving
// a large address book costs on top of the bare decryption and encryption (and the MAC of a
// sealed book on top of the decryption), and what the address search costs next to a plain
// substring scan.

#include "BirthdayBench.h"
#include "CallerBench.h"
#include "ExchangeBench.h"
#include "GeneratedBook.h"
#include "KdfBench.h"
#include "ListBench.h"
#include "SyncBench.h"
#include "TrayMenuBench.h"
#include "VCardBench.h"
#include "model/Search.h"
#include "model/TypeDef.h"
#include "storage/AddressFile.h"
#include "storage/AddressPayload.h"
#include "storage/Ansi.h"
#include "storage/BlockCipher.h"
#include "storage/CipherSet.h"
#include "storage/KeyDerivation.h"
#include "storage/SealedFile.h"
#include "storage/StreamCrypt.h"
#include "util/Burn.h"

#include <benchmark/benchmark.h>

#include <crypto++/blowfish.h>
#include <crypto++/cast.h>
#include <crypto++/modes.h>
#include <crypto++/rc2.h>
#include <crypto++/rc5.h>
#include <crypto++/rc6.h>
#include <crypto++/twofish.h>

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vindera;

namespace {

// 64 MiB passed through in place on each CBC iteration; this is a multiple of both 8 and 16 bytes.
constexpr std::size_t kCbcBytes = std::size_t{64} << 20;
// Repetitions of every benchmark, those of the other files included, since their Register
// functions receive it. It is also printed in the summary.
constexpr int kRepetitions = 5;
constexpr int kAddressCount = 100000;
// The password of every address file written and opened here.
const QString kPassword = QStringLiteral("geheim");

// One cipher set for the whole program, shared by the CBC runs and the address-file runs.
TCipherSet& Ciphers() {
    static TCipherSet ciphers;
    return ciphers;
}

// Filled once from a Mersenne Twister seeded with 1, so every run starts from the same generator
// output. Both implementations work on it in place, so its content changes from run to run.
std::vector<std::uint8_t>& CbcBuffer() {
    static std::vector<std::uint8_t> buffer = [] {
        std::vector<std::uint8_t> b(kCbcBytes);
        std::mt19937 rng(1);
        for (auto& byte : b)
            byte = static_cast<std::uint8_t>(rng());
        return b;
    }();
    return buffer;
}

// Key and IV given to both implementations alike.
const std::uint8_t kKey[32] = {0x3a, 0x91, 0x5c, 0x07, 0xe2, 0x48, 0xbd, 0x16, 0x7f, 0xc4, 0x29,
                               0x83, 0x5e, 0xf0, 0x0b, 0x62, 0xd7, 0x34, 0xa9, 0x1c, 0x85, 0x6e,
                               0xfb, 0x40, 0x13, 0xcf, 0x98, 0x27, 0x71, 0xbe, 0x0d, 0x5a};
const std::uint8_t kIV[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                              0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

// CAST-128 takes the first 16 bytes of kKey, every other cipher all 32.
std::size_t KeyBytes(TCryptTypes type) {
    return type == ctCast128 ? 16 : 32;
}

// Crypto++'s counterpart of each cipher, keyed as the program keys ours.
template <class Mode> void KeyCryptopp(Mode& mode, TCryptTypes type) {
    // IVSize is the cipher's block size, so only that many leading bytes of kIV are used.
    const std::size_t ivBytes = mode.IVSize();
    CryptoPP::AlgorithmParameters params = CryptoPP::MakeParameters(
        CryptoPP::Name::IV(), CryptoPP::ConstByteArrayParameter(kIV, ivBytes));
    // Extra parameters for RC2, RC5 and RC6 set Crypto++ to compute what ours does; SameAsCryptopp
    // checks that before any timing.
    if (type == ctRC2)
        params(CryptoPP::Name::EffectiveKeyLength(), 1024);
    if (type == ctRC5)
        params(CryptoPP::Name::Rounds(), 12);
    if (type == ctRC6)
        params(CryptoPP::Name::Rounds(), 20);
    mode.SetKey(kKey, KeyBytes(type), params);
}

// Runs fn with Crypto++'s CBC encryption or decryption object for the cipher.
template <bool Encrypt, class Fn> void WithCryptopp(TCryptTypes type, Fn fn) {
    // The generic lambda takes a default-made cipher object only for its type. It picks the CBC
    // encryption or decryption class by Encrypt, keys it and hands it to fn. A type outside the
    // switch calls nothing.
    auto run = [&](auto tag) {
        using Cipher = decltype(tag);
        std::conditional_t<Encrypt, typename CryptoPP::CBC_Mode<Cipher>::Encryption,
                           typename CryptoPP::CBC_Mode<Cipher>::Decryption>
            mode;
        KeyCryptopp(mode, type);
        fn(mode);
    };
    switch (type) {
    case ctBlowFish:
        return run(CryptoPP::Blowfish{});
    case ctTwoFish:
        return run(CryptoPP::Twofish{});
    case ctCast128:
        return run(CryptoPP::CAST128{});
    case ctRC2:
        return run(CryptoPP::RC2{});
    case ctRC5:
        return run(CryptoPP::RC5{});
    case ctRC6:
        return run(CryptoPP::RC6{});
    }
}

TDCP_blockcipher& KeyOurs(TCryptTypes type) {
    // Keys the cipher held in the shared set with the same key, bit length and IV as KeyCryptopp,
    // and returns that shared object.
    TDCP_blockcipher& cipher = Ciphers().ForValue(type);
    cipher.Init(kKey, static_cast<int>(KeyBytes(type) * 8), kIV);
    return cipher;
}

// A comparison of speed means nothing if the two compute different things.
bool SameAsCryptopp(TCryptTypes type) {
    // 4096 bytes of a fixed pattern go through both implementations. The results must agree byte
    // for byte, and ours must decrypt back to the plain bytes.
    std::vector<std::uint8_t> plain(4096);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(i * 7 + 1);
    std::vector<std::uint8_t> ours = plain, theirs = plain;
    KeyOurs(type).EncryptCBC(ours.data(), ours.data(), ours.size());
    WithCryptopp<true>(
        type, [&](auto& mode) { mode.ProcessData(theirs.data(), theirs.data(), theirs.size()); });
    if (ours != theirs)
        return false;
    // Keyed again so that decryption starts from the same key and IV as the encryption did.
    KeyOurs(type).DecryptCBC(ours.data(), ours.data(), ours.size());
    Ciphers().ForValue(type).Burn();
    return ours == plain;
}

void CbcOurs(benchmark::State& state, TCryptTypes type, bool encrypt) {
    // Skips before timing when the implementations disagree, so no rate is recorded for this
    // cipher.
    if (!SameAsCryptopp(type)) {
        state.SkipWithError("differs from Crypto++ or does not decrypt back");
        return;
    }
    std::uint8_t* data = CbcBuffer().data();
    TDCP_blockcipher& cipher = KeyOurs(type);
    for (auto _ : state) {
        if (encrypt)
            cipher.EncryptCBC(data, data, kCbcBytes);
        else
            cipher.DecryptCBC(data, data, kCbcBytes);
        // Makes the buffer's writes count as observed, so the work is not optimized away.
        benchmark::ClobberMemory();
    }
    cipher.Burn();
    // Bytes are iterations times 64 MiB, 134217728 for two iterations; the library turns this into
    // bytes_per_second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCbcBytes));
}

// No correctness check here; the ours run of the same cipher and direction does it.
void CbcCryptopp(benchmark::State& state, TCryptTypes type, bool encrypt) {
    std::uint8_t* data = CbcBuffer().data();
    auto loop = [&](auto& mode) {
        for (auto _ : state) {
            mode.ProcessData(data, data, kCbcBytes);
            benchmark::ClobberMemory();
        }
    };
    if (encrypt)
        WithCryptopp<true>(type, loop);
    else
        WithCryptopp<false>(type, loop);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCbcBytes));
}

// ---------------------------------------------------------------------------
// The book, its payload and the file written from it, made once for all runs.
struct TBookFixture {
    TProjectOptions Book = MakeBook(kAddressCount, 7).Project; // a new book's 2 categories + 5
    QByteArray Payload;
    QTemporaryDir Dir;
    QString OpenPath;
    QString SavePath;
    // The same book sealed, with the derivation's keys kept so that the runs time the MAC and
    // the decryption only.
    QString SealedPath;
    std::uint8_t SealedKeys[kDerivedKeySize] = {};
    qint64 FileBytes = 0;
    QString Error;

    // Builds the payload, writes the book once as a Blowfish file and once as a sealed file, then
    // reads the sealed file's KDF block back and derives its keys. It stops at the first failure
    // with Error set; FileBytes then stays 0, which Ok also rejects.
    TBookFixture() {
        OpenPath = Dir.filePath(QStringLiteral("bench.adr"));
        SavePath = Dir.filePath(QStringLiteral("save.adr"));
        SealedPath = Dir.filePath(QStringLiteral("sealed.adr"));
        if (!BuildPayload(Book, Payload, Error))
            return;
        TSaveOptions options;
        options.Cipher = ctBlowFish;
        options.CreateBAKFiles = false;
        if (!WriteAddressFile(OpenPath, Book, kPassword, options, Ciphers(), Error))
            return;
        // Same options, with the sealed version and the KDF parameters {8 * 1024, 1, 1}; the
        // derivation for the runs is done once below.
        options.Version = kSealedFileVersion;
        options.Kdf = TKdfParams{8 * 1024, 1, 1};
        if (!WriteAddressFile(SealedPath, Book, kPassword, options, Ciphers(), Error))
            return;
        QFile sealed(SealedPath);
        TKdfBlock block;
        // The KDF block is read from byte offset 8. A failed open, a failed seek, a bad parse or a
        // failed derivation all set Error.
        if (!sealed.open(QIODevice::ReadOnly) || !sealed.seek(8) ||
            ParseKdfBlock(sealed.read(kKdfBlockSize), block) != TKdfParse::Ok ||
            !DeriveFileKeys(kPassword, block, SealedKeys)) {
            Error = QStringLiteral("the sealed file cannot be read back");
            return;
        }
        // Size of the Blowfish file; every address-file run, the sealed one included, counts its
        // bytes with it.
        FileBytes = QFile(OpenPath).size();
    }
    // Wipes the derived keys when the static fixture is destroyed at exit.
    ~TBookFixture() { BurnObject(SealedKeys); }
    bool Ok() const { return Dir.isValid() && Error.isEmpty() && FileBytes > 0; }
};

TBookFixture& Fixture() {
    static TBookFixture fixture;
    return fixture;
}

bool FixtureOrSkip(benchmark::State& state) {
    if (Fixture().Ok())
        return true;
    const std::string why = "no address file to work on: " + Fixture().Error.toStdString();
    state.SkipWithError(why.c_str());
    return false;
}

// Bytes the heap holds in use, small blocks and mapped ones.
double HeapInUse() {
    // glibc's mallinfo2: uordblks is space allocated from the heap arenas, hblkhd space in mmapped
    // blocks, and the two together give bytes in use.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

void AddressFileOpen(benchmark::State& state) {
    if (!FixtureOrSkip(state))
        return;
    TBookFixture& f = Fixture();
    TProjectOptions project;
    // Largest heap increase seen around one read over all iterations, the new book included.
    double growth = 0;
    for (auto _ : state) {
        const double before = HeapInUse();
        const TOpenStatus status = ReadAddressFile(f.OpenPath, kPassword, Ciphers(), project);
        growth = std::max(growth, HeapInUse() - before);
        if (status != TOpenStatus::Opened || project.AddressList->Count() != kAddressCount) {
            state.SkipWithError("the file did not open to the book it was written from");
            break;
        }
        // Disposing of the previous book is not part of opening a file.
        state.PauseTiming();
        // Freeing the book here also makes each iteration's heap growth start from the same base.
        ResetProjectOptions(project);
        state.ResumeTiming();
    }
    // For example, a 20 MB file and 4 iterations count 80 MB processed.
    state.SetBytesProcessed(state.iterations() * f.FileBytes);
    // What the open book holds on the heap, against the size of its file.
    state.counters["heap_MB"] = growth / 1e6;
    // For example, 45 MB of growth for a 15 MB file gives 3.0; the summary holds this against a
    // limit of 3.0.
    state.counters["heap_x_file"] = growth / static_cast<double>(f.FileBytes);
}

// An empty array when the file cannot be opened; the callers' size checks then fail the run.
QByteArray ReadWhole(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reading and decrypting the whole file.
void AddressFileDecrypt(benchmark::State& state) {
    if (!FixtureOrSkip(state))
        return;
    TBookFixture& f = Fixture();
    // The password is converted to bytes once, outside the loop.
    const QByteArray password = ToAnsi(kPassword);
    for (auto _ : state) {
        QByteArray data = ReadWhole(f.OpenPath);
        // The stream after the 8-byte header is decrypted in place. A file shorter than the
        // header, or a refused password, skips the run.
        constexpr qsizetype kHeader = 8;
        if (data.size() < kHeader || !DecryptStream(data.data() + kHeader, data.size() - kHeader,
                                                    Ciphers().ForValue(ctBlowFish), password)) {
            state.SkipWithError("password refused");
            break;
        }
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * f.FileBytes);
}

// The same for the sealed book, whose MAC is checked alongside; the key derivation is left
// out.
void AddressFileDecryptVerified(benchmark::State& state) {
    if (!FixtureOrSkip(state))
        return;
    TBookFixture& f = Fixture();
    // The check block starts after the 8 bytes and the KDF block; the verified decryption starts
    // after the check block.
    constexpr qsizetype kCheckAt = 8 + kKdfBlockSize;
    for (auto _ : state) {
        QByteArray data = ReadWhole(f.SealedPath);
        // A cipher keyed from the stored keys; the bytes of SealedKeys past kKeyBufferSize go to
        // DecryptVerified as its MAC key.
        TKeyedCipher keyed(Ciphers().ForValue(ctBlowFish), f.SealedKeys);
        // Fails on a file too short for the check block, on a check block that does not match the
        // keys, or on any MAC result other than Whole.
        if (data.size() < kCheckAt + kCheckBlockSize ||
            !keyed.CheckMatches(data.data() + kCheckAt) ||
            DecryptVerified(data.data(), data.size(), kCheckAt + kCheckBlockSize, keyed,
                            f.SealedKeys + kKeyBufferSize) != TMacCheck::Whole) {
            state.SkipWithError("the sealed file did not verify");
            break;
        }
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * f.FileBytes);
}

void AddressFileSave(benchmark::State& state) {
    if (!FixtureOrSkip(state))
        return;
    TBookFixture& f = Fixture();
    TSaveOptions options;
    options.Cipher = ctBlowFish;
    options.CreateBAKFiles = false;
    QString error;
    for (auto _ : state) {
        // Writes the whole book to save.adr each iteration, with the same cipher and no backup, as
        // the fixture did for the file Open reads.
        if (!WriteAddressFile(f.SavePath, f.Book, kPassword, options, Ciphers(), error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * f.FileBytes);
}

void AddressFileEncryptOnly(benchmark::State& state) {
    if (!FixtureOrSkip(state))
        return;
    TBookFixture& f = Fixture();
    const QByteArray password = ToAnsi(kPassword);
    QByteArray data = f.Payload;
    // data gets bytes of its own before the loop, so no sharing with Payload is left to resolve
    // inside the timed part.
    data.detach();
    for (auto _ : state) {
        QBuffer buffer;
        // A new in-memory buffer each iteration takes the encrypted bytes, so no disk write is
        // timed.
        buffer.open(QIODevice::WriteOnly);
        if (!EncryptStream(data, buffer, Ciphers().ForValue(ctBlowFish), password)) {
            state.SkipWithError("the buffer refused the bytes");
            break;
        }
        benchmark::DoNotOptimize(buffer.data().constData());
    }
    // Counted with the file's size rather than the payload's, the same count Save uses.
    state.SetBytesProcessed(state.iterations() * f.FileBytes);
}

// ---------------------------------------------------------------------------
// The address search over a generated book, against a bare case-sensitive scan of texts
// joined beforehand. The term turns up in about 1 % of the addresses.

struct TSearchFixture {
    // 20 categories; the generator also supplies the marker term and the number of addresses that
    // contain it.
    TGeneratedBook Book = MakeBook(kAddressCount, 20);
    QLocale Locale{QLocale::German, QLocale::Germany};
    QStringList Joined;
    QString Error;

    TSearchFixture() {
        // Joins each address's searched text ahead of time for the baseline. It then checks once
        // that FindAddresses, ignoring case, finds exactly MarkedCount addresses; a mismatch
        // becomes Error and skips every search run.
        Joined.reserve(kAddressCount);
        for (const TAddressEntry& entry : *Book.Project.AddressList)
            Joined.append(SearchedText(entry));
        const qsizetype found =
            FindAddresses(*Book.Project.AddressList, Book.MarkerTerm, true, Locale).size();
        if (found != Book.MarkedCount)
            Error = QStringLiteral("the term is in %1 addresses, not %2")
                        .arg(found)
                        .arg(Book.MarkedCount);
    }
};

TSearchFixture& SearchFixture() {
    static TSearchFixture fixture;
    return fixture;
}

bool SearchFixtureOrSkip(benchmark::State& state) {
    if (SearchFixture().Error.isEmpty())
        return true;
    state.SkipWithError(SearchFixture().Error.toStdString().c_str());
    return false;
}

void SearchFind(benchmark::State& state, bool ignoreCase) {
    if (!SearchFixtureOrSkip(state))
        return;
    TSearchFixture& f = SearchFixture();
    // Each iteration searches all kAddressCount addresses. Items are addresses, so the rate is
    // addresses per second.
    for (auto _ : state) {
        const QVector<TAddressEntry*> found =
            FindAddresses(*f.Book.Project.AddressList, f.Book.MarkerTerm, ignoreCase, f.Locale);
        benchmark::DoNotOptimize(found.constData());
    }
    state.SetItemsProcessed(state.iterations() * kAddressCount);
}

void SearchContainsBaseline(benchmark::State& state) {
    if (!SearchFixtureOrSkip(state))
        return;
    TSearchFixture& f = SearchFixture();
    // Case-sensitive QString::contains over the joined texts, without any of the per-address work
    // the search does.
    for (auto _ : state) {
        int found = 0;
        for (const QString& text : f.Joined)
            found += text.contains(f.Book.MarkerTerm) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kAddressCount);
}

// ---------------------------------------------------------------------------
// Collects the runs for the summary while the console shows them as usual.

struct TBest {
    double BytesPerSecond = 0; // from CPU time
    double RealSeconds = 0;    // per iteration
    double CpuSeconds = 0;
    double HeapBytes = 0; // the largest heap growth a run reported
};

// Prints only the single repetitions, not the aggregate rows. Per benchmark name it keeps the best
// figures over all repetitions for the summary.
class TCollectingReporter : public benchmark::ConsoleReporter {
public:
    explicit TCollectingReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue; // the best of the repetitions goes to the summary instead
            shown.push_back(run);
            // Failed or skipped runs are still shown but add nothing to the best figures.
            if (run.error_occurred || run.iterations == 0)
                continue;
            // Accumulated time divided by iterations; 0.8 s over 4 iterations gives 0.2 s each.
            const double n = static_cast<double>(run.iterations);
            const double real = run.real_accumulated_time / n;
            const double cpu = run.cpu_accumulated_time / n;
            // Keyed by the name given at registration, such as AddressFile/Open, so all
            // repetitions of one benchmark share an entry.
            TBest& best = FBest[run.run_name.function_name];
            const auto bps = run.counters.find("bytes_per_second");
            // Rates keep the largest value and times the smallest, with 0 meaning none yet.
            if (bps != run.counters.end())
                best.BytesPerSecond = std::max(best.BytesPerSecond, bps->second.value);
            if (best.RealSeconds == 0 || real < best.RealSeconds)
                best.RealSeconds = real;
            if (best.CpuSeconds == 0 || cpu < best.CpuSeconds)
                best.CpuSeconds = cpu;
            const auto heap = run.counters.find("heap_MB");
            if (heap != run.counters.end())
                best.HeapBytes = std::max(best.HeapBytes, heap->second.value * 1e6);
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }

    // Null when a benchmark never had a run without error; the summaries treat that as not run.
    const TBest* Find(const std::string& name) const {
        const auto it = FBest.find(name);
        return it == FBest.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, TBest> FBest;
};

const char* Verdict(bool ok) {
    return ok ? "ok" : "MISSED";
}

void PrintAddressFileSummary(const TCollectingReporter& results);
void PrintSearchSummary(const TCollectingReporter& results);

void PrintSummary(const TCollectingReporter& results) {
    std::printf("\nSummary, best of %d repetitions (MB = 10^6 bytes; cipher figures from CPU "
                "time)\n\n",
                kRepetitions);
    // Our time at most 0.9 of Crypto++'s: a speed ratio of at least 1/0.9.
    std::printf("%-9s %-8s %12s %12s %8s  %s\n", "cipher", "mode", "ours MB/s", "Crypto++", "ratio",
                "target >= 1.11");
    // Both directions are listed for each cipher, ours against Crypto++. The ratio must reach
    // 1/0.9, about 1.11: 300 MB/s against 250 gives 1.20, ok.
    for (int t = 0; t < kCryptTypeCount; ++t) {
        const std::string name = CryptTypeDisplayName(static_cast<TCryptTypes>(t)).toStdString();
        for (const char* mode : {"CBC", "CBCDecrypt"}) {
            const TBest* ours = results.Find(std::string(mode) + "/" + name + "/ours");
            const TBest* theirs = results.Find(std::string(mode) + "/" + name + "/cryptopp");
            const char* label = std::strcmp(mode, "CBC") == 0 ? "encrypt" : "decrypt";
            if (!ours || !theirs || theirs->BytesPerSecond == 0) {
                std::printf("%-9s %-8s %12s\n", name.c_str(), label, "(not run)");
                continue;
            }
            const double ratio = ours->BytesPerSecond / theirs->BytesPerSecond;
            std::printf("%-9s %-8s %12.1f %12.1f %8.2f  %s\n", name.c_str(), label,
                        ours->BytesPerSecond / 1e6, theirs->BytesPerSecond / 1e6, ratio,
                        Verdict(ratio >= 1.0 / 0.9));
        }
    }

    // Each section only for what ran: a fixture is built on first use.
    if (results.Find("AddressFile/Open") || results.Find("AddressFile/Save") ||
        results.Find("AddressFile/DecryptVerified"))
        PrintAddressFileSummary(results);
    if (results.Find("Search/ContainsBaseline"))
        PrintSearchSummary(results);
    // The other files get the best real time per iteration by name, 0 when absent; the KDF summary
    // also gets CPU time through a second lookup.
    const auto bestReal = [&](const std::string& name) {
        const TBest* best = results.Find(name);
        return best ? best->RealSeconds : 0.0;
    };
    vindera::bench::PrintListSummary(bestReal);
    vindera::bench::PrintCallerSummary(bestReal);
    vindera::bench::PrintExchangeSummary(bestReal);
    vindera::bench::PrintTrayMenuSummary(bestReal);
    vindera::bench::PrintKdfSummary(bestReal, [&](const std::string& name) {
        const TBest* best = results.Find(name);
        return best ? best->CpuSeconds : 0.0;
    });
    vindera::bench::PrintBirthdaySummary(bestReal);
    vindera::bench::PrintVCardSummary(bestReal);
    // The sync summary reads its own figures, not the reporter's.
    vindera::bench::PrintSyncSummary();
}

void PrintAddressFileSummary(const TCollectingReporter& results) {
    std::printf("\nAddress file, %d addresses, %.1f MB, Blowfish\n\n", kAddressCount,
                static_cast<double>(Fixture().FileBytes) / 1e6);
    std::printf("%-12s %10s %10s %8s %8s  %s\n", "", "real ms", "cpu ms", "real x", "cpu x",
                "target (real, cpu)");
    // Prints the bare run, then the whole one with its real and CPU ratios against the target. For
    // example, Open at 130 ms against DecryptOnly at 100 ms gives 1.30, ok for a target of 1.3.
    auto pair = [&](const char* whole, const char* bare, double target) {
        const TBest* w = results.Find(std::string("AddressFile/") + whole);
        const TBest* b = results.Find(std::string("AddressFile/") + bare);
        if (!w || !b || b->RealSeconds == 0 || b->CpuSeconds == 0) {
            std::printf("%s / %s: (not run)\n", whole, bare);
            return;
        }
        std::printf("%-12s %10.1f %10.1f\n", bare, b->RealSeconds * 1e3, b->CpuSeconds * 1e3);
        const double realRatio = w->RealSeconds / b->RealSeconds;
        const double cpuRatio = w->CpuSeconds / b->CpuSeconds;
        std::printf("%-12s %10.1f %10.1f %8.2f %8.2f  <= %.1f x: %s, %s\n", whole,
                    w->RealSeconds * 1e3, w->CpuSeconds * 1e3, realRatio, cpuRatio, target,
                    Verdict(realRatio <= target), Verdict(cpuRatio <= target));
    };
    pair("Open", "DecryptOnly", 1.3);
    pair("Save", "EncryptOnly", 1.2);
    // HeapBytes is the largest growth Open reported, set against the file size with a limit of
    // 3.0.
    if (const TBest* open = results.Find("AddressFile/Open"); open && open->HeapBytes > 0) {
        const double ratio = open->HeapBytes / static_cast<double>(Fixture().FileBytes);
        std::printf("Heap the open book holds: %.1f MB, %.2f x the file  <= 3.0 x: %s\n",
                    open->HeapBytes / 1e6, ratio, Verdict(ratio <= 3.0));
    }
    const TBest* bare = results.Find("AddressFile/DecryptOnly");
    const TBest* verified = results.Find("AddressFile/DecryptVerified");
    // DecryptVerified must stay within 1.15 x DecryptOnly in both real and CPU time; nothing is
    // printed unless both ran.
    if (bare && verified && bare->RealSeconds > 0 && bare->CpuSeconds > 0) {
        const double realRatio = verified->RealSeconds / bare->RealSeconds;
        const double cpuRatio = verified->CpuSeconds / bare->CpuSeconds;
        std::printf("%-12s %10.1f %10.1f\n", "DecryptOnly", bare->RealSeconds * 1e3,
                    bare->CpuSeconds * 1e3);
        std::printf("%-12s %10.1f %10.1f %8.2f %8.2f  %s, %s (HMAC-SHA-256 over the file; "
                    "target <= 1.15 x DecryptOnly)\n",
                    "Verified", verified->RealSeconds * 1e3, verified->CpuSeconds * 1e3, realRatio,
                    cpuRatio, Verdict(realRatio <= 1.15), Verdict(cpuRatio <= 1.15));
    }
}

void PrintSearchSummary(const TCollectingReporter& results) {
    std::printf("\nSearch, %d addresses\n\n", kAddressCount);
    const TBest* base = results.Find("Search/ContainsBaseline");
    if (!base || base->RealSeconds == 0 || base->CpuSeconds == 0) {
        std::printf("ContainsBaseline: (not run)\n");
        return;
    }
    std::printf("%-16s %10s %10s %8s %8s  %s\n", "", "real ms", "cpu ms", "real x", "cpu x",
                "target <= 1.5 x (real, cpu)");
    std::printf("%-16s %10.2f %10.2f\n", "ContainsBaseline", base->RealSeconds * 1e3,
                base->CpuSeconds * 1e3);
    // Ratios are printed for both searches, but only IgnoreCase is judged, against 1.5 x the
    // baseline.
    for (const char* name : {"IgnoreCase", "CaseSensitive"}) {
        const TBest* run = results.Find(std::string("Search/") + name);
        if (!run) {
            std::printf("%s: (not run)\n", name);
            continue;
        }
        const double realRatio = run->RealSeconds / base->RealSeconds;
        const double cpuRatio = run->CpuSeconds / base->CpuSeconds;
        std::printf("%-16s %10.2f %10.2f %8.2f %8.2f", name, run->RealSeconds * 1e3,
                    run->CpuSeconds * 1e3, realRatio, cpuRatio);
        if (std::strcmp(name, "IgnoreCase") == 0)
            std::printf("  %s, %s", Verdict(realRatio <= 1.5), Verdict(cpuRatio <= 1.5));
        std::printf("\n");
    }
    std::printf("(the term is in %d addresses ignoring case)\n", SearchFixture().Book.MarkedCount);
}

// Registers the other files' benchmarks first, then a CBC pair for every cipher and direction,
// then the address-file and search runs, all with kRepetitions.
void RegisterAll() {
    vindera::bench::RegisterListBenchmarks(kRepetitions);
    vindera::bench::RegisterCallerBenchmarks(kRepetitions);
    vindera::bench::RegisterExchangeBenchmarks(kRepetitions);
    vindera::bench::RegisterTrayMenuBenchmarks(kRepetitions);
    vindera::bench::RegisterKdfBenchmarks(kRepetitions);
    vindera::bench::RegisterBirthdayBenchmarks(kRepetitions);
    vindera::bench::RegisterVCardBenchmarks(kRepetitions);
    vindera::bench::RegisterSyncBenchmarks(kRepetitions);
    for (int t = 0; t < kCryptTypeCount; ++t) {
        const auto type = static_cast<TCryptTypes>(t);
        const std::string name = CryptTypeDisplayName(type).toStdString();
        for (bool encrypt : {true, false}) {
            const std::string prefix = (encrypt ? "CBC/" : "CBCDecrypt/") + name;
            // Ours and Crypto++ differ only in the last name part, which is how PrintSummary pairs
            // them. Without UseRealTime, bytes_per_second comes from CPU time, the figure the
            // summary compares.
            benchmark::RegisterBenchmark((prefix + "/ours").c_str(), CbcOurs, type, encrypt)
                ->Iterations(2)
                ->Repetitions(kRepetitions)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((prefix + "/cryptopp").c_str(), CbcCryptopp, type, encrypt)
                ->Iterations(2)
                ->Repetitions(kRepetitions)
                ->Unit(benchmark::kMillisecond);
        }
    }
    const std::pair<const char*, void (*)(benchmark::State&)> files[] = {
        {"AddressFile/Open", AddressFileOpen},
        {"AddressFile/DecryptOnly", AddressFileDecrypt},
        {"AddressFile/DecryptVerified", AddressFileDecryptVerified},
        {"AddressFile/Save", AddressFileSave},
        {"AddressFile/EncryptOnly", AddressFileEncryptOnly},
    };
    // Open, save and the MAC use a second thread: the CPU time is that of the whole process.
    for (const auto& [name, fn] : files)
        benchmark::RegisterBenchmark(name, fn)
            ->Iterations(4)
            ->Repetitions(kRepetitions)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);

    // std::function lets the two lambdas that fix ignoreCase sit beside the plain baseline
    // function.
    const std::pair<const char*, std::function<void(benchmark::State&)>> searches[] = {
        {"Search/IgnoreCase", [](benchmark::State& state) { SearchFind(state, true); }},
        {"Search/CaseSensitive", [](benchmark::State& state) { SearchFind(state, false); }},
        {"Search/ContainsBaseline", SearchContainsBaseline},
    };
    for (const auto& [name, fn] : searches)
        benchmark::RegisterBenchmark(name, fn)
            ->Iterations(20)
            ->Repetitions(kRepetitions)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    // Repetitions run in random order, so a burst of other work on the machine
    // does not land on one side of a comparison only. A flag given on the
    // command line comes later and wins.
    std::vector<char*> args(argv, argv + argc);
    // A local array so that its address can sit in args; it lives until main returns.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    // Placed right after the program name, so any flag given on the command line comes later.
    args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    // Ends with status 1 when arguments are left that the library did not recognize.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RegisterAll();
    // Coloured tables only when stdout is a terminal.
    TCollectingReporter reporter(isatty(fileno(stdout))
                                     ? benchmark::ConsoleReporter::OO_ColorTabular
                                     : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Runs after all benchmarks, from the best figures the reporter collected.
    PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
