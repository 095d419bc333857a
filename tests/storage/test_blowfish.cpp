/*
 * Checks TDCP_blowfish against published Blowfish vectors and against Crypto++, and pins down the
 * rules of its interface. Parameterised tests run each vector through ECB encrypt and decrypt,
 * both into a separate buffer and in place. The CBC tests compare whole runs, partial tails and
 * the chain carried between calls with results rebuilt from Crypto++. A TDCP_blowfish must get
 * Init before any cipher call. Reset returns its chain to the starting IV, and Burn puts it back
 * in the uninitialised state, which the interface tests observe through the text of the EDCP_error
 * it throws.
 */
#include "storage/ciphers/Blowfish.h"

#include <crypto++/blowfish.h>
#include <crypto++/modes.h>

#include "support/CbcReference.h"
#include "support/TestBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace vindera;

namespace {

using testbytes::Bytes;
using testbytes::FromHex;
using testbytes::RandomBytes;
using testbytes::ToHex;
using testbytes::Xor;
// The Blowfish block size in bytes; every ECB call and every whole CBC step in these tests works
// on this many bytes.
constexpr std::size_t B = 8;

// One known-answer case. All three fields are hex text decoded with FromHex, so the key length in
// bytes is half the string length: "F0E1" gives a 2-byte, 16-bit key.
struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Eric Young's Blowfish test set: 8-byte keys.
const Vector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// The same set's key-length series: prefixes of one 24-byte key, 1..24 bytes,
// which covers keys shorter than a word and keys that do not divide 72.
const Vector kKeyLengthVectors[] = {
    {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
    {"F0E1", "FEDCBA9876543210", "E91D21C1D961A6D6"},
    {"F0E1D2", "FEDCBA9876543210", "E9C2B70A1BC65CF3"},
    {"F0E1D2C3", "FEDCBA9876543210", "BE1E639408640F05"},
    {"F0E1D2C3B4", "FEDCBA9876543210", "B39E44481BDB1E6E"},
    {"F0E1D2C3B4A5", "FEDCBA9876543210", "9457AA83B1928C0D"},
    {"F0E1D2C3B4A596", "FEDCBA9876543210", "8BB77032F960629D"},
    {"F0E1D2C3B4A59687", "FEDCBA9876543210", "E87A244E2CC85E82"},
    {"F0E1D2C3B4A5968778", "FEDCBA9876543210", "15750E7A4F4EC577"},
    {"F0E1D2C3B4A596877869", "FEDCBA9876543210", "122BA70B3AB64AE0"},
    {"F0E1D2C3B4A5968778695A", "FEDCBA9876543210", "3A833C9AFFC537F6"},
    {"F0E1D2C3B4A5968778695A4B", "FEDCBA9876543210", "9409DA87A90F6BF2"},
    {"F0E1D2C3B4A5968778695A4B3C", "FEDCBA9876543210", "884F80625060B8B4"},
    {"F0E1D2C3B4A5968778695A4B3C2D", "FEDCBA9876543210", "1F85031C19E11968"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E", "FEDCBA9876543210", "79D9373A714CA34F"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210", "93142887EE3BE15C"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F00", "FEDCBA9876543210", "03429E838CE2D14B"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011", "FEDCBA9876543210", "A4299E27469FF67B"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F001122", "FEDCBA9876543210", "AFD5AED1C1BC96A8"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F00112233", "FEDCBA9876543210", "10851C0E3858DA9F"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344", "FEDCBA9876543210", "E6F51ED79B9DB21F"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F001122334455", "FEDCBA9876543210", "64A6E14AFD36B46F"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F00112233445566", "FEDCBA9876543210", "80C7D7D45A5479AD"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
};

// Both vector tables go through this one fixture, so every case runs the same checks whatever its
// key length.
class BlowfishVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(BlowfishVectors, EncryptsAndDecrypts) {
    const Vector& v = GetParam();
    const Bytes key = FromHex(v.key), plain = FromHex(v.plain), cipher = FromHex(v.cipher);
    TDCP_blowfish bf;
    // Init takes the key length in bits, hence size times 8 (an 8-byte key gives 64); a null IV is
    // passed because only ECB is used here.
    bf.Init(key.data(), static_cast<int>(key.size() * 8), nullptr);

    Bytes out(B);
    bf.EncryptECB(plain.data(), out.data());
    EXPECT_EQ(ToHex(out), ToHex(cipher));
    // out is reused here, and decrypting the known ciphertext must still give the plaintext, so
    // this checks decryption on its own rather than as the undoing of the call above.
    bf.DecryptECB(cipher.data(), out.data());
    EXPECT_EQ(ToHex(out), ToHex(plain));

    // In place, both ways.
    Bytes buf = plain;
    // Input and output are the same pointer, so the cipher must read the whole block before
    // writing any of it.
    bf.EncryptECB(buf.data(), buf.data());
    EXPECT_EQ(ToHex(buf), ToHex(cipher));
    bf.DecryptECB(buf.data(), buf.data());
    EXPECT_EQ(ToHex(buf), ToHex(plain));
}

// Two named instantiations, so a failure report shows which table the failing case came from.
INSTANTIATE_TEST_SUITE_P(EightByteKeys, BlowfishVectors, ::testing::ValuesIn(kEcbVectors));
INSTANTIATE_TEST_SUITE_P(KeyLengths, BlowfishVectors, ::testing::ValuesIn(kKeyLengthVectors));

// The same set's CBC vector; its 29-byte text is zero-padded to whole blocks there.
TEST(BlowfishPublishedCbc, MatchesVector) {
    const Bytes key = FromHex("0123456789ABCDEFF0E1D2C3B4A59687");
    const Bytes iv = FromHex("FEDCBA9876543210");
    // The text is 29 bytes; resize pads it with zeros to 32, four whole blocks, to match the
    // 32-byte published ciphertext.
    Bytes plain = FromHex("37363534333231204E6F77206973207468652074696D6520666F722000");
    plain.resize(32, 0);
    const std::string cipher = "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC";

    TDCP_blowfish bf;
    // Unlike the ECB tests, an explicit IV is given here; the 16-byte key gives 128 bits.
    bf.Init(key.data(), static_cast<int>(key.size() * 8), iv.data());
    Bytes out(plain.size());
    bf.EncryptCBC(plain.data(), out.data(), out.size());
    EXPECT_EQ(ToHex(out), cipher);

    // After EncryptCBC the chain holds the last ciphertext block, so without Reset decryption
    // would start from that block instead of the IV.
    bf.Reset();
    Bytes back(out.size());
    bf.DecryptCBC(out.data(), back.data(), back.size());
    EXPECT_EQ(ToHex(back), ToHex(plain));
}

// Crypto++ accepts 4..56 byte keys; shorter ones are covered by the key-length vectors.
TEST(BlowfishAgainstCryptoPP, EcbOnRandomKeysAndBlocks) {
    // A fixed seed draws the same keys and blocks on every run, so a failure can be repeated;
    // SCOPED_TRACE names the failing key.
    std::mt19937 rng(20240611);
    // Covers Crypto++'s bounds of 4 and 56 bytes (56 bytes is 448 bits), and 5 and 55, which are
    // not whole 32-bit words.
    for (std::size_t keyBytes : {32u, 4u, 5u, 16u, 55u, 56u}) {
        for (int k = 0; k < 8; ++k) {
            const Bytes key = RandomBytes(rng, keyBytes);
            SCOPED_TRACE("key " + ToHex(key));
            TDCP_blowfish bf;
            bf.Init(key.data(), static_cast<int>(keyBytes * 8), nullptr);
            CryptoPP::Blowfish::Encryption refEnc(key.data(), key.size());
            CryptoPP::Blowfish::Decryption refDec(key.data(), key.size());
            for (int n = 0; n < 32; ++n) {
                const Bytes block = RandomBytes(rng, B);
                Bytes ours(B), ref(B);
                bf.EncryptECB(block.data(), ours.data());
                refEnc.ProcessBlock(block.data(), ref.data());
                ASSERT_EQ(ToHex(ours), ToHex(ref));
                // Decrypting random blocks rather than the ciphertext checks the decrypt direction
                // against the reference directly.
                bf.DecryptECB(block.data(), ours.data());
                refDec.ProcessBlock(block.data(), ref.data());
                ASSERT_EQ(ToHex(ours), ToHex(ref));
            }
        }
    }
}

// Expected CBC results are built from Crypto++: CBC_Mode for the whole blocks,
// its ECB for the tail, which is XORed with E(chain) in both directions.
class BlowfishCbc : public ::testing::Test {
protected:
    // Key and IV come from a fixed seed, so every test of this fixture sees the same 32-byte key
    // and block-sized IV.
    void SetUp() override {
        std::mt19937 rng(7);
        key = RandomBytes(rng, 32);
        iv = RandomBytes(rng, B);
    }

    // chain: value going into the data; returns the expected output.
    Bytes Expected(const Bytes& in, Bytes chain, bool encrypt) {
        return ExpectedCbc<CryptoPP::Blowfish>(key, chain, in, encrypt);
    }

    Bytes key, iv;
};

TEST_F(BlowfishCbc, MatchesCryptoPPForAllLengths) {
    std::mt19937 rng(99);
    // Lengths cover empty input, a tail shorter than one block, exactly one block, one block plus
    // one byte, and 1001, which is 125 blocks plus a 1-byte tail.
    for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 16u, 64u, 1001u, 4096u}) {
        SCOPED_TRACE("length " + std::to_string(n));
        const Bytes data = RandomBytes(rng, n);
        TDCP_blowfish bf;
        // 256 bits matches the 32-byte key from SetUp; a fresh object per length makes each run
        // start from iv.
        bf.Init(key.data(), 256, iv.data());

        Bytes enc(n);
        bf.EncryptCBC(data.data(), enc.data(), n);
        EXPECT_EQ(ToHex(enc), ToHex(Expected(data, iv, true)));

        // Decrypting arbitrary bytes pins the decrypt direction on its own.
        bf.Reset();
        Bytes dec(n);
        bf.DecryptCBC(data.data(), dec.data(), n);
        EXPECT_EQ(ToHex(dec), ToHex(Expected(data, iv, false)));

        // In place, and the round trip.
        bf.Reset();
        Bytes buf = data;
        // Working in place must give the same bytes as the separate-buffer run above.
        bf.EncryptCBC(buf.data(), buf.data(), n);
        EXPECT_EQ(ToHex(buf), ToHex(enc));
        bf.Reset();
        bf.DecryptCBC(buf.data(), buf.data(), n);
        EXPECT_EQ(ToHex(buf), ToHex(data));
    }
}

// Whole blocks move the chain from call to call; a partial tail does not.
TEST_F(BlowfishCbc, ChainCarriesAcrossCallsAndTailLeavesItAlone) {
    std::mt19937 rng(5);
    // a is three whole blocks, tail is 5 bytes with no whole block, and b is two blocks.
    const Bytes a = RandomBytes(rng, 24), tail = RandomBytes(rng, 5), b = RandomBytes(rng, 16);

    for (bool encrypt : {true, false}) {
        SCOPED_TRACE(encrypt ? "encrypt" : "decrypt");
        TDCP_blowfish bf;
        bf.Init(key.data(), 256, iv.data());
        auto run = [&](const Bytes& in) {
            Bytes out(in.size());
            if (encrypt)
                bf.EncryptCBC(in.data(), out.data(), in.size());
            else
                bf.DecryptCBC(in.data(), out.data(), in.size());
            return out;
        };
        // All three calls run on one object in this order, so the tail and b see whatever chain a
        // left behind.
        const Bytes outA = run(a), outTail = run(tail), outB = run(b);

        // In both directions the chain after a is its last ciphertext block: the last 8 output
        // bytes on encrypt, the last 8 input bytes on decrypt.
        const Bytes lastCipherOfA =
            encrypt ? Bytes(outA.end() - B, outA.end()) : Bytes(a.end() - B, a.end());
        EXPECT_EQ(ToHex(outA), ToHex(Expected(a, iv, encrypt)));
        EXPECT_EQ(ToHex(outTail), ToHex(Expected(tail, lastCipherOfA, encrypt)));
        // b is expected against the same chain as the tail, which shows that the 5-byte tail did
        // not move it.
        EXPECT_EQ(ToHex(outB), ToHex(Expected(b, lastCipherOfA, encrypt)));
    }
}

// The interface's shared behaviour, seen through Blowfish.
class BlowfishInterface : public ::testing::Test {
protected:
    // Returns the text of any EDCP_error thrown by call, or a fixed marker if nothing is thrown,
    // so one string comparison covers both outcomes; other exception types pass through.
    static std::string Message(const std::function<void()>& call) {
        try {
            call();
        } catch (const EDCP_error& e) {
            return e.Message().toStdString();
        }
        return "(no EDCP_error)";
    }

