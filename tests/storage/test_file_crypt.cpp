/*
 * Tests in-place file encryption and decryption end to end on a file inside a temporary directory.
 * The fixture wraps EncryptFileInPlace and DecryptFileInPlace with a default password and a shared
 * TCipherSet; each test writes the file, calls one of them and reads the bytes back. An encrypted
 * file holds one cipher byte, a fixed 33-byte text, and then the reference encryption output,
 * which is 32 bytes longer than the plain text. The tests also pin every refusal: its message,
 * whether it counts as a wrong password, and that the file on disk stays unchanged.
 */
#include "storage/Ansi.h"
#include "storage/CipherSet.h"
#include "storage/FileCrypt.h"
#include "support/ReferenceCrypt.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace vindera;

namespace {

class FileCryptTest : public ::testing::Test {
protected:
    // The temporary directory is removed with the fixture, so each test starts without the file.
    void SetUp() override { name = dir.filePath(QStringLiteral("brief.txt")); }
    TFileCryptResult Encrypt(int cipher, const QString& pw = QStringLiteral("pw"),
                             bool backup = false) {
        // Passes pw as both the password and its repetition, so only EncryptRefusals sends a
        // mismatch.
        return EncryptFileInPlace(name, cipher, pw, pw, backup, ciphers);
    }
    TFileCryptResult Decrypt(const QString& pw = QStringLiteral("pw")) {
        return DecryptFileInPlace(name, pw, ciphers);
    }

    QTemporaryDir dir;
    QString name;
    TCipherSet ciphers;
};

TEST_F(FileCryptTest, EncryptsToTheLayoutAndBackWithEveryCipher) {
    for (int cipher = 0; cipher < kCryptTypeCount; ++cipher) {
        // Sizes 0, 1, 17 and 1000 cover empty input, a single byte, and lengths that are not whole
        // blocks.
        for (const QByteArray& plain :
             {QByteArray(), QByteArray("x"), QByteArray("17 bytes of text!"),
              QByteArray(1000, '\x7F')}) {
            SCOPED_TRACE(testing::Message() << cipher << " " << plain.size());
            WriteAll(name, plain);
            const TFileCryptResult enc = Encrypt(cipher);
            ASSERT_TRUE(enc.Ok) << enc.Message.toStdString();
            EXPECT_EQ(enc.Message, QStringLiteral("Die Datei wurde erfolgreich verschlüsselt!"));
            const QByteArray encrypted = ReadAll(name);
            // 66 is 1 cipher byte plus 33 text bytes plus the 32 bytes the encryption adds; the
            // test requires this same growth for every cipher.
            ASSERT_EQ(encrypted.size(), 66 + plain.size());
            EXPECT_EQ(encrypted[0], static_cast<char>(cipher));
            EXPECT_EQ(encrypted.mid(1, 33), QByteArray("Saphirum Kennwortbox crypted file"));
            // From byte 34 onward the content must equal the test's reference encryption for the
            // same cipher and password.
            EXPECT_EQ(encrypted.mid(34), reference::Encrypt(cipher, "pw", plain));

            const TFileCryptResult dec = Decrypt();
            ASSERT_TRUE(dec.Ok) << dec.Message.toStdString();
            EXPECT_EQ(dec.Message,
                      QStringLiteral("Die Datei %1 wurde erfolgreich entschlüsselt!").arg(name));
            EXPECT_EQ(ReadAll(name), plain);
        }
    }
}

TEST_F(FileCryptTest, BackupKeepsTheFullNameAndThePlainContent) {
    WriteAll(name, "Klartext");
    WriteAll(name + QStringLiteral(".bak"), "older backup");
    ASSERT_TRUE(Encrypt(ctRC6, QStringLiteral("pw"), true).Ok);
    // The backup name is the full name plus .bak, not a replaced extension, and it replaces the
    // older backup with the plain content.
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("brief.txt.bak"))), QByteArray("Klartext"));
    ASSERT_TRUE(Decrypt().Ok);
    EXPECT_EQ(ReadAll(name), QByteArray("Klartext"));
}

TEST_F(FileCryptTest, RefusalsLeaveTheFileAsItWas) {
    WriteAll(name, "Inhalt");
    ASSERT_TRUE(Encrypt(ctCast128).Ok);
    const QByteArray encrypted = ReadAll(name);

    QByteArray otherCipher = encrypted;
    // otherCipher changes only the cipher byte; foreign damages the fixed text at byte 5, which
    // lies inside bytes 1 to 33.
    otherCipher[0] = ctRC2;
    QByteArray foreign = encrypted;
    foreign[5] = 'x';
    struct Case {
        QByteArray bytes;
        QString password;
        QString message;
    };
    const QString wrong =
        QStringLiteral("Das Passwort ist nicht korrekt! Entschlüsselung fehlgeschlagen!");
    const QString notOurs = QStringLiteral("Diese Datei wurde nicht mit Vindera verschlüsselt.");
    // A wrong password, a wrong cipher byte and a short payload (31 bytes where the 6-byte plain
    // text needs 38) give the wrong-password message. A damaged or cut header, or an empty file,
    // gives the not-ours message.
    const Case cases[] = {
        {encrypted, QStringLiteral("falsch"), wrong},
        {otherCipher, QStringLiteral("pw"), wrong},
        {encrypted.left(34 + 31), QStringLiteral("pw"), wrong}, // text, then too few bytes
        {foreign, QStringLiteral("pw"), notOurs},
        {encrypted.left(20), QStringLiteral("pw"), notOurs},
        {QByteArray(), QStringLiteral("pw"), notOurs},
    };
    for (const Case& c : cases) {
        WriteAll(name, c.bytes);
        const TFileCryptResult r = Decrypt(c.password);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Message, c.message);
        // WrongPassword must be set for exactly the wrong-password message and no other refusal.
        EXPECT_EQ(r.WrongPassword, c.message == wrong);
        // Every refusal must leave the file byte for byte as it was written.
        EXPECT_EQ(ReadAll(name), c.bytes);
    }
}

