#include "storage/StreamCrypt.h"

#include "storage/Sha1.h"

#include <QIODevice>

#include <algorithm>

namespace vindera {

namespace {

// Derives the key from the password, initialises the cipher, computes the
// check block and rewinds the chain to IV0. Burns key, check block and cipher
// on every way out.
class KeyedCipher {
public:
    KeyedCipher(TDCP_blockcipher& cipher, QByteArrayView password) : FCipher(cipher) {
        std::fill(std::begin(FKey), std::end(FKey), 0xFF);
        Sha1Digest(password.data(), static_cast<std::size_t>(password.size()), FKey);
        const int keyBits = std::min(cipher.MaxKeySize(), 256);
        FCipher.Init(FKey, keyBits, nullptr);
        std::copy(std::begin(FKey), std::end(FKey), FCheck);
        FCipher.EncryptCBC(FCheck, FCheck, kCheckBlockSize);
        FCipher.Reset();
    }
    ~KeyedCipher() {
        FCipher.Burn();
        BurnBytes(FKey, sizeof(FKey));
        BurnBytes(FCheck, sizeof(FCheck));
    }
    KeyedCipher(const KeyedCipher&) = delete;
    KeyedCipher& operator=(const KeyedCipher&) = delete;

    const std::uint8_t* Check() const { return FCheck; }
    TDCP_blockcipher& Cipher() { return FCipher; }

private:
    TDCP_blockcipher& FCipher;
    std::uint8_t FKey[32];
    std::uint8_t FCheck[kCheckBlockSize];
};

} // namespace

bool EncryptStream(QByteArray& data, QIODevice& dest, TDCP_blockcipher& cipher,
                   QByteArrayView password) {
    KeyedCipher keyed(cipher, password);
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
    KeyedCipher keyed(cipher, password);
    if (size < kCheckBlockSize || !std::equal(keyed.Check(), keyed.Check() + kCheckBlockSize,
                                              reinterpret_cast<const std::uint8_t*>(data)))
        return false;
    if (size > kCheckBlockSize) {
        char* p = data + kCheckBlockSize;
        keyed.Cipher().DecryptCBC(p, p, static_cast<std::size_t>(size - kCheckBlockSize));
    }
    return true;
}

QByteArray CheckBlock(TDCP_blockcipher& cipher, QByteArrayView password) {
    KeyedCipher keyed(cipher, password);
    return QByteArray(reinterpret_cast<const char*>(keyed.Check()), kCheckBlockSize);
}

} // namespace vindera
