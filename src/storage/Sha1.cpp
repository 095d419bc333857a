/*
 * Computes SHA-1 over 64-byte blocks. Update buffers partial input and compresses each full block
 * into the five-word chaining state; Final pads, appends the bit length and writes the state
 * big-endian. Init must come before Update and Final. Final burns the state, so another digest
 * needs a fresh Init, and a call on an uninitialized hash throws.
 */
#include "storage/Sha1.h"

#include "storage/BlockCipher.h"
#include "util/Burn.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vindera {

void TDCP_hash::CheckInitialized() const {
    if (!FInitialized)
        throw EDCP_error(QStringLiteral("%1: Not initialized").arg(QLatin1String(FAlgorithm)));
}

namespace {

inline std::uint32_t LoadBE(const std::uint8_t* p) noexcept {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

inline void StoreBE(std::uint8_t* p, std::uint32_t v) noexcept {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

} // namespace

void TDCP_sha1::Init() {
    Burn();
    FH[0] = 0x67452301;
    FH[1] = 0xEFCDAB89;
    FH[2] = 0x98BADCFE;
    FH[3] = 0x10325476;
    FH[4] = 0xC3D2E1F0;
    FLength = 0;
    FBuffered = 0;
    FInitialized = true;
}

void TDCP_sha1::Burn() {
    BurnObject(FH);
    BurnObject(FBuffer);
    BurnObject(FLength);
    BurnObject(FBuffered, 0);
    FInitialized = false;
}

void TDCP_sha1::Compress(const std::uint8_t* block) noexcept {
    // 16-word circular schedule: W[t] for t >= 16 is built in place.
    std::uint32_t w[16];
    for (int t = 0; t < 16; ++t)
        w[t] = LoadBE(block + 4 * t);

    std::uint32_t a = FH[0], b = FH[1], c = FH[2], d = FH[3], e = FH[4];
    auto step = [&](std::uint32_t f, std::uint32_t k, std::uint32_t wt) {
        const std::uint32_t tmp = std::rotl(a, 5) + f + e + k + wt;
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = tmp;
    };
    auto next = [&](int t) {
        // W[t] = rotl(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16], 1), with indices taken mod 16. For t =
        // 16 it reads w[13], w[8], w[2] and w[0], then overwrites w[0], which no later step needs.
        const std::uint32_t v =
            std::rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
        w[t & 15] = v;
        return v;
    };

    // Four rounds of twenty steps, each round with its own function and constant: choose, parity,
    // majority, parity.
    for (int t = 0; t < 16; ++t)
        step((b & c) | (~b & d), 0x5A827999, w[t]);
    for (int t = 16; t < 20; ++t)
        step((b & c) | (~b & d), 0x5A827999, next(t));
    for (int t = 20; t < 40; ++t)
        step(b ^ c ^ d, 0x6ED9EBA1, next(t));
    for (int t = 40; t < 60; ++t)
        step((b & c) | (b & d) | (c & d), 0x8F1BBCDC, next(t));
    for (int t = 60; t < 80; ++t)
        step(b ^ c ^ d, 0xCA62C1D6, next(t));

    FH[0] += a;
    FH[1] += b;
    FH[2] += c;
    FH[3] += d;
    FH[4] += e;
    BurnBytes(w, sizeof(w), 0);
}

void TDCP_sha1::Update(const void* data, std::size_t size) {
    CheckInitialized();
    if (size == 0)
        return;
    const auto* p = static_cast<const std::uint8_t*>(data);
    FLength += size;
    // A partly filled buffer is completed first; it is compressed only once it is full, and
    // otherwise all the input stays buffered.
    if (FBuffered > 0) {
        const std::size_t take = std::min(size, sizeof(FBuffer) - FBuffered);
        std::memcpy(FBuffer + FBuffered, p, take);
        FBuffered += take;
        p += take;
        size -= take;
        if (FBuffered < sizeof(FBuffer))
            return;
        Compress(FBuffer);
        FBuffered = 0;
    }
    // Whole blocks are compressed straight from the input without copying.
    for (; size >= 64; p += 64, size -= 64)
        Compress(p);
    if (size > 0) {
        std::memcpy(FBuffer, p, size);
        FBuffered = size;
    }
}

void TDCP_sha1::Final(void* digest) {
    CheckInitialized();
    const std::uint64_t bits = FLength * 8;
    FBuffer[FBuffered++] = 0x80;
    // After the 0x80 byte the 8-byte length needs bytes 56 to 63 free. With 55 bytes buffered it
    // fits in the same block; with 56 or more, an extra block of padding follows.
    if (FBuffered > 56) {
        std::memset(FBuffer + FBuffered, 0, 64 - FBuffered);
        Compress(FBuffer);
        FBuffered = 0;
    }
    std::memset(FBuffer + FBuffered, 0, 56 - FBuffered);
    for (int i = 0; i < 8; ++i)
        FBuffer[56 + i] = std::uint8_t(bits >> (56 - 8 * i));
    Compress(FBuffer);
    auto* out = static_cast<std::uint8_t*>(digest);
    for (int i = 0; i < 5; ++i)
        StoreBE(out + 4 * i, FH[i]);
    Burn();
}

void Sha1Digest(const void* data, std::size_t size, std::uint8_t digest[20]) {
    TDCP_sha1 hash;
    hash.Init();
    hash.Update(data, size);
    hash.Final(digest);
}

} // namespace vindera