TEST_F(FileCryptTest, CipherByteOutsideTheRangeMeansBlowfish) {
    WriteAll(name, "abc");
    ASSERT_TRUE(Encrypt(ctBlowFish).Ok);
    QByteArray bytes = ReadAll(name);
    // Decryption still succeeds after this byte is changed, so the out-of-range value is read as
    // Blowfish, the cipher actually used here.
    bytes[0] = static_cast<char>(200);
    WriteAll(name, bytes);
    ASSERT_TRUE(Decrypt().Ok);
    EXPECT_EQ(ReadAll(name), QByteArray("abc"));
}

TEST_F(FileCryptTest, EncryptRefusals) {
    // Before the file exists, both directions refuse with the same message.
    EXPECT_EQ(Encrypt(ctBlowFish).Message, QStringLiteral("Die Datei existiert nicht!"));
    EXPECT_EQ(Decrypt().Message, QStringLiteral("Die Datei existiert nicht!"));
    WriteAll(name, "abc");
    const TFileCryptResult r = EncryptFileInPlace(name, ctBlowFish, QStringLiteral("a"),
                                                  QStringLiteral("b"), true, ciphers);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message,
              QStringLiteral("Das Passwort stimmt nicht mit der Passwortwiederholung überein!"));
    EXPECT_EQ(ReadAll(name), QByteArray("abc"));
    // The mismatch is caught before any backup is written.
    EXPECT_FALSE(QFile::exists(name + QStringLiteral(".bak")));

    // "€" is in Windows-1252, "Ł" and an emoji are not: they would all become "?".
    for (const QString& password : {QStringLiteral("Łódź"), QStringLiteral("a\U0001F600")}) {
        const TFileCryptResult refused =
            EncryptFileInPlace(name, ctBlowFish, password, password, true, ciphers);
        EXPECT_FALSE(refused.Ok);
        EXPECT_EQ(refused.Message, NonAnsiPasswordMessage());
        EXPECT_EQ(ReadAll(name), QByteArray("abc"));
    }
    // Every character here is in Windows-1252, including € and ö, so this password is accepted.
    EXPECT_TRUE(Encrypt(ctBlowFish, QStringLiteral("5 € für Jörg")).Ok);
}

TEST_F(FileCryptTest, BackupHasTheOriginalsPermissions) {
    for (const QFileDevice::Permissions permissions :
         {QFileDevice::ReadOwner | QFileDevice::WriteOwner,
          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
              QFileDevice::ReadOther}) {
        QFile::remove(name + QStringLiteral(".bak"));
        WriteAll(name, "geheim");
        ASSERT_TRUE(QFile::setPermissions(name, permissions));
        ASSERT_TRUE(Encrypt(ctTwoFish, QStringLiteral("pw"), true).Ok);
        const auto withoutUser = [](QFileDevice::Permissions p) {
            return p & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        };
        // The user bits are masked out because Qt sets them from the current process's access. The
        // owner, group and other bits must match the original.
        EXPECT_EQ(withoutUser(QFile::permissions(name + QStringLiteral(".bak"))), permissions);
    }
}

TEST_F(FileCryptTest, FailedWriteKeepsThePlainFile) {
    const QByteArray plain(64 * 1024, 'p');
    WriteAll(name, plain);
    // Limits the file size to 4096 bytes so that writing the 64 KiB output fails. SIGXFSZ is
    // ignored, so the oversized write returns an error instead of killing the process.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const TFileCryptResult r = Encrypt(ctTwoFish);
    // The limit and the handler are restored before any check, so a failing check cannot leave
    // them in force.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Message.isEmpty());
    EXPECT_EQ(ReadAll(name), plain);
}

TEST(FileCrypt, AddressFileExtensionsAreRecognised) {
    struct Case {
        const char* name;
        bool excluded;
    };
    // The match is case-insensitive, also accepts extensions that merely start with Vdx, needs a
    // dot, and ignores directory names.
    const Case cases[] = {
        {"erika.Vdx", true}, {"ERIKA.VDX", true},      {"/a/b/x.vdx", true},
        {"x.Vdxabc", true},  {"x.txt", false},         {"x.Vdx.txt", false},
        {"Vdx", false},      {"/dir.Vdx/file", false}, {"x.bak", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAddressFileExtension(QString::fromUtf8(c.name)), c.excluded) << c.name;
}

} // namespace
