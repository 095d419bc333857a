/*
 * Reads and writes the encrypted sync file that sits beside a book. The sync state becomes compact
 * JSON, which is encrypted with AES-256-CTR under keys derived from the book's password and sealed
 * with a MAC over the whole file. TSyncFileKey holds the derived keys and the derivation block.
 * MakeSyncFileKey gives that block a fresh salt, while ReadSyncFile fills it from the file's own
 * block, so a later WriteSyncFile with the same key keeps the file's salt. Reading compares a
 * label MAC before the full MAC, so a wrong password is told apart from damage. RekeySyncFile
 * chains a read under the old password with a write under a new key.
 */
#include "sync/SyncFile.h"

#include "exchange/PrivateFile.h"
#include "storage/FileMac.h"
#include "util/Burn.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <openssl/evp.h>

#include <cstring>
#include <iterator>
#include <memory>

namespace vindera {

namespace {

// "VDXSYNC" and the format's number; the key derivation block; the nonce; a value that
// shows the key is right; the ciphertext; the MAC over everything before it.
constexpr char kMagic[8] = {'V', 'D', 'X', 'S', 'Y', 'N', 'C', '\x01'};
// Sixteen bytes, one AES block: the whole CTR starting counter. It is written as four random
// 32-bit words.
constexpr qsizetype kNonceSize = 16;
// Layout after the 8 magic bytes: KDF block, nonce, check value, ciphertext, final MAC. So the
// check starts at 8 + kKdfBlockSize + 16, and the ciphertext starts kFileMacSize later.
constexpr qsizetype kCheckAt = sizeof kMagic + kKdfBlockSize + kNonceSize;
constexpr qsizetype kCipherTextAt = kCheckAt + kFileMacSize;
// 2^30 bytes (1 GiB). A larger file is refused as ReadError before anything is read into memory.
constexpr qsizetype kMaxFileSize = qsizetype(1) << 30;
// Written into the JSON and required to be equal on read. Any other value makes FromJson fail, so
// the file counts as Damaged.
constexpr int kFormat = 1;
// The check value is the MAC of this label alone. It depends only on the MAC key, so it shows
// whether the password derived the right keys without looking at the ciphertext.
const QByteArray kCheckLabel = QByteArrayLiteral("Vindera sync file key");

// The derived key buffer holds the 32-byte AES-256 key first and the MAC key from byte 32 on.
const std::uint8_t* CipherKey(const std::uint8_t* keys) {
    return keys;
}
const std::uint8_t* MacKey(const std::uint8_t* keys) {
    return keys + 32;
}

// AES-256-CTR of data in place; the same call decrypts.
bool Crypt(const std::uint8_t* key, const char* nonce, QByteArray& data) {
    // The unique_ptr frees the context on every return, including the early failures.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_ctr(), nullptr, key,
                                       reinterpret_cast<const unsigned char*>(nonce)) != 1)
        return false;
    int written = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    // Empty data skips the update step. CTR is a stream mode, so the output must be exactly as
    // long as the input.
    if (!data.isEmpty() &&
        (EVP_EncryptUpdate(context.get(), bytes, &written, bytes, int(data.size())) != 1 ||
         written != data.size()))
        return false;
    // CTR has no padding, so the final step must add zero bytes; any tail is treated as failure.
    int tail = 0;
    return EVP_EncryptFinal_ex(context.get(), bytes + written, &tail) == 1 && tail == 0;
}

// The plaintext, burnt when it goes.
struct TBurnt {
    QByteArray Bytes;
    // Runs on every way out, so the early returns in ReadSyncFile and WriteSyncFile also wipe what
    // they held.
    ~TBurnt() {
        if (!Bytes.isEmpty())
            BurnBytes(Bytes.data(), std::size_t(Bytes.size()), 0);
    }
};

// Binary values such as the pin, the digests and the record keys go into JSON as hex text, because
// JSON has no byte type.
QString Hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}
QByteArray FromHex(const QJsonValue& value) {
    return QByteArray::fromHex(value.toString().toLatin1());
}

