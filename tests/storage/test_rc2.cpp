/*
 * Tests the RC2 cipher class TDCP_rc2 against the RFC 2268 vectors and against Crypto++ RC2 at
 * 1024 effective bits, in ECB and in CBC, and also tests its key-size limits and Burn. The class
 * itself never takes an effective key length. A 128-byte key passes straight into its schedule,
 * except that byte 0 goes through PITABLE. So a published vector at any effective length is
 * reached by expanding the key here with the RFC's rule and a local PITABLE, and then undoing that
 * one substitution. The CBC tests build their expectations with ExpectedCbc and hand it a chain
 * buffer by reference, so two consecutive calls continue one stream.
 */
#include "storage/ciphers/Rc2.h"

#include "support/CbcReference.h"
#include "support/TestBytes.h"
#include <crypto++/modes.h>
#include <crypto++/rc2.h>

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
// One RC2 block is 8 bytes. KeySizeLimits checks that BlockSize() reports this as 64 bits.
constexpr std::size_t B = 8;

// --- Published vectors -------------------------------------------------------

// RFC 2268's own table, kept apart from the cipher's copy so a typo in either
// shows up against the published vectors.
constexpr std::uint8_t kRfcPiTable[256] = {
    0xd9, 0x78, 0xf9, 0xc4, 0x19, 0xdd, 0xb5, 0xed, 0x28, 0xe9, 0xfd, 0x79, 0x4a, 0xa0, 0xd8, 0x9d,
    0xc6, 0x7e, 0x37, 0x83, 0x2b, 0x76, 0x53, 0x8e, 0x62, 0x4c, 0x64, 0x88, 0x44, 0x8b, 0xfb, 0xa2,
    0x17, 0x9a, 0x59, 0xf5, 0x87, 0xb3, 0x4f, 0x13, 0x61, 0x45, 0x6d, 0x8d, 0x09, 0x81, 0x7d, 0x32,
    0xbd, 0x8f, 0x40, 0xeb, 0x86, 0xb7, 0x7b, 0x0b, 0xf0, 0x95, 0x21, 0x22, 0x5c, 0x6b, 0x4e, 0x82,
    0x54, 0xd6, 0x65, 0x93, 0xce, 0x60, 0xb2, 0x1c, 0x73, 0x56, 0xc0, 0x14, 0xa7, 0x8c, 0xf1, 0xdc,
    0x12, 0x75, 0xca, 0x1f, 0x3b, 0xbe, 0xe4, 0xd1, 0x42, 0x3d, 0xd4, 0x30, 0xa3, 0x3c, 0xb6, 0x26,
    0x6f, 0xbf, 0x0e, 0xda, 0x46, 0x69, 0x07, 0x57, 0x27, 0xf2, 0x1d, 0x9b, 0xbc, 0x94, 0x43, 0x03,
    0xf8, 0x11, 0xc7, 0xf6, 0x90, 0xef, 0x3e, 0xe7, 0x06, 0xc3, 0xd5, 0x2f, 0xc8, 0x66, 0x1e, 0xd7,
    0x08, 0xe8, 0xea, 0xde, 0x80, 0x52, 0xee, 0xf7, 0x84, 0xaa, 0x72, 0xac, 0x35, 0x4d, 0x6a, 0x2a,
    0x96, 0x1a, 0xd2, 0x71, 0x5a, 0x15, 0x49, 0x74, 0x4b, 0x9f, 0xd0, 0x5e, 0x04, 0x18, 0xa4, 0xec,
    0xc2, 0xe0, 0x41, 0x6e, 0x0f, 0x51, 0xcb, 0xcc, 0x24, 0x91, 0xaf, 0x50, 0xa1, 0xf4, 0x70, 0x39,
    0x99, 0x7c, 0x3a, 0x85, 0x23, 0xb8, 0xb4, 0x7a, 0xfc, 0x02, 0x36, 0x5b, 0x25, 0x55, 0x97, 0x31,
    0x2d, 0x5d, 0xfa, 0x98, 0xe3, 0x8a, 0x92, 0xae, 0x05, 0xdf, 0x29, 0x10, 0x67, 0x6c, 0xba, 0xc9,
    0xd3, 0x00, 0xe6, 0xcf, 0xe1, 0x9e, 0xa8, 0x2c, 0x63, 0x16, 0x01, 0x3f, 0x58, 0xe2, 0x89, 0xa9,
    0x0d, 0x38, 0x34, 0x1b, 0xab, 0x33, 0xff, 0xb0, 0xbb, 0x48, 0x0c, 0x5f, 0xb9, 0xb1, 0xcd, 0x2e,
    0xc5, 0xf3, 0xdb, 0x47, 0xe5, 0xa5, 0x9c, 0x77, 0x0a, 0xa6, 0x20, 0x68, 0xfe, 0x7f, 0xc1, 0xad,
};

