#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

namespace vindera {

constexpr int kFileMacSize = 32;
constexpr int kFileMacKeySize = 32;

// HMAC-SHA-256 (OpenSSL) over data given in pieces. The key and the state are wiped when
// the object goes.
class TFileMac {
public:
    TFileMac(const std::uint8_t* key, std::size_t keySize);
    ~TFileMac();
    TFileMac(const TFileMac&) = delete;
    TFileMac& operator=(const TFileMac&) = delete;

    // False once anything failed; Final then fails too.
    bool Ok() const { return FOk; }
    void Update(QByteArrayView data);
    // Writes kFileMacSize bytes; false when the library failed.
    bool Final(std::uint8_t mac[kFileMacSize]);

private:
    struct Impl;
    Impl* FImpl;
    bool FOk = false;
};

// The MAC of data under the key in one call; false when the library failed.
bool FileMacOf(const std::uint8_t* key, std::size_t keySize, QByteArrayView data,
               std::uint8_t mac[kFileMacSize]);

// Compares in time that does not depend on where the bytes differ.
bool SameMac(const std::uint8_t* a, const std::uint8_t* b);

} // namespace vindera
