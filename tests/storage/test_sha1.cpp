/*
 * Checks the SHA-1 code, both the one-shot Sha1Digest and the incremental TDCP_sha1 object,
 * against fixed digests and against Crypto++ as an independent reference. Every helper turns a
 * message into a lowercase hex string, so the one-shot call, the Init/Update/Final sequence and
 * Crypto++ can be compared directly. The tests cover every padding length up to three blocks and
 * chunk splits that keep the internal buffer off the block boundary. They also check
 * re-initialisation mid-message and after Final, and the exception thrown when Update, UpdateStr
 * or Final runs on an object that is not initialised.
 */
#include "storage/BlockCipher.h"
#include "storage/Sha1.h"

#include <crypto++/sha.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace vindera;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes each byte as two lowercase hex digits, high nibble first, so 0xA5 becomes "a5" and a
// 20-byte digest becomes 40 characters, the form the expected strings use.
std::string ToHex(const std::uint8_t* p, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

Bytes RandomBytes(std::size_t n, unsigned seed) {
    // A fixed seed gives the same bytes on every run, so a failing length can be reproduced; each
    // generator output keeps only its low byte.
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b)
        x = std::uint8_t(rng());
    return b;
}

std::string CryptoppSha1(const Bytes& data) {
    std::uint8_t d[20];
    CryptoPP::SHA1().CalculateDigest(d, data.data(), data.size());
    return ToHex(d, 20);
}

std::string OurSha1(const Bytes& data) {
    std::uint8_t d[20];
    Sha1Digest(data.data(), data.size(), d);
    return ToHex(d, 20);
}

// Feeds data in chunks whose sizes cycle through `chunks`.
std::string ChunkedSha1(const Bytes& data, const std::vector<std::size_t>& chunks) {
    TDCP_sha1 hash;
    hash.Init();
    std::size_t pos = 0;
    for (std::size_t k = 0; pos < data.size(); ++k) {
        // The min trims the last chunk to what is left. A zero entry feeds an empty Update and k
        // still advances to the next size, so a pattern such as {0, 5, 0, 64, 200} still reaches
        // the end of the data.
        const std::size_t n = std::min(chunks[k % chunks.size()], data.size() - pos);
        hash.Update(data.data() + pos, n);
        pos += n;
    }
    std::uint8_t d[20];
    hash.Final(d);
    return ToHex(d, 20);
}

// The message is a std::string so the million-character case can be built in the table. The digest
// is lowercase hex to match ToHex.
struct Fips180Vector {
    const char* name;
    std::string message;
    const char* digest;
};

