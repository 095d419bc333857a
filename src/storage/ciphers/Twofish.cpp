/*
 * Builds Twofish's fixed tables at compile time and expands a key into FKey: 40 round subkeys in K
 * and four key-dependent tables in S. MakeQ derives the byte permutations q0 and q1 from nibble
 * t-boxes, and GfMul supplies the MDS and RS products. SBoxBytes chains q lookups with key bytes,
 * and H then applies the MDS columns. SetKey pads the key to k 64-bit words and splits it into
 * even, odd and RS-reduced words; it then fills K through H and S through SBoxBytes.
 */
#include "storage/ciphers/Twofish.h"

#include <array>

namespace vindera {

namespace {

using Table = std::array<std::uint8_t, 256>;
using Nibbles = std::array<std::uint8_t, 16>;

// Rotates a nibble right by one, moving bit 0 to bit 3: 0x3 gives 0x9.
constexpr std::uint8_t Ror4(std::uint8_t x) {
    return static_cast<std::uint8_t>(((x >> 1) | (x << 3)) & 0x0F);
}

// The fixed permutations q0 and q1, built from their four 4-bit t-boxes.
constexpr Table MakeQ(const Nibbles& t0, const Nibbles& t1, const Nibbles& t2, const Nibbles& t3) {
    Table q{};
    for (int x = 0; x < 256; ++x) {
        std::uint8_t a = static_cast<std::uint8_t>(x >> 4), b = static_cast<std::uint8_t>(x & 15);
        std::uint8_t a1 = a ^ b;
        // a << 3 can run past four bits; the mask keeps the result a nibble.
        std::uint8_t b1 = (a ^ Ror4(b) ^ (a << 3)) & 0x0F;
        a = t0[a1];
        b = t1[b1];
        a1 = a ^ b;
        b1 = (a ^ Ror4(b) ^ (a << 3)) & 0x0F;
        a = t2[a1];
        b = t3[b1];
        // The t3 output becomes the high nibble and the t2 output the low one.
        q[x] = static_cast<std::uint8_t>((b << 4) | a);
    }
    return q;
}

constexpr Table kQ0 =
    MakeQ({0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
          {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
          {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
          {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA});
constexpr Table kQ1 =
    MakeQ({0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
          {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
          {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
          {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA});
// Fails the build if either generated table changes at its ends.
static_assert(kQ0[0] == 0xA9 && kQ0[255] == 0xE0 && kQ1[0] == 0x75 && kQ1[255] == 0x91);

// Multiplication in GF(2^8) modulo the given polynomial.
constexpr std::uint8_t GfMul(std::uint8_t a, std::uint8_t b, unsigned poly) {
    unsigned r = 0, x = a;
    // This is shift-and-add: each set bit of b adds the current x, and x doubles each step and is
    // reduced once it reaches bit 8. For example, GfMul(0x80, 2, 0x169) doubles 0x80 to 0x100,
    // reduces that to 0x69, and returns it.
    for (; b; b >>= 1) {
        if (b & 1)
            r ^= x;
        x <<= 1;
        if (x & 0x100)
            x ^= poly;
    }
    return static_cast<std::uint8_t>(r);
}

constexpr unsigned kMdsPoly = 0x169;
constexpr unsigned kRsPoly = 0x14D;

constexpr std::uint8_t kMds[4][4] = {{0x01, 0xEF, 0x5B, 0x5B},
                                     {0x5B, 0xEF, 0xEF, 0x01},
                                     {0xEF, 0x5B, 0x01, 0xEF},
                                     {0xEF, 0x01, 0xEF, 0x5B}};

constexpr std::uint8_t kRs[4][8] = {{0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
                                    {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
                                    {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
                                    {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03}};

// kMdsCol[i][y]: column i of the MDS matrix times y, packed little-endian.
constexpr std::array<std::array<std::uint32_t, 256>, 4> MakeMdsColumns() {
    std::array<std::array<std::uint32_t, 256>, 4> t{};
    for (int i = 0; i < 4; ++i)
        for (int y = 0; y < 256; ++y) {
            std::uint32_t w = 0;
            // Byte r of the word holds row r's product, so XORing one entry from each column gives
            // the MDS matrix times a byte vector.
            for (int row = 0; row < 4; ++row)
                w |= std::uint32_t{GfMul(kMds[row][i], static_cast<std::uint8_t>(y), kMdsPoly)}
                     << (8 * row);
            t[i][y] = w;
        }
    return t;
}
constexpr auto kMdsCol = MakeMdsColumns();

// The byte-wise S-box chain of h(): l[j] holds the four bytes of list word j.
inline void SBoxBytes(std::uint8_t y[4], const std::uint8_t l[4][4], int k) {
    // There is no else: a 256-bit key runs the l[3] stage and then the l[2] stage, while k = 2
    // skips both.
    if (k == 4) {
        y[0] = kQ1[y[0]] ^ l[3][0];
        y[1] = kQ0[y[1]] ^ l[3][1];
        y[2] = kQ0[y[2]] ^ l[3][2];
        y[3] = kQ1[y[3]] ^ l[3][3];
    }
    if (k >= 3) {
        y[0] = kQ1[y[0]] ^ l[2][0];
        y[1] = kQ1[y[1]] ^ l[2][1];
        y[2] = kQ0[y[2]] ^ l[2][2];
        y[3] = kQ0[y[3]] ^ l[2][3];
    }
    y[0] = kQ1[kQ0[kQ0[y[0]] ^ l[1][0]] ^ l[0][0]];
    y[1] = kQ0[kQ0[kQ1[y[1]] ^ l[1][1]] ^ l[0][1]];
    y[2] = kQ1[kQ1[kQ0[y[2]] ^ l[1][2]] ^ l[0][2]];
    y[3] = kQ0[kQ1[kQ1[y[3]] ^ l[1][3]] ^ l[0][3]];
}

inline std::uint32_t H(std::uint32_t x, const std::uint8_t l[4][4], int k) {
    // Byte 0 of the vector is the low byte of x.
    std::uint8_t y[4] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8),
                         static_cast<std::uint8_t>(x >> 16), static_cast<std::uint8_t>(x >> 24)};
    SBoxBytes(y, l, k);
    return kMdsCol[0][y[0]] ^ kMdsCol[1][y[1]] ^ kMdsCol[2][y[2]] ^ kMdsCol[3][y[3]];
}

} // namespace

void TwofishCore::SetKey(const std::uint8_t* key, std::size_t bytes) noexcept {
    // Short keys are zero-padded to the next of 128, 192 or 256 bits.
    std::uint8_t m[32] = {};
    std::memcpy(m, key, bytes);
    // k counts 64-bit key words: up to 16 bytes gives 2, 17 to 24 bytes gives 3, and longer keys
    // give 4.
    const int k = bytes <= 16 ? 2 : bytes <= 24 ? 3 : 4;

    // Even and odd key words for the subkeys, RS-reduced words (in reverse) for the S-boxes.
    std::uint8_t even[4][4] = {}, odd[4][4] = {}, s[4][4] = {};
    for (int i = 0; i < k; ++i) {
        std::memcpy(even[i], m + 8 * i, 4);
        std::memcpy(odd[i], m + 8 * i + 4, 4);
        for (int row = 0; row < 4; ++row) {
            std::uint8_t v = 0;
            for (int col = 0; col < 8; ++col)
                v ^= GfMul(kRs[row][col], m[8 * i + col], kRsPoly);
            // The RS words are stored in reverse, so word 0 lands in s[k - 1] and is applied in
            // SBoxBytes' first active stage.
            s[k - 1 - i][row] = v;
        }
    }

    constexpr std::uint32_t kRho = 0x01010101;
    for (int i = 0; i < 20; ++i) {
        // 2 * i * kRho repeats byte 2i in all four bytes: i = 3 gives 0x06060606. The largest, 39
        // * kRho, still produces no carries.
        const std::uint32_t a = H(2 * i * kRho, even, k);
        const std::uint32_t b = Rotl(H((2 * i + 1) * kRho, odd, k), 8);
        FKey.K[2 * i] = a + b;
        // Each subkey pair mixes a and b as a + b and a + 2b, with the second rotated left by 9.
        FKey.K[2 * i + 1] = Rotl(a + 2 * b, 9);
    }

    // S[i][x] holds byte x passed through position i's q and key chain, then multiplied by MDS
    // column i.
    for (int x = 0; x < 256; ++x) {
        std::uint8_t y[4] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x),
                             static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x)};
        SBoxBytes(y, s, k);
        for (int i = 0; i < 4; ++i)
            FKey.S[i][x] = kMdsCol[i][y[i]];
    }

    // Wipes the key-derived locals; K and S stay set.
    BurnBytes(m, sizeof(m), 0);
    BurnBytes(even, sizeof(even), 0);
    BurnBytes(odd, sizeof(odd), 0);
    BurnBytes(s, sizeof(s), 0);
}

} // namespace vindera
