#pragma once

#include "storage/BlockCipher.h"
#include "storage/ciphers/BlockWords.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vindera {

// S1..S8 of RFC 2144; the rounds use S1..S4, the key schedule S5..S8.
extern const std::uint32_t kCast128S[8][256];

// CAST-128 (RFC 2144). Keys shorter than 16 bytes are zero-padded; keys of
// 80 bits or less run 12 rounds instead of 16.
struct Cast128Core {
    static constexpr const char* kAlgorithm = "Cast128";
    static constexpr int kBlockBytes = 8;
    static constexpr int kMaxKeyBits = 128;

    void SetKey(const std::uint8_t* key, std::size_t bytes) noexcept;
    void Burn() noexcept { BurnObject(*this); }

    void Encrypt(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        std::uint32_t l, r;
        Load(in, l, r);
        l ^= F1(r, 0);
        r ^= F2(l, 1);
        l ^= F3(r, 2);
        r ^= F1(l, 3);
        l ^= F2(r, 4);
        r ^= F3(l, 5);
        l ^= F1(r, 6);
        r ^= F2(l, 7);
        l ^= F3(r, 8);
        r ^= F1(l, 9);
        l ^= F2(r, 10);
        r ^= F3(l, 11);
        if (!Short) {
            l ^= F1(r, 12);
            r ^= F2(l, 13);
            l ^= F3(r, 14);
            r ^= F1(l, 15);
        }
        Store(out, r, l);
    }

    void Decrypt(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        std::uint32_t l, r;
        Load(in, l, r);
        if (!Short) {
            l ^= F1(r, 15);
            r ^= F3(l, 14);
            l ^= F2(r, 13);
            r ^= F1(l, 12);
        }
        l ^= F3(r, 11);
        r ^= F2(l, 10);
        l ^= F1(r, 9);
        r ^= F3(l, 8);
        l ^= F2(r, 7);
        r ^= F1(l, 6);
        l ^= F3(r, 5);
        r ^= F2(l, 4);
        l ^= F1(r, 3);
        r ^= F3(l, 2);
        l ^= F2(r, 1);
        r ^= F1(l, 0);
        Store(out, r, l);
    }

    std::uint32_t Km[16];
    std::uint32_t Kr[16];   // rotation counts, 0..31
    std::uint32_t Kr16[16]; // the same plus 16, mod 32
    std::uint32_t Short;    // nonzero: 12 rounds

private:
    // The three round function types of RFC 2144, section 2.2. I's top two
    // bytes come from a second rotation, 16 further, so that every S-box index
    // is a single byte extraction away from a rotate: this is the serial path
    // of CBC encryption.
    template <int Type> std::uint32_t F(std::uint32_t d, int i) const noexcept {
        std::uint32_t t;
        if constexpr (Type == 1)
            t = Km[i] + d;
        else if constexpr (Type == 2)
            t = Km[i] ^ d;
        else
            t = Km[i] - d;
        const std::uint32_t lo = std::rotl(t, static_cast<int>(Kr[i]));
        const std::uint32_t hi = std::rotl(t, static_cast<int>(Kr16[i]));
        const std::uint32_t a = kCast128S[0][(hi >> 8) & 0xFF];
        const std::uint32_t b = kCast128S[1][hi & 0xFF];
        const std::uint32_t c = kCast128S[2][(lo >> 8) & 0xFF];
        const std::uint32_t e = kCast128S[3][lo & 0xFF];
        // ((a ^ b) - c) + e, summed as two independent halves: one step less on the chain.
        if constexpr (Type == 1)
            return (a ^ b) + (e - c);
        else if constexpr (Type == 2)
            return ((a - b) + c) ^ e;
        else
            return ((a + b) ^ c) - e;
    }
    std::uint32_t F1(std::uint32_t d, int i) const noexcept { return F<1>(d, i); }
    std::uint32_t F2(std::uint32_t d, int i) const noexcept { return F<2>(d, i); }
    std::uint32_t F3(std::uint32_t d, int i) const noexcept { return F<3>(d, i); }

    static void Load(const std::uint8_t* p, std::uint32_t& l, std::uint32_t& r) noexcept {
        LoadHalvesBE(p, l, r);
    }
    static void Store(std::uint8_t* p, std::uint32_t l, std::uint32_t r) noexcept {
        StoreHalvesBE(p, l, r);
    }
};

class TDCP_cast128 final : public TDCP_cipher<Cast128Core> {};

} // namespace vindera
