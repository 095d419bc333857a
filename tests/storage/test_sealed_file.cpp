// Version-259 address files against an independent rendering: Python's argon2 (the
// python3-argon2 package) for the derivation, Crypto++ for the stream and the HMAC.

#include "storage/AddressFile.h"
#include "storage/AddressPayload.h"
#include "storage/CipherSet.h"
#include "storage/KeyDerivation.h"
#include "storage/SealedFile.h"
#include "support/ReferenceCrypt.h"
#include "support/TestFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <crypto++/hmac.h>
#include <crypto++/sha.h>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// The KDF block starts after two 32-bit fields, the cipher id and the version.
constexpr qsizetype kKdfAt = 8;
// Inside the KDF block the tests use these offsets: magic at +0, algorithm at +4, a 32-byte salt
// at +8, then memory, iterations and parallelism at +40, +44 and +48.
constexpr qsizetype kCheckAt = kKdfAt + kKdfBlockSize;
// The check block is 32 bytes. Then comes a ciphertext as long as the payload, and the file ends
// with a 32-byte MAC.
constexpr qsizetype kCipherTextAt = kCheckAt + 32;
// The fields are memory in KiB, iterations and parallelism. 8192 KiB is the lowest memory that is
// accepted, since 8191 is refused below.
const TKdfParams kSmall{8192, 1, 1};

// Argon2id through Python's binding of the reference library (Debian's interpreter, where
// python3-argon2 lives).
QByteArray PythonArgon2id(const QByteArray& password, const QByteArray& salt, TKdfParams p) {
    // Password and salt are passed as hex, so non-ASCII bytes survive the command line. hash_len
    // 64 gives both keys, and version 19 selects Argon2 version 1.3 (0x13).
    const char* script = "import sys, argon2.low_level as a\n"
                         "h = bytes.fromhex\n"
                         "print(a.hash_secret_raw(h(sys.argv[1]), h(sys.argv[2]),\n"
                         "    time_cost=int(sys.argv[3]), memory_cost=int(sys.argv[4]),\n"
                         "    parallelism=int(sys.argv[5]), hash_len=64, type=a.Type.ID,\n"
                         "    version=19).hex())\n";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(script),
                  QString::fromLatin1(password.toHex()), QString::fromLatin1(salt.toHex()),
                  QString::number(p.Iterations), QString::number(p.MemoryKiB),
                  QString::number(p.Parallelism)});
    // If Python cannot start, runs past 60 seconds or exits with an error, its stderr is reported
    // and an empty result is returned. ReferenceFile turns that into an empty file, which no
    // comparison matches.
    if (!python.waitForStarted() || !python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "python3-argon2: " << python.readAllStandardError().toStdString();
        return QByteArray();
    }
    // trimmed drops the newline that print adds before the hex is decoded.
    return QByteArray::fromHex(python.readAllStandardOutput().trimmed());
}

// HMAC-SHA256 gives a 32-byte tag.
QByteArray ReferenceMac(const QByteArray& key, const QByteArray& data) {
    CryptoPP::HMAC<CryptoPP::SHA256> hmac(reinterpret_cast<const CryptoPP::byte*>(key.data()),
                                          static_cast<size_t>(key.size()));
    QByteArray mac(32, '\0');
    hmac.CalculateDigest(reinterpret_cast<CryptoPP::byte*>(mac.data()),
                         reinterpret_cast<const CryptoPP::byte*>(data.data()),
                         static_cast<size_t>(data.size()));
    return mac;
}

