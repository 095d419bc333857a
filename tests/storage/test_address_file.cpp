/*
 * Tests whole address files: an 8-byte header holding cipher number and format version, both
 * little-endian, followed by encrypted data that starts with a 32-byte check block. The fixture
 * saves its one-address book through WriteAddressFile with a chosen cipher, password and backup
 * setting. It reopens the book through ReadAddressFile, whose TOpenStatus tells apart invalid,
 * newer, wrong-password and unreadable files. Further tests cover backups, owner-only permissions,
 * refusal of over-long texts, and writes that fail midway, where the file on disk must stay as it
 * was. The reference encryption builds files and check blocks independently of the writer.
 */
#include "storage/AddressFile.h"
#include "storage/AddressPayload.h"
#include "storage/CipherSet.h"
#include "support/ReferenceCrypt.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <QDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace vindera;

namespace {

// For example, Header(2, 258) gives the bytes 02 00 00 00 02 01 00 00.
QByteArray Header(qint32 cipher, quint32 version) {
    QByteArray h(8, '\0');
    qToLittleEndian(cipher, h.data());
    qToLittleEndian(version, h.data() + 4);
    return h;
}

class AddressFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("erika.Vdx"));
        // Starts a new book with its default categories, which the round-trip check counts as two,
        // plus one address in category 1.
        SetNewBookDefaults(book);
        TAddressEntry& a = book.AddressList->Add();
        a.LastName = QStringLiteral("Mustermann");
        a.FirstName = QStringLiteral("Erika");
        a.CategoryId = 1;
    }

    // Returns the writer's result; on failure the message is left in error.
    bool Save(int cipher, const QString& password = QStringLiteral("geheim"), bool bak = true) {
        TSaveOptions options;
        options.Cipher = cipher;
        options.CreateBAKFiles = bak;
        return WriteAddressFile(path, book, password, options, ciphers, error);
    }

    TOpenStatus Open(TProjectOptions& into, const QString& password = QStringLiteral("geheim")) {
        return ReadAddressFile(path, password, ciphers, into);
    }

    QTemporaryDir dir;
    QString path;
    QString error;
    TProjectOptions book;
    TCipherSet ciphers;
};

TEST_F(AddressFileTest, EveryCipherWritesAFileThatOpensOnlyWithItself) {
    // Covers every cipher number from 0 to kCryptTypeCount - 1, and 258 is the version every save
    // here writes.
    for (int cipher = 0; cipher < kCryptTypeCount; ++cipher) {
        SCOPED_TRACE(cipher);
        ASSERT_TRUE(Save(cipher)) << error.toStdString();
        const QByteArray bytes = ReadAll(path);
        EXPECT_EQ(bytes.left(8), Header(cipher, 258));

        TProjectOptions read;
        TFileHeader header;
        ASSERT_EQ(ReadAddressFile(path, QStringLiteral("geheim"), ciphers, read, &header),
                  TOpenStatus::Opened);
        EXPECT_EQ(header.Cipher, cipher);
        EXPECT_EQ(header.Version, 258u);
        ASSERT_EQ(read.AddressList->Count(), 1);
        EXPECT_EQ((*read.AddressList)[0].FirstName, QStringLiteral("Erika"));
        EXPECT_EQ(read.CatList->Count(), 2);

        // The same bytes under another cipher's header are a wrong password.
        QByteArray other = bytes;
        // Puts the next cipher number in the header, wrapping the last round to 0, so the check
        // block is tried under a cipher it was not made with.
        qToLittleEndian<qint32>((cipher + 1) % kCryptTypeCount, other.data());
        WriteAll(path, other);
        EXPECT_EQ(Open(read), TOpenStatus::WrongPassword);
        // A failed open also clears the lists left over from the successful read above.
        EXPECT_FALSE(read.AddressList || read.CatList);
    }
}

// An older file, written by an implementation that shares nothing with ours.
TEST_F(AddressFileTest, OpensAVersion257FileMadeIndependently) {
    QByteArray plain;
    plain.append('\x01');                          // list style
    plain.append(QByteArray::fromHex("01000000")); // one column, discarded for 257
    plain.append(QByteArray::fromHex("0a2800"));
    plain.append(QByteArray::fromHex("01000000")); // one category
    plain.append(QByteArray::fromHex("07000000") + QByteArray::fromHex("0300") + "Alt" +
                 QByteArray::fromHex("04000000") + QByteArray(48, '\0'));
    plain.append(QByteArray::fromHex("07000000") + QByteArray::fromHex("0600") + "M\xFCller");
    // Fifteen empty texts, each just a zero 16-bit length.
    for (int i = 0; i < 15; ++i)
        plain.append(QByteArray(2, '\0'));
    plain.append(QByteArray::fromHex("0500") + "Notiz");
    plain.append(QByteArray(8, '\0') + QByteArray(48, '\0'));
    // Encrypted with RC2 under the same password the read below uses.
    WriteAll(path, Header(ctRC2, 257) + reference::Encrypt(ctRC2, "alt", plain));

    TProjectOptions read;
    ASSERT_EQ(ReadAddressFile(path, QStringLiteral("alt"), ciphers, read), TOpenStatus::Opened);
    ASSERT_EQ(read.AddressList->Count(), 1);
    EXPECT_EQ((*read.AddressList)[0].LastName, QStringLiteral("Müller"));
    EXPECT_EQ((*read.AddressList)[0].Comment, QStringLiteral("Notiz"));
    EXPECT_EQ((*read.CatList)[0].CatName, QStringLiteral("Alt"));
    // The one stored column is not used for version 257; the reader puts the full default list of
    // 18 columns in its place.
    EXPECT_EQ(read.FileOptions.ListDetailsOptions.size(), 18);
}

