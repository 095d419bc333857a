// The CBC loops have speed paths of their own: encryption keeps the chaining
// value of an 8-byte block in two registers, decryption works through two
// blocks at a time and leaves an odd last block to the single-block path. Here
// every cipher's CBC output over a table of lengths (odd and even block counts,
// with and without a partial tail, split over several calls) is compared with
// CBC built by hand from the one-block ECB functions.

#include "storage/BlockCipher.h"
#include "storage/CipherSet.h"

#include "support/TestBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace vindera {
namespace {

using testbytes::Bytes;
using testbytes::RandomBytes;

// CBC from single blocks: whole blocks chained, then a partial tail XORed with
// E(chain). chain is advanced over the whole blocks.
Bytes ReferenceCbc(TDCP_blockcipher& c, Bytes& chain, const Bytes& in, bool encrypt) {
    const std::size_t B = static_cast<std::size_t>(c.BlockSize() / 8);
    Bytes out(in.size());
    std::size_t i = 0;
    for (; i + B <= in.size(); i += B) {
        Bytes block(in.begin() + i, in.begin() + i + B), result(B);
        if (encrypt) {
            for (std::size_t k = 0; k < B; ++k)
                block[k] ^= chain[k];
            c.EncryptECB(block.data(), result.data());
            chain = result;
        } else {
            c.DecryptECB(block.data(), result.data());
            for (std::size_t k = 0; k < B; ++k)
                result[k] ^= chain[k];
            chain = block;
        }
        std::copy(result.begin(), result.end(), out.begin() + i);
    }
    Bytes pad(B);
    c.EncryptECB(chain.data(), pad.data());
    for (std::size_t k = i; k < in.size(); ++k)
        out[k] = in[k] ^ pad[k - i];
    return out;
}

TEST(CbcPaths, WholeCallsMatchSingleBlocksForEveryCipher) {
    TCipherSet ciphers;
    std::mt19937 rng(2026);
    const Bytes key = RandomBytes(rng, 16);
    const Bytes iv = RandomBytes(rng, 16);
    for (int type = 0; type < kCryptTypeCount; ++type) {
        TDCP_blockcipher& c = ciphers.ForValue(type);
        SCOPED_TRACE(c.Algorithm().toStdString());
        const std::size_t B = static_cast<std::size_t>(c.BlockSize() / 8);
        // Block counts 0..7 and 33 (odd, even, one pair plus one), bare or with a 5-byte tail.
        for (std::size_t blocks : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 33u}) {
            for (std::size_t tail : {0u, 5u}) {
                const std::size_t n = blocks * B + tail;
                SCOPED_TRACE(n);
                const Bytes plain = RandomBytes(rng, n);
                c.Init(key.data(), 128, iv.data());
                Bytes chain(iv.begin(), iv.begin() + B);
                const Bytes expected = ReferenceCbc(c, chain, plain, true);
                Bytes back(iv.begin(), iv.begin() + B);
                EXPECT_EQ(ReferenceCbc(c, back, expected, false), plain);

                c.Reset();
                Bytes ct(n);
                c.EncryptCBC(plain.data(), ct.data(), n);
                EXPECT_EQ(ct, expected);
                c.Reset();
                Bytes pt = ct; // in place
                c.DecryptCBC(pt.data(), pt.data(), n);
                EXPECT_EQ(pt, plain);

                // The same bytes as three calls: 3 blocks, 1 block, the rest.
                const std::size_t first = std::min(n - tail, 3 * B);
                const std::size_t second = std::min(n - tail - first, B);
                const std::size_t splits[] = {first, second, n - first - second};
                for (bool encrypt : {true, false}) {
                    c.Reset();
                    const Bytes& in = encrypt ? plain : ct;
                    Bytes out(n);
                    std::size_t at = 0;
                    for (std::size_t part : splits) {
                        if (encrypt)
                            c.EncryptCBC(in.data() + at, out.data() + at, part);
                        else
                            c.DecryptCBC(in.data() + at, out.data() + at, part);
                        at += part;
                    }
                    EXPECT_EQ(out, encrypt ? ct : plain) << (encrypt ? "encrypt" : "decrypt");
                }
            }
        }
        c.Burn();
    }
}

} // namespace
} // namespace vindera