// Encodes a 32-bit value as 4 little-endian bytes, as every header field is stored.
QByteArray U32(std::uint32_t v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A whole sealed file as the rendering builds it.
QByteArray ReferenceFile(int cipher, const QByteArray& password, const QByteArray& salt,
                         TKdfParams p, const QByteArray& plain, std::uint32_t algorithm = 1) {
    // Argon2 yields 64 bytes. EncryptWithKey gets a pointer to their start, and bytes 32 to 63 key
    // the MAC.
    const QByteArray keys = PythonArgon2id(password, salt, p);
    if (keys.size() != 64)
        return QByteArray();
    // The layout is cipher id, version 259, the magic, the KDF algorithm, the salt, then memory,
    // iterations and parallelism. This is the same order the tests read back at fixed offsets.
    const QByteArray prefix = U32(static_cast<std::uint32_t>(cipher)) + U32(259) + "VKDF" +
                              U32(algorithm) + salt + U32(p.MemoryKiB) + U32(p.Iterations) +
                              U32(p.Parallelism);
    const QByteArray body =
        prefix + reference::EncryptWithKey(
                     cipher, reinterpret_cast<const unsigned char*>(keys.constData()), plain);
    // The MAC covers every byte before it: header, KDF block, check block and ciphertext.
    return body + ReferenceMac(keys.mid(32), body);
}

class SealedFileTest : public ::testing::Test {
protected:
    // Three entries with a non-ASCII first name, so that the payload's text encoding round-trips.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("erika.Vdx"));
        SetNewBookDefaults(book);
        for (int i = 0; i < 3; ++i) {
            TAddressEntry& a = book.AddressList->Add();
            a.LastName = QStringLiteral("Mustermann %1").arg(i);
            a.FirstName = QStringLiteral("Łucja");
            a.CategoryId = 1;
        }
    }

    // Writes version 259 with the given cipher and KDF parameters and no backup copy. Failures
    // leave their text in error.
    bool Save(int cipher, const QString& password = QStringLiteral("geheim"),
              TKdfParams params = kSmall) {
        TSaveOptions options;
        options.Cipher = cipher;
        options.CreateBAKFiles = false;
        options.Version = 259;
        options.Kdf = params;
        return WriteAddressFile(path, book, password, options, ciphers, error);
    }

    TOpenStatus Open(TProjectOptions& into, const QString& password = QStringLiteral("geheim"),
                     TFileHeader* header = nullptr) {
        return ReadAddressFile(path, password, ciphers, into, header);
    }

    QTemporaryDir dir;
    QString path;
    QString error;
    TProjectOptions book;
    TCipherSet ciphers;
};

// Each cipher id is written by the program and rebuilt byte for byte by the rendering from the
// salt read back. The file then opens with the same header values.
TEST_F(SealedFileTest, WrittenFileIsWhatTheIndependentRenderingMakes) {
    QByteArray plain;
    ASSERT_TRUE(BuildPayload(book, plain, error));
    for (int cipher = 0; cipher < kCryptTypeCount; ++cipher) {
        SCOPED_TRACE(cipher);
        // The parameters differ by cipher so that the header fields vary: cipher 0 gets {8192, 1,
        // 1}, cipher 1 gets {9216, 2, 2} and cipher 2 gets {10240, 1, 3}.
        const TKdfParams params{8192 + 1024 * static_cast<std::uint32_t>(cipher),
                                1 + static_cast<std::uint32_t>(cipher % 2),
                                1 + static_cast<std::uint32_t>(cipher % 3)};
        const QString password = QStringLiteral("Pässwort Łódź");
        ASSERT_TRUE(Save(cipher, password, params)) << error.toStdString();
        const QByteArray bytes = ReadAll(path);
        ASSERT_EQ(bytes.size(), kCipherTextAt + plain.size() + 32);
        // The salt is random on each save, so it is taken from the file for the rendering to
        // reproduce.
        const QByteArray salt = bytes.mid(kKdfAt + 8, 32);
        EXPECT_EQ(bytes.left(kKdfAt + 8), U32(cipher) + U32(259) + "VKDF" + U32(1));
        // Comparing in hex makes a mismatch show where the files differ.
        EXPECT_EQ(ReferenceFile(cipher, password.toUtf8(), salt, params, plain).toHex(),
                  bytes.toHex());

        TProjectOptions read;
        TFileHeader header;
        ASSERT_EQ(Open(read, password, &header), TOpenStatus::Opened);
        EXPECT_EQ(header.Version, 259u);
        EXPECT_EQ(header.Kdf, params);
        EXPECT_EQ(read.FileVersion, 259u);
        ASSERT_EQ(read.AddressList->Count(), 3);
        EXPECT_EQ((*read.AddressList)[2].LastName, QStringLiteral("Mustermann 2"));
        EXPECT_EQ((*read.AddressList)[2].FirstName, QStringLiteral("Łucja"));
    }
}

