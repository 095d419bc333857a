#include "storage/StreamCrypt.h"

#include "storage/Sha1.h"

#include <QIODevice>

#include <algorithm>

namespace vindera {

TStreamKey::TStreamKey(TDCP_blockcipher& cipher, QByteArrayView password) : FCipher(cipher) {
    std::fill(std::begin(FKey), std::end(FKey), 0xFF);
    Sha1Digest(password.data(), static_cast<std::size_t>(password.size()), FKey);
    const int keyBits = std::min(cipher.MaxKeySize(), 256);
    FCipher.Init(FKey, keyBits, nullptr);
    std::copy(std::begin(FKey), std::end(FKey), FCheck);
    FCipher.EncryptCBC(FCheck, FCheck, kCheckBlockSize);
    FCipher.Reset();
}

TStreamKey::~TStreamKey() {
    FCipher.Burn();
    BurnBytes(FKey, sizeof(FKey));
    BurnBytes(FCheck, sizeof(FCheck));
}

QByteArrayView TStreamKey::CheckBlock() const {
    return QByteArrayView(reinterpret_cast<const char*>(FCheck), kCheckBlockSize);
}

bool TStreamKey::Accepts(QByteArrayView checkBlock) const {
    return checkBlock.size() == kCheckBlockSize &&
           std::equal(FCheck, FCheck + kCheckBlockSize,
                      reinterpret_cast<const std::uint8_t*>(checkBlock.data()));
}

void TStreamKey::Encrypt(char* data, qsizetype size) {
    if (size > 0)
        FCipher.EncryptCBC(data, data, static_cast<std::size_t>(size));
}

void TStreamKey::Decrypt(char* data, qsizetype size) {
    if (size > 0)
        FCipher.DecryptCBC(data, data, static_cast<std::size_t>(size));
}

bool EncryptStream(QByteArray& data, QIODevice& dest, TDCP_blockcipher& cipher,
                   QByteArrayView password) {
    TStreamKey key(cipher, password);
    if (dest.write(key.CheckBlock().data(), kCheckBlockSize) != kCheckBlockSize)
        return false;
    key.Encrypt(data.data(), data.size());
    return dest.write(data) == data.size();
}

bool DecryptStream(QByteArray& data, TDCP_blockcipher& cipher, QByteArrayView password) {
    return DecryptStream(data.data(), data.size(), cipher, password);
}

bool DecryptStream(char* data, qsizetype size, TDCP_blockcipher& cipher, QByteArrayView password) {
    TStreamKey key(cipher, password);
    if (size < kCheckBlockSize || !key.Accepts(QByteArrayView(data, kCheckBlockSize)))
        return false;
    key.Decrypt(data + kCheckBlockSize, size - kCheckBlockSize);
    return true;
}

QByteArray CheckBlock(TDCP_blockcipher& cipher, QByteArrayView password) {
    TStreamKey key(cipher, password);
    return key.CheckBlock().toByteArray();
}

} // namespace vindera
