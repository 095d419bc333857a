/*
 * Tests the RC6 cipher class TDCP_rc6, which has 20 rounds and 16-byte blocks. It checks the
 * paper's vectors for 16-, 24- and 32-byte keys, and it checks random keys of 1 to 256 bytes
 * against Crypto++, both separate and in place. OursEcb runs one block on a fresh instance.
 * MakeRef builds Crypto++ objects for any key length. The CBC tests take their expectations from
 * ExpectedCbc with a chain restarted at the IV on each call, and they show that a partial last
 * block does not move the chain. The file also checks the 2048-bit key limit and that Burn through
 * the wrapper wipes the whole core.
 */
#include "storage/ciphers/Rc6.h"

#include <crypto++/algparam.h>
#include <crypto++/argnames.h>
#include <crypto++/modes.h>
#include <crypto++/rc6.h>

#include "support/CbcReference.h"
#include "support/TestBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vindera {
namespace {

using testbytes::Bytes;
using testbytes::FromHex;
using testbytes::RandomBytes;
// RC6-32 works on four 32-bit words, so a block is 16 bytes.
constexpr std::size_t B = 16;

// A fresh instance is keyed for each call, with the bit length taken from the key's size. in must
// be exactly one block, because only one block is processed.
Bytes OursEcb(const Bytes& key, const Bytes& in, bool encrypt) {
    TDCP_rc6 c;
    c.Init(key.data(), static_cast<int>(key.size() * 8), nullptr);
    Bytes out(in.size());
    if (encrypt)
        c.EncryptECB(in.data(), out.data());
    else
        c.DecryptECB(in.data(), out.data());
    return out;
}

// Crypto++ RC6 with the round count spelled out. Its keyed interface takes
// only 16/24/32-byte keys, so other lengths go through UncheckedSetKey.
template <class Dir> std::unique_ptr<Dir> MakeRef(const Bytes& key) {
    // Only these three lengths pass Crypto++'s keyed constructor. The 20 given there is the round
    // count.
    if (key.size() == 16 || key.size() == 24 || key.size() == 32)
        return std::make_unique<Dir>(key.data(), key.size(), 20);
    // Other lengths are set with UncheckedSetKey, which takes the key length as is and the rounds
    // as a named parameter.
    auto c = std::make_unique<Dir>();
    c->UncheckedSetKey(key.data(), static_cast<unsigned>(key.size()),
                       CryptoPP::MakeParameters(CryptoPP::Name::Rounds(), 20));
    return c;
}

struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// From the RC6 paper's appendix (RC6-32/20/b with b = 16, 24 and 32).
const Vector kPublished[] = {
    {"00000000000000000000000000000000", "00000000000000000000000000000000",
     "8fc3a53656b1f778c129df4e9848a41e"},
    {"0123456789abcdef0112233445566778", "02132435465768798a9bacbdcedfe0f1",
     "524e192f4715c6231f51f6367ea43f18"},
    {"000000000000000000000000000000000000000000000000", "00000000000000000000000000000000",
     "6cd61bcb190b30384e8a3f168690ae82"},
    {"0123456789abcdef0112233445566778899aabbccddeeff0", "02132435465768798a9bacbdcedfe0f1",
     "688329d019e505041e52e92af95291d4"},
    {"0000000000000000000000000000000000000000000000000000000000000000",
     "00000000000000000000000000000000", "8f5fbd0510d15fa893fa3fda6e857ec2"},
    {"0123456789abcdef0112233445566778899aabbccddeeff01032547698badcfe",
     "02132435465768798a9bacbdcedfe0f1", "c8241816f0d7e48920ad16a1674e5d48"},
};

// SCOPED_TRACE labels any failure with the row's key and plaintext.
TEST(Rc6Test, PublishedVectorsEncryptAndDecrypt) {
    for (const Vector& v : kPublished) {
        SCOPED_TRACE(std::string(v.key) + " / " + v.plain);
        const Bytes key = FromHex(v.key), plain = FromHex(v.plain), cipher = FromHex(v.cipher);
        EXPECT_EQ(OursEcb(key, plain, true), cipher);
        EXPECT_EQ(OursEcb(key, cipher, false), plain);
    }
}

// 32 bytes is what the program uses; the odd sizes cover a partly filled last
// key word, and 1, 200 and 256 both sides of the point (44 key words) where
// the length of the key mixing loop starts to depend on the key.
TEST(Rc6Test, EcbMatchesCryptoppOnRandomKeys) {
    std::mt19937 rng(20240611);
    for (std::size_t keyBytes : {32u, 16u, 24u, 1u, 5u, 31u, 33u, 64u, 200u, 256u}) {
        // 32-byte keys get 200 keys each and the other sizes get 20. Each key is tried on 4 blocks
        // in both directions.
        const int keys = keyBytes == 32 ? 200 : 20;
        for (int k = 0; k < keys; ++k) {
            const Bytes key = RandomBytes(rng, keyBytes);
            TDCP_rc6 ours;
            ours.Init(key.data(), static_cast<int>(keyBytes * 8), nullptr);
            // Crypto++ splits the directions into two objects, both keyed from the same bytes.
            auto refEnc = MakeRef<CryptoPP::RC6::Encryption>(key);
            auto refDec = MakeRef<CryptoPP::RC6::Decryption>(key);
            for (int n = 0; n < 4; ++n) {
                const Bytes block = RandomBytes(rng, B);
                Bytes got(B), want(B);
                ours.EncryptECB(block.data(), got.data());
                refEnc->ProcessBlock(block.data(), want.data());
                // ASSERT stops at the first mismatch rather than repeating it for every remaining
                // key.
                ASSERT_EQ(got, want) << "key bytes " << keyBytes << " key " << k;
                ours.DecryptECB(block.data(), got.data());
                refDec->ProcessBlock(block.data(), want.data());
                ASSERT_EQ(got, want) << "key bytes " << keyBytes << " key " << k;
                // in == out
                Bytes inPlace = block;
                // The block is encrypted through one pointer for both input and output, and the
                // result is compared with the reference run on the untouched copy.
                ours.EncryptECB(inPlace.data(), inPlace.data());
                refEnc->ProcessBlock(block.data(), want.data());
                ASSERT_EQ(inPlace, want);
                // Decrypting in place must give back the original block.
                ours.DecryptECB(inPlace.data(), inPlace.data());
                ASSERT_EQ(inPlace, block);
            }
        }
    }
}

TEST(Rc6Test, KeySizeLimits) {
    TDCP_rc6 c;
    EXPECT_EQ(c.Algorithm(), QStringLiteral("RC6"));
    EXPECT_EQ(c.BlockSize(), 128);
    // 300 bytes is enough for the largest accepted key (2048 bits, or 256 bytes) and for the
    // rejected 2056-bit one.
    const Bytes key(300, 0x5A);
    EXPECT_NO_THROW(c.Init(key.data(), 2048, nullptr));
    try {
        c.Init(key.data(), 2056, nullptr);
        FAIL() << "2056-bit key accepted";
    } catch (const EDCP_error& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("RC6: Invalid key size - 2056"));
    }
}

