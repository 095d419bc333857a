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

// The check block a password gives with a cipher (the cipher is burnt afterwards).
QByteArray CheckBlock(TDCP_blockcipher& cipher, QByteArrayView password);

} // namespace vindera