// The other direction: the rendering writes the file with a fixed salt and the program has to open
// it.
TEST_F(SealedFileTest, FileOfTheIndependentRenderingOpens) {
    QByteArray plain;
    ASSERT_TRUE(BuildPayload(book, plain, error));
    const QByteArray salt =
        QByteArray::fromHex("8f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0");
    // Two passwords that Windows-1252 would both turn into "Passwort ?".
    const QString password = QStringLiteral("Passwort Ł");
    // sibling differs from password only in its last, non-ASCII character. It must give
    // WrongPassword, which shows the two are told apart.
    const QString sibling = QStringLiteral("Passwort Ś");
    for (int cipher = 0; cipher < kCryptTypeCount; ++cipher) {
        SCOPED_TRACE(cipher);
        WriteAll(path, ReferenceFile(cipher, password.toUtf8(), salt, {8192, 2, 2}, plain));
        TProjectOptions read;
        ASSERT_EQ(Open(read, password), TOpenStatus::Opened);
        EXPECT_EQ(read.AddressList->Count(), 3);
        EXPECT_EQ((*read.AddressList)[1].LastName, QStringLiteral("Mustermann 1"));
        EXPECT_EQ(Open(read, sibling), TOpenStatus::WrongPassword);
        // read held a successful open just before, so a failed open must clear both lists.
        EXPECT_FALSE(read.AddressList || read.CatList);
    }
}

// Two saves with the same password must differ in salt and, from that, in everything from the
// check block on. The second still opens.
TEST_F(SealedFileTest, EverySaveTakesANewSalt) {
    ASSERT_TRUE(Save(ctRC6));
    const QByteArray first = ReadAll(path);
    ASSERT_TRUE(Save(ctRC6));
    const QByteArray second = ReadAll(path);
    EXPECT_NE(first.mid(kKdfAt + 8, 32), second.mid(kKdfAt + 8, 32));
    EXPECT_NE(first.mid(kCheckAt), second.mid(kCheckAt));
    TProjectOptions read;
    EXPECT_EQ(Open(read), TOpenStatus::Opened);
}

