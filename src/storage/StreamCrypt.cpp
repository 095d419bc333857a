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
    std::fill(std::begin(FKey), std::end(FKey), 0xFF);
    Sha1Digest(password.data(), static_cast<std::size_t>(password.size()), FKey);
    Key();
}

void TKeyedCipher::Key() {
    const int keyBits = std::min(FCipher.MaxKeySize(), 256);
    FCipher.Init(FKey, keyBits, nullptr);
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

bool EncryptStream(QByteArray& data, QIODevice& dest, TDCP_blockcipher& cipher,
                   QByteArrayView password) {
    TKeyedCipher keyed(cipher, password);
    return EncryptStream(data, dest, keyed);
}

bool EncryptStream(QByteArray& data, QIODevice& dest, TKeyedCipher& keyed) {
    if (dest.write(reinterpret_cast<const char*>(keyed.Check()), kCheckBlockSize) !=
        kCheckBlockSize)
        return false;
    if (!data.isEmpty())
        keyed.Cipher().EncryptCBC(data.data(), data.data(), static_cast<std::size_t>(data.size()));
    return dest.write(data) == data.size();
}

bool DecryptStream(QByteArray& data, TDCP_blockcipher& cipher, QByteArrayView password) {
    return DecryptStream(data.data(), data.size(), cipher, password);
}

bool DecryptStream(char* data, qsizetype size, TDCP_blockcipher& cipher, QByteArrayView password) {
    TKeyedCipher keyed(cipher, password);
    if (size < kCheckBlockSize || !keyed.CheckMatches(data))
        return false;
    if (size > kCheckBlockSize) {
        char* p = data + kCheckBlockSize;
        keyed.Cipher().DecryptCBC(p, p, static_cast<std::size_t>(size - kCheckBlockSize));
    }
    return true;
}

QByteArray CheckBlock(TDCP_blockcipher& cipher, QByteArrayView password) {
    TKeyedCipher keyed(cipher, password);
    return QByteArray(reinterpret_cast<const char*>(keyed.Check()), kCheckBlockSize);
}

} // namespace vindera
