#pragma once

#include "storage/BlockCipher.h"

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

namespace vindera {

constexpr int kCheckBlockSize = 32;

// Encrypts data in place (CBC from IV0, same length) and writes the 32-byte
// password check block followed by the ciphertext to dest at its position.
// False when dest refused the bytes. The cipher is burnt before returning.
bool EncryptStream(QByteArray& data, QIODevice& dest, TDCP_blockcipher& cipher,
                   QByteArrayView password);

// data holds the check block followed by the ciphertext. When the password
// matches, the ciphertext is decrypted in place (the plaintext starts at byte
// 32) and true is returned; otherwise data is left untouched. The cipher is
// burnt before returning.
bool DecryptStream(QByteArray& data, TDCP_blockcipher& cipher, QByteArrayView password);
bool DecryptStream(char* data, qsizetype size, TDCP_blockcipher& cipher, QByteArrayView password);

// The key a password gives, set up in a cipher for a stream that is encrypted or decrypted
// piece by piece: every piece but the last a whole number of kStreamPieceMultiple bytes.
// Burns key, check block and cipher on every way out.
class TStreamKey {
public:
    static constexpr qsizetype kStreamPieceMultiple =
        16; // a whole number of blocks of every cipher

    TStreamKey(TDCP_blockcipher& cipher, QByteArrayView password);
    ~TStreamKey();
    TStreamKey(const TStreamKey&) = delete;
    TStreamKey& operator=(const TStreamKey&) = delete;

    // The 32-byte block that stands before the ciphertext.
    QByteArrayView CheckBlock() const;
    bool Accepts(QByteArrayView checkBlock) const;
    void Encrypt(char* data, qsizetype size);
    void Decrypt(char* data, qsizetype size);

private:
    TDCP_blockcipher& FCipher;
    std::uint8_t FKey[32];
    std::uint8_t FCheck[kCheckBlockSize];
};

// The check block a password gives with a cipher (the cipher is burnt afterwards).
QByteArray CheckBlock(TDCP_blockcipher& cipher, QByteArrayView password);

} // namespace vindera