// Every changed, cut or extended file stays shut. Where the password's key cannot be told
// from a changed one (check block, salt, parameters in bounds) the message is the wrong
// password; parameters out of bounds are an invalid file; a version field pushed above 259
// is a file of another version.
TEST_F(SealedFileTest, ChangedCutOrExtendedFilesDoNotOpen) {
    ASSERT_TRUE(Save(ctTwoFish));
    const QByteArray good = ReadAll(path);
    const qsizetype n = good.size();
    const qsizetype mac = n - 32;
    // The ciphertext must be over 100 bytes so that the middle flip falls between the first and
    // last bytes.
    ASSERT_GT(mac - kCipherTextAt, 100);
    // Returns a copy of the good file with the given bits flipped at one offset.
    const auto flipped = [&](qsizetype at, char bits) {
        QByteArray b = good;
        b[at] = static_cast<char>(b[at] ^ bits);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        TOpenStatus status;
    };
    // The version 259 is stored as the bytes 03 01 00 00. Flipping bit 0 of byte 4 gives 258, of
    // byte 5 gives 3, and of byte 6 gives 0x10103, above 259. The magic flip of 0x20 toggles a
    // letter's case. Algorithm 1 XOR 3 is 2. Memory 8192 with bit 0 flipped is 8193, still in
    // bounds. Iterations 1 with bit 0 flipped is 0.
    const Case cases[] = {
        {"cipher to another", flipped(0, 0x01), TOpenStatus::Damaged},
        {"cipher out of range", flipped(3, 0x01), TOpenStatus::Damaged},
        {"version to 258", flipped(4, 0x01), TOpenStatus::Damaged},
        {"version to 3", flipped(5, 0x01), TOpenStatus::Damaged},
        {"version above 259", flipped(6, 0x01), TOpenStatus::NewerVersion},
        {"magic", flipped(kKdfAt, 0x20), TOpenStatus::Damaged},
        {"algorithm", flipped(kKdfAt + 4, 0x03), TOpenStatus::InvalidFile},
        {"salt", flipped(kKdfAt + 20, 0x01), TOpenStatus::WrongPassword},
        {"memory in bounds", flipped(kKdfAt + 40, 0x01), TOpenStatus::WrongPassword},
        {"iterations to 0", flipped(kKdfAt + 44, 0x01), TOpenStatus::InvalidFile},
        {"check block first", flipped(kCheckAt, 0x01), TOpenStatus::WrongPassword},
        {"check block last", flipped(kCipherTextAt - 1, 0x80), TOpenStatus::WrongPassword},
        {"ciphertext first", flipped(kCipherTextAt, 0x01), TOpenStatus::Damaged},
        {"ciphertext middle", flipped((kCipherTextAt + mac) / 2, 0x10), TOpenStatus::Damaged},
        {"ciphertext last", flipped(mac - 1, 0x01), TOpenStatus::Damaged},
        {"mac first", flipped(mac, 0x01), TOpenStatus::Damaged},
        {"mac last", flipped(n - 1, 0x80), TOpenStatus::Damaged},
        {"cut after the header", good.left(8), TOpenStatus::Damaged},
        {"cut inside the magic", good.left(10), TOpenStatus::Damaged},
        {"cut inside the block", good.left(kCheckAt - 1), TOpenStatus::Damaged},
        {"cut after the block", good.left(kCheckAt), TOpenStatus::Damaged},
        {"cut inside the check block", good.left(kCheckAt + 16), TOpenStatus::Damaged},
        {"cut after the check block", good.left(kCipherTextAt), TOpenStatus::Damaged},
        {"cut to the smallest size", good.left(kCipherTextAt + 32), TOpenStatus::Damaged},
        {"cut in the ciphertext", good.left(kCipherTextAt + 50), TOpenStatus::Damaged},
        {"mac cut off", good.left(mac), TOpenStatus::Damaged},
        {"last byte cut", good.left(n - 1), TOpenStatus::Damaged},
        {"one byte appended", good + 'x', TOpenStatus::Damaged},
        {"a mac's length appended", good + QByteArray(32, '\0'), TOpenStatus::Damaged},
        {"file appended to itself", good + good, TOpenStatus::Damaged},
    };
    // SetNewBookDefaults fills read first, so the later check shows that each refused open leaves
    // both lists empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(path, c.bytes);
        TProjectOptions read;
        SetNewBookDefaults(read);
        EXPECT_EQ(Open(read), c.status);
        EXPECT_FALSE(read.AddressList || read.CatList);
    }
    // The unchanged file still opens, so each case above failed only because of its change.
    WriteAll(path, good);
    TProjectOptions read;
    EXPECT_EQ(Open(read), TOpenStatus::Opened);
    // The Damaged message tells the user the file will not open and points to the .bak copy.
    EXPECT_EQ(OpenStatusMessage(TOpenStatus::Damaged),
              QStringLiteral("Die Adressdatei ist beschädigt oder wurde außerhalb von Vindera "
                             "verändert und wird nicht geöffnet. Die Sicherungskopie (.bak) ist "
                             "möglicherweise noch unversehrt."));
}

// A book of many pieces: the MAC and the decryption run side by side, and a change anywhere
// still keeps the book shut.
TEST_F(SealedFileTest, LargeBooksAreCheckedToTheirLastByte) {
    // 6000 long entries push the ciphertext past 3 * 256 KiB.
    for (int i = 0; i < 6000; ++i) {
        TAddressEntry& a = book.AddressList->Add();
        a.LastName = QStringLiteral("Adresse %1").arg(i);
        a.Comment = QStringLiteral("ein längerer Kommentar, der das Buch groß macht %1").arg(i);
        a.CategoryId = 1;
    }
    ASSERT_TRUE(Save(ctRC6));
    const QByteArray good = ReadAll(path);
    const qsizetype mac = good.size() - 32;
    ASSERT_GT(mac - kCipherTextAt, 3 * 256 * 1024);

    TProjectOptions whole;
    ASSERT_EQ(Open(whole), TOpenStatus::Opened);
    ASSERT_EQ(whole.AddressList->Count(), book.AddressList->Count());
    const int last = book.AddressList->Count() - 1;
    EXPECT_EQ((*whole.AddressList)[last].Comment, (*book.AddressList)[last].Comment);

    // The flips fall on both sides of the point 256 KiB into the ciphertext, in the middle, on the
    // last ciphertext byte, and on the last MAC byte (mac + 31).
    for (const qsizetype at :
         {kCipherTextAt + 256 * 1024 - 1, kCipherTextAt + 256 * 1024, mac / 2, mac - 1, mac + 31}) {
        SCOPED_TRACE(at);
        QByteArray changed = good;
        changed[at] = static_cast<char>(changed[at] ^ 0x04);
        WriteAll(path, changed);
        TProjectOptions read;
        EXPECT_EQ(Open(read), TOpenStatus::Damaged);
        EXPECT_FALSE(read.AddressList || read.CatList);
    }
}

