#pragma once

#include "storage/ciphers/BlockWords.h"
#include "util/Burn.h"

#include <QString>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace vindera {

// The cipher of an address file or an encrypted file; the value is what the files store.
enum TCryptTypes : std::int32_t {
    ctBlowFish = 0,
    ctTwoFish = 1,
    ctCast128 = 2,
    ctRC2 = 3,
    ctRC5 = 4,
    ctRC6 = 5,
};
constexpr int kCryptTypeCount = 6;

// "BlowFish", "TwoFish", ... in TCryptTypes order, as the cipher choices show them.
QString CryptTypeDisplayName(TCryptTypes type);
// Display name to type (exact match); false when the name is unknown.
bool CryptTypeFromDisplayName(const QString& name, TCryptTypes& type);

// Raised by the cipher and hash components: wrong key size, use before Init.
class EDCP_error : public std::runtime_error {
public:
    explicit EDCP_error(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& Message() const noexcept { return FMessage; }

private:
    QString FMessage;
};

// Common interface of the six block ciphers. The chaining value carries over
// between CBC calls until Reset or Init; Burn leaves no key material behind.
class TDCP_blockcipher {
public:
    virtual ~TDCP_blockcipher() = default;
    TDCP_blockcipher(const TDCP_blockcipher&) = delete;
    TDCP_blockcipher& operator=(const TDCP_blockcipher&) = delete;

    QString Algorithm() const { return QString::fromLatin1(FAlgorithm); }
    int BlockSize() const { return FBlockBytes * 8; } // bits
    int MaxKeySize() const { return FMaxKeyBits; }    // bits
    bool Initialized() const { return FInitialized; }

    // Key size in bits; iv is one block or nullptr (then IV0 = E(FF..FF)).
    virtual void Init(const void* key, int keySizeBits, const void* iv);
    virtual void Burn();
    virtual void Reset();
    virtual void EncryptECB(const void* in, void* out);
    virtual void DecryptECB(const void* in, void* out);
    // In and out may be the same buffer. A last partial block is XORed with E(chain).
    virtual void EncryptCBC(const void* in, void* out, std::size_t size);
    virtual void DecryptCBC(const void* in, void* out, std::size_t size);

protected:
    TDCP_blockcipher(const char* algorithm, int blockBytes, int maxKeyBits)
        : FAlgorithm(algorithm), FBlockBytes(blockBytes), FMaxKeyBits(maxKeyBits) {}

    virtual void SetupKey(const std::uint8_t* key, std::size_t keyBytes) = 0;
    virtual void BurnKey() = 0;
    virtual void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const = 0;
    virtual void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const = 0;
    // Whole blocks only; chain is one block, updated in place.
    virtual void EncryptBlocksCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                                  std::uint8_t* chain) const = 0;
    virtual void DecryptBlocksCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                                  std::uint8_t* chain) const = 0;

private:
    void CheckInitialized() const;
    void XorTail(const std::uint8_t* in, std::uint8_t* out, std::size_t size);

    const char* FAlgorithm;
    int FBlockBytes;
    int FMaxKeyBits;
    bool FInitialized = false;
    std::uint8_t FIV0[16];
    std::uint8_t FChain[16];
};

