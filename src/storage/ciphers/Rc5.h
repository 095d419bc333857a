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
    static constexpr int kSubkeys = 2 * kRounds + 2;

    void SetKey(const std::uint8_t* key, std::size_t bytes) noexcept;
    void Burn() noexcept { BurnObject(S); }

    void Encrypt(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        std::uint32_t a, b;
        Load(in, a, b);
        a += S[0];
        b += S[1];
        for (int i = 1; i <= kRounds; ++i) {
            a = std::rotl(a ^ b, int(b & 31)) + S[2 * i];
            b = std::rotl(b ^ a, int(a & 31)) + S[2 * i + 1];
        }
        Store(out, a, b);
    }

    void Decrypt(const std::uint8_t* in, std::uint8_t* out) const noexcept {
        std::uint32_t a, b;
        Load(in, a, b);
        for (int i = kRounds; i >= 1; --i) {
            b = std::rotr(b - S[2 * i + 1], int(a & 31)) ^ a;
            a = std::rotr(a - S[2 * i], int(b & 31)) ^ b;
        }
        Store(out, a - S[0], b - S[1]);
    }

    std::uint32_t S[kSubkeys];

private:
    static void Load(const std::uint8_t* p, std::uint32_t& a, std::uint32_t& b) noexcept {
        LoadHalvesLE(p, a, b);
    }
    static void Store(std::uint8_t* p, std::uint32_t a, std::uint32_t b) noexcept {
        StoreHalvesLE(p, a, b);
    }
};

class TDCP_rc5 final : public TDCP_cipher<Rc5Core> {};

} // namespace vindera
