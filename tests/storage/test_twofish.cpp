/*
 * Tests TDCP_twofish against known-answer vectors and against Crypto++'s Twofish in ECB and CBC.
 * The ECB tests cover 128-, 192- and 256-bit keys, an iterated chain of keys, random keys with
 * in-place buffers, odd key lengths that must act zero-padded, and the 256-bit limit with its
 * exact error text. A subclass exposes the cipher's core so a test can check that Burn fills the
 * whole key schedule with 0xFF. The CBC fixture compares whole and partial lengths with a shared
 * reference and checks in-place buffers. It shows that a trailing partial block leaves the
 * chaining value alone, and it relies on Reset returning the chain to the IV given to Init.
 */
#include "storage/ciphers/Twofish.h"

#include <crypto++/modes.h>
#include <crypto++/twofish.h>

#include "support/CbcReference.h"
#include "support/TestBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vindera {
namespace {

using testbytes::Bytes;
using testbytes::FromHex;
using testbytes::RandomBytes;
// Block size in bytes; 16 bytes is the 128 bits that BlockSize() reports.
constexpr std::size_t B = 16;

// Keys a fresh cipher with the key length in bits and a null IV, then processes one block. The
// output is sized from in, so callers pass exactly B bytes.
Bytes OursEcb(const Bytes& key, const Bytes& in, bool encrypt) {
    TDCP_twofish c;
    c.Init(key.data(), static_cast<int>(key.size() * 8), nullptr);
    Bytes out(in.size());
    if (encrypt)
        c.EncryptECB(in.data(), out.data());
    else
        c.DecryptECB(in.data(), out.data());
    return out;
}

// Crypto++ encryption of a single block, used as the reference for the zero-padding test.
Bytes RefEcb(const Bytes& key, const Bytes& in) {
    CryptoPP::Twofish::Encryption e(key.data(), key.size());
    Bytes out(B);
    e.ProcessBlock(in.data(), out.data());
    return out;
}

// Hex strings; a key of 32, 48 or 64 hex digits selects a 128-, 192- or 256-bit key.
struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// From the Twofish paper and its ECB_TBL file (first two entries per key size).
const Vector kPublished[] = {
    {"00000000000000000000000000000000", "00000000000000000000000000000000",
     "9F589F5CF6122C32B6BFEC2F2AE8C35A"},
    {"00000000000000000000000000000000", "9F589F5CF6122C32B6BFEC2F2AE8C35A",
     "D491DB16E7B1C39E86CB086B789F5419"},
    {"9F589F5CF6122C32B6BFEC2F2AE8C35A", "D491DB16E7B1C39E86CB086B789F5419",
     "019F9809DE1711858FAAC3A3BA20FBC3"},
    {"0123456789ABCDEFFEDCBA98765432100011223344556677", "00000000000000000000000000000000",
     "CFD1D2E5A9BE9CDF501F13B892BD2248"},
    {"000000000000000000000000000000000000000000000000", "00000000000000000000000000000000",
     "EFA71F788965BD4453F860178FC19101"},
    {"000000000000000000000000000000000000000000000000", "EFA71F788965BD4453F860178FC19101",
     "88B2B2706B105E36B446BB6D731A1E88"},
    {"0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF",
     "00000000000000000000000000000000", "37527BE0052334B89F0CFCCAE87CFA20"},
    {"0000000000000000000000000000000000000000000000000000000000000000",
     "00000000000000000000000000000000", "57FF739D4DC92C1BD7FC01700CC8216F"},
    {"0000000000000000000000000000000000000000000000000000000000000000",
     "57FF739D4DC92C1BD7FC01700CC8216F", "D43BB7556EA32E46F2A282B7D45B4E0D"},
};

TEST(TwofishTest, PublishedVectorsEncryptAndDecrypt) {
    for (const Vector& v : kPublished) {
        SCOPED_TRACE(std::string(v.key) + " / " + v.plain);
        const Bytes key = FromHex(v.key), plain = FromHex(v.plain), cipher = FromHex(v.cipher);
        EXPECT_EQ(OursEcb(key, plain, true), cipher);
        // Each vector is checked in both directions with freshly keyed ciphers.
        EXPECT_EQ(OursEcb(key, cipher, false), plain);
    }
}

// The ECB_TBL chain: each step's plaintext is the previous ciphertext and its
// key is built from older ciphertexts, so 49 steps exercise 49 different keys.
TEST(TwofishTest, IteratedTableReachesPublishedLastEntry) {
    struct Case {
        std::size_t keyBytes;
        const char* last;
    };
    const Case cases[] = {{16, "5D9D4EEFFA9151575524F115815A12E0"},
                          {24, "E75449212BEEF9F4A390BD860A640941"},
                          {32, "37FE26FF1CF66175F5DDF4C33B97A205"}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.keyBytes);
        // The key and the first plaintext are zero bytes of the chosen size; cipher is filled by
        // the first step.
        Bytes key(tc.keyBytes, 0), plain(B, 0), cipher;
        for (int i = 1; i <= 49; ++i) {
            cipher = OursEcb(key, plain, true);
            // Every step must also decrypt back, so a wrong step is caught at once instead of only
            // at step 49.
            ASSERT_EQ(OursEcb(key, cipher, false), plain) << "step " << i;
            // Next key: this plaintext, then the front of this key.
            Bytes next(tc.keyBytes);
            std::copy(plain.begin(), plain.end(), next.begin());
            // The copy takes keyBytes - 16 bytes from the current key. For 16-byte keys that is
            // none and the next key is just the plaintext; for 24 it appends the key's first 8
            // bytes, and for 32 its first 16.
            std::copy(key.begin(), key.begin() + (tc.keyBytes - B), next.begin() + B);
            key = next;
            // The ciphertext becomes the next plaintext, so after step 49 cipher holds the final
            // table entry.
            plain = cipher;
        }
        EXPECT_EQ(cipher, FromHex(tc.last));
    }
}

