#pragma once

#include "storage/BlockCipher.h"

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
    // The block moves as one 64-bit value: byte-wise stores here make the
    // compiler split the caller's CBC XOR into single bytes.
    static void Load(const std::uint8_t* p, std::uint32_t& a, std::uint32_t& b) noexcept {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        if constexpr (std::endian::native == std::endian::big)
            v = __builtin_bswap64(v);
        a = std::uint32_t(v);
        b = std::uint32_t(v >> 32);
    }
    static void Store(std::uint8_t* p, std::uint32_t a, std::uint32_t b) noexcept {
        std::uint64_t v = a | (std::uint64_t(b) << 32);
        if constexpr (std::endian::native == std::endian::big)
            v = __builtin_bswap64(v);
        std::memcpy(p, &v, 8);
    }
};

class TDCP_rc5 final : public TDCP_cipher<Rc5Core> {};

} // namespace vindera
