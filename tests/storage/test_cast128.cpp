/*
 * Checks the CAST-128 code in two ways: against fixed known-answer vectors, and against Crypto++
 * on random keys and data. TDCP_cast128 is driven through Init followed by ECB or CBC calls, and
 * Reset returns the chain to the Init IV between independent CBC runs. Cast128Core is exercised
 * directly for key setup, single-block encryption and Burn. Expected CBC output comes from
 * ExpectedCbc, which XORs a partial final block with the encryption of the current chain value.
 * The last tests pin down the refusal of oversized keys and check that Burn wipes the whole core
 * object.
 */
#include "storage/ciphers/Cast128.h"

#include <crypto++/cast.h>
#include <crypto++/modes.h>

#include "support/CbcReference.h"
#include "support/TestBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace vindera;

namespace {

using testbytes::Bytes;
using testbytes::FromHex;
using testbytes::RandomBytes;
using testbytes::ToHex;
// Block size in bytes: CAST-128 works on 64-bit blocks, so every ECB buffer and the CBC IV are 8
// bytes long.
constexpr std::size_t B = 8;

// One known-answer case as hex text; key length varies, so the bit count passed to Init is derived
// from the decoded key size.
struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// RFC 2144, B.1. The 80- and 40-bit keys run the 12-round variant.
const Vector kRfcVectors[] = {
    {"0123456712345678234567893456789A", "0123456789ABCDEF", "238B4FE5847E44B2"},
    {"01234567123456782345", "0123456789ABCDEF", "EB6A711A2C02271B"},
    {"0123456712", "0123456789ABCDEF", "7AC816D16E9B302E"},
};

class Cast128Vectors : public ::testing::TestWithParam<Vector> {};

TEST_P(Cast128Vectors, EncryptsAndDecrypts) {
    const Vector& v = GetParam();
    const Bytes key = FromHex(v.key), plain = FromHex(v.plain), cipher = FromHex(v.cipher);
    TDCP_cast128 cast;
    // The bit count is 8 times the decoded bytes: 32 hex digits give 16 bytes, so 128 bits, and 10
    // digits give 5 bytes, so 40 bits. No IV is passed because only ECB is used.
    cast.Init(key.data(), static_cast<int>(key.size() * 8), nullptr);

    Bytes out(B);
    cast.EncryptECB(plain.data(), out.data());
    EXPECT_EQ(ToHex(out), ToHex(cipher));
    cast.DecryptECB(cipher.data(), out.data());
    EXPECT_EQ(ToHex(out), ToHex(plain));

    // In-place calls alias source and destination, so these pass only if the block is fully read
    // before the output overwrites it.
    Bytes buf = plain;
    cast.EncryptECB(buf.data(), buf.data());
    EXPECT_EQ(ToHex(buf), ToHex(cipher));
    cast.DecryptECB(buf.data(), buf.data());
    EXPECT_EQ(ToHex(buf), ToHex(plain));
}

// Runs EncryptsAndDecrypts once for each entry of kRfcVectors.
INSTANTIATE_TEST_SUITE_P(Rfc2144, Cast128Vectors, ::testing::ValuesIn(kRfcVectors));

// RFC 2144, B.2: a million rounds of keys made from ciphertext, which runs the
// key schedule over two million keys.
TEST(Cast128Maintenance, MillionIterations) {
    // a and b start as the same 16-byte key; each then serves in turn as a key and as two 8-byte
    // data blocks.
    Bytes a = FromHex("0123456712345678234567893456789A"), b = a;
    Cast128Core ka, kb;
    // Each iteration encrypts a's two halves under key b, then b's halves under the new a, so
    // every key schedule depends on the previous output: 1,000,000 iterations times 2 SetKey
    // calls.
    for (int i = 0; i < 1000000; ++i) {
        kb.SetKey(b.data(), 16);
        kb.Encrypt(a.data(), a.data());
        kb.Encrypt(a.data() + 8, a.data() + 8);
        ka.SetKey(a.data(), 16);
        ka.Encrypt(b.data(), b.data());
        ka.Encrypt(b.data() + 8, b.data() + 8);
    }
    EXPECT_EQ(ToHex(a), "EEA9D0A249FD3BA6B3436FB89D6DCA92");
    EXPECT_EQ(ToHex(b), "B2C95EB00C31AD7180AC05B8E83D696E");
}

// Every key length, around the 80-bit round-count switch in particular.
// Crypto++ wants at least 5 bytes; zero-padding shorter keys to 5 is the
// same key for CAST-128.
TEST(Cast128AgainstCryptoPP, EcbOnRandomKeysOfEveryLength) {
    // Fixed seed, so a failing key can be reproduced; SCOPED_TRACE prints the key on failure.
    std::mt19937 rng(20240611);
    for (std::size_t keyBytes = 1; keyBytes <= 16; ++keyBytes) {
        // 15 shorter lengths at 32 keys each plus 256 full-length keys makes 736 keys, each
        // checked on 16 random blocks.
        const int keys = (keyBytes == 16) ? 256 : 32;
        for (int k = 0; k < keys; ++k) {
            const Bytes key = RandomBytes(rng, keyBytes);
            SCOPED_TRACE("key " + ToHex(key));
            Bytes refKey = key;
            // Pads only the reference key: a 3-byte key becomes 3 bytes plus 2 zeros for Crypto++,
            // while TDCP_cast128 still gets 24 bits.
            refKey.resize(std::max<std::size_t>(keyBytes, 5), 0);
            TDCP_cast128 cast;
            cast.Init(key.data(), static_cast<int>(keyBytes * 8), nullptr);
            CryptoPP::CAST128::Encryption refEnc(refKey.data(), refKey.size());
            CryptoPP::CAST128::Decryption refDec(refKey.data(), refKey.size());
            for (int n = 0; n < 16; ++n) {
                const Bytes block = RandomBytes(rng, B);
                Bytes ours(B), ref(B);
                cast.EncryptECB(block.data(), ours.data());
                refEnc.ProcessBlock(block.data(), ref.data());
                ASSERT_EQ(ToHex(ours), ToHex(ref));
                // Decrypts the random block itself rather than the ciphertext, so the decrypt
                // direction is compared independently of encryption.
                cast.DecryptECB(block.data(), ours.data());
                refDec.ProcessBlock(block.data(), ref.data());
                ASSERT_EQ(ToHex(ours), ToHex(ref));
            }
        }
    }
}

// Expected CBC results are built from Crypto++: CBC_Mode for the whole blocks,
// its ECB for the tail, which is XORed with E(chain) in both directions.
class Cast128Cbc : public ::testing::Test {
protected:
    // Seed 7 gives every test in the fixture the same 16-byte key and 8-byte IV.
    void SetUp() override {
        std::mt19937 rng(7);
        key = RandomBytes(rng, 16);
        iv = RandomBytes(rng, B);
    }