// RFC 2268 key expansion for any effective key length t1.
Bytes RfcExpandedKey(const Bytes& key, int t1) {
    // L is the RFC's 128-byte expansion buffer, and the key fills its front. The key must be 1 to
    // 128 bytes long, because the copy writes it into L as is.
    Bytes L(128);
    std::copy(key.begin(), key.end(), L.begin());
    const std::size_t t = key.size();
    // Forward pass: each new byte is PITABLE applied to the sum of the previous byte and the byte
    // t places back. The uint8_t cast makes the sum wrap mod 256. With a 1-byte key, L[1] =
    // PITABLE[2 * L[0] mod 256].
    for (std::size_t i = t; i < 128; ++i)
        L[i] = kRfcPiTable[std::uint8_t(L[i - 1] + L[i - t])];
    // t8 is the number of bytes that hold t1 effective bits, rounded up. For t1 = 63 it is 8, for
    // 129 it is 17, and for 1024 it is 128.
    const int t8 = (t1 + 7) / 8;
    // The shift is the count of effective bits in the top byte, and 255 % 2^k yields a mask of k
    // low bits. For t1 = 63, k = 8 + 63 - 64 = 7 and tm = 127. For t1 = 64 or 1024, k = 8 and tm =
    // 255, which keeps the whole byte.
    const int tm = 255 % (1 << (8 + t1 - 8 * t8));
    // For t1 = 1024 this index is L[0], and the only change to the forward expansion is the
    // substitution of byte 0.
    L[128 - t8] = kRfcPiTable[L[128 - t8] & tm];
    // Backward pass down to byte 0. When t8 = 128 the loop starts at -1 and never runs, which is
    // why a 1024-bit expansion differs from the forward pass only in byte 0.
    for (int i = 127 - t8; i >= 0; --i)
        L[i] = kRfcPiTable[L[i + 1] ^ L[i + t8]];
    return L;
}

// A 128-byte key is used as is except that byte 0 goes through PITABLE, so
// undoing that on an RFC-expanded key makes our cipher run exactly the
// schedule of any effective key length.
Bytes KeyGivingSchedule(const Bytes& expanded) {
    // The other 127 bytes pass through the cipher unchanged, so only byte 0 needs its preimage.
    Bytes key = expanded;
    // Searches all 256 inputs for the value that PITABLE maps to expanded[0]. The cipher's own
    // substitution of byte 0 then restores the RFC byte.
    for (int v = 0; v < 256; ++v)
        if (kRfcPiTable[v] == expanded[0])
            key[0] = std::uint8_t(v);
    return key;
}

// One row of RFC 2268 section 5. effectiveBits is the t1 given to RfcExpandedKey, and the other
// fields are hex in byte order.
struct RfcVector {
    int effectiveBits;
    const char* key;
    const char* plain;
    const char* cipher;
};