// Each case writes a value just outside the bounds these edges imply: memory from 8192 KiB to 4
// GiB, 1 to 1000 iterations, 1 to 16 lanes, and algorithm 1. An unchanged FileKeyDerivationCount
// shows the file is refused before Argon2 runs.
TEST_F(SealedFileTest, HostileParametersAreRefusedBeforeAnyDerivation) {
    ASSERT_TRUE(Save(ctBlowFish));
    const QByteArray good = ReadAll(path);
    struct Case {
        const char* what;
        qsizetype at;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"memory 4 GiB + 1 KiB", kKdfAt + 40, 4u * 1024 * 1024 + 1},
        {"memory 8 MiB - 1 KiB", kKdfAt + 40, 8191},
        {"iterations 0", kKdfAt + 44, 0},
        {"iterations 1001", kKdfAt + 44, 1001},
        {"parallelism 0", kKdfAt + 48, 0},
        {"parallelism 17", kKdfAt + 48, 17},
        {"algorithm 2", kKdfAt + 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = good;
        // Overwrites the 4-byte field with the little-endian value.
        bytes.replace(c.at, 4, U32(c.value));
        WriteAll(path, bytes);
        const int derivations = FileKeyDerivationCount();
        TProjectOptions read;
        EXPECT_EQ(Open(read), TOpenStatus::InvalidFile);
        EXPECT_EQ(FileKeyDerivationCount(), derivations);
        EXPECT_FALSE(read.AddressList || read.CatList);
    }
    // Nor does a save write them.
    TSaveOptions options;
    options.Version = 259;
    // Zero iterations, which is also refused when the program writes a file.
    options.Kdf = TKdfParams{8192, 0, 1};
    EXPECT_FALSE(WriteAddressFile(path, book, QStringLiteral("geheim"), options, ciphers, error));
    EXPECT_FALSE(error.isEmpty());
}

// Versions 0 and 256 to 258 all produce a version-258 file without a KDF block. Its ciphertext
// matches reference::Encrypt keyed from the password itself.
TEST_F(SealedFileTest, OlderVersionsAreStillWrittenAndReadAsBefore) {
    TSaveOptions options;
    options.Cipher = ctCast128;
    options.CreateBAKFiles = false;
    for (std::uint32_t version : {0u, 256u, 257u, 258u}) {
        options.Version = version;
        ASSERT_TRUE(
            WriteAddressFile(path, book, QStringLiteral("geheim"), options, ciphers, error));
        const QByteArray bytes = ReadAll(path);
        // The header says 258 whichever older version was asked for.
        EXPECT_EQ(bytes.left(8), U32(ctCast128) + U32(258));
        QByteArray plain;
        ASSERT_TRUE(BuildPayload(book, plain, error));
        EXPECT_EQ(bytes.mid(8), reference::Encrypt(ctCast128, "geheim", plain));
        TProjectOptions read;
        TFileHeader header;
        ASSERT_EQ(Open(read, QStringLiteral("geheim"), &header), TOpenStatus::Opened);
        // An older file has no KDF parameters, so the header's Kdf stays empty.
        EXPECT_FALSE(header.Kdf.has_value());
        EXPECT_EQ(read.FileVersion, 258u);
    }
}

} // namespace
