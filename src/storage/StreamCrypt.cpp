/*
 * Keys a block cipher from a 32-byte buffer, derives the check block that proves a key, and wraps
 * CBC encryption and decryption in place. The password functions build the buffer from the
 * password's SHA-1 digest and go through the same TKeyedCipher. Its destructor burns the shared
 * cipher, so the cipher is burnt when each function returns.
 */
#include "storage/StreamCrypt.h"

#include "storage/Sha1.h"

#include <QIODevice>

#include <algorithm>

namespace vindera {

TKeyedCipher::TKeyedCipher(TDCP_blockcipher& cipher, const std::uint8_t keyBuffer[kKeyBufferSize])
    : FCipher(cipher) {
    std::copy(keyBuffer, keyBuffer + kKeyBufferSize, FKey);
    Key();
}

TKeyedCipher::TKeyedCipher(TDCP_blockcipher& cipher, QByteArrayView password) : FCipher(cipher) {
    // SHA-1 fills the first 20 bytes and the last 12 keep 0xFF.
    std::fill(std::begin(FKey), std::end(FKey), 0xFF);
    Sha1Digest(password.data(), static_cast<std::size_t>(password.size()), FKey);
    Key();
}

void TKeyedCipher::Key() {
    const int keyBits = std::min(FCipher.MaxKeySize(), 256);
    FCipher.Init(FKey, keyBits, nullptr);
    // The check block is the key buffer encrypted under itself. Reset then returns the chain to
    // its start, so the data stream is not chained onto the check block.
    std::copy(std::begin(FKey), std::end(FKey), FCheck);
    FCipher.EncryptCBC(FCheck, FCheck, kCheckBlockSize);
    FCipher.Reset();
}

TKeyedCipher::~TKeyedCipher() {
    FCipher.Burn();
    BurnBytes(FKey, sizeof(FKey));
    BurnBytes(FCheck, sizeof(FCheck));
}

bool TKeyedCipher::CheckMatches(const char* data) const {
    return std::equal(FCheck, FCheck + kCheckBlockSize,
                      reinterpret_cast<const std::uint8_t*>(data));
}

QByteArrayView TKeyedCipher::CheckBlock() const {
    return QByteArrayView(reinterpret_cast<const char*>(FCheck), kCheckBlockSize);
}

bool TKeyedCipher::Accepts(QByteArrayView checkBlock) const {
    return checkBlock.size() == kCheckBlockSize && CheckMatches(checkBlock.data());
}

void TKeyedCipher::Encrypt(char* data, qsizetype size) {
    if (size > 0)
        FCipher.EncryptCBC(data, data, static_cast<std::size_t>(size));
}

void TKeyedCipher::Decrypt(char* data, qsizetype size) {
    if (size > 0)
        FCipher.DecryptCBC(data, data, static_cast<std::size_t>(size));
}

bool EncryptStream(QByteArray& data, QIODevice& dest, TDCP_blockcipher& cipher,
                   QByteArrayView password) {
    TKeyedCipher key(cipher, password);
    return EncryptStream(data, dest, key);
}

bool EncryptStream(QByteArray& data, QIODevice& dest, TKeyedCipher& key) {
    // The check block goes out before the data is touched, so a refused first write leaves data as
    // plaintext, while a refused second write leaves it encrypted.
    if (dest.write(key.CheckBlock().data(), kCheckBlockSize) != kCheckBlockSize)
        return false;
    key.Encrypt(data.data(), data.size());
    return dest.write(data) == data.size();
}

bool DecryptStream(QByteArray& data, TDCP_blockcipher& cipher, QByteArrayView password) {
    return DecryptStream(data.data(), data.size(), cipher, password);
}

bool DecryptStream(char* data, qsizetype size, TDCP_blockcipher& cipher, QByteArrayView password) {
    TKeyedCipher key(cipher, password);
    // A short buffer or a mismatch returns before anything is decrypted.
    if (size < kCheckBlockSize || !key.CheckMatches(data))
        return false;
    key.Decrypt(data + kCheckBlockSize, size - kCheckBlockSize);
    return true;
}

QByteArray CheckBlock(TDCP_blockcipher& cipher, QByteArrayView password) {
    TKeyedCipher key(cipher, password);
    return key.CheckBlock().toByteArray();
}

} // namespace vindera