TEST_F(AddressFileTest, RefusedFilesLeaveNoBookOpen) {
    ASSERT_TRUE(Save(ctTwoFish));
    const QByteArray good = ReadAll(path);
    struct Case {
        QByteArray bytes;
        TOpenStatus status;
    };
    // Cipher numbers outside the known range make a file invalid. A version above the current one,
    // up to the largest unsigned value, counts as newer. Data ending before or inside the 32-byte
    // check block counts as a wrong password, and fewer than 8 bytes cannot be read at all.
    const Case cases[] = {
        {Header(6, 258) + good.mid(8), TOpenStatus::InvalidFile},
        {Header(-1, 258) + good.mid(8), TOpenStatus::InvalidFile},
        {Header(ctTwoFish, 260) + good.mid(8), TOpenStatus::NewerVersion},
        {Header(ctTwoFish, 0xFFFFFFFF) + good.mid(8), TOpenStatus::NewerVersion},
        {good.left(8 + 31), TOpenStatus::WrongPassword},
        {good.left(8), TOpenStatus::WrongPassword},
        {good.left(5), TOpenStatus::ReadError},
        {QByteArray(), TOpenStatus::ReadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.left(8).toHex().toStdString());
        WriteAll(path, c.bytes);
        TProjectOptions read;
        // The book is filled first, so each refusal must also clear what it held.
        SetNewBookDefaults(read); // a book open before must be gone afterwards
        EXPECT_EQ(Open(read), c.status);
        EXPECT_FALSE(read.AddressList || read.CatList);
    }
    EXPECT_EQ(OpenStatusMessage(TOpenStatus::InvalidFile),
              QStringLiteral("Dies ist keine gültige Vindera-Datei."));
    EXPECT_EQ(OpenStatusMessage(TOpenStatus::NewerVersion),
              QStringLiteral("Dies ist keine gültige Vindera-Datei, diese Datei wurde "
                             "wahrscheinlich für eine andere Version entwickelt."));
    EXPECT_EQ(OpenStatusMessage(TOpenStatus::WrongPassword),
              QStringLiteral("Das Passwort ist nicht korrekt!"));

    TProjectOptions read;
    // A file that does not exist is a read error.
    EXPECT_EQ(
        ReadAddressFile(dir.filePath(QStringLiteral("missing.Vdx")), QString(), ciphers, read),
        TOpenStatus::ReadError);
}

// The euro sign exists in Windows-1252 but not in Latin-1, so this password depends on that code
// page in particular. The check block depends only on cipher and password, so the reference's
// output for an empty payload starts with the same 32 bytes.
TEST_F(AddressFileTest, PasswordsAreComparedAsWindows1252Bytes) {
    ASSERT_TRUE(Save(ctBlowFish, QStringLiteral("Pässwort€")));
    TProjectOptions read;
    EXPECT_EQ(Open(read, QStringLiteral("Pässwort€")), TOpenStatus::Opened);
    EXPECT_EQ(Open(read, QStringLiteral("Passwort€")), TOpenStatus::WrongPassword);
    // The bytes on disk are what the reference derives from the 1252 form.
    EXPECT_EQ(ReadAll(path).mid(8, 32),
              reference::Encrypt(ctBlowFish, "P\xE4sswort\x80", "").left(32));
}

