/*
 * Computes HMAC-SHA-256 through OpenSSL's EVP_MAC interface, with the key given at construction
 * and data fed in pieces. Any failing library call clears FOk for good, so later Updates are
 * skipped and Final reports failure. FileMacOf is the one-shot form and SameMac the comparison.
 */
#include "storage/FileMac.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace vindera {

struct TFileMac::Impl {
    EVP_MAC* Mac = nullptr;
    EVP_MAC_CTX* Context = nullptr;
};

TFileMac::TFileMac(const std::uint8_t* key, std::size_t keySize) : FImpl(new Impl) {
    FImpl->Mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (FImpl->Mac)
        FImpl->Context = EVP_MAC_CTX_new(FImpl->Mac);
    // If fetching HMAC or creating the context fails, FOk stays false and nothing is keyed.
    if (!FImpl->Context)
        return;
    // OSSL_PARAM_construct_utf8_string takes a non-const buffer. The size 0 tells OpenSSL to take
    // the length from the terminated string.
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_end(),
    };
    FOk = EVP_MAC_init(FImpl->Context, key, keySize, params) == 1;
}

TFileMac::~TFileMac() {
    // Freeing the context clears the keyed state it holds.
    EVP_MAC_CTX_free(FImpl->Context);
    EVP_MAC_free(FImpl->Mac);
    delete FImpl;
}

void TFileMac::Update(QByteArrayView data) {
    // Empty pieces are skipped, so they never reach the library.
    if (FOk && !data.isEmpty())
        FOk = EVP_MAC_update(FImpl->Context, reinterpret_cast<const unsigned char*>(data.data()),
                             static_cast<std::size_t>(data.size())) == 1;
}

bool TFileMac::Final(std::uint8_t mac[kFileMacSize]) {
    std::size_t written = 0;
    // The MAC counts only if exactly kFileMacSize bytes were written.
    FOk = FOk && EVP_MAC_final(FImpl->Context, mac, &written, kFileMacSize) == 1 &&
          written == kFileMacSize;
    return FOk;
}

bool FileMacOf(const std::uint8_t* key, std::size_t keySize, QByteArrayView data,
               std::uint8_t mac[kFileMacSize]) {
    TFileMac hmac(key, keySize);
    hmac.Update(data);
    return hmac.Final(mac);
}

bool SameMac(const std::uint8_t* a, const std::uint8_t* b) {
    return CRYPTO_memcmp(a, b, kFileMacSize) == 0;
}

} // namespace vindera
