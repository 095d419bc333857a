/*
 * Tests the RC5 cipher class TDCP_rc5, fixed at 12 rounds with 8-byte blocks and keys of up to 256
 * bytes. It is checked against the worked examples in Rivest's paper and against Crypto++ RC5 set
 * to 12 rounds, in ECB and in CBC with a partial last block. A null IV must start the chain at the
 * encryption of FF..FF. The file also tests key-size limits, a full 256-byte key whose last byte
 * Crypto++ cannot take, and Burn wiping the whole core.
 */
#include "storage/ciphers/Rc5.h"

#include "support/CbcReference.h"
#include "support/TestBytes.h"
#include <crypto++/modes.h>
#include <crypto++/rc5.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace vindera;

namespace {

using testbytes::Bytes;
using testbytes::FromHex;
using testbytes::RandomBytes;
// RC5-32 works on two 32-bit words, so a block is 8 bytes.
constexpr std::size_t B = 8;

// --- Published vectors -------------------------------------------------------

struct PaperVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// RC5-32/12/16 examples from Rivest's paper, bytes in memory order; each
// plaintext is the previous ciphertext.
const PaperVector kRivest[] = {
    {"00000000000000000000000000000000", "0000000000000000", "21a5dbee154b8f6d"},
    {"915f4619be41b2516355a50110a9ce91", "21a5dbee154b8f6d", "f7c013ac5b2b8952"},
    {"783348e75aeb0f2fd7b169bb8dc16787", "f7c013ac5b2b8952", "2f42b3b70369fc92"},
    {"dc49db1375a5584f6485b413b5f12baf", "2f42b3b70369fc92", "65c178b284d197cc"},
    {"5269f149d41ba0152497574d7f153125", "65c178b284d197cc", "eb44e415da319824"},
};

class Rc5Paper : public ::testing::TestWithParam<PaperVector> {};

TEST_P(Rc5Paper, EncryptsAndDecryptsThePublishedVector) {
    const PaperVector& v = GetParam();
    const Bytes key = FromHex(v.key);
    TDCP_rc5 rc5;
    // Every paper key is 16 bytes, so Init gets 128 bits.
    rc5.Init(key.data(), int(key.size() * 8), nullptr);
    Bytes out(B);
    rc5.EncryptECB(FromHex(v.plain).data(), out.data());
    EXPECT_EQ(out, FromHex(v.cipher));
    rc5.DecryptECB(FromHex(v.cipher).data(), out.data());
    EXPECT_EQ(out, FromHex(v.plain));
}

INSTANTIATE_TEST_SUITE_P(Published, Rc5Paper, ::testing::ValuesIn(kRivest));

// --- Against Crypto++ --------------------------------------------------------

// Crypto++ defaults to 16 rounds; ours are fixed at 12.
struct Reference {
    // Both directions are built with 12 rounds to match the class under test.
    explicit Reference(const Bytes& key)
        : enc(key.data(), key.size(), 12), dec(key.data(), key.size(), 12) {}

    Bytes Encrypt(const Bytes& block) const {
        Bytes out(B);
        enc.ProcessBlock(block.data(), out.data());
        return out;
    }
    Bytes Decrypt(const Bytes& block) const {
        Bytes out(B);
        dec.ProcessBlock(block.data(), out.data());
        return out;
    }

