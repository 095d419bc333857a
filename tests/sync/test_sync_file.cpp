// The sync file: what it keeps comes back whole, nobody without the book's password reads
// it, and any change to its bytes shows.

#include "support/TestFiles.h"
#include "sync/SyncFile.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vindera;

namespace {

const TKdfParams kFast{8 * 1024, 1, 1};
const QString kBookPassword = QStringLiteral("Buch-Passwort ä");

// Fills every settings field and two cards, so the equality check after reading covers non-ASCII
// text, a timestamp with milliseconds in UTC, binary fields and both states of each card flag.
TSyncState Sample() {
    TSyncState state;
    TSyncSettings& s = state.Settings;
    s.Server = QUrl(QStringLiteral("https://dav.example.org/"));
    s.User = QStringLiteral("erika");
    s.Password = QStringLiteral("Server-Geheimnis-4711");
    s.AddressBook = QUrl(QStringLiteral("https://dav.example.org/erika/kontakte/"));
    s.AddressBookName = QStringLiteral("Kontakte & Freunde");
    s.Categories = {QStringLiteral("Privat"), QStringLiteral("Geschäftlich")};
    s.PinnedSha256 = QByteArray(32, '\x42');
    s.OnOpen = true;
    s.EveryMinutes = 15;
    state.Token = QStringLiteral("http://radicale.org/ns/sync/abc");
    state.BookDigest = QByteArray(32, '\x07');
    state.LastRun = QDateTime(QDate(2024, 5, 17), QTime(10, 30, 0, 250), QTimeZone::utc());
    state.LastOutcome = QStringLiteral("2 neu");
    TSyncCard card;
    card.Uid = QStringLiteral("4f1b0c1e-2b7e-4c1a-9a1e-3b2c1d0e9f8a");
    card.Href = QStringLiteral("/erika/kontakte/4f1b0c1e-2b7e-4c1a-9a1e-3b2c1d0e9f8a.vcf");
    card.ETag = "\"e7a0\"";
    card.Base = QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:4f1b\r\nN:Geheimname;Erika;;;\r\n"
                               "END:VCARD\r\n");
    card.Values = QByteArray(32, '\x01');
    card.RecordKey = QByteArray(32, '\x02');
    card.Refetch = true;
    state.Cards.append(card);
    // The second card starts as a copy of the first, then differs in Uid, both flags and an empty
    // ETag, so an empty ETag must come back empty as well.
    card.Uid = QStringLiteral("zwei");
    card.Uploading = true;
    card.Refetch = false;
    card.ETag.clear();
    state.Cards.append(card);
    return state;
}

class SyncFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The sync file path comes from the book's file name; the first test checks that it ends
        // in "erika.Vdx.sync".
        path = SyncFilePathOf(dir.filePath(QStringLiteral("erika.Vdx")));
        ASSERT_TRUE(MakeSyncFileKey(kBookPassword, kFast, key));
        QString error;
        // Every test starts from a file already written from Sample() with the fixture key, so
        // reads and damage cases need no setup of their own.
        ASSERT_TRUE(WriteSyncFile(path, Sample(), key, error)) << error.toStdString();
    }

    // The key read back is dropped here; a test that needs it for a later write calls ReadSyncFile
    // itself.
    TSyncFileStatus Read(TSyncState& state, const QString& password = kBookPassword) {
        TSyncFileKey read;
        return ReadSyncFile(path, password, state, read);
    }

    QTemporaryDir dir;
    QString path;
    TSyncFileKey key;
};

TEST_F(SyncFileTest, KeepsEverythingAndOnlyForItsOwner) {
    EXPECT_TRUE(path.endsWith(QLatin1String("erika.Vdx.sync")));
    TSyncState state;
    TSyncFileKey read;
    ASSERT_EQ(ReadSyncFile(path, kBookPassword, state, read), TSyncFileStatus::Opened);
    EXPECT_EQ(state, Sample());
    // The parameters given to MakeSyncFileKey come back from the read, so they are kept in the
    // file itself.
    EXPECT_EQ(read.Params(), kFast);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Mode bits must be exactly 0600: owner read and write, nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The key read serves the next write.
    state.Token = QStringLiteral("neu");
    QString error;
    // Writing with the key from ReadSyncFile instead of the fixture key shows that a reader can
    // write back without deriving the key again.
    ASSERT_TRUE(WriteSyncFile(path, state, read, error));
    TSyncState again;
    ASSERT_EQ(Read(again), TSyncFileStatus::Opened);
    EXPECT_EQ(again.Token, QStringLiteral("neu"));
}

TEST_F(SyncFileTest, ShowsNothingInTheClearAndNeverTheSameBytesTwice) {
    // Each string below occurs in Sample(): the server password, the family name inside the card
    // text, the user, the host and the token, so none may show in the raw bytes.
    const QByteArray first = ReadAll(path);
    for (const char* secret :
         {"Server-Geheimnis-4711", "Geheimname", "erika", "dav.example.org", "radicale"})
        EXPECT_FALSE(first.contains(secret)) << secret;
    QString error;
    ASSERT_TRUE(WriteSyncFile(path, Sample(), key, error));
    const QByteArray second = ReadAll(path);
    // The same state written twice gives the same length, so the size depends only on what is
    // kept.
    EXPECT_EQ(first.size(), second.size());
    // The comparison starts at byte 64, the place the damage test treats as the nonce (8 + 56);
    // with state and key unchanged, only a fresh nonce can make these bytes differ.
    EXPECT_NE(first.mid(64), second.mid(64)) << "a new nonce for each write";
}

TEST_F(SyncFileTest, TellsAnotherPasswordFromDamage) {
    TSyncState state;
    // A wrong password gets its own status, distinct from Damaged, so a caller can ask for the
    // password again.
    EXPECT_EQ(Read(state, QStringLiteral("anderes Passwort")), TSyncFileStatus::WrongPassword);
    const QByteArray whole = ReadAll(path);
    struct Case {
        const char* Name;
        QByteArray Bytes;
    };
    // Flips only the lowest bit of one byte in a fresh copy of the file, the smallest change that
    // can be made.
    const auto flipped = [&](qsizetype at) {
        QByteArray bytes = whole;
        bytes[at] = char(bytes[at] ^ 0x01);
        return bytes;
    };
    const Case damaged[] = {
        {"the magic", flipped(0)},
        {"the nonce", flipped(8 + 56)},
        {"the ciphertext", flipped(whole.size() / 2 + 60)},
        {"the MAC", flipped(whole.size() - 1)},
        {"cut", whole.left(whole.size() - 10)},
        {"extended", whole + "x"},
        {"no sync file", QByteArray("Hallo")},
        {"parameters nobody may ask for",
         [&] {
             QByteArray bytes = whole;
             // The file keeps its length and layout, yet this case must still come out as Damaged
             // rather than WrongPassword.
             bytes[8 + 40 + 3] = '\x7F'; // the memory in KiB, far above the bound
             return bytes;
         }()},
    };
    // Each case overwrites the same path and is read with the right password, so Damaged cannot
    // come from the password.
    for (const Case& c : damaged) {
        WriteAll(path, c.Bytes);
        EXPECT_EQ(Read(state), TSyncFileStatus::Damaged) << c.Name;
    }
    // The Damaged status comes with a non-empty message for the user.
    EXPECT_FALSE(SyncFileStatusMessage(TSyncFileStatus::Damaged, path).isEmpty());
    QFile::remove(path);
    // Once the file is gone, the status is Missing, not Damaged.
    EXPECT_EQ(Read(state), TSyncFileStatus::Missing);
}

} // namespace
