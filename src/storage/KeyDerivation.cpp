#include "storage/KeyDerivation.h"

#include "storage/ByteStream.h"
#include "util/Burn.h"
#include "util/LargeMemory.h"
#include "util/WorkerThread.h"

#include <QRandomGenerator>
#include <QString>

#include <argon2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vindera {

namespace {

constexpr std::uint32_t kMinMemoryKiB = 8 * 1024;
constexpr std::uint32_t kMaxMemoryKiB = 4 * 1024 * 1024;
constexpr std::uint32_t kMaxIterations = 1000;
constexpr std::uint32_t kMaxParallelism = 16;

constexpr std::uint32_t kDefaultMemoryKiB = 64 * 1024;
constexpr std::uint32_t kDefaultParallelism = 2;
constexpr std::uint32_t kMinDefaultIterations = 2;
constexpr double kTargetSeconds = 0.5;
// The time is a minimum, and the same derivation can run a quarter faster a minute later
// (a virtual machine's page faults cost more or less from one moment to the next): an
// estimate aims half above it, a timed run must clear it by two fifths.
constexpr double kTargetMargin = 1.5;
constexpr double kCheckedMargin = 1.4;
constexpr int kMaxCheckRounds = 4;

std::atomic<int> gDerivations{0};

std::mutex gDefaultsMutex;
std::optional<TKdfParams> gDefaults; // measured once, or set by a test

// Seconds one derivation of the default memory with this many iterations takes, or -1.
double TimeDerivation(std::uint32_t iterations) {
    const TKdfParams probe{kDefaultMemoryKiB, iterations, kDefaultParallelism};
    const std::uint8_t salt[kKdfSaltSize] = {};
    std::uint8_t out[kDerivedKeySize];
    const auto start = std::chrono::steady_clock::now();
    const bool derived =
        Argon2id("probe", QByteArrayView(reinterpret_cast<const char*>(salt), kKdfSaltSize), {}, {},
                 probe, out, sizeof out);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return derived ? took.count() : -1;
}

// A derivation costs a part that does not grow with the iterations (above all the page
// faults of its fresh memory, which a virtual machine makes dear) and a part per iteration:
// runs of one and of three iterations tell them apart. Of two runs of one the faster counts,
// since a busy machine can only make a run slower.
std::uint32_t EstimateIterations() {
    const double one = std::min(TimeDerivation(1), TimeDerivation(1));
    const double three = TimeDerivation(3);
    if (one <= 0 || three <= 0)
        return kMinDefaultIterations;
    // Noise can make the difference small or negative; an iteration costs at least a quarter
    // of the whole run of one, so that noise never asks for hundreds of iterations.
    const double perIteration = std::max((three - one) / 2, one / 4);
    const double fixed = std::max(0.0, one - perIteration);
    const double wanted = std::ceil((kTargetSeconds * kTargetMargin - fixed) / perIteration);
    return static_cast<std::uint32_t>(
        std::clamp<double>(wanted, kMinDefaultIterations, kMaxIterations));
}

// The estimate from short runs can be far off (a busy moment, caches, lanes that ran one
// after the other), so the chosen derivation itself is timed, and raised until it lasts the
// target time with a margin.
std::uint32_t MeasureIterations() {
    std::uint32_t iterations = EstimateIterations();
    for (int round = 0; round < kMaxCheckRounds && iterations < kMaxIterations; ++round) {
        const double took = TimeDerivation(iterations);
        if (took <= 0 || took >= kTargetSeconds * kCheckedMargin)
            break;
        const double scaled = std::ceil(iterations * kTargetSeconds * kTargetMargin / took);
        iterations = static_cast<std::uint32_t>(
            std::clamp<double>(scaled, iterations + 1.0, kMaxIterations));
    }
    return iterations;
}

// The derivation's memory in huge pages where the system allows them: faulting in 64 MiB a
// page of four kilobytes at a time cost a third of a derivation, and varied with the load of
// the machine. The library wipes the memory before it hands it back.
constexpr std::size_t kMemoryAlignment = std::size_t{2} << 20;

int AllocateDerivationMemory(std::uint8_t** memory, std::size_t bytes) {
    const std::size_t rounded =
        (bytes + kMemoryAlignment - 1) / kMemoryAlignment * kMemoryAlignment;
    void* block = std::aligned_alloc(kMemoryAlignment, rounded);
    if (!block)
        return ARGON2_MEMORY_ALLOCATION_ERROR;
    AdviseHugePages(block, rounded);
    *memory = static_cast<std::uint8_t*>(block);
    return ARGON2_OK;
}

void FreeDerivationMemory(std::uint8_t* memory, std::size_t) {
    std::free(memory);
}

} // namespace

bool KdfParamsAllowed(const TKdfParams& params) {
    return params.MemoryKiB >= kMinMemoryKiB && params.MemoryKiB <= kMaxMemoryKiB &&
           params.Iterations >= 1 && params.Iterations <= kMaxIterations &&
           params.Parallelism >= 1 && params.Parallelism <= kMaxParallelism;
}