    CryptoPP::RC5::Encryption enc;
    CryptoPP::RC5::Decryption dec;
};

TEST(Rc5, EcbMatchesCryptoppForEveryKeySize) {
    std::mt19937 rng(11);
    // 254 and 255 are the top of Crypto++'s key range. The 256-byte key is covered by
    // LastByteOfAFullLengthKeyCounts.
    for (std::size_t bytes : {1, 2, 5, 16, 31, 32, 33, 100, 254, 255}) {
        const Bytes key = RandomBytes(rng, bytes);
        Reference ref(key);
        TDCP_rc5 rc5;
        rc5.Init(key.data(), int(bytes * 8), nullptr);
        for (int i = 0; i < 20; ++i) {
            const Bytes block = RandomBytes(rng, B);
            Bytes out(B);
            rc5.EncryptECB(block.data(), out.data());
            EXPECT_EQ(out, ref.Encrypt(block)) << bytes << "-byte key";
            // A random block is decrypted and compared with the reference's decryption of that
            // block, not round-tripped.
            rc5.DecryptECB(block.data(), out.data());
            EXPECT_EQ(out, ref.Decrypt(block)) << bytes << "-byte key";
        }
    }
}

// CBC with a partial last block: the whole blocks chain as usual, the last
// N mod 8 bytes are XORed with E(chain) in both directions, and the chain
// stays at the last whole ciphertext block for the next call.
class Rc5Cbc : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        // Seeding with the length makes each parameter's key, IV and data differ and repeat from
        // run to run.
        std::mt19937 rng(unsigned(100 + GetParam()));
        key = RandomBytes(rng, 32);
        iv = RandomBytes(rng, B);
        plain = RandomBytes(rng, GetParam());
        next = RandomBytes(rng, 3 * B);
    }

    Bytes Expected(Bytes& chain, const Bytes& in, bool encrypt) const {
        // 12 rounds for the reference. chain is passed by reference, so consecutive calls continue
        // one stream.
        return ExpectedCbc<CryptoPP::RC5>(key, chain, in, encrypt, 12);
    }

    Bytes key, iv, plain, next;
};

TEST_P(Rc5Cbc, MatchesCryptoppIncludingThePartialBlockRule) {
    Bytes chain = iv;
    const Bytes expectedCipher = Expected(chain, plain, true);
    // This reuses the chain as the first expectation left it, in the same way that rc5 keeps its
    // state between the two EncryptCBC calls.
    const Bytes expectedNext = Expected(chain, next, true);

    TDCP_rc5 rc5;
    rc5.Init(key.data(), 256, iv.data());
    Bytes cipher(plain.size()), cipherNext(next.size());
    rc5.EncryptCBC(plain.data(), cipher.data(), plain.size());
    rc5.EncryptCBC(next.data(), cipherNext.data(), next.size());
    EXPECT_EQ(cipher, expectedCipher);
    EXPECT_EQ(cipherNext, expectedNext) << "chain after the first call";

    chain = iv;
    EXPECT_EQ(Expected(chain, cipher, false), plain);

    // Reset must return the chain to the Init IV for decryption to retrace the encryption.
    rc5.Reset();
    Bytes back(cipher.size()), backNext(cipherNext.size());
    rc5.DecryptCBC(cipher.data(), back.data(), cipher.size());
    rc5.DecryptCBC(cipherNext.data(), backNext.data(), cipherNext.size());
    EXPECT_EQ(back, plain);
    EXPECT_EQ(backNext, next) << "chain after the first call";
}

TEST_P(Rc5Cbc, WorksInPlace) {
    TDCP_rc5 rc5;
    rc5.Init(key.data(), 256, iv.data());
    Bytes expected(plain.size());
    rc5.EncryptCBC(plain.data(), expected.data(), plain.size());

    Bytes buffer = plain;
    rc5.Reset();
    // Source and destination are the same buffer, and the result must equal the output of separate
    // buffers.
    rc5.EncryptCBC(buffer.data(), buffer.data(), buffer.size());
    EXPECT_EQ(buffer, expected);
    rc5.Reset();
    rc5.DecryptCBC(buffer.data(), buffer.data(), buffer.size());
    EXPECT_EQ(buffer, plain);
}

// The lengths include 0, partial-only inputs, block edges and 1001 bytes (125 blocks plus 1 byte),
// so the partial rule meets both empty and long chains.
INSTANTIATE_TEST_SUITE_P(Lengths, Rc5Cbc,
                         ::testing::Values(0, 1, B - 1, B, B + 1, 2 * B, 64, 1001, 4096));