    // 32 bytes, used as a 256-bit key throughout this fixture.
    const Bytes key = FromHex("00112233445566778899AABBCCDDEEFF0123456789ABCDEF0F1E2D3C4B5A6978");
    TDCP_blowfish bf;
};

TEST_F(BlowfishInterface, InitRefusesInvalidKeySizes) {
    // 64 bytes is more than the largest size tried, 456 bits or 57 bytes, so Init never reads past
    // this buffer.
    const Bytes big(64, 0x5A);
    // Rejected are zero, a negative value, 12 (not a multiple of 8) and 456, one byte above 448;
    // the message repeats the bit count as passed, e.g. "-8", and the object stays uninitialised.
    for (int bits : {0, -8, 12, 456}) {
        EXPECT_EQ(Message([&] { bf.Init(big.data(), bits, nullptr); }),
                  "Blowfish: Invalid key size - " + std::to_string(bits));
        EXPECT_FALSE(bf.Initialized());
    }
    // The edges themselves are fine.
    for (int bits : {8, 448}) {
        EXPECT_EQ(Message([&] { bf.Init(big.data(), bits, nullptr); }), "(no EDCP_error)");
        EXPECT_TRUE(bf.Initialized());
    }
}

TEST_F(BlowfishInterface, RefusesUseBeforeInitAndAfterBurn) {
    std::uint8_t buf[16] = {};
    // Each entry pairs a name for the trace with a call on bf, so the same list is checked in all
    // three states.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"EncryptECB", [&] { bf.EncryptECB(buf, buf); }},
        {"DecryptECB", [&] { bf.DecryptECB(buf, buf); }},
        {"EncryptCBC", [&] { bf.EncryptCBC(buf, buf, sizeof(buf)); }},
        {"DecryptCBC", [&] { bf.DecryptCBC(buf, buf, sizeof(buf)); }},
        {"Reset", [&] { bf.Reset(); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        // Before Init every call, Reset included, must throw with this same message.
        EXPECT_EQ(Message(call), "Blowfish: Not initialized");
    }
    bf.Init(key.data(), 256, nullptr);
    for (const auto& [name, call] : calls)
        EXPECT_EQ(Message(call), "(no EDCP_error)") << name;
    // Burn must clear Initialized, after which every call throws again as before Init.
    bf.Burn();
    EXPECT_FALSE(bf.Initialized());
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Message(call), "Blowfish: Not initialized");
    }
}