    // chain: value going into the data; returns the expected output.
    Bytes Expected(const Bytes& in, Bytes chain, bool encrypt) {
        // chain is taken by value, so the caller's iv stays unchanged whatever ExpectedCbc does
        // with it.
        return ExpectedCbc<CryptoPP::CAST128>(key, chain, in, encrypt);
    }

    Bytes key, iv;
};

TEST_F(Cast128Cbc, MatchesCryptoPPForAllLengths) {
    std::mt19937 rng(99);
    // Covers empty input, tail-only lengths 1 and 7, exactly one block, one block plus a tail, and
    // larger sizes; 1001 is 125 blocks plus a 1-byte tail.
    for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 16u, 64u, 1001u, 4096u}) {
        SCOPED_TRACE("length " + std::to_string(n));
        const Bytes data = RandomBytes(rng, n);
        TDCP_cast128 cast;
        cast.Init(key.data(), 128, iv.data());

        Bytes enc(n);
        cast.EncryptCBC(data.data(), enc.data(), n);
        EXPECT_EQ(ToHex(enc), ToHex(Expected(data, iv, true)));

        // Decrypting arbitrary bytes pins the decrypt direction on its own.
        cast.Reset();
        Bytes dec(n);
        cast.DecryptCBC(data.data(), dec.data(), n);
        EXPECT_EQ(ToHex(dec), ToHex(Expected(data, iv, false)));

        // In place, and the round trip.
        cast.Reset();
        Bytes buf = data;
        cast.EncryptCBC(buf.data(), buf.data(), n);
        EXPECT_EQ(ToHex(buf), ToHex(enc));
        cast.Reset();
        cast.DecryptCBC(buf.data(), buf.data(), n);
        EXPECT_EQ(ToHex(buf), ToHex(data));
    }
}

