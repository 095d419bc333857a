#pragma once

// BOOK.Vdx.sync beside a book: where and as whom the book syncs, and what the last sync knew
// of each card. It holds the server's password and cards of the book in the clear, so it is
// encrypted and authenticated under the book's password at least as strongly as a sealed
// book: the sealed book's Argon2id derivation (with the book's own parameters when it is
// sealed, otherwise those a save measures), AES-256 in CTR mode under a new nonce for every
// write, and an HMAC-SHA-256 over the whole file. It is written atomically, readable by its
// owner alone, and only after the book.

#include "storage/KeyDerivation.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

#include <cstdint>

namespace vindera {

struct TSyncSettings {
    QUrl Server; // as the user gave it
    QString User;
    QString Password; // the server's
    QUrl AddressBook;
    QString AddressBookName; // its display name when it was chosen
    QStringList Categories;  // the categories that take part; empty: all
    QByteArray PinnedSha256; // a certificate the user confirmed
    bool OnOpen = false;
    bool AfterSave = false;
    int EveryMinutes = 0; // 0: never by the clock

    bool operator==(const TSyncSettings&) const = default;
};

// What the last sync knew of one card.
struct TSyncCard {
    QString Uid;
    QString Href;
    QByteArray ETag; // empty while the server's is not known
    // The server's last text of the card; for an upload not yet confirmed, what was sent.
    QString Base;
    // The digest of the record's values (TSyncValues::Digest) when record and card last
    // agreed: a record with another digest was changed since.
    QByteArray Values;
    // The digest of its record as the last program that keeps this file saw it (after edits
    // that program made), for finding the record again; empty when none did.
    QByteArray RecordKey;
    bool Uploading = false; // written down before its first upload: the server may lack it
    bool Refetch = false;   // to be fetched again, whatever the server's listing says

    bool operator==(const TSyncCard&) const = default;
};

struct TSyncState {
    TSyncSettings Settings;
    QString Token;             // the server's sync token after the last run
    bool NoSyncReport = false; // the server lists changes only by ETags
    // SHA-256 of the book file as the last program that keeps this file wrote it: another
    // digest means the book was changed by one that does not.
    QByteArray BookDigest;
    QVector<TSyncCard> Cards;
    QDateTime LastRun;
    QString LastOutcome;

    bool operator==(const TSyncState&) const = default;
};

// "BOOK.Vdx.sync".
QString SyncFilePathOf(const QString& bookPath);

enum class TSyncFileStatus {
    Opened,
    Missing,       // there is none
    WrongPassword, // made under another password (the book's was changed since)
    Damaged,       // changed, cut, or not a sync file
    ReadError,
};

// The keys of one sync file while it is in use: derived once, used for reading it and for
// every write after (each under a new nonce). Burnt when it goes.
class TSyncFileKey {
public:
    TSyncFileKey() = default;
    ~TSyncFileKey();
    TSyncFileKey(const TSyncFileKey&) = delete;
    TSyncFileKey& operator=(const TSyncFileKey&) = delete;

    bool IsValid() const { return FValid; }
    const TKdfParams& Params() const { return FBlock.Params; }

private:
    friend bool MakeSyncFileKey(const QString&, const TKdfParams&, TSyncFileKey&);
    friend TSyncFileStatus ReadSyncFile(const QString&, const QString&, TSyncState&, TSyncFileKey&);
    friend bool WriteSyncFile(const QString&, const TSyncState&, const TSyncFileKey&, QString&);
    bool Derive(const QString& password);
    void Burn();

    TKdfBlock FBlock;
    std::uint8_t FKeys[kDerivedKeySize] = {};
    bool FValid = false;
};

// The German message for a status other than Opened.
QString SyncFileStatusMessage(TSyncFileStatus status, const QString& path);

// A new key (new salt) for a sync file of the book whose password is password. False when
// the derivation failed.
bool MakeSyncFileKey(const QString& password, const TKdfParams& params, TSyncFileKey& key);

// Reads and checks the file; key then holds what its derivation gave.
TSyncFileStatus ReadSyncFile(const QString& path, const QString& password, TSyncState& state,
                             TSyncFileKey& key);

// Replaces the file only when all of it was written; false with a German message otherwise.
bool WriteSyncFile(const QString& path, const TSyncState& state, const TSyncFileKey& key,
                   QString& error);

// After the book's password changed: the book's sync file, when it has one, is written anew
// under the new password (a new salt, params). False, with a German message, when there is
// one that cannot be read with the old password or written.
bool RekeySyncFile(const QString& bookPath, const QString& oldPassword, const QString& newPassword,
                   const TKdfParams& params, QString& problem);

} // namespace vindera
