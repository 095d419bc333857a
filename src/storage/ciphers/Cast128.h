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
        EncryptHalves(l, r);
        Store(out, l, r);
    }

    // For the CBC loop: the block as LoadHalvesBE reads it, encrypted in place
    // (the halves come back swapped, ready to store). This is the serial path
    // of CBC encryption, so each round's input t = Km op d is formed with as
    // few steps after the S-box loads as possible: where a type-2 round follows
    // (t = Km ^ d, d = x ^ f), t is taken as (Km ^ x) ^ f, one XOR after f.
    static constexpr bool kHalvesBigEndian = true;
    [[gnu::always_inline]] void EncryptHalves(std::uint32_t& left,
                                              std::uint32_t& right) const noexcept {
        std::uint32_t l = left, r = right, f, t;
        f = G<1>(Km[0] + r, 0);
        t = (Km[1] ^ l) ^ f;
        l ^= f;
        r ^= G<2>(t, 1);
        l ^= G<3>(Km[2] - r, 2);
        f = G<1>(Km[3] + l, 3);
        t = (Km[4] ^ r) ^ f;
        r ^= f;
        l ^= G<2>(t, 4);
        r ^= G<3>(Km[5] - l, 5);
        f = G<1>(Km[6] + r, 6);
        t = (Km[7] ^ l) ^ f;
        l ^= f;
        r ^= G<2>(t, 7);
        l ^= G<3>(Km[8] - r, 8);
        f = G<1>(Km[9] + l, 9);
        t = (Km[10] ^ r) ^ f;
        r ^= f;
        l ^= G<2>(t, 10);
        r ^= G<3>(Km[11] - l, 11);
        if (!Short) {
            f = G<1>(Km[12] + r, 12);
            t = (Km[13] ^ l) ^ f;
            l ^= f;
            r ^= G<2>(t, 13);
            l ^= G<3>(Km[14] - r, 14);
            r ^= G<1>(Km[15] + l, 15);
        }
        left = r;
        right = l;
    }

    [[gnu::always_inline]] void Decrypt(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        DecryptN<1>(in, out);
    }
    // Two consecutive blocks, their rounds interleaved (CBC decryption).
    [[gnu::always_inline]] void Decrypt2(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        DecryptN<2>(in, out);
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
        if constexpr (Type == 1)
            return G<1>(Km[i] + d, i);
        else if constexpr (Type == 2)
            return G<2>(Km[i] ^ d, i);
        else
            return G<3>(Km[i] - d, i);
    }
    // The round function from t = Km op d on.
    template <int Type> std::uint32_t G(std::uint32_t t, int i) const noexcept {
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

    template <int N>
    [[gnu::always_inline]] void DecryptN(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        std::uint32_t l[N], r[N];
        for (int j = 0; j < N; ++j)
            Load(in + 8 * j, l[j], r[j]);
        if (!Short) {
            for (int j = 0; j < N; ++j)
                l[j] ^= F1(r[j], 15);
            for (int j = 0; j < N; ++j)
                r[j] ^= F3(l[j], 14);
            for (int j = 0; j < N; ++j)
                l[j] ^= F2(r[j], 13);
            for (int j = 0; j < N; ++j)
                r[j] ^= F1(l[j], 12);
        }
        for (int i = 11; i > 0; i -= 6) {
            for (int j = 0; j < N; ++j)
                l[j] ^= F3(r[j], i);
            for (int j = 0; j < N; ++j)
                r[j] ^= F2(l[j], i - 1);
            for (int j = 0; j < N; ++j)
                l[j] ^= F1(r[j], i - 2);
            for (int j = 0; j < N; ++j)
                r[j] ^= F3(l[j], i - 3);
            for (int j = 0; j < N; ++j)
                l[j] ^= F2(r[j], i - 4);
            for (int j = 0; j < N; ++j)
                r[j] ^= F1(l[j], i - 5);
        }
        for (int j = 0; j < N; ++j)
            Store(out + 8 * j, r[j], l[j]);
    }

    static void Load(const std::uint8_t* p, std::uint32_t& l, std::uint32_t& r) noexcept {
        LoadHalvesBE(p, l, r);
    }
    static void Store(std::uint8_t* p, std::uint32_t l, std::uint32_t r) noexcept {
        StoreHalvesBE(p, l, r);
    }
};

class TDCP_cast128 final : public TDCP_cipher<Cast128Core> {};

} // namespace vindera
