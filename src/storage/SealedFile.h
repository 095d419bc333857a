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

constexpr std::uint32_t kSealedFileVersion = 259;

// Checks and decrypts a whole sealed file (header included) in place. On Opened, payload
// views the plaintext inside file and params holds the file's key derivation parameters.
// The MAC is checked before anything is decrypted.
TOpenStatus OpenSealedFile(QByteArray& file, int cipher, const QString& password,
                           TCipherSet& ciphers, QByteArrayView& payload, TKdfParams& params);

// Writes the header, the key derivation block (new salt), check block, ciphertext and MAC.
// The payload is encrypted in place. False when the
// parameters are not allowed, the derivation failed or dest refused bytes.
bool WriteSealedFile(QIODevice& dest, QByteArrayView header, QByteArray& payload,
                     TDCP_blockcipher& cipher, const QString& password, const TKdfParams& params);

} // namespace vindera
