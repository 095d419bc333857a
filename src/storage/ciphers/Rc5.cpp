/*
 * Expands an RC5 key into the subkeys S. The key bytes become little-endian words in L, and S
 * starts as an arithmetic progression. Three passes over the longer array then mix the two, and L
 * is wiped.
 */
#include "storage/ciphers/Rc5.h"

#include <algorithm>

namespace vindera {

void Rc5Core::SetKey(const std::uint8_t* key, std::size_t bytes) noexcept {
    constexpr std::uint32_t P32 = 0xB7E15163;
    constexpr std::uint32_t Q32 = 0x9E3779B9;

    // Key bytes packed little-endian into c words; an empty key still gets one.
    std::uint32_t L[64] = {};
    const std::size_t c = std::max<std::size_t>(1, (bytes + 3) / 4);
    // Filling from the last byte down puts key[4w] in the low byte of L[w].
    for (std::size_t i = bytes; i-- > 0;)
        L[i / 4] = (L[i / 4] << 8) | key[i];

    S[0] = P32;
    for (int i = 1; i < kSubkeys; ++i)
        S[i] = S[i - 1] + Q32;

    std::uint32_t a = 0, b = 0;
    std::size_t i = 0, j = 0;
    const std::size_t n = 3 * std::max<std::size_t>(kSubkeys, c);
    for (std::size_t k = 0; k < n; ++k) {
        a = S[i] = std::rotl(S[i] + a + b, 3);
        b = L[j] = std::rotl(L[j] + a + b, int((a + b) & 31));
        i = (i + 1) % kSubkeys;
        j = (j + 1) % c;
    }
    BurnBytes(L, sizeof(L), 0);
}

} // namespace vindera