// Exposes the core so the test can look at the schedule after Burn.
class OpenRc6 : public TDCP_cipher<Rc6Core> {
public:
    // Returns FCore, which the base template holds, without copying it.
    const Rc6Core& Core() const { return FCore; }
};

// Unlike the RC2 and RC5 tests, which burn a bare core, this one goes through the wrapper's Burn
// after Init. Every byte of the core must then be FF.
TEST(Rc6Test, BurnOverwritesWholeSchedule) {
    OpenRc6 c;
    const Bytes key(32, 0x11);
    c.Init(key.data(), 256, nullptr);
    c.Burn();
    const auto* p = reinterpret_cast<const std::uint8_t*>(&c.Core());
    for (std::size_t i = 0; i < sizeof(Rc6Core); ++i)
        ASSERT_EQ(p[i], 0xFF) << "byte " << i;
}

// CBC against Crypto++, and the rule for a last partial block.
class Rc6CbcTest : public ::testing::Test {
protected:
    // Seed 99 makes the data repeatable. 1000 bytes covers the longest case (997) and the slice at
    // offset 100 that PartialBlockDoesNotAdvanceChain reads.
    void SetUp() override {
        std::mt19937 rng(99);
        key = RandomBytes(rng, 32);
        iv = RandomBytes(rng, B);
        data = RandomBytes(rng, 1000);
    }

