/*
 * Expands an RC6 key into the 44 round words FS, using the same mixing as the RC5 schedule. It
 * then precomputes FS2 = 2 * FS + 1 for the encryption rounds and wipes the key words and the
 * mixing registers.
 */
#include "storage/ciphers/Rc6.h"

#include <algorithm>

namespace vindera {

void Rc6Core::SetKey(const std::uint8_t* key, std::size_t bytes) noexcept {
    constexpr std::uint32_t kP32 = 0xB7E15163;
    constexpr std::uint32_t kQ32 = 0x9E3779B9;
    constexpr int kWords = 2 * kRounds + 4;

    // The key as little-endian words, the last one zero-filled.
    std::uint32_t l[64] = {};
    // An empty key still yields c = 1, a single zero word, so the j cycle always has a word to
    // mix.
    const int c = std::max<int>(1, static_cast<int>((bytes + 3) / 4));
    for (std::size_t i = 0; i < bytes; ++i)
        l[i / 4] |= std::uint32_t{key[i]} << (8 * (i % 4));

    FS[0] = kP32;
    for (int i = 1; i < kWords; ++i)
        FS[i] = FS[i - 1] + kQ32;

    std::uint32_t a = 0, b = 0;
    int i = 0, j = 0;
    for (int n = 3 * std::max(c, kWords); n > 0; --n) {
        a = FS[i] = std::rotl(FS[i] + a + b, 3);
        b = l[j] = std::rotl(l[j] + a + b, static_cast<int>((a + b) & 31));
        if (++i == kWords)
            i = 0;
        if (++j == c)
            j = 0;
    }

    for (int k = 0; k < kWords; ++k)
        FS2[k] = 2 * FS[k] + 1;

    BurnBytes(l, sizeof(l), 0);
    BurnObject(a, 0);
    BurnObject(b, 0);
}

} // namespace vindera