QJsonObject ToJson(const TSyncState& state) {
    const TSyncSettings& s = state.Settings;
    QJsonObject settings{
        {QStringLiteral("server"), s.Server.toString()},
        {QStringLiteral("user"), s.User},
        {QStringLiteral("password"), s.Password},
        {QStringLiteral("addressBook"), s.AddressBook.toString()},
        {QStringLiteral("addressBookName"), s.AddressBookName},
        {QStringLiteral("categories"), QJsonArray::fromStringList(s.Categories)},
        {QStringLiteral("pin"), Hex(s.PinnedSha256)},
        {QStringLiteral("onOpen"), s.OnOpen},
        {QStringLiteral("afterSave"), s.AfterSave},
        {QStringLiteral("everyMinutes"), s.EveryMinutes},
    };
    QJsonArray cards;
    for (const TSyncCard& card : state.Cards)
        cards.append(QJsonObject{
            {QStringLiteral("uid"), card.Uid},
            {QStringLiteral("href"), card.Href},
            {QStringLiteral("etag"), QString::fromUtf8(card.ETag)},
            {QStringLiteral("base"), card.Base},
            {QStringLiteral("values"), Hex(card.Values)},
            {QStringLiteral("recordKey"), Hex(card.RecordKey)},
            {QStringLiteral("uploading"), card.Uploading},
            {QStringLiteral("refetch"), card.Refetch},
        });
    // LastRun is stored as UTC with milliseconds, so reading it back with the same format gives
    // the same instant.
    return QJsonObject{
        {QStringLiteral("format"), kFormat},
        {QStringLiteral("settings"), settings},
        {QStringLiteral("token"), state.Token},
        {QStringLiteral("noSyncReport"), state.NoSyncReport},
        {QStringLiteral("bookDigest"), Hex(state.BookDigest)},
        {QStringLiteral("lastRun"), state.LastRun.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("lastOutcome"), state.LastOutcome},
        {QStringLiteral("cards"), cards},
    };
}

// Starts from an empty state, and keys that are missing read as empty, false or 0. It returns
// false on a wrong format or on a card without uid or href, and ReadSyncFile then reports Damaged.
// The state may already hold the cards read before the failure.
bool FromJson(const QJsonObject& json, TSyncState& state) {
    if (json.value(QStringLiteral("format")).toInt() != kFormat)
        return false;
    state = TSyncState();
    const QJsonObject s = json.value(QStringLiteral("settings")).toObject();
    TSyncSettings& settings = state.Settings;
    settings.Server = QUrl(s.value(QStringLiteral("server")).toString());
    settings.User = s.value(QStringLiteral("user")).toString();
    settings.Password = s.value(QStringLiteral("password")).toString();
    settings.AddressBook = QUrl(s.value(QStringLiteral("addressBook")).toString());
    settings.AddressBookName = s.value(QStringLiteral("addressBookName")).toString();
    for (const QJsonValue& category : s.value(QStringLiteral("categories")).toArray())
        settings.Categories.append(category.toString());
    settings.PinnedSha256 = FromHex(s.value(QStringLiteral("pin")));
    settings.OnOpen = s.value(QStringLiteral("onOpen")).toBool();
    settings.AfterSave = s.value(QStringLiteral("afterSave")).toBool();
    settings.EveryMinutes = s.value(QStringLiteral("everyMinutes")).toInt();
    state.Token = json.value(QStringLiteral("token")).toString();
    state.NoSyncReport = json.value(QStringLiteral("noSyncReport")).toBool();
    state.BookDigest = FromHex(json.value(QStringLiteral("bookDigest")));
    const QString lastRun = json.value(QStringLiteral("lastRun")).toString();
    if (!lastRun.isEmpty())
        state.LastRun = QDateTime::fromString(lastRun, Qt::ISODateWithMs);
    state.LastOutcome = json.value(QStringLiteral("lastOutcome")).toString();
    const QJsonArray cards = json.value(QStringLiteral("cards")).toArray();
    state.Cards.reserve(cards.size());
    for (const QJsonValue& value : cards) {
        const QJsonObject c = value.toObject();
        TSyncCard card;
        card.Uid = c.value(QStringLiteral("uid")).toString();
        card.Href = c.value(QStringLiteral("href")).toString();
        card.ETag = c.value(QStringLiteral("etag")).toString().toUtf8();
        card.Base = c.value(QStringLiteral("base")).toString();
        card.Values = FromHex(c.value(QStringLiteral("values")));
        card.RecordKey = FromHex(c.value(QStringLiteral("recordKey")));
        card.Uploading = c.value(QStringLiteral("uploading")).toBool();
        card.Refetch = c.value(QStringLiteral("refetch")).toBool();
        // One card lacking uid or href rejects the whole file rather than just dropping that card.
        if (card.Uid.isEmpty() || card.Href.isEmpty())
            return false;
        state.Cards.append(std::move(card));
    }
    return true;
}

} // namespace