TEST_F(BlowfishInterface, DefaultIvIsEncryptionOfAllOnes) {
    CryptoPP::Blowfish::Encryption ref(key.data(), key.size());
    Bytes iv0(B, 0xFF);
    // IV0 is the all-ones block encrypted under the key, computed in place.
    ref.ProcessBlock(iv0.data());
    Bytes expected = iv0; // CBC of a zero block is E(0 ^ IV0)
    ref.ProcessBlock(expected.data());

    bf.Init(key.data(), 256, nullptr);
    Bytes out(B, 0);
    // A zero block encrypted in place gives E(0 XOR IV0) = E(IV0), which shows that a null IV in
    // Init selects IV0.
    bf.EncryptCBC(out.data(), out.data(), B);
    EXPECT_EQ(ToHex(out), ToHex(expected));
}

TEST_F(BlowfishInterface, ResetReturnsChainToIv0) {
    // The empty entry stands for the default IV and is turned into nullptr at Init.
    const Bytes ivs[] = {FromHex("0102030405060708"), Bytes()};
    const Bytes block = FromHex("A5A5A5A5A5A5A5A5");
    for (const Bytes& iv : ivs) {
        SCOPED_TRACE(iv.empty() ? "default IV" : "explicit IV");
        bf.Init(key.data(), 256, iv.empty() ? nullptr : iv.data());
        Bytes first(B), second(B), again(B);
        bf.EncryptCBC(block.data(), first.data(), B);
        bf.EncryptCBC(block.data(), second.data(), B);
        // The same plaintext gives different ciphertext the second time because it is chained to
        // the first ciphertext block.
        EXPECT_NE(ToHex(first), ToHex(second)); // the chain moved on
        bf.Reset();
        bf.EncryptCBC(block.data(), again.data(), B);
        EXPECT_EQ(ToHex(again), ToHex(first));

        // Decrypt side too: after Reset the first block decrypts against IV0 again.
        bf.Reset();
        Bytes plain(B);
        // Right after Reset the first ciphertext decrypts back to block, so decryption also
        // restarts from the initial IV.
        bf.DecryptCBC(first.data(), plain.data(), B);
        EXPECT_EQ(ToHex(plain), ToHex(block));
    }
}

TEST(BlowfishCore, BurnOverwritesWholeScheduleWithFF) {
    BlowfishCore core;
    const Bytes key(32, 0x3C);
    core.SetKey(key.data(), key.size());
    core.Burn();
    // Reads the object's raw bytes: the test passes only if every byte of the object, padding
    // included, is 0xFF after Burn, so a field Burn does not overwrite makes it fail.
    const auto* p = reinterpret_cast<const std::uint8_t*>(&core);
    EXPECT_TRUE(std::all_of(p, p + sizeof(core), [](std::uint8_t b) { return b == 0xFF; }));
}

} // namespace