bool StartsWithKdfMagic(QByteArrayView bytes) {
    return bytes.startsWith(QByteArrayView(kKdfMagic, 4));
}

TKdfParse ParseKdfBlock(QByteArrayView bytes, TKdfBlock& block) {
    if (bytes.size() < kKdfBlockSize || !StartsWithKdfMagic(bytes))
        return TKdfParse::Missing;
    TByteReader reader(bytes.first(kKdfBlockSize));
    QByteArrayView magic, salt;
    reader.ReadBytes(4, magic);
    reader.ReadU32(block.Algorithm);
    reader.ReadBytes(kKdfSaltSize, salt);
    std::memcpy(block.Salt, salt.data(), kKdfSaltSize);
    reader.ReadU32(block.Params.MemoryKiB);
    reader.ReadU32(block.Params.Iterations);
    reader.ReadU32(block.Params.Parallelism);
    if (block.Algorithm != kKdfArgon2id || !KdfParamsAllowed(block.Params))
        return TKdfParse::Forbidden;
    return TKdfParse::Ok;
}

QByteArray SerializeKdfBlock(const TKdfBlock& block) {
    QByteArray out;
    out.reserve(kKdfBlockSize);
    TByteWriter writer(out);
    writer.WriteBytes(kKdfMagic, 4);
    writer.WriteU32(block.Algorithm);
    writer.WriteBytes(block.Salt, kKdfSaltSize);
    writer.WriteU32(block.Params.MemoryKiB);
    writer.WriteU32(block.Params.Iterations);
    writer.WriteU32(block.Params.Parallelism);
    return out;
}

void NewKdfSalt(std::uint8_t salt[kKdfSaltSize]) {
    // QRandomGenerator::system() reads the operating system's random source.
    quint32 words[kKdfSaltSize / sizeof(quint32)];
    QRandomGenerator::system()->fillRange(words);
    std::memcpy(salt, words, kKdfSaltSize);
    BurnObject(words, 0);
}

bool Argon2id(QByteArrayView password, QByteArrayView salt, QByteArrayView secret,
              QByteArrayView associated, const TKdfParams& params, std::uint8_t* out,
              std::size_t outSize) {
    // The library takes non-const pointers but reads these buffers only (no clearing flags).
    auto bytes = [](QByteArrayView view) {
        return reinterpret_cast<std::uint8_t*>(const_cast<char*>(view.data()));
    };
    argon2_context context{};
    context.out = out;
    context.outlen = static_cast<std::uint32_t>(outSize);
    context.pwd = bytes(password);
    context.pwdlen = static_cast<std::uint32_t>(password.size());
    context.salt = bytes(salt);
    context.saltlen = static_cast<std::uint32_t>(salt.size());
    context.secret = bytes(secret);
    context.secretlen = static_cast<std::uint32_t>(secret.size());
    context.ad = bytes(associated);
    context.adlen = static_cast<std::uint32_t>(associated.size());
    context.t_cost = params.Iterations;
    context.m_cost = params.MemoryKiB;
    context.lanes = params.Parallelism;
    context.threads = params.Parallelism;
    context.version = ARGON2_VERSION_13;
    context.flags = ARGON2_DEFAULT_FLAGS;
    context.allocate_cbk = AllocateDerivationMemory;
    context.free_cbk = FreeDerivationMemory;
    return argon2_ctx(&context, Argon2_id) == ARGON2_OK;
}

bool DeriveFileKeys(const QString& password, const TKdfBlock& block,
                    std::uint8_t out[kDerivedKeySize]) {
    if (block.Algorithm != kKdfArgon2id || !KdfParamsAllowed(block.Params))
        return false;
    ++gDerivations;
    QByteArray utf8 = password.toUtf8();
    bool ok = false;
    RunOnWorkerThread([&] {
        ok = Argon2id(utf8, QByteArrayView(reinterpret_cast<const char*>(block.Salt), kKdfSaltSize),
                      {}, {}, block.Params, out, kDerivedKeySize);
    });
    BurnBytes(utf8.data(), static_cast<std::size_t>(utf8.size()), 0);
    if (!ok)
        BurnBytes(out, kDerivedKeySize);
    return ok;
}

int FileKeyDerivationCount() {
    return gDerivations.load();
}

TKdfParams DefaultKdfParams() {
    {
        const std::lock_guard<std::mutex> lock(gDefaultsMutex);
        if (gDefaults)
            return *gDefaults;
    }
    // Measured without the lock: the caller's event loop runs meanwhile.
    std::uint32_t iterations = kMinDefaultIterations;
    RunOnWorkerThread([&] { iterations = MeasureIterations(); });
    const std::lock_guard<std::mutex> lock(gDefaultsMutex);
    if (!gDefaults)
        gDefaults = TKdfParams{kDefaultMemoryKiB, iterations, kDefaultParallelism};
    return *gDefaults;
}

void SetDefaultKdfParams(std::optional<TKdfParams> params) {
    const std::lock_guard<std::mutex> lock(gDefaultsMutex);
    gDefaults = params;
}

} // namespace vindera
