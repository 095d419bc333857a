/*
 * Maps cipher types to display names and runs the shared state of every block cipher. Init checks
 * the key size, has the subclass set its key, and sets both the stored IV and the running chain.
 * ECB and CBC calls throw until Init has run. CBC hands whole blocks to the subclass and treats
 * leftover bytes itself. Burn wipes the key, IV and chain and clears the initialised flag.
 */
#include "storage/BlockCipher.h"

#include <array>

namespace vindera {

namespace {
// Indexed by the TCryptTypes value, so the order of the names must follow the enum.
const std::array<const char*, kCryptTypeCount> kDisplayNames = {"BlowFish", "TwoFish", "Cast128",
                                                                "RC2",      "RC5",     "RC6"};
}

QString CryptTypeDisplayName(TCryptTypes type) {
    const int i = static_cast<int>(type);
    // A value outside 0..kCryptTypeCount-1 gives an empty string rather than reading past the
    // table.
    return (i >= 0 && i < kCryptTypeCount) ? QString::fromLatin1(kDisplayNames[i]) : QString();
}

bool CryptTypeFromDisplayName(const QString& name, TCryptTypes& type) {
    // The search is linear and case-sensitive, and type is left untouched when nothing matches.
    for (int i = 0; i < kCryptTypeCount; ++i) {
        if (name == QLatin1String(kDisplayNames[i])) {
            type = static_cast<TCryptTypes>(i);
            return true;
        }
    }
    return false;
}

void TDCP_blockcipher::Init(const void* key, int keySizeBits, const void* iv) {
    // A second Init wipes the old key first, so a bad key size below leaves the object
    // uninitialised rather than keyed with the old key.
    if (FInitialized)
        Burn();
    // The key must be whole bytes and no larger than the cipher's maximum. For example, 128 passes
    // and 129 throws.
    if (keySizeBits <= 0 || keySizeBits > FMaxKeyBits || keySizeBits % 8 != 0)
        throw EDCP_error(QStringLiteral("%1: Invalid key size - %2")
                             .arg(QLatin1String(FAlgorithm))
                             .arg(keySizeBits));
    SetupKey(static_cast<const std::uint8_t*>(key), static_cast<std::size_t>(keySizeBits / 8));
    if (iv) {
        std::memcpy(FIV0, iv, FBlockBytes);
    } else {
        // Without an IV, IV0 is the all-FF block encrypted under the new key, so this must come
        // after SetupKey.
        std::memset(FIV0, 0xFF, FBlockBytes);
        EncryptBlock(FIV0, FIV0);
    }
    std::memcpy(FChain, FIV0, FBlockBytes);
    FInitialized = true;
}

void TDCP_blockcipher::Burn() {
    BurnKey();
    BurnBytes(FIV0, sizeof(FIV0));
    BurnBytes(FChain, sizeof(FChain));
    FInitialized = false;
}

void TDCP_blockcipher::Reset() {
    CheckInitialized();
    // Rewinds the chain so the next CBC call starts again from IV0.
    std::memcpy(FChain, FIV0, FBlockBytes);
}

void TDCP_blockcipher::CheckInitialized() const {
    if (!FInitialized)
        throw EDCP_error(QStringLiteral("%1: Not initialized").arg(QLatin1String(FAlgorithm)));
}

void TDCP_blockcipher::EncryptECB(const void* in, void* out) {
    CheckInitialized();
    EncryptBlock(static_cast<const std::uint8_t*>(in), static_cast<std::uint8_t*>(out));
}

void TDCP_blockcipher::DecryptECB(const void* in, void* out) {
    CheckInitialized();
    DecryptBlock(static_cast<const std::uint8_t*>(in), static_cast<std::uint8_t*>(out));
}

void TDCP_blockcipher::XorTail(const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
    // Sixteen bytes covers the largest block. The chain itself is not advanced by a tail.
    std::uint8_t pad[16];
    EncryptBlock(FChain, pad);
    for (std::size_t k = 0; k < size; ++k)
        out[k] = in[k] ^ pad[k];
    BurnBytes(pad, sizeof(pad), 0);
}

void TDCP_blockcipher::EncryptCBC(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    const auto* src = static_cast<const std::uint8_t*>(in);
    auto* dst = static_cast<std::uint8_t*>(out);
    // For 20 bytes with 8-byte blocks, 2 whole blocks (16 bytes) are chained and the last 4 bytes
    // go through XorTail.
    const std::size_t blocks = size / FBlockBytes;
    EncryptBlocksCBC(src, dst, blocks, FChain);
    const std::size_t done = blocks * FBlockBytes;
    if (done < size)
        XorTail(src + done, dst + done, size - done);
}

void TDCP_blockcipher::DecryptCBC(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    const auto* src = static_cast<const std::uint8_t*>(in);
    auto* dst = static_cast<std::uint8_t*>(out);
    const std::size_t blocks = size / FBlockBytes;
    // The subclass leaves the chain at the last ciphertext block, as the encrypting side does, so
    // a tail is XORed with the same pad in both directions.
    DecryptBlocksCBC(src, dst, blocks, FChain);
    const std::size_t done = blocks * FBlockBytes;
    if (done < size)
        XorTail(src + done, dst + done, size - done);
}

} // namespace vindera
