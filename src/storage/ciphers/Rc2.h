#pragma once

#include "storage/BlockCipher.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vindera {

// RC2 (RFC 2268) with the effective key length fixed at 1024 bits, the
// setting our files were written with.
struct Rc2Core {
    static constexpr const char* kAlgorithm = "RC2";
    static constexpr int kBlockBytes = 8;
    static constexpr int kMaxKeyBits = 1024;

    void SetKey(const std::uint8_t* key, std::size_t bytes) noexcept;
    void Burn() noexcept { BurnObject(K); }

    void Encrypt(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        u16 r0, r1, r2, r3;
        Load(in, r0, r1, r2, r3);
        const u16* k = K;
        // 5 mixing rounds, mash, 6 mixing, mash, 5 mixing.
        for (int i = 0; i < 5; ++i, k += 4)
            Mix(r0, r1, r2, r3, k);
        Mash(r0, r1, r2, r3);
        for (int i = 0; i < 6; ++i, k += 4)
            Mix(r0, r1, r2, r3, k);
        Mash(r0, r1, r2, r3);
        for (int i = 0; i < 5; ++i, k += 4)
            Mix(r0, r1, r2, r3, k);
        Store(out, r0, r1, r2, r3);
    }

    [[gnu::always_inline]] void Decrypt(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        DecryptN<1>(in, out);
    }
    // Two consecutive blocks, their rounds interleaved (CBC decryption).
    [[gnu::always_inline]] void Decrypt2(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        DecryptN<2>(in, out);
    }

    std::uint16_t K[64]; // little-endian words of the expanded key

private:
    using u16 = std::uint16_t;

    // (a & b) + (~a & c) has no carries, so it equals the select c ^ (a & (b ^ c)),
    // which is shorter when a is the word just computed.
    static u16 Select(u16 a, u16 b, u16 c) noexcept { return u16(c ^ (a & (b ^ c))); }

    static void Mix(u16& r0, u16& r1, u16& r2, u16& r3, const u16* k) noexcept {
        r0 = std::rotl(u16(r0 + k[0] + Select(r3, r2, r1)), 1);
        r1 = std::rotl(u16(r1 + k[1] + Select(r0, r3, r2)), 2);
        r2 = std::rotl(u16(r2 + k[2] + Select(r1, r0, r3)), 3);
        r3 = std::rotl(u16(r3 + k[3] + Select(r2, r1, r0)), 5);
    }
    // Here the newest word is the unselected one, so it comes in last, through
    // a single AND, to keep the dependency chain short.
    static void Unmix(u16& r0, u16& r1, u16& r2, u16& r3, const u16* k) noexcept {
        r3 = u16(std::rotr(r3, 5) - k[3] - (r2 & r1) - (~r2 & r0));
        r2 = u16(std::rotr(r2, 3) - k[2] - (r1 & r0) - (~r1 & r3));
        r1 = u16(std::rotr(r1, 2) - k[1] - (r0 & r3) - (~r0 & r2));
        r0 = u16(std::rotr(r0, 1) - k[0] - (r3 & r2) - (~r3 & r1));
    }
    void Mash(u16& r0, u16& r1, u16& r2, u16& r3) const noexcept {
        r0 = u16(r0 + K[r3 & 63]);
        r1 = u16(r1 + K[r0 & 63]);
        r2 = u16(r2 + K[r1 & 63]);
        r3 = u16(r3 + K[r2 & 63]);
    }
    void Unmash(u16& r0, u16& r1, u16& r2, u16& r3) const noexcept {
        r3 = u16(r3 - K[r2 & 63]);
        r2 = u16(r2 - K[r1 & 63]);
        r1 = u16(r1 - K[r0 & 63]);
        r0 = u16(r0 - K[r3 & 63]);
    }
    template <int N>
    [[gnu::always_inline]] void DecryptN(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        u16 r0[N], r1[N], r2[N], r3[N];
        for (int j = 0; j < N; ++j)
            Load(in + 8 * j, r0[j], r1[j], r2[j], r3[j]);
        const u16* k = K + 60;
        for (int i = 0; i < 5; ++i, k -= 4)
            for (int j = 0; j < N; ++j)
                Unmix(r0[j], r1[j], r2[j], r3[j], k);
        for (int j = 0; j < N; ++j)
            Unmash(r0[j], r1[j], r2[j], r3[j]);
        for (int i = 0; i < 6; ++i, k -= 4)
            for (int j = 0; j < N; ++j)
                Unmix(r0[j], r1[j], r2[j], r3[j], k);
        for (int j = 0; j < N; ++j)
            Unmash(r0[j], r1[j], r2[j], r3[j]);
        for (int i = 0; i < 5; ++i, k -= 4)
            for (int j = 0; j < N; ++j)
                Unmix(r0[j], r1[j], r2[j], r3[j], k);
        for (int j = 0; j < N; ++j)
            Store(out + 8 * j, r0[j], r1[j], r2[j], r3[j]);
    }

    // The block moves as one 64-bit value: narrower stores here make the
    // compiler split the caller's CBC XOR into single bytes.
    static void Load(const std::uint8_t* p, u16& r0, u16& r1, u16& r2, u16& r3) noexcept {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        if constexpr (std::endian::native == std::endian::big)
            v = __builtin_bswap64(v);
        r0 = u16(v);
        r1 = u16(v >> 16);
        r2 = u16(v >> 32);
        r3 = u16(v >> 48);
    }
    static void Store(std::uint8_t* p, u16 r0, u16 r1, u16 r2, u16 r3) noexcept {
        std::uint64_t v =
            r0 | (std::uint64_t(r1) << 16) | (std::uint64_t(r2) << 32) | (std::uint64_t(r3) << 48);
        if constexpr (std::endian::native == std::endian::big)
            v = __builtin_bswap64(v);
        std::memcpy(p, &v, 8);
    }
};

class TDCP_rc2 final : public TDCP_cipher<Rc2Core> {};

} // namespace vindera
