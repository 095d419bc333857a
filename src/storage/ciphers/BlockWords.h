#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace vindera {

// An 8-byte block as two 32-bit halves. The block moves as one 64-bit word:
// the CBC loops then pass it between blocks without splitting it into bytes.

// Big-endian halves, left first (Blowfish, CAST-128).
inline void LoadHalvesBE(const std::uint8_t* p, std::uint32_t& l, std::uint32_t& r) noexcept {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    l = static_cast<std::uint32_t>(v >> 32);
    r = static_cast<std::uint32_t>(v);
}
inline void StoreHalvesBE(std::uint8_t* p, std::uint32_t l, std::uint32_t r) noexcept {
    std::uint64_t v = (std::uint64_t(l) << 32) | r;
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

// Little-endian words, first word at the lower address (RC5).
inline void LoadHalvesLE(const std::uint8_t* p, std::uint32_t& a, std::uint32_t& b) noexcept {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    a = static_cast<std::uint32_t>(v);
    b = static_cast<std::uint32_t>(v >> 32);
}
inline void StoreHalvesLE(std::uint8_t* p, std::uint32_t a, std::uint32_t b) noexcept {
    std::uint64_t v = a | (std::uint64_t(b) << 32);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

} // namespace vindera