// Binds a cipher core to the interface. The core supplies:
//   static constexpr const char* kAlgorithm; static constexpr int kBlockBytes, kMaxKeyBits;
//   void SetKey(const uint8_t* key, size_t bytes) noexcept;
//   void Encrypt(const uint8_t* in, uint8_t* out) const noexcept;   // in == out allowed
//   void Decrypt(const uint8_t* in, uint8_t* out) const noexcept;
//   void Burn() noexcept;                                             // schedule := FF bytes
// The CBC loops are instantiated per core so the block function inlines.
template <class Core> class TDCP_cipher : public TDCP_blockcipher {
public:
    TDCP_cipher() : TDCP_blockcipher(Core::kAlgorithm, Core::kBlockBytes, Core::kMaxKeyBits) {
        FCore.Burn();
    }
    ~TDCP_cipher() override { FCore.Burn(); }

protected:
    static constexpr std::size_t B = Core::kBlockBytes;

    void SetupKey(const std::uint8_t* key, std::size_t keyBytes) override {
        FCore.SetKey(key, keyBytes);
    }
    void BurnKey() override { FCore.Burn(); }
    void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const override {
        FCore.Encrypt(in, out);
    }
    void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const override {
        FCore.Decrypt(in, out);
    }
    // dst = a ^ b over one block, as 64-bit words: byte loops here cost the
    // chained (encrypting) direction several cycles of latency per block.
    static void XorBlock(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b) {
        static_assert(B % 8 == 0);
        for (std::size_t k = 0; k < B; k += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a + k, 8);
            std::memcpy(&y, b + k, 8);
            x ^= y;
            std::memcpy(dst + k, &x, 8);
        }
    }

    // An 8-byte-block core may encrypt its two 32-bit halves in registers
    // (EncryptHalves, halves as LoadHalvesBE/LE read them, returned ready to
    // store). The chaining value then stays in those registers from block to
    // block: no 64-bit repacking and byte swaps on the serial path.
    static constexpr bool kHalves = requires(const Core& core, std::uint32_t& w) {
        core.EncryptHalves(w, w);
        { Core::kHalvesBigEndian } -> std::convertible_to<bool>;
    };
    // A core may decrypt two independent blocks at once, interleaved
    // (Decrypt2: in and out two consecutive blocks, in == out allowed); CBC
    // decryption, unlike encryption, does not chain the block function.
    static constexpr bool kPairs =
        requires(const Core& core, const std::uint8_t* i, std::uint8_t* o) {
        core.Decrypt2(i, o);
    };

    static void LoadHalves(const std::uint8_t* p, std::uint32_t& a, std::uint32_t& b) noexcept {
        if constexpr (Core::kHalvesBigEndian)
            LoadHalvesBE(p, a, b);
        else
            LoadHalvesLE(p, a, b);
    }
    static void StoreHalves(std::uint8_t* p, std::uint32_t a, std::uint32_t b) noexcept {
        if constexpr (Core::kHalvesBigEndian)
            StoreHalvesBE(p, a, b);
        else
            StoreHalvesLE(p, a, b);
    }

    void EncryptBlocksCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                          std::uint8_t* chain) const override {
        if constexpr (kHalves) {
            static_assert(B == 8);
            std::uint32_t a, b;
            LoadHalves(chain, a, b);
            for (std::size_t i = 0; i < blocks; ++i, in += B, out += B) {
                std::uint32_t pa, pb;
                LoadHalves(in, pa, pb);
                a ^= pa;
                b ^= pb;
                FCore.EncryptHalves(a, b);
                StoreHalves(out, a, b);
            }
            StoreHalves(chain, a, b);
        } else {
            alignas(8) std::uint8_t c[B];
            std::memcpy(c, chain, B);
            for (std::size_t i = 0; i < blocks; ++i, in += B, out += B) {
                XorBlock(c, c, in);
                FCore.Encrypt(c, c);
                std::memcpy(out, c, B);
            }
            std::memcpy(chain, c, B);
        }
    }
    void DecryptBlocksCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                          std::uint8_t* chain) const override {
        alignas(8) std::uint8_t c[B], saved[2 * B], plain[2 * B];
        std::memcpy(c, chain, B);
        std::size_t i = 0;
        if constexpr (kPairs) {
            for (; i + 2 <= blocks; i += 2, in += 2 * B, out += 2 * B) {
                std::memcpy(saved, in, 2 * B);
                FCore.Decrypt2(saved, plain);
                XorBlock(out, plain, c);
                XorBlock(out + B, plain + B, saved);
                std::memcpy(c, saved + B, B);
            }
        }
        for (; i < blocks; ++i, in += B, out += B) {
            std::memcpy(saved, in, B);
            FCore.Decrypt(saved, plain);
            XorBlock(out, plain, c);
            std::memcpy(c, saved, B);
        }
        std::memcpy(chain, c, B);
        BurnBytes(plain, sizeof(plain), 0);
    }

    Core FCore;
};

} // namespace vindera