// For example, "a/b.vdx" gives "a/b.vdx.sync".
QString SyncFilePathOf(const QString& bookPath) {
    return bookPath + QStringLiteral(".sync");
}

TSyncFileKey::~TSyncFileKey() {
    Burn();
}

// Clearing FValid makes WriteSyncFile refuse a burnt key.
void TSyncFileKey::Burn() {
    BurnObject(FKeys);
    FValid = false;
}

// The old keys are burnt first, so a failed derivation leaves no stale keys and FValid stays
// false.
bool TSyncFileKey::Derive(const QString& password) {
    Burn();
    FValid = DeriveFileKeys(password, FBlock, FKeys);
    return FValid;
}

// The block is reset and gets a new salt, so even the same password yields new keys.
bool MakeSyncFileKey(const QString& password, const TKdfParams& params, TSyncFileKey& key) {
    key.FBlock = TKdfBlock();
    key.FBlock.Params = params;
    NewKdfSalt(key.FBlock.Salt);
    return key.Derive(password);
}

QString SyncFileStatusMessage(TSyncFileStatus status, const QString& path) {
    switch (status) {
    case TSyncFileStatus::Opened:
        return QString();
    case TSyncFileStatus::Missing:
        return QStringLiteral("Für diese Adressdatei ist keine Synchronisation eingerichtet "
                              "(%1 fehlt).")
            .arg(path);
    case TSyncFileStatus::WrongPassword:
        return QStringLiteral("Die Synchronisationsdatei %1 passt nicht zum Passwort der "
                              "Adressdatei (wurde das Passwort geändert?). Richten Sie die "
                              "Synchronisation neu ein.")
            .arg(path);
    case TSyncFileStatus::Damaged:
        return QStringLiteral("Die Synchronisationsdatei %1 ist beschädigt. Richten Sie die "
                              "Synchronisation neu ein.")
            .arg(path);
    case TSyncFileStatus::ReadError:
        return QStringLiteral("Die Synchronisationsdatei %1 kann nicht gelesen werden.").arg(path);
    }
    return QString();
}

// Checks run from cheap to costly: existence, size, length and magic, the KDF block, the password
// check, the full MAC, and only then decryption and parsing.
TSyncFileStatus ReadSyncFile(const QString& path, const QString& password, TSyncState& state,
                             TSyncFileKey& key) {
    QFile file(path);
    if (!file.exists())
        return TSyncFileStatus::Missing;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return TSyncFileStatus::ReadError;
    TBurnt bytes;
    bytes.Bytes = file.readAll();
    const QByteArray& data = bytes.Bytes;
    // The smallest acceptable file has an empty ciphertext: kCipherTextAt + kFileMacSize bytes.
    if (data.size() < kCipherTextAt + kFileMacSize ||
        std::memcmp(data.constData(), kMagic, sizeof kMagic) != 0)
        return TSyncFileStatus::Damaged;
    // The KDF block follows the magic. Its parameters and salt go into key.FBlock, so Derive
    // repeats the derivation the writer used.
    if (ParseKdfBlock(QByteArrayView(data).sliced(sizeof kMagic), key.FBlock) != TKdfParse::Ok)
        return TSyncFileStatus::Damaged;
    // A derivation failure is reported as ReadError, not as a wrong password.
    if (!key.Derive(password))
        return TSyncFileStatus::ReadError;
    std::uint8_t check[kFileMacSize];
    if (!FileMacOf(MacKey(key.FKeys), kFileMacKeySize, kCheckLabel, check))
        return TSyncFileStatus::ReadError;
    // The stored check is compared before the full MAC. Otherwise a wrong password would also fail
    // the full MAC and show up as Damaged.
    if (!SameMac(check, reinterpret_cast<const std::uint8_t*>(data.constData() + kCheckAt))) {
        // Burning the keys keeps a key from a wrong password from being used later to write the
        // file.
        key.Burn();
        return TSyncFileStatus::WrongPassword;
    }
    // The MAC covers everything before the last kFileMacSize bytes, header included, so a changed
    // salt, nonce, check value or ciphertext all count as Damaged.
    const qsizetype macAt = data.size() - kFileMacSize;
    std::uint8_t mac[kFileMacSize];
    if (!FileMacOf(MacKey(key.FKeys), kFileMacKeySize, QByteArrayView(data).first(macAt), mac))
        return TSyncFileStatus::ReadError;
    if (!SameMac(mac, reinterpret_cast<const std::uint8_t*>(data.constData() + macAt)))
        return TSyncFileStatus::Damaged;
    TBurnt plain;
    plain.Bytes = data.sliced(kCipherTextAt, macAt - kCipherTextAt);
    // The nonce sits right after the KDF block, at offset 8 + kKdfBlockSize.
    if (!Crypt(CipherKey(key.FKeys), data.constData() + sizeof kMagic + kKdfBlockSize, plain.Bytes))
        return TSyncFileStatus::ReadError;
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(plain.Bytes, &error);
    if (!json.isObject() || !FromJson(json.object(), state))
        return TSyncFileStatus::Damaged;
    return TSyncFileStatus::Opened;
}