// Whole blocks move the chain from call to call; a partial tail does not.
TEST_F(Cast128Cbc, ChainCarriesAcrossCallsAndTailLeavesItAlone) {
    std::mt19937 rng(5);
    // 24 bytes is three whole blocks, 5 bytes is only a partial tail, and 16 bytes is two blocks.
    const Bytes a = RandomBytes(rng, 24), tail = RandomBytes(rng, 5), b = RandomBytes(rng, 16);

    for (bool encrypt : {true, false}) {
        SCOPED_TRACE(encrypt ? "encrypt" : "decrypt");
        TDCP_cast128 cast;
        cast.Init(key.data(), 128, iv.data());
        auto run = [&](const Bytes& in) {
            Bytes out(in.size());
            if (encrypt)
                cast.EncryptCBC(in.data(), out.data(), in.size());
            else
                cast.DecryptCBC(in.data(), out.data(), in.size());
            return out;
        };
        // The three calls run in this order on one object, so the tail and b both see the chain
        // that a left behind.
        const Bytes outA = run(a), outTail = run(tail), outB = run(b);

        // After a, the chain is its last ciphertext block: the output when encrypting and the
        // input when decrypting. Both tail and b are expected from it, so the tail call must not
        // advance the chain.
        const Bytes lastCipherOfA =
            encrypt ? Bytes(outA.end() - B, outA.end()) : Bytes(a.end() - B, a.end());
        EXPECT_EQ(ToHex(outA), ToHex(Expected(a, iv, encrypt)));
        EXPECT_EQ(ToHex(outTail), ToHex(Expected(tail, lastCipherOfA, encrypt)));
        EXPECT_EQ(ToHex(outB), ToHex(Expected(b, lastCipherOfA, encrypt)));
    }
}

// 136 bits is one byte over the 128-bit maximum. Init must throw EDCP_error with this exact
// message, and the same object must still accept a 128-bit key afterwards.
TEST(Cast128Interface, RefusesKeysOverOneHundredTwentyEightBits) {
    const Bytes key(32, 0x11);
    TDCP_cast128 cast;
    try {
        cast.Init(key.data(), 136, nullptr);
        ADD_FAILURE() << "136-bit key accepted";
    } catch (const EDCP_error& e) {
        EXPECT_EQ(e.Message().toStdString(), "Cast128: Invalid key size - 136");
    }
    EXPECT_NO_THROW(cast.Init(key.data(), 128, nullptr));
}

TEST(Cast128Core, BurnOverwritesWholeScheduleWithFF) {
    for (std::size_t keyBytes : {5u, 16u}) {
        Cast128Core core;
        const Bytes key(keyBytes, 0x3C);
        core.SetKey(key.data(), key.size());
        core.Burn();
        // Reads the raw object bytes, so every byte of Cast128Core must be 0xFF after Burn. A
        // 5-byte key (12-round variant) and a 16-byte key are both tried.
        const auto* p = reinterpret_cast<const std::uint8_t*>(&core);
        EXPECT_TRUE(std::all_of(p, p + sizeof(core), [](std::uint8_t b) { return b == 0xFF; }))
            << keyBytes << "-byte key";
    }
}

} // namespace