TEST(TwofishTest, EcbMatchesCryptoppOnRandomKeys) {
    std::mt19937 rng(20240611);
    for (std::size_t keyBytes : {32u, 16u, 24u}) {
        // 500 random keys for 32-byte keys and 100 each for 16 and 24.
        for (int k = 0; k < (keyBytes == 32 ? 500 : 100); ++k) {
            const Bytes key = RandomBytes(rng, keyBytes);
            TDCP_twofish ours;
            ours.Init(key.data(), static_cast<int>(keyBytes * 8), nullptr);
            CryptoPP::Twofish::Encryption refEnc(key.data(), key.size());
            CryptoPP::Twofish::Decryption refDec(key.data(), key.size());
            for (int n = 0; n < 4; ++n) {
                const Bytes block = RandomBytes(rng, B);
                Bytes got(B), want(B);
                ours.EncryptECB(block.data(), got.data());
                refEnc.ProcessBlock(block.data(), want.data());
                ASSERT_EQ(got, want) << "key bytes " << keyBytes << " key " << k;
                // Decrypting the random block itself, not a ciphertext, checks decryption on
                // arbitrary input.
                ours.DecryptECB(block.data(), got.data());
                refDec.ProcessBlock(block.data(), want.data());
                ASSERT_EQ(got, want) << "key bytes " << keyBytes << " key " << k;
                // in == out
                Bytes inPlace = block;
                ours.EncryptECB(inPlace.data(), inPlace.data());
                // want is recomputed from the untouched block, because inPlace has already been
                // overwritten.
                refEnc.ProcessBlock(block.data(), want.data());
                ASSERT_EQ(inPlace, want);
                // Decrypting in place must restore the original block.
                ours.DecryptECB(inPlace.data(), inPlace.data());
                ASSERT_EQ(inPlace, block);
            }
        }
    }
}

// Keys that are not 16, 24 or 32 bytes behave as if zero-padded to the next of those.
TEST(TwofishTest, ShortKeysAreZeroPadded) {
    std::mt19937 rng(7);
    for (std::size_t keyBytes : {1u, 5u, 15u, 17u, 23u, 25u, 31u}) {
        SCOPED_TRACE(keyBytes);
        const Bytes key = RandomBytes(rng, keyBytes);
        Bytes padded = key;
        // Pads to the next allowed size: 5 bytes to 16, 17 to 24, 25 to 32.
        padded.resize(keyBytes <= 16 ? 16 : keyBytes <= 24 ? 24 : 32, 0);
        const Bytes block = RandomBytes(rng, B);
        const Bytes ct = OursEcb(key, block, true);
        EXPECT_EQ(ct, RefEcb(padded, block));
        EXPECT_EQ(OursEcb(key, ct, false), block);
    }
}

TEST(TwofishTest, KeySizeLimits) {
    TDCP_twofish c;
    EXPECT_EQ(c.Algorithm(), QStringLiteral("Twofish"));
    EXPECT_EQ(c.BlockSize(), 128);
    // The buffer holds 40 bytes, so even a 264-bit request has bytes behind it and the failure
    // comes from the size check alone.
    const Bytes key(40, 0x5A);
    EXPECT_NO_THROW(c.Init(key.data(), 256, nullptr));
    try {
        c.Init(key.data(), 264, nullptr);
        FAIL() << "264-bit key accepted";
    } catch (const EDCP_error& e) {
        // The message carries the requested size in bits.
        EXPECT_EQ(e.Message(), QStringLiteral("Twofish: Invalid key size - 264"));
    }
}

// Exposes the core so the test can look at the schedule after Burn.
class OpenTwofish : public TDCP_cipher<TwofishCore> {
public:
    // Returns the base's FCore so the test can read its raw bytes.
    const TwofishCore& Core() const { return FCore; }
};

