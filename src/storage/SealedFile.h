#pragma once

// The address file whose key comes from Argon2id and whose bytes carry an HMAC-SHA-256:
// header (cipher, version 259), key derivation block, check block, ciphertext, MAC over all
// that comes before it. The payload and its encryption are those of version 258.

#include "storage/AddressFile.h"
#include "storage/KeyDerivation.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

namespace vindera {

class TDCP_blockcipher;
class TKeyedCipher;

enum class TMacCheck { Whole, Changed, Failed };

// Decrypts the ciphertext of a whole sealed file in place from cipherTextAt up to its MAC
// while a second thread computes the MAC over all bytes before it. The decryption never
// overtakes the MAC, so the MAC sees the file's bytes. Failed when the MAC could not be
// computed. The plaintext may only be read on Whole.
TMacCheck DecryptVerified(char* file, qsizetype size, qsizetype cipherTextAt, TKeyedCipher& keyed,
                          const std::uint8_t* macKey);

constexpr std::uint32_t kSealedFileVersion = 259;

// Checks and decrypts a whole sealed file (header included) in place. On Opened, payload
// views the plaintext inside file and params holds the file's key derivation parameters.
// Nothing of the plaintext is read unless the MAC matched; on any other status file holds
// plaintext in part and is to be burnt.
TOpenStatus OpenSealedFile(QByteArray& file, int cipher, const QString& password,
                           TCipherSet& ciphers, QByteArrayView& payload, TKdfParams& params);

// Writes the header, the key derivation block (new salt), check block, ciphertext and MAC.
// The payload is encrypted in place. False when the
// parameters are not allowed, the derivation failed or dest refused bytes.
bool WriteSealedFile(QIODevice& dest, QByteArrayView header, QByteArray& payload,
                     TDCP_blockcipher& cipher, const QString& password, const TKdfParams& params);

} // namespace vindera