// RFC 2268 section 5.
const RfcVector kRfc2268[] = {
    {63, "0000000000000000", "0000000000000000", "ebb773f993278eff"},
    {64, "ffffffffffffffff", "ffffffffffffffff", "278b27e42e2f0d49"},
    {64, "3000000000000000", "1000000000000001", "30649edf9be7d2c2"},
    {64, "88", "0000000000000000", "61a8a244adacccf0"},
    {64, "88bca90e90875a", "0000000000000000", "6ccf4308974c267f"},
    {64, "88bca90e90875a7f0f79c384627bafb2", "0000000000000000", "1a807d272bbe5db1"},
    {128, "88bca90e90875a7f0f79c384627bafb2", "0000000000000000", "2269552ab0f85ca6"},
    {129, "88bca90e90875a7f0f79c384627bafb216f80a6f85920584c42fceb0be255daf1e", "0000000000000000",
     "5b78d3a43dfff1f1"},
};

// Parameterised over the rows of kRfc2268, one test instance per row.
class Rc2Rfc2268 : public ::testing::TestWithParam<RfcVector> {};

TEST_P(Rc2Rfc2268, EncryptsAndDecryptsThePublishedVector) {
    const RfcVector& v = GetParam();
    // The key handed to the cipher is always 128 bytes, so Init gets 1024 bits whatever the row's
    // effective length is. The 63- and 129-bit rows are reachable only through this rebuilt key.
    const Bytes key = KeyGivingSchedule(RfcExpandedKey(FromHex(v.key), v.effectiveBits));
    TDCP_rc2 rc2;
    rc2.Init(key.data(), int(key.size() * 8), nullptr);
    Bytes out(B);
    // FromHex's temporary lives until the end of the full expression, so the pointer stays valid
    // for the call.
    rc2.EncryptECB(FromHex(v.plain).data(), out.data());
    EXPECT_EQ(out, FromHex(v.cipher));
    // Decryption is checked on the published ciphertext, not on this run's output, and out is
    // reused as the buffer.
    rc2.DecryptECB(FromHex(v.cipher).data(), out.data());
    EXPECT_EQ(out, FromHex(v.plain));
}

INSTANTIATE_TEST_SUITE_P(Published, Rc2Rfc2268, ::testing::ValuesIn(kRfc2268));

// RFC 2268 publishes no vector at 1024 effective bits; the expansion above,
// checked by those vectors, pins our rule at that length for every key size.
TEST(Rc2, KeyScheduleIsRfc2268WithEffectiveLength1024) {
    // A fixed seed gives the same keys and blocks on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    // The sizes run from 1 byte, where the forward pass adds to a single starting byte, to 127 and
    // 128, where it fills one byte or none.
    for (std::size_t bytes : {1, 8, 16, 32, 64, 127, 128}) {
        const Bytes key = RandomBytes(rng, bytes);
        const Bytes equivalent = KeyGivingSchedule(RfcExpandedKey(key, 1024));
        TDCP_rc2 direct, viaRfc;
        // The first instance gets the raw key at its own length. The second gets the RFC 1024-bit
        // expansion with byte 0 undone, so equal output shows that the class expands short keys by
        // that rule.
        direct.Init(key.data(), int(bytes * 8), nullptr);
        viaRfc.Init(equivalent.data(), 1024, nullptr);
        const Bytes block = RandomBytes(rng, B);
        Bytes a(B), b(B);
        direct.EncryptECB(block.data(), a.data());
        viaRfc.EncryptECB(block.data(), b.data());
        EXPECT_EQ(a, b) << bytes << "-byte key";
    }
}

// --- Against Crypto++ --------------------------------------------------------

// Crypto++ RC2 at 1024 effective bits (also its default): the RFC reduction
// then substitutes only byte 0, which is our rule.
struct Reference {
    // Both directions are keyed at 1024 effective bits so that their schedules match TDCP_rc2's.
    explicit Reference(const Bytes& key)
        : enc(key.data(), key.size(), 1024), dec(key.data(), key.size(), 1024) {}

    // Encrypts a single 8-byte block. Callers pass exactly B bytes.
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

    CryptoPP::RC2::Encryption enc;
    CryptoPP::RC2::Decryption dec;
};

