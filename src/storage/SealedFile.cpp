#include "storage/SealedFile.h"

#include "storage/CipherSet.h"
#include "storage/FileMac.h"
#include "storage/StreamCrypt.h"
#include "util/Burn.h"

#include <QIODevice>

namespace vindera {

namespace {

constexpr qsizetype kHeaderSize = 8;
constexpr qsizetype kCheckAt = kHeaderSize + kKdfBlockSize;
constexpr qsizetype kCipherTextAt = kCheckAt + kCheckBlockSize;

// The 64 derived bytes, burnt on every way out.
struct TFileKeys {
    std::uint8_t Bytes[kDerivedKeySize];
    ~TFileKeys() { BurnObject(Bytes); }
    const std::uint8_t* CipherKey() const { return Bytes; }
    const std::uint8_t* MacKey() const { return Bytes + kKeyBufferSize; }
};

// The right password under another cipher value: only the header can have changed.
bool MatchesOtherCipher(const TFileKeys& keys, int cipher, TCipherSet& ciphers, const char* check) {
    for (int other = 0; other < kCryptTypeCount; ++other) {
        if (other == cipher)
            continue;
        const TKeyedCipher keyed(ciphers.ForValue(other), keys.CipherKey());
        if (keyed.CheckMatches(check))
            return true;
    }
    return false;
}

} // namespace

TOpenStatus OpenSealedFile(QByteArray& file, int cipher, const QString& password,
                           TCipherSet& ciphers, QByteArrayView& payload, TKdfParams& params) {
    TKdfBlock block;
    switch (ParseKdfBlock(QByteArrayView(file).sliced(std::min(kHeaderSize, file.size())), block)) {
    case TKdfParse::Missing:
        return TOpenStatus::Damaged;
    case TKdfParse::Forbidden:
        return TOpenStatus::InvalidFile; // nothing derived from a hostile block
    case TKdfParse::Ok:
        break;
    }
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

    const qsizetype macAt = file.size() - kFileMacSize;
    std::uint8_t mac[kFileMacSize];
    if (!FileMacOf(keys.MacKey(), kFileMacKeySize, QByteArrayView(data, macAt), mac))
        return TOpenStatus::ReadError;
    const bool whole = SameMac(mac, reinterpret_cast<const std::uint8_t*>(data + macAt));
    BurnObject(mac);
    if (!whole)
        return TOpenStatus::Damaged;

    const qsizetype size = macAt - kCipherTextAt;
    if (size > 0)
        keyed.Cipher().DecryptCBC(data + kCipherTextAt, data + kCipherTextAt,
                                  static_cast<std::size_t>(size));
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