    // The chain starts again at the IV on each call, so the expectation fits a fresh instance or
    // one that has just been Reset.
    Bytes Expected(const Bytes& in, bool encrypt) const {
        Bytes chain = iv;
        return ExpectedCbc<CryptoPP::RC6>(key, chain, in, encrypt, 20);
    }

    Bytes key, iv, data;
};

TEST_F(Rc6CbcTest, MatchesReferenceForWholeAndPartialLengths) {
    // Cases: 0, 1 and 15 bytes (no whole block), 16, 17, 32, 160 (ten blocks) and 997 (62 blocks
    // plus 5 bytes).
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 32u, 160u, 997u}) {
        SCOPED_TRACE(n);
        const Bytes plain(data.begin(), data.begin() + n);
        TDCP_rc6 c;
        // A new instance for each length, so each encryption starts from the IV.
        c.Init(key.data(), 256, iv.data());
        Bytes ct(n);
        c.EncryptCBC(plain.data(), ct.data(), n);
        EXPECT_EQ(ct, Expected(plain, true));

        c.Reset();
        Bytes back(n);
        c.DecryptCBC(ct.data(), back.data(), n);
        EXPECT_EQ(back, plain);
        // Decryption is checked both as a round trip and against Crypto++'s own CBC decryption of
        // the same ciphertext.
        EXPECT_EQ(back, Expected(ct, false));
    }
}

TEST_F(Rc6CbcTest, InPlaceMatchesSeparateBuffers) {
    // One whole block, one block plus a byte, and a long uneven length.
    for (std::size_t n : {16u, 17u, 997u}) {
        SCOPED_TRACE(n);
        Bytes buf(data.begin(), data.begin() + n);
        TDCP_rc6 c;
        c.Init(key.data(), 256, iv.data());
        c.EncryptCBC(buf.data(), buf.data(), n);
        EXPECT_EQ(buf, Expected(Bytes(data.begin(), data.begin() + n), true));
        c.Reset();
        c.DecryptCBC(buf.data(), buf.data(), n);
        EXPECT_EQ(buf, Bytes(data.begin(), data.begin() + n));
    }
}

// The partial-block step leaves the chaining value alone, so the next call
// continues from the last whole ciphertext block.
TEST_F(Rc6CbcTest, PartialBlockDoesNotAdvanceChain) {
    TDCP_rc6 c;
    c.Init(key.data(), 256, iv.data());
    // The first call is 37 bytes, two whole blocks plus 5. The second is 32 bytes, two whole
    // blocks.
    Bytes first(37), second(32);
    c.EncryptCBC(data.data(), first.data(), first.size());
    // The second call reads from offset 100, so its input has nothing in common with the first.
    c.EncryptCBC(data.data() + 100, second.data(), second.size());

    // Bytes 16 to 31 are the second, and last whole, ciphertext block of the first call, which is
    // the expected chain for the next call.
    const Bytes lastWhole(first.begin() + 16, first.begin() + 32);
    CryptoPP::RC6::Encryption cipher(key.data(), key.size(), 20);
    // A Crypto++ CBC run seeded with that block as its IV gives the expected second output. 32
    // bytes is whole blocks, so no partial rule applies.
    CryptoPP::CBC_Mode_ExternalCipher::Encryption e(cipher, lastWhole.data());
    Bytes want(32);
    e.ProcessData(want.data(), data.data() + 100, 32);
    EXPECT_EQ(second, want);

    // Decrypting with the same split takes the same path back.
    c.Reset();
    Bytes back1(first.size()), back2(second.size());
    // Decrypting 37 and then 32 bytes must leave the chain at the same block that encryption did.
    c.DecryptCBC(first.data(), back1.data(), first.size());
    c.DecryptCBC(second.data(), back2.data(), second.size());
    EXPECT_EQ(back1, Bytes(data.begin(), data.begin() + 37));
    EXPECT_EQ(back2, Bytes(data.begin() + 100, data.begin() + 132));
}

} // namespace
} // namespace vindera