TEST(TwofishTest, BurnOverwritesWholeSchedule) {
    OpenTwofish c;
    const Bytes key(32, 0x11);
    c.Init(key.data(), 256, nullptr);
    c.Burn();
    // Every byte of the core object is checked, whatever its layout, and each one must be 0xFF
    // after Burn.
    const auto* p = reinterpret_cast<const std::uint8_t*>(&c.Core());
    for (std::size_t i = 0; i < sizeof(TwofishCore); ++i)
        ASSERT_EQ(p[i], 0xFF) << "byte " << i;
}

// CBC against Crypto++, and the rule for a last partial block.
class TwofishCbcTest : public ::testing::Test {
protected:
    // A fixed seed gives the same 32-byte key, IV and 1000 data bytes on every run.
    void SetUp() override {
        std::mt19937 rng(99);
        key = RandomBytes(rng, 32);
        iv = RandomBytes(rng, B);
        data = RandomBytes(rng, 1000);
    }

    Bytes Expected(const Bytes& in, bool encrypt) const {
        // The chain is a copy, so each call starts from the fixture's IV whatever ExpectedCbc does
        // with its argument.
        Bytes chain = iv;
        return ExpectedCbc<CryptoPP::Twofish>(key, chain, in, encrypt);
    }

    Bytes key, iv, data;
};

TEST_F(TwofishCbcTest, MatchesReferenceForWholeAndPartialLengths) {
    // 0 is empty, 15 and 1 are shorter than a block, 17 is one byte into a second block, and 997
    // is 62 whole blocks plus 5 bytes.
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 32u, 160u, 997u}) {
        SCOPED_TRACE(n);
        const Bytes plain(data.begin(), data.begin() + n);
        TDCP_twofish c;
        c.Init(key.data(), 256, iv.data());
        Bytes ct(n);
        c.EncryptCBC(plain.data(), ct.data(), n);
        EXPECT_EQ(ct, Expected(plain, true));

        // Reset before decrypting so the chain starts again from the IV used for encryption.
        c.Reset();
        Bytes back(n);
        c.DecryptCBC(ct.data(), back.data(), n);
        EXPECT_EQ(back, plain);
        // Decryption is also compared with the reference applied to the ciphertext, not only with
        // the round trip.
        EXPECT_EQ(back, Expected(ct, false));
    }
}

TEST_F(TwofishCbcTest, InPlaceMatchesSeparateBuffers) {
    for (std::size_t n : {16u, 17u, 997u}) {
        SCOPED_TRACE(n);
        Bytes buf(data.begin(), data.begin() + n);
        TDCP_twofish c;
        c.Init(key.data(), 256, iv.data());
        // The same pointer for input and output must give the same ciphertext as separate buffers.
        c.EncryptCBC(buf.data(), buf.data(), n);
        EXPECT_EQ(buf, Expected(Bytes(data.begin(), data.begin() + n), true));
        c.Reset();
        c.DecryptCBC(buf.data(), buf.data(), n);
        EXPECT_EQ(buf, Bytes(data.begin(), data.begin() + n));
    }
}

// The partial-block step leaves the chaining value alone, so the next call
// continues from the last whole ciphertext block.
TEST_F(TwofishCbcTest, PartialBlockDoesNotAdvanceChain) {
    TDCP_twofish c;
    c.Init(key.data(), 256, iv.data());
    // 37 bytes are two whole blocks plus a 5-byte tail; the second call has exactly two whole
    // blocks.
    Bytes first(37), second(32);
    c.EncryptCBC(data.data(), first.data(), first.size());
    c.EncryptCBC(data.data() + 100, second.data(), second.size());

    // Bytes 16 to 31 are the second and last whole ciphertext block. Used as the IV, they must
    // reproduce the second call, proving the 5-byte tail did not move the chain.
    const Bytes lastWhole(first.begin() + 16, first.begin() + 32);
    CryptoPP::CBC_Mode<CryptoPP::Twofish>::Encryption e(key.data(), key.size(), lastWhole.data());
    Bytes want(32);
    e.ProcessData(want.data(), data.data() + 100, 32);
    EXPECT_EQ(second, want);

    // Decrypting with the same split takes the same path back.
    c.Reset();
    Bytes back1(first.size()), back2(second.size());
    // Decrypting with the same 37/32 split must give back both original pieces, so decryption
    // treats the tail the same way.
    c.DecryptCBC(first.data(), back1.data(), first.size());
    c.DecryptCBC(second.data(), back2.data(), second.size());
    EXPECT_EQ(back1, Bytes(data.begin(), data.begin() + 37));
    EXPECT_EQ(back2, Bytes(data.begin() + 100, data.begin() + 132));
}

} // namespace
} // namespace vindera
