#pragma once

#include "storage/BlockCipher.h"

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

namespace vindera {

constexpr int kCheckBlockSize = 32;
constexpr int kKeyBufferSize = 32;

// A cipher keyed from a 32-byte key buffer (as many of its bytes as the cipher takes, at most
// 32), the check block computed from the buffer and the chain back at IV0. A stream may be
// encrypted or decrypted piece by piece: every piece but the last a whole number of
// kStreamPieceMultiple bytes. Key, check block and cipher are burnt when it goes.
class TKeyedCipher {
public:
    // A whole number of blocks of every cipher.
    static constexpr qsizetype kStreamPieceMultiple = 16;

    TKeyedCipher(TDCP_blockcipher& cipher, const std::uint8_t keyBuffer[kKeyBufferSize]);
    // The key buffer of a password: its SHA-1 digest, then 0xFF bytes.
    TKeyedCipher(TDCP_blockcipher& cipher, QByteArrayView password);
    ~TKeyedCipher();
    TKeyedCipher(const TKeyedCipher&) = delete;
    TKeyedCipher& operator=(const TKeyedCipher&) = delete;

    const std::uint8_t* Check() const { return FCheck; }
    // The 32-byte block that stands before the ciphertext.
    QByteArrayView CheckBlock() const;
    // Whether the 32 bytes at data are this key's check block.
    bool CheckMatches(const char* data) const;
    bool Accepts(QByteArrayView checkBlock) const;
    void Encrypt(char* data, qsizetype size);
    void Decrypt(char* data, qsizetype size);
    TDCP_blockcipher& Cipher() { return FCipher; }

private:
    void Key();

    TDCP_blockcipher& FCipher;
    std::uint8_t FKey[kKeyBufferSize];
    std::uint8_t FCheck[kCheckBlockSize];
};

// Encrypts data in place (CBC from IV0, same length) and writes the 32-byte
// password check block followed by the ciphertext to dest at its position.
// False when dest refused the bytes. The cipher is burnt before returning.
bool EncryptStream(QByteArray& data, QIODevice& dest, TDCP_blockcipher& cipher,
                   QByteArrayView password);
bool EncryptStream(QByteArray& data, QIODevice& dest, TKeyedCipher& keyed);

// data holds the check block followed by the ciphertext. When the password
// matches, the ciphertext is decrypted in place (the plaintext starts at byte
// 32) and true is returned; otherwise data is left untouched. The cipher is
// burnt before returning.
bool DecryptStream(QByteArray& data, TDCP_blockcipher& cipher, QByteArrayView password);
bool DecryptStream(char* data, qsizetype size, TDCP_blockcipher& cipher, QByteArrayView password);

// The check block a password gives with a cipher (the cipher is burnt afterwards).
QByteArray CheckBlock(TDCP_blockcipher& cipher, QByteArrayView password);

} // namespace vindera
