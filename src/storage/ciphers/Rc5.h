/*
 * RC5 with 32-bit words and 12 rounds on 8-byte blocks, as a core for TDCP_cipher. SetKey fills
 * the 26 words of S. Encryption adds S[0] and S[1] to the halves; each round then XORs, rotates by
 * the other half's low five bits, and adds the next two subkeys. Decryption reverses this from
 * round 12 down, and Decrypt2 interleaves two blocks. The halves are little-endian words.
 */
#pragma once

#include "storage/BlockCipher.h"
#include "storage/ciphers/BlockWords.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vindera {

// RC5-32/12/b (Rivest 1994): 32-bit words, 12 rounds, 26 subkeys.
struct Rc5Core {
    static constexpr const char* kAlgorithm = "RC5";
    static constexpr int kBlockBytes = 8;
    static constexpr int kMaxKeyBits = 2048;
    static constexpr int kRounds = 12;
    // Two subkeys per round, plus two for the initial additions: 2 * 12 + 2 = 26.
    static constexpr int kSubkeys = 2 * kRounds + 2;

    void SetKey(const std::uint8_t* key, std::size_t bytes) noexcept;
    void Burn() noexcept { BurnObject(S); }

    void Encrypt(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        std::uint32_t a, b;
        Load(in, a, b);
        EncryptHalves(a, b);
        Store(out, a, b);
    }

    // For the CBC loop: the block as LoadHalvesLE reads it, encrypted in place.
    static constexpr bool kHalvesBigEndian = false;
    [[gnu::always_inline]] void EncryptHalves(std::uint32_t& a, std::uint32_t& b) const noexcept {
        a += S[0];
        b += S[1];
        for (int i = 1; i <= kRounds; ++i) {
            // Only the low five bits of b set the rotation, so b = 0x25 rotates by 5.
            a = std::rotl(a ^ b, int(b & 31)) + S[2 * i];
            b = std::rotl(b ^ a, int(a & 31)) + S[2 * i + 1];
        }
    }

    [[gnu::always_inline]] void Decrypt(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        DecryptN<1>(in, out);
    }
    // Two consecutive blocks, their rounds interleaved (CBC decryption).
    [[gnu::always_inline]] void Decrypt2(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        DecryptN<2>(in, out);
    }

    std::uint32_t S[kSubkeys];

private:
    template <int N>
    [[gnu::always_inline]] void DecryptN(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        std::uint32_t a[N], b[N];
        for (int j = 0; j < N; ++j)
            Load(in + 8 * j, a[j], b[j]);
        for (int i = kRounds; i >= 1; --i) {
            for (int j = 0; j < N; ++j) {
                // b was updated last in the round, so it is undone first: subtract, rotate right
                // by a's low bits, then XOR.
                b[j] = std::rotr(b[j] - S[2 * i + 1], int(a[j] & 31)) ^ a[j];
                a[j] = std::rotr(a[j] - S[2 * i], int(b[j] & 31)) ^ b[j];
            }
        }
        // Removes the initial S[0] and S[1] additions.
        for (int j = 0; j < N; ++j)
            Store(out + 8 * j, a[j] - S[0], b[j] - S[1]);
    }

    static void Load(const std::uint8_t* p, std::uint32_t& a, std::uint32_t& b) noexcept {
        LoadHalvesLE(p, a, b);
    }
    static void Store(std::uint8_t* p, std::uint32_t a, std::uint32_t b) noexcept {
        StoreHalvesLE(p, a, b);
    }
};

class TDCP_rc5 final : public TDCP_cipher<Rc5Core> {};

} // namespace vindera
