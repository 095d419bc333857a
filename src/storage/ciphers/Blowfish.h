/*
 * Blowfish's block transform on 8-byte blocks, packaged as a core that TDCP_cipher is instantiated
 * with. SetKey must fill the round words P and the four S tables before any block call. Encryption
 * loads big-endian halves, runs 16 Feistel rounds through F using P[0] to P[17] in order, and
 * stores the halves swapped. Decryption runs the same rounds with P read from P[17] down to P[0].
 * EncryptHalves and kHalvesBigEndian let a CBC loop keep the block as words between blocks.
 */
#pragma once

#include "storage/BlockCipher.h"
#include "storage/ciphers/BlockWords.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vindera {

// Blowfish, 16 rounds, key of 1..56 bytes. Each half of the block is a
// big-endian word.
struct BlowfishCore {
    static constexpr const char* kAlgorithm = "Blowfish";
    static constexpr int kBlockBytes = 8;
    static constexpr int kMaxKeyBits = 448;

    void SetKey(const std::uint8_t* key, std::size_t bytes) noexcept;
    void Burn() noexcept { BurnObject(*this); }

    void Encrypt(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        std::uint32_t l, r;
        Load(in, l, r);
        EncryptWords(l, r);
        Store(out, l, r);
    }

    [[gnu::always_inline]] void Decrypt(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        DecryptN<1>(in, out);
    }
    // Two consecutive blocks, their rounds interleaved (CBC decryption).
    [[gnu::always_inline]] void Decrypt2(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        DecryptN<2>(in, out);
    }

    // For the CBC loop: the block as LoadHalvesBE reads it, encrypted in place.
    static constexpr bool kHalvesBigEndian = true;
    [[gnu::always_inline]] void EncryptHalves(std::uint32_t& l, std::uint32_t& r) const noexcept {
        EncryptWords(l, r);
    }

    std::uint32_t P[18];
    std::uint32_t S[4][256];

private:
    std::uint32_t F(std::uint32_t x) const noexcept {
        // Additions wrap modulo 2^32; the top byte of x indexes S[0] and the low byte indexes
        // S[3].
        return ((S[0][x >> 24] + S[1][(x >> 16) & 0xFF]) ^ S[2][(x >> 8) & 0xFF]) + S[3][x & 0xFF];
    }

    template <int N>
    [[gnu::always_inline]] void DecryptN(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        std::uint32_t l[N], r[N];
        for (int j = 0; j < N; ++j) {
            Load(in + 8 * j, l[j], r[j]);
            // Undoes the P[17] XOR that encryption applied last, before the reversed rounds begin.
            l[j] ^= P[17];
        }
        // i runs 16, 14, ..., 2, so each pass undoes one encryption pass, using P[i] and then P[i
        // - 1].
        for (int i = 16; i > 0; i -= 2) {
            for (int j = 0; j < N; ++j)
                r[j] ^= F(l[j]) ^ P[i];
            for (int j = 0; j < N; ++j)
                l[j] ^= F(r[j]) ^ P[i - 1];
        }
        // Swapping back and removing P[0] restores the plaintext halves.
        for (int j = 0; j < N; ++j)
            Store(out + 8 * j, r[j] ^ P[0], l[j]);
    }

    // The halves come back already swapped, ready to store as (l, r).
    [[gnu::always_inline]] void EncryptWords(std::uint32_t& l, std::uint32_t& r) const noexcept {
        l ^= P[0];
        // i = 1, 3, ..., 15: each pass is two rounds, so P[1] to P[16] are each used once.
        for (int i = 1; i < 17; i += 2) {
            r ^= F(l) ^ P[i];
            l ^= F(r) ^ P[i + 1];
        }
        r ^= P[17];
        const std::uint32_t t = l;
        l = r;
        r = t;
    }

    static void Load(const std::uint8_t* p, std::uint32_t& l, std::uint32_t& r) noexcept {
        LoadHalvesBE(p, l, r);
    }
    static void Store(std::uint8_t* p, std::uint32_t l, std::uint32_t r) noexcept {
        StoreHalvesBE(p, l, r);
    }
};

class TDCP_blowfish final : public TDCP_cipher<BlowfishCore> {};

} // namespace vindera
