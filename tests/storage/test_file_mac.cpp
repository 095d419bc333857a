/*
 * Checks the file MAC in three ways: the one-shot FileMacOf against published HMAC-SHA-256
 * vectors, the incremental TFileMac against the one-shot result, and SameMac against a single
 * changed byte at each position. MacOf wraps the one-shot call into a QByteArray of kFileMacSize
 * bytes.
 */
#include "storage/FileMac.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// A failed FileMacOf is recorded as a test failure, but the buffer is still returned so the
// comparison can report it.
QByteArray MacOf(const QByteArray& key, const QByteArray& data) {
    std::uint8_t mac[kFileMacSize];
    EXPECT_TRUE(FileMacOf(reinterpret_cast<const std::uint8_t*>(key.constData()),
                          static_cast<std::size_t>(key.size()), data, mac));
    return QByteArray(reinterpret_cast<const char*>(mac), kFileMacSize);
}

// RFC 4231, HMAC-SHA-256. Case 5 (a truncated tag) compares the first 16 bytes.
TEST(FileMac, MatchesTheRfc4231Vectors) {
    // 131 bytes exceeds the 64-byte SHA-256 block, so the last two cases exercise the hashed-key
    // path.
    const QByteArray longKey(131, '\xaa');
    struct Case {
        QByteArray key, data;
        const char* mac;
    };
    const Case cases[] = {
        {QByteArray(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {QByteArray(20, '\xaa'), QByteArray(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"),
         QByteArray(50, '\xcd'),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {QByteArray(20, '\x0c'), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
        {longKey, "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {longKey,
         "This is a test using a larger than block-size key and a larger than block-size data. "
         "The key needs to be hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const Case& c : cases) {
        const QByteArray expected = QByteArray::fromHex(c.mac);
        // Compares only as many bytes as the expected tag has: 16 for the truncation case and the
        // full tag elsewhere.
        EXPECT_EQ(MacOf(c.key, c.data).left(expected.size()).toHex(), expected.toHex()) << c.mac;
    }
}

TEST(FileMac, PiecesGiveTheMacOfTheWhole) {
    const QByteArray key(32, '\x5a');
    QByteArray data;
    for (int i = 0; i < 1000; ++i)
        data.append(static_cast<char>(i * 31));
    // Pieces of 7, 0, 500 and 493 bytes cover all 1000 bytes, with split points that do not fall
    // on 64-byte block boundaries.
    TFileMac mac(reinterpret_cast<const std::uint8_t*>(key.constData()), 32);
    mac.Update(data.left(7));
    mac.Update(QByteArrayView()); // an empty piece changes nothing
    mac.Update(data.mid(7, 500));
    mac.Update(data.mid(507));
    std::uint8_t tag[kFileMacSize];
    ASSERT_TRUE(mac.Final(tag));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(tag), kFileMacSize), MacOf(key, data));
}

TEST(FileMac, SameMacTellsEveryDifferingByte) {
    std::uint8_t a[kFileMacSize], b[kFileMacSize];
    for (int i = 0; i < kFileMacSize; ++i)
        a[i] = b[i] = static_cast<std::uint8_t>(i);
    EXPECT_TRUE(SameMac(a, b));
    for (int i = 0; i < kFileMacSize; ++i) {
        // Flips the top bit of one byte at a time and restores it, so a comparison that skipped
        // any position would fail here.
        b[i] ^= 0x80;
        EXPECT_FALSE(SameMac(a, b)) << i;
        b[i] ^= 0x80;
    }
}

} // namespace
