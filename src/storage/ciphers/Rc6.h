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
    void Burn() noexcept { BurnObject(FS); }

    void Encrypt(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        std::uint32_t a = Load(in);
        std::uint32_t b = Load(in + 4) + FS[0];
        std::uint32_t c = Load(in + 8);
        std::uint32_t d = Load(in + 12) + FS[1];
        // Four rounds per pass: the register rotation after each round is done
        // by renaming, which comes back to (a, b, c, d) after four.
#pragma GCC unroll 5
        for (const std::uint32_t* s = FS + 2; s < FS + 2 + 2 * kRounds; s += 8) {
            EncRound(a, b, c, d, s);
            EncRound(b, c, d, a, s + 2);
            EncRound(c, d, a, b, s + 4);
            EncRound(d, a, b, c, s + 6);
        }
        Store2(out, a + FS[2 * kRounds + 2], b);
        Store2(out + 8, c + FS[2 * kRounds + 3], d);
    }

    void Decrypt(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        std::uint32_t a = Load(in) - FS[2 * kRounds + 2];
        std::uint32_t b = Load(in + 4);
        std::uint32_t c = Load(in + 8) - FS[2 * kRounds + 3];
        std::uint32_t d = Load(in + 12);
#pragma GCC unroll 5
        for (int i = 2 * kRounds - 6; i >= 2; i -= 8) {
            const std::uint32_t* s = FS + i;
            DecRound(d, a, b, c, s + 6);
            DecRound(c, d, a, b, s + 4);
            DecRound(b, c, d, a, s + 2);
            DecRound(a, b, c, d, s);
        }
        Store2(out, a, b - FS[0]);
        Store2(out + 8, c, d - FS[1]);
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
    static void EncRound(std::uint32_t& a, std::uint32_t b, std::uint32_t& c, std::uint32_t d,
                         const std::uint32_t* s) noexcept {
        const std::uint32_t t = std::rotl(b * (2 * b + 1), 5);
        const std::uint32_t u = std::rotl(d * (2 * d + 1), 5);
        a = std::rotl(a ^ t, static_cast<int>(u & 31)) + s[0];
        c = std::rotl(c ^ u, static_cast<int>(t & 31)) + s[1];
    }
    static void DecRound(std::uint32_t& a, std::uint32_t b, std::uint32_t& c, std::uint32_t d,
                         const std::uint32_t* s) noexcept {
        const std::uint32_t t = std::rotl(b * (2 * b + 1), 5);
        const std::uint32_t u = std::rotl(d * (2 * d + 1), 5);
        c = std::rotr(c - s[1], static_cast<int>(t & 31)) ^ u;
        a = std::rotr(a - s[0], static_cast<int>(u & 31)) ^ t;
    }

    std::uint32_t FS[2 * kRounds + 4];
};

class TDCP_rc6 final : public TDCP_cipher<Rc6Core> {};

} // namespace vindera