// The program never passes an IV: the chain then starts at E(FF..FF).
TEST(Rc5, MissingIvMeansEncryptedOnesBlock) {
    std::mt19937 rng(5);
    const Bytes key = RandomBytes(rng, 32);
    const Bytes data = RandomBytes(rng, 5 * B + 3);
    Reference ref(key);
    // The implicit IV is computed by Crypto++ with 12 rounds, without the class under test.
    const Bytes iv0 = ref.Encrypt(Bytes(B, 0xFF));

    TDCP_rc5 implicit, explicitIv;
    implicit.Init(key.data(), 256, nullptr);
    explicitIv.Init(key.data(), 256, iv0.data());
    Bytes a(data.size()), b(data.size());
    implicit.EncryptCBC(data.data(), a.data(), data.size());
    explicitIv.EncryptCBC(data.data(), b.data(), data.size());
    EXPECT_EQ(a, b);
}

// --- Key limits and burning --------------------------------------------------

TEST(Rc5, KeySizeLimits) {
    // 257 bytes covers the largest accepted key (2048 bits, or 256 bytes) and the rejected
    // 2056-bit one.
    const Bytes key(257, 0x5A);
    TDCP_rc5 rc5;
    EXPECT_EQ(rc5.MaxKeySize(), 2048);
    EXPECT_EQ(rc5.BlockSize(), 64);
    for (int bits : {8, 256, 2048}) {
        EXPECT_NO_THROW(rc5.Init(key.data(), bits, nullptr)) << bits;
        EXPECT_TRUE(rc5.Initialized());
    }
    // 0 is too small, 12 bits is not whole bytes, and 2056 bits is 257 bytes, one over the limit.
    for (int bits : {0, 12, 2056}) {
        try {
            rc5.Init(key.data(), bits, nullptr);
            ADD_FAILURE() << bits << " bits accepted";
        } catch (const EDCP_error& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("RC5: Invalid key size - %1").arg(bits));
        }
    }
}

// Crypto++ stops at 255 key bytes; a 256-byte key must still use every byte.
TEST(Rc5, LastByteOfAFullLengthKeyCounts) {
    // No reference takes this key, so the test checks a round trip and then that the last byte
    // changes the output.
    std::mt19937 rng(13);
    Bytes key = RandomBytes(rng, 256);
    const Bytes block = RandomBytes(rng, B);
    TDCP_rc5 rc5;
    rc5.Init(key.data(), 2048, nullptr);
    Bytes first(B), back(B);
    rc5.EncryptECB(block.data(), first.data());
    rc5.DecryptECB(first.data(), back.data());
    EXPECT_EQ(back, block);

    // Flips the low bit of the 256th byte, the one that Crypto++'s limit would leave out.
    key[255] ^= 1;
    // The same object is keyed again. The test relies on Init replacing the old schedule.
    rc5.Init(key.data(), 2048, nullptr);
    Bytes second(B);
    rc5.EncryptECB(block.data(), second.data());
    // If byte 255 were ignored, both keys would give the same schedule and so the same ciphertext.
    EXPECT_NE(first, second);
}

TEST(Rc5, BurnOverwritesTheWholeScheduleWithFF) {
    // The core is tested directly. SetKey takes bytes, and afterwards every byte of the object
    // must read FF.
    Rc5Core core;
    const Bytes key(32, 0x11);
    core.SetKey(key.data(), key.size());
    core.Burn();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&core);
    EXPECT_EQ(Bytes(bytes, bytes + sizeof(core)), Bytes(sizeof(core), 0xFF));

    TDCP_rc5 rc5;
    rc5.Init(key.data(), 256, nullptr);
    rc5.Burn();
    EXPECT_FALSE(rc5.Initialized());
    std::uint8_t block[B] = {};
    try {
        rc5.EncryptECB(block, block);
        ADD_FAILURE() << "burnt cipher still encrypts";
    } catch (const EDCP_error& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("RC5: Not initialized"));
    }
}

} // namespace