const Fips180Vector kFips180[] = {
    {"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"448bit", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"millionA", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
};

class Sha1Fips180 : public ::testing::TestWithParam<Fips180Vector> {};

TEST_P(Sha1Fips180, EveryWayOfFeedingGivesThePublishedDigest) {
    const Fips180Vector& v = GetParam();
    const Bytes data(v.message.begin(), v.message.end());

    EXPECT_EQ(OurSha1(data), v.digest) << "Sha1Digest";

    TDCP_sha1 hash;
    hash.Init();
    // The same bytes go through the QByteArray overload, which must give the same digest as the
    // raw-pointer Update.
    hash.UpdateStr(QByteArray::fromStdString(v.message));
    std::uint8_t d[20];
    hash.Final(d);
    EXPECT_EQ(ToHex(d, 20), v.digest) << "UpdateStr";

    // Odd sizes keep the buffer misaligned with the 64-byte blocks.
    EXPECT_EQ(ChunkedSha1(data, {1, 7, 63, 997, 64, 13}), v.digest) << "chunked";
}

// The name lambda labels each instance with the vector's name, for example "abc", so a failure
// shows which message broke.
INSTANTIATE_TEST_SUITE_P(Published, Sha1Fips180, ::testing::ValuesIn(kFips180),
                         [](const auto& info) { return std::string(info.param.name); });

// Every length through three blocks crosses each padding case: the length
// field fitting in the last block (<= 55 mod 64) or needing an extra one.
TEST(Sha1, EveryLengthUpTo200MatchesCryptopp) {
    const Bytes all = RandomBytes(200, 1);
    // Runs n from 0 to 200 inclusive, each time hashing a prefix of the same random buffer.
    for (std::size_t n = 0; n <= all.size(); ++n) {
        const Bytes data(all.begin(), all.begin() + n);
        EXPECT_EQ(OurSha1(data), CryptoppSha1(data)) << "length " << n;
    }
}

TEST(Sha1, ChunkedUpdateEqualsOneShot) {
    const Bytes data = RandomBytes(5000, 2);
    const std::string expected = CryptoppSha1(data);
    // The sizes around 55, 56, 63, 64 and 65 put block and padding boundaries at different offsets
    // inside the buffer. {1} makes 5000 single-byte calls, and {4999, 1} leaves one byte for the
    // last Update.
    const std::vector<std::vector<std::size_t>> patterns = {
        {1}, {3}, {55}, {56}, {63}, {64}, {65}, {128}, {0, 5, 0, 64, 200}, {4999, 1}};
    for (const auto& pattern : patterns)
        EXPECT_EQ(ChunkedSha1(data, pattern), expected) << "first chunk " << pattern[0];
}

TEST(Sha1, InitStartsANewDigest) {
    const Bytes data = RandomBytes(100, 3);
    TDCP_sha1 hash;
    std::uint8_t d[20];

    // Init in the middle of a message drops the buffered bytes and the length.
    hash.Init();
    hash.Update(data.data(), 70);
    hash.Init();
    hash.Update(data.data(), data.size());
    hash.Final(d);
    EXPECT_EQ(ToHex(d, 20), CryptoppSha1(data));

    // The same object is reusable after Final.
    hash.Init();
    hash.Update(data.data(), data.size());
    hash.Final(d);
    EXPECT_EQ(ToHex(d, 20), CryptoppSha1(data));
}

// Each case leaves the hash uninitialised in a different way.
TEST(Sha1, UpdateAndFinalRefuseAnUninitialisedHash) {
    const std::uint8_t byte = 'x';
    std::uint8_t d[20];
    // Takes the base class TDCP_hash, so the refusal is checked through the common interface. Each
    // of the three operations must throw EDCP_error with this exact message; reaching ADD_FAILURE
    // means the operation returned normally.
    auto expectNotInitialized = [&](TDCP_hash& hash, const char* state) {
        EXPECT_FALSE(hash.Initialized()) << state;
        for (int op = 0; op < 3; ++op) {
            try {
                if (op == 0)
                    hash.Update(&byte, 1);
                else if (op == 1)
                    hash.UpdateStr(QByteArrayLiteral("x"));
                else
                    hash.Final(d);
                ADD_FAILURE() << state << ": operation " << op << " did not throw";
            } catch (const EDCP_error& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("SHA1: Not initialized")) << state;
            }
        }
    };

    TDCP_sha1 fresh;
    expectNotInitialized(fresh, "never initialised");

    TDCP_sha1 finished;
    finished.Init();
    EXPECT_TRUE(finished.Initialized());
    finished.Update(&byte, 1);
    finished.Final(d);
    expectNotInitialized(finished, "after Final");

    // Burn after data was fed must also drop the object back to the uninitialised state.
    TDCP_sha1 burnt;
    burnt.Init();
    burnt.Update(&byte, 1);
    burnt.Burn();
    expectNotInitialized(burnt, "after Burn");
}

TEST(Sha1, DescribesItselfThroughTheBaseClass) {
    TDCP_sha1 sha1;
    const TDCP_hash& hash = sha1;
    EXPECT_EQ(hash.Algorithm(), QStringLiteral("SHA1"));
    // HashSize is in bits: 160 bits is the 20-byte digest the helpers read.
    EXPECT_EQ(hash.HashSize(), 160);
}

} // namespace
