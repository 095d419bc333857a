/*
 * Reads and writes the sealed address file at fixed offsets: header, key derivation block, check
 * block, ciphertext, MAC. Opening parses the block, derives the 64 file keys, tests the check
 * block, then decrypts in place while a second thread computes the MAC, so plaintext is handed out
 * only when the MAC matched. Writing derives keys under a new salt and writes prefix, check block
 * and ciphertext, then appends the MAC over those same bytes in file order.
 */
#include "storage/SealedFile.h"

#include "storage/CipherSet.h"
#include "storage/FileMac.h"
#include "storage/StreamCrypt.h"
#include "util/Burn.h"

#include <QIODevice>

#include <algorithm>
#include <atomic>
#include <thread>

namespace vindera {

namespace {

constexpr qsizetype kHeaderSize = 8;
// With the 8-byte header and the 52-byte derivation block, the check block starts at 60 and the
// ciphertext at 92.
constexpr qsizetype kCheckAt = kHeaderSize + kKdfBlockSize;
constexpr qsizetype kCipherTextAt = kCheckAt + kCheckBlockSize;

// The 64 derived bytes, burnt on every way out.
struct TFileKeys {
    std::uint8_t Bytes[kDerivedKeySize];
    ~TFileKeys() { BurnObject(Bytes); }
    const std::uint8_t* CipherKey() const { return Bytes; }
    // The first kKeyBufferSize bytes key the cipher and the bytes after them key the MAC.
    const std::uint8_t* MacKey() const { return Bytes + kKeyBufferSize; }
};

// The right password under another cipher value: only the header can have changed.
bool MatchesOtherCipher(const TFileKeys& keys, int cipher, TCipherSet& ciphers, const char* check) {
    for (int other = 0; other < kCryptTypeCount; ++other) {
        if (other == cipher)
            continue;
        // Each cipher tried is taken from ciphers and burnt when its keyed wrapper goes.
        const TKeyedCipher keyed(ciphers.ForValue(other), keys.CipherKey());
        if (keyed.CheckMatches(check))
            return true;
    }
    return false;
}

// The MAC runs ahead of the decryption in pieces of this size.
constexpr qsizetype kMacPiece = 256 * 1024;
static_assert(kMacPiece % TKeyedCipher::kStreamPieceMultiple == 0);

} // namespace

TMacCheck DecryptVerified(char* file, qsizetype size, qsizetype cipherTextAt, TKeyedCipher& keyed,
                          const std::uint8_t* macKey) {
    const qsizetype macAt = size - kFileMacSize;
    // A file too short to hold a MAC behind the ciphertext offset counts as changed.
    if (cipherTextAt > macAt)
        return TMacCheck::Changed;
    // Bytes before this offset have gone into the MAC and may be decrypted.
    std::atomic<qsizetype> macked{0};
    bool computed = false;
    std::uint8_t mac[kFileMacSize];
    {
        // The jthread joins at the end of this block, so computed and mac are read only after the
        // MAC thread is done.
        std::jthread macThread([&] {
            TFileMac hmac(macKey, kFileMacKeySize);
            for (qsizetype at = 0; at < macAt; at += kMacPiece) {
                const qsizetype piece = std::min(kMacPiece, macAt - at);
                hmac.Update(QByteArrayView(file + at, piece));
                macked.store(at + piece, std::memory_order_release);
                macked.notify_one();
            }
            computed = hmac.Final(mac);
            macked.store(macAt, std::memory_order_release); // also when nothing was there
            macked.notify_one();
        });
        // Decrypting in place overwrites the ciphertext, so each piece waits until the MAC has
        // taken it in. With macAt 600,000, the first piece [92, 262,236) waits for macked 524,288,
        // which comes after the MAC's second piece. Every piece but the last is kMacPiece bytes, a
        // whole number of stream pieces.
        for (qsizetype at = cipherTextAt; at < macAt; at += kMacPiece) {
            const qsizetype piece = std::min(kMacPiece, macAt - at);
            qsizetype seen = macked.load(std::memory_order_acquire);
            while (seen < at + piece) {
                macked.wait(seen, std::memory_order_acquire);
                seen = macked.load(std::memory_order_acquire);
            }
            keyed.Decrypt(file + at, piece);
        }
    }
    const bool whole =
        computed && SameMac(mac, reinterpret_cast<const std::uint8_t*>(file + macAt));
    BurnObject(mac);
    if (!computed)
        return TMacCheck::Failed;
    return whole ? TMacCheck::Whole : TMacCheck::Changed;
}

TOpenStatus OpenSealedFile(QByteArray& file, int cipher, const QString& password,
                           TCipherSet& ciphers, QByteArrayView& payload, TKdfParams& params) {
    TKdfBlock block;
    // Slicing from the smaller of header size and file size keeps a file shorter than the header
    // in range; the empty view then parses as Missing.
    switch (ParseKdfBlock(QByteArrayView(file).sliced(std::min(kHeaderSize, file.size())), block)) {
    case TKdfParse::Missing:
        return TOpenStatus::Damaged;
    case TKdfParse::Forbidden:
        return TOpenStatus::InvalidFile; // nothing derived from a hostile block
    case TKdfParse::Ok:
        break;
    }
    // The parse proves that the header and block are there; the check block and the MAC must fit
    // too.
    if (file.size() < kCipherTextAt + kFileMacSize)
        return TOpenStatus::Damaged;
    if (cipher < 0 || cipher >= kCryptTypeCount)
        return TOpenStatus::Damaged;

    TFileKeys keys;
    if (!DeriveFileKeys(password, block, keys.Bytes))
        return TOpenStatus::ReadError; // the memory could not be had
    char* data = file.data();
    TKeyedCipher keyed(ciphers.ForValue(cipher), keys.CipherKey());
    // A flipped bit in the check block, salt or parameters gives the same mismatch as a wrong
    // password; both are told as one.
    if (!keyed.CheckMatches(data + kCheckAt))
        return MatchesOtherCipher(keys, cipher, ciphers, data + kCheckAt)
                   ? TOpenStatus::Damaged
                   : TOpenStatus::WrongPassword;

    switch (DecryptVerified(data, file.size(), kCipherTextAt, keyed, keys.MacKey())) {
    case TMacCheck::Failed:
        return TOpenStatus::ReadError;
    case TMacCheck::Changed:
        return TOpenStatus::Damaged; // the caller burns what was decrypted
    case TMacCheck::Whole:
        break;
    }
    const qsizetype size = file.size() - kFileMacSize - kCipherTextAt;
    payload = QByteArrayView(data + kCipherTextAt, size);
    params = block.Params;
    return TOpenStatus::Opened;
}

bool WriteSealedFile(QIODevice& dest, QByteArrayView header, QByteArray& payload,
                     TDCP_blockcipher& cipher, const QString& password, const TKdfParams& params) {
    TKdfBlock block;
    block.Params = params;
    NewKdfSalt(block.Salt);
    TFileKeys keys;
    if (!DeriveFileKeys(password, block, keys.Bytes))
        return false;

    const QByteArray prefix = header.toByteArray() + SerializeKdfBlock(block);
    TFileMac mac(keys.MacKey(), kFileMacKeySize);
    TKeyedCipher keyed(cipher, keys.CipherKey());
    // On failure dest may already hold part of the file and payload may already be encrypted.
    if (dest.write(prefix) != prefix.size() || !EncryptStream(payload, dest, keyed))
        return false;
    // EncryptStream left the ciphertext in payload.
    mac.Update(prefix);
    mac.Update(QByteArrayView(reinterpret_cast<const char*>(keyed.Check()), kCheckBlockSize));
    mac.Update(payload);
    std::uint8_t tag[kFileMacSize];
    if (!mac.Final(tag))
        return false;
    return dest.write(reinterpret_cast<const char*>(tag), kFileMacSize) == kFileMacSize;
}

} // namespace vindera
