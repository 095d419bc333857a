#pragma once

// An independent rendering of the stored-file encryption on top of Crypto++'s
// block ciphers and SHA-1, so our own code is checked against something that
// does not share its bugs.

#include <QByteArray>
#include <QByteArrayView>

#include <crypto++/blowfish.h>
#include <crypto++/cast.h>
#include <crypto++/rc2.h>
#include <crypto++/rc5.h>
#include <crypto++/rc6.h>
#include <crypto++/sha.h>
#include <crypto++/twofish.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace reference {

inline std::unique_ptr<CryptoPP::BlockTransformation> Encryptor(int cipher,
                                                                const unsigned char* key) {
    using namespace CryptoPP;
    switch (cipher) {
    case 1:
        return std::make_unique<Twofish::Encryption>(key, 32);
    case 2:
        return std::make_unique<CAST128::Encryption>(key, 16);
    case 3:
        return std::make_unique<RC2::Encryption>(key, 32, 1024);
    case 4:
        return std::make_unique<RC5::Encryption>(key, 32, 12);
    case 5:
        return std::make_unique<RC6::Encryption>(key, 32);
    default:
        return std::make_unique<Blowfish::Encryption>(key, 32);
    }
}

// Check block followed by the CBC ciphertext of plain (last partial block
// XORed with E(chain)), for a 32-byte key buffer.
inline QByteArray EncryptWithKey(int cipher, const unsigned char* key, QByteArray plain) {
    const auto e = Encryptor(cipher, key);
    const size_t b = e->BlockSize();
    unsigned char iv0[16];
    std::fill(iv0, iv0 + 16, 0xFF);
    e->ProcessBlock(iv0);

    auto cbc = [&](unsigned char* data, size_t size) {
        unsigned char chain[16];
        std::copy(iv0, iv0 + b, chain);
        size_t i = 0;
        for (; i + b <= size; i += b) {
            for (size_t k = 0; k < b; ++k)
                chain[k] ^= data[i + k];
            e->ProcessBlock(chain);
            std::copy(chain, chain + b, data + i);
        }
        if (i < size) {
            unsigned char pad[16];
            e->ProcessAndXorBlock(chain, nullptr, pad);
            for (size_t k = 0; i + k < size; ++k)
                data[i + k] ^= pad[k];
        }
    };
    QByteArray out(reinterpret_cast<const char*>(key), 32);
    cbc(reinterpret_cast<unsigned char*>(out.data()), 32);
    cbc(reinterpret_cast<unsigned char*>(plain.data()), static_cast<size_t>(plain.size()));
    return out + plain;
}

// The same for a password given as bytes: its SHA-1 digest padded with 0xFF is the key buffer.
inline QByteArray Encrypt(int cipher, QByteArrayView password, QByteArray plain) {
    unsigned char key[32];
    std::fill(key, key + 32, 0xFF);
    CryptoPP::SHA1().CalculateDigest(key, reinterpret_cast<const unsigned char*>(password.data()),
                                     static_cast<size_t>(password.size()));
    return EncryptWithKey(cipher, key, std::move(plain));
}

} // namespace reference