bool WriteSyncFile(const QString& path, const TSyncState& state, const TSyncFileKey& key,
                   QString& error) {
    // The message is set first so every false return carries it; it is cleared only on success.
    error = QStringLiteral("Die Synchronisationsdatei %1 kann nicht geschrieben werden.").arg(path);
    if (!key.FValid)
        return false;
    TBurnt plain;
    plain.Bytes = QJsonDocument(ToJson(state)).toJson(QJsonDocument::Compact);
    // A fresh random nonce is drawn on each write, because the same key is used again across
    // writes and CTR must not repeat a counter under one key.
    quint32 words[kNonceSize / 4];
    QRandomGenerator::system()->generate(std::begin(words), std::end(words));
    char nonce[kNonceSize];
    std::memcpy(nonce, words, sizeof nonce);
    std::uint8_t check[kFileMacSize];
    // The check value is recomputed from the key, so it matches what ReadSyncFile will compare for
    // this key's password.
    if (!Crypt(CipherKey(key.FKeys), nonce, plain.Bytes) ||
        !FileMacOf(MacKey(key.FKeys), kFileMacKeySize, kCheckLabel, check))
        return false;
    QByteArray file(kMagic, sizeof kMagic);
    // The key's own block is written out, so the salt and parameters the keys came from travel
    // with the file.
    file += SerializeKdfBlock(key.FBlock);
    file += QByteArray(nonce, kNonceSize);
    file += QByteArray(reinterpret_cast<const char*>(check), kFileMacSize);
    file += plain.Bytes; // the ciphertext by now
    std::uint8_t mac[kFileMacSize];
    // The MAC is computed over the finished header plus ciphertext and then appended. ReadSyncFile
    // takes exactly this span, everything but the last kFileMacSize bytes.
    if (!FileMacOf(MacKey(key.FKeys), kFileMacKeySize, file, mac))
        return false;
    file += QByteArray(reinterpret_cast<const char*>(mac), kFileMacSize);
    if (!WritePrivateFile(path,
                          [&](QIODevice& device) { return device.write(file) == file.size(); }))
        return false;
    error.clear();
    return true;
}

// With no sync file there is nothing to re-encrypt, and the call succeeds.
bool RekeySyncFile(const QString& bookPath, const QString& oldPassword, const QString& newPassword,
                   const TKdfParams& params, QString& problem) {
    const QString path = SyncFilePathOf(bookPath);
    if (!QFileInfo::exists(path))
        return true;
    TSyncState state;
    TSyncFileKey old;
    // A file that cannot be opened under the old password stops the rekey, and problem gets the
    // same message a normal read would show.
    if (const TSyncFileStatus status = ReadSyncFile(path, oldPassword, state, old);
        status != TSyncFileStatus::Opened) {
        problem = SyncFileStatusMessage(status, path);
        return false;
    }
    TSyncFileKey key;
    // A new key with a fresh salt and the given parameters, so the rewritten file no longer opens
    // with the old password.
    if (!MakeSyncFileKey(newPassword, params, key)) {
        problem = QStringLiteral("Die Synchronisationsdatei %1 kann nicht verschlüsselt werden.")
                      .arg(path);
        return false;
    }
    // On failure WriteSyncFile puts its own message into problem.
    return WriteSyncFile(path, state, key, problem);
}

} // namespace vindera