// Key sizes reach both limits, 1 and 128 bytes. Each key gets 20 random blocks in each direction.
TEST(Rc2, EcbMatchesCryptoppForEveryKeySize) {
    std::mt19937 rng(11);
    for (std::size_t bytes : {1, 2, 5, 16, 31, 32, 33, 100, 127, 128}) {
        const Bytes key = RandomBytes(rng, bytes);
        Reference ref(key);
        TDCP_rc2 rc2;
        rc2.Init(key.data(), int(bytes * 8), nullptr);
        for (int i = 0; i < 20; ++i) {
            const Bytes block = RandomBytes(rng, B);
            Bytes out(B);
            rc2.EncryptECB(block.data(), out.data());
            EXPECT_EQ(out, ref.Encrypt(block)) << bytes << "-byte key";
            // A random block is decrypted and compared with Crypto++'s decryption of the same
            // block. This checks the inverse on its own, not as a round trip of the line above.
            rc2.DecryptECB(block.data(), out.data());
            EXPECT_EQ(out, ref.Decrypt(block)) << bytes << "-byte key";
        }
    }
}

// CBC with a partial last block: the whole blocks chain as usual, the last
// N mod 8 bytes are XORed with E(chain) in both directions, and the chain
// stays at the last whole ciphertext block for the next call.
class Rc2Cbc : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        // The seed comes from the length under test, so each parameter gets its own data and every
        // run repeats it.
        std::mt19937 rng(unsigned(100 + GetParam()));
        key = RandomBytes(rng, 32);
        iv = RandomBytes(rng, B);
        plain = RandomBytes(rng, GetParam());
        // next is three whole blocks, encrypted by a second call to show where the first call left
        // the chain.
        next = RandomBytes(rng, 3 * B);
    }

    // chain is taken by reference, so the next call starts where this one ended. 1024 is the
    // effective key length given to Crypto++.
    Bytes Expected(Bytes& chain, const Bytes& in, bool encrypt) const {
        return ExpectedCbc<CryptoPP::RC2>(key, chain, in, encrypt, 1024);
    }

    Bytes key, iv, plain, next;
};

TEST_P(Rc2Cbc, MatchesCryptoppIncludingThePartialBlockRule) {
    Bytes chain = iv;
    // expectedNext is computed from the chain as left by the plain call, in the same way as the
    // single TDCP_rc2 instance that is kept across two EncryptCBC calls.
    const Bytes expectedCipher = Expected(chain, plain, true);
    const Bytes expectedNext = Expected(chain, next, true);

    TDCP_rc2 rc2;
    // 256 bits is the whole 32-byte key.
    rc2.Init(key.data(), 256, iv.data());
    Bytes cipher(plain.size()), cipherNext(next.size());
    rc2.EncryptCBC(plain.data(), cipher.data(), plain.size());
    rc2.EncryptCBC(next.data(), cipherNext.data(), next.size());
    EXPECT_EQ(cipher, expectedCipher);
    EXPECT_EQ(cipherNext, expectedNext) << "chain after the first call";

    // The reference is rewound to the IV and decrypts the expected ciphertext, to confirm that the
    // partial-block rule is its own inverse in the helper too.
    chain = iv;
    EXPECT_EQ(Expected(chain, cipher, false), plain);

    // Reset is relied on to return the chain to the IV given at Init, so decryption starts from
    // the same point that encryption did.
    rc2.Reset();
    Bytes back(cipher.size()), backNext(cipherNext.size());
    rc2.DecryptCBC(cipher.data(), back.data(), cipher.size());
    rc2.DecryptCBC(cipherNext.data(), backNext.data(), cipherNext.size());
    EXPECT_EQ(back, plain);
    EXPECT_EQ(backNext, next) << "chain after the first call";
}

// The expected bytes come from separate input and output buffers. The buffer is then used as both
// source and destination.
TEST_P(Rc2Cbc, WorksInPlace) {
    TDCP_rc2 rc2;
    rc2.Init(key.data(), 256, iv.data());
    Bytes expected(plain.size());
    rc2.EncryptCBC(plain.data(), expected.data(), plain.size());

    Bytes buffer = plain;
    rc2.Reset();
    rc2.EncryptCBC(buffer.data(), buffer.data(), buffer.size());
    EXPECT_EQ(buffer, expected);
    rc2.Reset();
    rc2.DecryptCBC(buffer.data(), buffer.data(), buffer.size());
    EXPECT_EQ(buffer, plain);
}

