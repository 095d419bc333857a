#pragma once

#include "storage/BlockCipher.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vindera {

// RC6-32/20/b: 32-bit words, 20 rounds, 44 subkeys, key of 1..256 bytes.
struct Rc6Core {
    static constexpr const char* kAlgorithm = "RC6";
    static constexpr int kBlockBytes = 16;
    static constexpr int kMaxKeyBits = 2048;
    static constexpr int kRounds = 20;

    void SetKey(const std::uint8_t* key, std::size_t bytes) noexcept;
    void Burn() noexcept {
        BurnObject(FS);
        BurnObject(FS2);
    }

    void Encrypt(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        // Each word x travels with x2 = 2x + 1, the second factor of x(2x + 1).
        // A round forms x = y + s and x2 = 2y + (2s + 1) side by side from the
        // rotated y, so the multiply need not wait for x first: one step less
        // on the serial path of CBC encryption.
        std::uint32_t a = Load(in);
        std::uint32_t b = Load(in + 4) + FS[0];
        std::uint32_t c = Load(in + 8);
        std::uint32_t d = Load(in + 12) + FS[1];
        std::uint32_t a2 = 0, b2 = 2 * b + 1, c2 = 0, d2 = 2 * d + 1;
        // Four rounds per pass: the register rotation after each round is done
        // by renaming, which comes back to (a, b, c, d) after four.
#pragma GCC unroll 5
        for (int i = 2; i < 2 + 2 * kRounds; i += 8) {
            EncRound(a, a2, b, b2, c, c2, d, d2, i);
            EncRound(b, b2, c, c2, d, d2, a, a2, i + 2);
            EncRound(c, c2, d, d2, a, a2, b, b2, i + 4);
            EncRound(d, d2, a, a2, b, b2, c, c2, i + 6);
        }
        Store2(out, a + FS[2 * kRounds + 2], b);
        Store2(out + 8, c + FS[2 * kRounds + 3], d);
    }

    [[gnu::always_inline]] void Decrypt(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        DecryptN<1>(in, out);
    }
    // Two consecutive blocks, their rounds interleaved (CBC decryption).
    [[gnu::always_inline]] void Decrypt2(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        DecryptN<2>(in, out);
    }

private:
    static std::uint32_t Load(const std::uint8_t* p) noexcept {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        if constexpr (std::endian::native == std::endian::big)
            v = __builtin_bswap32(v);
        return v;
    }
    // Two words at once: the CBC loop XORs the block as 64-bit words, and a
    // matching store lets that load forward straight from it.
    static void Store2(std::uint8_t* p, std::uint32_t lo, std::uint32_t hi) noexcept {
        std::uint64_t v = lo | std::uint64_t{hi} << 32;
        if constexpr (std::endian::native == std::endian::big)
            v = __builtin_bswap64(v);
        std::memcpy(p, &v, 8);
    }
    template <int N>
    [[gnu::always_inline]] void DecryptN(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        std::uint32_t a[N], b[N], c[N], d[N];
        for (int j = 0; j < N; ++j) {
            a[j] = Load(in + 16 * j) - FS[2 * kRounds + 2];
            b[j] = Load(in + 16 * j + 4);
            c[j] = Load(in + 16 * j + 8) - FS[2 * kRounds + 3];
            d[j] = Load(in + 16 * j + 12);
        }
#pragma GCC unroll 5
        for (int i = 2 * kRounds - 6; i >= 2; i -= 8) {
            const std::uint32_t* s = FS + i;
            for (int j = 0; j < N; ++j)
                DecRound(d[j], a[j], b[j], c[j], s + 6);
            for (int j = 0; j < N; ++j)
                DecRound(c[j], d[j], a[j], b[j], s + 4);
            for (int j = 0; j < N; ++j)
                DecRound(b[j], c[j], d[j], a[j], s + 2);
            for (int j = 0; j < N; ++j)
                DecRound(a[j], b[j], c[j], d[j], s);
        }
        for (int j = 0; j < N; ++j) {
            Store2(out + 16 * j, a[j], b[j] - FS[0]);
            Store2(out + 16 * j + 8, c[j], d[j] - FS[1]);
        }
    }

    [[gnu::always_inline]] void EncRound(std::uint32_t& a, std::uint32_t& a2, std::uint32_t b,
                                         std::uint32_t b2, std::uint32_t& c, std::uint32_t& c2,
                                         std::uint32_t d, std::uint32_t d2, int i) const noexcept {
        const std::uint32_t t = std::rotl(b * b2, 5);
        const std::uint32_t u = std::rotl(d * d2, 5);
        const std::uint32_t ya = std::rotl(a ^ t, static_cast<int>(u & 31));
        const std::uint32_t yc = std::rotl(c ^ u, static_cast<int>(t & 31));
        a = ya + FS[i];
        a2 = 2 * ya + FS2[i];
        c = yc + FS[i + 1];
        c2 = 2 * yc + FS2[i + 1];
    }
    static void DecRound(std::uint32_t& a, std::uint32_t b, std::uint32_t& c, std::uint32_t d,
                         const std::uint32_t* s) noexcept {
        const std::uint32_t t = std::rotl(b * (2 * b + 1), 5);
        const std::uint32_t u = std::rotl(d * (2 * d + 1), 5);
        c = std::rotr(c - s[1], static_cast<int>(t & 31)) ^ u;
        a = std::rotr(a - s[0], static_cast<int>(u & 31)) ^ t;
    }

    std::uint32_t FS[2 * kRounds + 4];
    std::uint32_t FS2[2 * kRounds + 4]; // 2 * FS[i] + 1
};

class TDCP_rc6 final : public TDCP_cipher<Rc6Core> {};

} // namespace vindera
