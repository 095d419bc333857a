/*
 * Encrypts and decrypts 16-byte blocks with the 16-round Twofish cipher, using a key schedule held
 * in FKey. SetKey fills that schedule: four 256-word tables and 40 subkeys. Encrypt and Decrypt
 * read only FKey, so SetKey must run first, and Burn wipes it through BurnObject. Encryption runs
 * eight double rounds forward. Decryption goes through DecryptN, which runs them backwards and can
 * interleave two blocks for CBC decryption. Load and Store2 read and write little-endian words
 * whatever the host byte order is. TDCP_twofish plugs the core into the TDCP_cipher template.
 */
#pragma once

#include "storage/BlockCipher.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vindera {

// Twofish, 16 rounds. The key-dependent S-boxes are folded together with the
// MDS matrix into four 256-entry word tables at key setup, so g() is four
// lookups and three XORs.
struct TwofishCore {
    static constexpr const char* kAlgorithm = "Twofish";
    // Each Encrypt or Decrypt call reads and writes exactly this many bytes, and Decrypt2 twice as
    // many.
    static constexpr int kBlockBytes = 16;
    static constexpr int kMaxKeyBits = 256;

    // Fills FKey, the only state that Encrypt and Decrypt use, so it must be called before either
    // of them.
    void SetKey(const std::uint8_t* key, std::size_t bytes) noexcept;
    void Burn() noexcept { BurnObject(FKey); }

    void Encrypt(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        const std::uint32_t* k = FKey.K;
        // Input whitening: the four little-endian words of the block are XORed with K[0..3].
        std::uint32_t a = Load(in) ^ k[0];
        std::uint32_t b = Load(in + 4) ^ k[1];
        std::uint32_t c = Load(in + 8) ^ k[2];
        std::uint32_t d = Load(in + 12) ^ k[3];
#pragma GCC unroll 8
        // Each pass makes two Feistel rounds, and the (a,b) and (c,d) halves swap roles between
        // them, so eight passes give the 16 rounds without any explicit swap.
        for (int r = 0; r < 8; ++r) {
            // The round subkeys start after the eight whitening words: pass r reads K[8+4r] to
            // K[11+4r], so r = 7 reads K[36..39], the last of the 40.
            const std::uint32_t* rk = k + 8 + 4 * r;
            std::uint32_t t0 = G0(a);
            std::uint32_t t1 = G1(b);
            // t0 + t1 and t0 + 2*t1 form the pseudo-Hadamard transform, computed modulo 2^32 by
            // unsigned wrap-around.
            c = Rotr(c ^ (t0 + t1 + rk[0]), 1);
            d = Rotl(d, 1) ^ (t0 + 2 * t1 + rk[1]);
            t0 = G0(c);
            t1 = G1(d);
            a = Rotr(a ^ (t0 + t1 + rk[2]), 1);
            b = Rotl(b, 1) ^ (t0 + 2 * t1 + rk[3]);
        }
        // Output whitening uses K[4..7], and c and d are written first, which undoes the swap left
        // by the final round.
        Store2(out, c ^ k[4], d ^ k[5]);
        Store2(out + 8, a ^ k[6], b ^ k[7]);
    }

    [[gnu::always_inline]] void Decrypt(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        DecryptN<1>(in, out);
    }
    // Two consecutive blocks, their rounds interleaved (CBC decryption).
    [[gnu::always_inline]] void Decrypt2(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        DecryptN<2>(in, out);
    }

private:
    template <int N>
    [[gnu::always_inline]] void DecryptN(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        const std::uint32_t* k = FKey.K;
        std::uint32_t a[N], b[N], c[N], d[N];
        for (int j = 0; j < N; ++j) {
            // Undoes the output whitening with K[4..7] and loads the words into c, d, a, b, which
            // reverses the swap that Encrypt applied when storing.
            c[j] = Load(in + 16 * j) ^ k[4];
            d[j] = Load(in + 16 * j + 4) ^ k[5];
            a[j] = Load(in + 16 * j + 8) ^ k[6];
            b[j] = Load(in + 16 * j + 12) ^ k[7];
        }
#pragma GCC unroll 8
        for (int r = 7; r >= 0; --r) {
            const std::uint32_t* rk = k + 8 + 4 * r;
            for (int j = 0; j < N; ++j) {
                const std::uint32_t t0 = G0(c[j]);
                const std::uint32_t t1 = G1(d[j]);
                a[j] = Rotl(a[j], 1) ^ (t0 + t1 + rk[2]);
                b[j] = Rotr(b[j] ^ (t0 + 2 * t1 + rk[3]), 1);
            }
            for (int j = 0; j < N; ++j) {
                const std::uint32_t t0 = G0(a[j]);
                const std::uint32_t t1 = G1(b[j]);
                c[j] = Rotl(c[j], 1) ^ (t0 + t1 + rk[0]);
                d[j] = Rotr(d[j] ^ (t0 + 2 * t1 + rk[1]), 1);
            }
        }
        for (int j = 0; j < N; ++j) {
            Store2(out + 16 * j, a[j] ^ k[0], b[j] ^ k[1]);
            Store2(out + 16 * j + 8, c[j] ^ k[2], d[j] ^ k[3]);
        }
    }

    // memcpy allows an unaligned input pointer, and the byte swap on big-endian hosts keeps the
    // word little-endian as Twofish defines it.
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
        // lo goes into the low half, so the little-endian store writes lo's four bytes first and
        // hi's after them.
        std::uint64_t v = lo | std::uint64_t{hi} << 32;
        if constexpr (std::endian::native == std::endian::big)
            v = __builtin_bswap64(v);
        std::memcpy(p, &v, 8);
    }
    static constexpr std::uint32_t Rotl(std::uint32_t x, int n) noexcept {
        return (x << n) | (x >> (32 - n));
    }
    static constexpr std::uint32_t Rotr(std::uint32_t x, int n) noexcept {
        return (x >> n) | (x << (32 - n));
    }
    // The tables already include the MDS multiplication, so g reduces to one lookup per byte and
    // an XOR of the results.
    std::uint32_t G0(std::uint32_t x) const noexcept {
        return FKey.S[0][x & 0xFF] ^ FKey.S[1][(x >> 8) & 0xFF] ^ FKey.S[2][(x >> 16) & 0xFF] ^
               FKey.S[3][x >> 24];
    }
    // g(ROL(x, 8)) without the rotate.
    std::uint32_t G1(std::uint32_t x) const noexcept {
        return FKey.S[0][x >> 24] ^ FKey.S[1][x & 0xFF] ^ FKey.S[2][(x >> 8) & 0xFF] ^
               FKey.S[3][(x >> 16) & 0xFF];
    }

    // Layout of K: words 0..3 whiten the input, 4..7 whiten the output, and 8..39 are the round
    // subkeys, four for each pass.
    struct Schedule {
        std::uint32_t S[4][256]; // S-box i composed with MDS column i
        std::uint32_t K[40];     // whitening and round subkeys
    } FKey;
};

class TDCP_twofish final : public TDCP_cipher<TwofishCore> {};

} // namespace vindera