// Lengths cover empty input, partial-only input (1 and 7 bytes), exactly one block, one block plus
// a byte, and 1001 bytes, which is 125 blocks plus 1 byte.
INSTANTIATE_TEST_SUITE_P(Lengths, Rc2Cbc,
                         ::testing::Values(0, 1, B - 1, B, B + 1, 2 * B, 64, 1001, 4096));

// The program never passes an IV: the chain then starts at E(FF..FF).
TEST(Rc2, MissingIvMeansEncryptedOnesBlock) {
    std::mt19937 rng(5);
    const Bytes key = RandomBytes(rng, 32);
    const Bytes data = RandomBytes(rng, 5 * B + 3);
    Reference ref(key);
    // iv0 is E_K(FF..FF) as computed by Crypto++, which is independent of the class under test.
    const Bytes iv0 = ref.Encrypt(Bytes(B, 0xFF));

    TDCP_rc2 implicit, explicitIv;
    // With a null IV the class must start its chain at E_K(FF..FF), so both instances give the
    // same ciphertext.
    implicit.Init(key.data(), 256, nullptr);
    explicitIv.Init(key.data(), 256, iv0.data());
    Bytes a(data.size()), b(data.size());
    implicit.EncryptCBC(data.data(), a.data(), data.size());
    explicitIv.EncryptCBC(data.data(), b.data(), data.size());
    EXPECT_EQ(a, b);
}

// --- Key limits and burning --------------------------------------------------

TEST(Rc2, KeySizeLimits) {
    // The key has 129 bytes, so every accepted length up to 1024 bits reads inside the buffer, and
    // so does the rejected 1032-bit length.
    const Bytes key(129, 0x5A);
    TDCP_rc2 rc2;
    // Both values are in bits: 1024 bits is 128 key bytes, and 64 bits is one 8-byte block.
    EXPECT_EQ(rc2.MaxKeySize(), 1024);
    EXPECT_EQ(rc2.BlockSize(), 64);
    for (int bits : {8, 256, 1024}) {
        EXPECT_NO_THROW(rc2.Init(key.data(), bits, nullptr)) << bits;
        EXPECT_TRUE(rc2.Initialized());
    }
    // 0 is too small, 12 is not a whole number of bytes, and 1032 is 129 bytes, one over the
    // maximum. The message carries the rejected bit count.
    for (int bits : {0, 12, 1032}) {
        try {
            rc2.Init(key.data(), bits, nullptr);
            ADD_FAILURE() << bits << " bits accepted";
        } catch (const EDCP_error& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("RC2: Invalid key size - %1").arg(bits));
        }
    }
}

TEST(Rc2, BurnOverwritesTheWholeScheduleWithFF) {
    // The core is tested on its own. SetKey takes a length in bytes, not in bits as Init does.
    Rc2Core core;
    const Bytes key(32, 0x11);
    core.SetKey(key.data(), key.size());
    core.Burn();
    // Every byte of the object is read through a byte pointer, so padding and any field not reset
    // by Burn would show up.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&core);
    EXPECT_EQ(Bytes(bytes, bytes + sizeof(core)), Bytes(sizeof(core), 0xFF));

    TDCP_rc2 rc2;
    rc2.Init(key.data(), 256, nullptr);
    rc2.Burn();
    // After Burn the wrapper reports that it is not initialised and refuses to encrypt. It throws
    // EDCP_error rather than using a wiped schedule.
    EXPECT_FALSE(rc2.Initialized());
    std::uint8_t block[B] = {};
    try {
        rc2.EncryptECB(block, block);
        ADD_FAILURE() << "burnt cipher still encrypts";
    } catch (const EDCP_error& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("RC2: Not initialized"));
    }
}

} // namespace
