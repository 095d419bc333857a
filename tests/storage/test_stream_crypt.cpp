/*
 * Tests EncryptStream, DecryptStream and CheckBlock for every cipher in a TCipherSet, plus the
 * Windows-1252 conversion that turns passwords into bytes. An encrypted stream must be a check
 * block of kCheckBlockSize bytes followed by ciphertext as long as the plaintext, byte-for-byte
 * equal to an independent reference. DecryptStream works in place. On success it swaps the payload
 * after the check block for plaintext and keeps the check block. On a wrong password, another
 * cipher or a stream shorter than the check block it returns false and leaves the bytes unchanged.
 * The cipher object must end uninitialised after every call.
 */
#include "storage/Ansi.h"
#include "storage/CipherSet.h"
#include "storage/StreamCrypt.h"
#include "support/ReferenceCrypt.h"

#include <QBuffer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

QByteArray RandomBytes(qsizetype size, quint32 seed) {
    // A fixed seed per call keeps the data reproducible; bounded(256) yields values 0 to 255, so
    // every byte value can occur.
    QRandomGenerator rng(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = static_cast<char>(rng.bounded(256));
    return bytes;
}

QByteArray Encrypt(TCipherSet& ciphers, int cipher, QByteArray plain, QByteArrayView password) {
    QByteArray out;
    // The QBuffer writes into out, so the returned array holds exactly what EncryptStream wrote. A
    // failed call is recorded by EXPECT_TRUE but still returns whatever was written.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(EncryptStream(plain, buffer, ciphers.ForValue(cipher), password));
    return out;
}

class StreamCryptTest : public ::testing::TestWithParam<int> {
protected:
    // BlockSize is in bits, so a 128-bit cipher gives 16 here.
    int BlockBytes() { return ciphers.ForValue(GetParam()).BlockSize() / 8; }
    // ForValue returns a reference into this set, so calls within one test reuse the same cipher
    // object.
    TCipherSet ciphers;
};

// Every length class of the partial-block rule, against the independent reference.
TEST_P(StreamCryptTest, MatchesReferenceAndRoundTripsAtEveryLengthClass) {
    const int b = BlockBytes();
    // ToAnsi turns the non-ASCII letters into single Windows-1252 bytes before the password is
    // used as a key.
    const QByteArray password = ToAnsi(QStringLiteral("Grüße"));
    // Covers empty, one byte, a block less one, exactly one block, one over, two blocks, a tail
    // after three blocks, and a long odd length. With 8-byte blocks that is 0, 1, 7, 8, 9, 16, 29,
    // 4099.
    for (int size : {0, 1, b - 1, b, b + 1, 2 * b, 3 * b + 5, 4099}) {
        SCOPED_TRACE(size);
        const QByteArray plain = RandomBytes(size, 7 + size);
        const QByteArray encrypted = Encrypt(ciphers, GetParam(), plain, password);
        // ASSERT ends the whole test on a wrong size, because every later comparison would be off
        // by the difference.
        ASSERT_EQ(encrypted.size(), kCheckBlockSize + size);
        EXPECT_EQ(encrypted, reference::Encrypt(GetParam(), password, plain));

        QByteArray stream = encrypted;
        ASSERT_TRUE(DecryptStream(stream, ciphers.ForValue(GetParam()), password));
        EXPECT_EQ(stream.mid(kCheckBlockSize), plain);
        EXPECT_EQ(stream.left(kCheckBlockSize), encrypted.left(kCheckBlockSize));
    }
}

TEST_P(StreamCryptTest, IsDeterministicAndLeavesTheCipherBurnt) {
    const QByteArray plain = RandomBytes(100, 1);
    TDCP_blockcipher& cipher = ciphers.ForValue(GetParam());
    // Identical inputs must give identical streams, so the output may depend only on plaintext,
    // cipher and password.
    EXPECT_EQ(Encrypt(ciphers, GetParam(), plain, "pw"), Encrypt(ciphers, GetParam(), plain, "pw"));
    EXPECT_FALSE(cipher.Initialized());
    QByteArray stream = Encrypt(ciphers, GetParam(), plain, "pw");
    DecryptStream(stream, cipher, "pw");
    EXPECT_FALSE(cipher.Initialized());
    // The failing-password path must burn the cipher as well as the successful one.
    DecryptStream(stream, cipher, "wrong");
    EXPECT_FALSE(cipher.Initialized());
}

TEST_P(StreamCryptTest, WrongPasswordLeavesTheDataUntouched) {
    const QByteArray encrypted = Encrypt(ciphers, GetParam(), RandomBytes(57, 3), "richtig");
    // The wrong passwords include the empty password and the right one with one extra trailing
    // byte.
    for (QByteArrayView wrong :
         {QByteArrayView("falsch"), QByteArrayView(""), QByteArrayView("richtig ")}) {
        QByteArray stream = encrypted;
        EXPECT_FALSE(DecryptStream(stream, ciphers.ForValue(GetParam()), wrong));
        EXPECT_EQ(stream, encrypted);
    }
}

TEST_P(StreamCryptTest, AnotherCipherIsAWrongPassword) {
    const QByteArray encrypted = Encrypt(ciphers, GetParam(), RandomBytes(40, 4), "pw");
    // Every cipher index except the one used for encryption must reject the stream.
    for (int other = 0; other < kCryptTypeCount; ++other) {
        if (other == GetParam())
            continue;
        QByteArray stream = encrypted;
        EXPECT_FALSE(DecryptStream(stream, ciphers.ForValue(other), "pw")) << other;
    }
}

TEST_P(StreamCryptTest, EmptyPayloadIsOnlyTheCheckBlock) {
    QByteArray stream = Encrypt(ciphers, GetParam(), QByteArray(), "");
    ASSERT_EQ(stream.size(), kCheckBlockSize);
    EXPECT_TRUE(DecryptStream(stream, ciphers.ForValue(GetParam()), ""));
    EXPECT_EQ(stream.size(), kCheckBlockSize);
}

TEST_P(StreamCryptTest, DataShorterThanTheCheckBlockIsAWrongPassword) {
    const QByteArray encrypted = Encrypt(ciphers, GetParam(), QByteArray(), "pw");
    // Lengths 0, 1 and one short of the check block must all be rejected rather than read past the
    // end.
    for (int size : {0, 1, kCheckBlockSize - 1}) {
        QByteArray stream = encrypted.left(size);
        EXPECT_FALSE(DecryptStream(stream, ciphers.ForValue(GetParam()), "pw")) << size;
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllCiphers, StreamCryptTest, ::testing::Range(0, kCryptTypeCount), [](const auto& info) {
        // The display name of each cipher becomes the test name suffix.
        return CryptTypeDisplayName(static_cast<TCryptTypes>(info.param)).toStdString();
    });

TEST(StreamCrypt, CheckBlockDependsOnlyOnPasswordAndCipher) {
    TCipherSet ciphers;
    // Two different plaintexts share their leading 32 bytes, and CheckBlock alone reproduces them,
    // so the check block needs no data to compute.
    EXPECT_EQ(Encrypt(ciphers, ctRC5, "abc", "pw").left(32),
              Encrypt(ciphers, ctRC5, "something else", "pw").left(32));
    EXPECT_EQ(CheckBlock(ciphers.ForValue(ctRC5), "pw"),
              Encrypt(ciphers, ctRC5, "", "pw").left(32));
}

// Cast128 keys with 16 bytes but still encrypts the whole 32-byte key buffer.
TEST(StreamCrypt, Cast128CheckBlockCoversAllThirtyTwoKeyBytes) {
    TCipherSet ciphers;
    const QByteArray check = CheckBlock(ciphers.ForValue(ctCast128), "pw");
    // Cast128's check block is 32 bytes and must equal the reference stream for an empty
    // plaintext, which consists of the check block alone.
    ASSERT_EQ(check.size(), 32);
    EXPECT_EQ(check, reference::Encrypt(ctCast128, "pw", QByteArray()));
    // The last two blocks hold the encrypted 0xFF tail, which differs from a zero tail.
    EXPECT_NE(check.mid(16), QByteArray(16, '\0'));
}

// Characters outside Windows-1252 turn into '?', so such passwords share a key.
TEST(StreamCrypt, PasswordsDifferingOnlyOutsideTheCodePageShareTheKey) {
    TCipherSet ciphers;
    const QByteArray a = ToAnsi(QStringLiteral("Łódź"));
    const QByteArray b = ToAnsi(QStringLiteral("Ńódź"));
    // Both first letters become the same byte, so the two encodings are identical.
    EXPECT_EQ(a, b);
    QByteArray stream = Encrypt(ciphers, ctBlowFish, "data", a);
    EXPECT_TRUE(DecryptStream(stream, ciphers.ForValue(ctBlowFish), b));
}

TEST(Ansi, EncodesAndDecodesWindows1252) {
    struct Case {
        QString text;
        QByteArray bytes;
    };
    // Each case must convert both ways. The fifth case requires the five code points 0x81, 0x8D,
    // 0x8F, 0x90 and 0x9D to map to bytes of the same value in both directions.
    const Case cases[] = {
        {QStringLiteral("abc"), "abc"},
        {QStringLiteral("äöüß"), "\xE4\xF6\xFC\xDF"},
        {QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ"), "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E"},
        {QStringLiteral("‘’“”•–—˜™š›œžŸ"),
         "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F"},
        {QString(QChar(0x81)) + QChar(0x8D) + QChar(0x8F) + QChar(0x90) + QChar(0x9D),
         "\x81\x8D\x8F\x90\x9D"},
        {QStringLiteral("\u00A0ÿ"), "\xA0\xFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToAnsi(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(FromAnsi(c.bytes), c.text) << c.text.toStdString();
    }
}

TEST(Ansi, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach) {
    EXPECT_EQ(ToAnsi(QStringLiteral("Łx中")), QByteArray("?x?"));
    EXPECT_EQ(ToAnsi(QStringLiteral("a😀b")), QByteArray("a?b")); // one character, two UTF-16 units
    // U+0100, the first code point past Latin-1, also becomes a single '?'.
    EXPECT_EQ(ToAnsi(QString(QChar(0x0100))), QByteArray("?"));
}

} // namespace