TEST_F(AddressFileTest, BackupHoldsThePreviousContent) {
    const QString backup = dir.filePath(QStringLiteral("erika.bak"));
    // The backup sits in the same directory, with the file's extension replaced by .bak.
    EXPECT_EQ(BackupPathOf(path), backup);
    ASSERT_TRUE(Save(ctRC5));
    EXPECT_FALSE(QFile::exists(backup)); // nothing to back up on the first save
    const QByteArray first = ReadAll(path);
    book.AddressList->Add().LastName = QStringLiteral("Neu");
    ASSERT_TRUE(Save(ctRC5));
    EXPECT_EQ(ReadAll(backup), first);
    const QByteArray second = ReadAll(path);
    // Each save first copies the current file to the backup, so after this third save the backup
    // holds the second save's bytes.
    ASSERT_TRUE(Save(ctRC5)); // an older copy is replaced
    EXPECT_EQ(ReadAll(backup), second);

    QFile::remove(backup);
    // With backups off, no backup appears even though a file already exists.
    ASSERT_TRUE(Save(ctRC5, QStringLiteral("geheim"), false));
    EXPECT_FALSE(QFile::exists(backup));
}

TEST_F(AddressFileTest, NewFilesAreReadableByTheOwnerOnly) {
    ASSERT_TRUE(Save(ctBlowFish));
    const QFileDevice::Permissions perms = QFile::permissions(path);
    // The owner may read and write, while group and others get no read or write bit.
    EXPECT_TRUE(perms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther));
}

TEST_F(AddressFileTest, TooLongTextWritesNothing) {
    ASSERT_TRUE(Save(ctBlowFish));
    const QByteArray before = ReadAll(path);
    (*book.AddressList)[0].Street = QString(70000, QLatin1Char('s'));
    // The 70,000 characters exceed the 65,535-byte limit on one text.
    EXPECT_FALSE(Save(ctBlowFish));
    // The message names the field in German quotation marks.
    EXPECT_TRUE(error.contains(QStringLiteral("„Strasse“"))) << error.toStdString();
    // The save is refused before anything is written, so the file keeps its bytes and no backup is
    // made.
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_FALSE(QFile::exists(BackupPathOf(path)));
}

// The payload is written in pieces: a text found too long after some pieces went out still
// leaves the file and its backup as they were.
TEST_F(AddressFileTest, TooLongTextLateInALargeBookWritesNothing) {
    // 3,000 addresses make the file larger than two 64 KiB pieces, so some pieces are written
    // before the over-long comment is reached.
    for (int i = 0; i < 3000; ++i)
        book.AddressList->Add().LastName = QStringLiteral("Adresse %1").arg(i);
    ASSERT_TRUE(Save(ctTwoFish));
    const QByteArray before = ReadAll(path);
    ASSERT_GT(before.size(), 2 * 64 * 1024);
    book.AddressList->Add().Comment = QString(30000, QChar(0x20AC)); // 90,000 bytes of UTF-8
    EXPECT_FALSE(Save(ctTwoFish));
    EXPECT_TRUE(error.contains(QStringLiteral("„Kommentar“"))) << error.toStdString();
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_FALSE(QFile::exists(BackupPathOf(path)));
    // Only the book file remains; no temporary file or backup is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "a temporary file was left";
}

// A disk that fills up mid-write: the save fails and the old file stays whole.
TEST_F(AddressFileTest, FailedWriteKeepsThePreviousFile) {
    ASSERT_TRUE(Save(ctBlowFish, QStringLiteral("geheim"), false));
    const QByteArray before = ReadAll(path);
    // 2,000 comments make the new file far larger than the size limit set below.
    for (int i = 0; i < 2000; ++i)
        book.AddressList->Add().Comment = QStringLiteral("ein längerer Kommentar %1").arg(i);

    // Limits file size to 4,096 bytes for this process and ignores SIGXFSZ, so exceeding the limit
    // makes the write fail instead of ending the process.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved_ok = Save(ctBlowFish, QStringLiteral("geheim"), false);
    // The limit and the signal handler are restored at once, before the checks and reads that
    // follow.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(error, QStringLiteral("Kann Datei %1 nicht auf Datenträger schreiben!").arg(path));
    EXPECT_EQ(ReadAll(path), before);
    TProjectOptions read;
    EXPECT_EQ(Open(read), TOpenStatus::Opened);
    // The previous file, with its single address, still opens.
    EXPECT_EQ(read.AddressList->Count(), 1);
}

TEST_F(AddressFileTest, UnwritableTargetIsReported) {
    // Folders that do not exist make the file impossible to create.
    path = dir.filePath(QStringLiteral("no/such/folder/erika.Vdx"));
    EXPECT_FALSE(Save(ctBlowFish));
    EXPECT_EQ(error, QStringLiteral("Kann Datei %1 nicht auf Datenträger schreiben!").arg(path));
}

TEST_F(AddressFileTest, CipherSettingOutsideItsRangeSavesAReadableBlowfishFile) {
    // Cipher 9 is outside the range, so the file is written with Blowfish and its header says so.
    ASSERT_TRUE(Save(9));
    EXPECT_EQ(ReadAll(path).left(8), Header(ctBlowFish, 258));
    TProjectOptions read;
    EXPECT_EQ(Open(read), TOpenStatus::Opened);
}

} // namespace
