#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace vindera {

// Common interface of the hash components. Final burns the state, so a
// digest cannot be extended by mistake and nothing of the input lingers.
class TDCP_hash {
public:
    virtual ~TDCP_hash() = default;
    TDCP_hash(const TDCP_hash&) = delete;
    TDCP_hash& operator=(const TDCP_hash&) = delete;

    QString Algorithm() const { return QString::fromLatin1(FAlgorithm); }
    int HashSize() const { return FHashBits; } // bits
    bool Initialized() const { return FInitialized; }

    virtual void Init() = 0;
    virtual void Burn() = 0;
    virtual void Update(const void* data, std::size_t size) = 0;
    void UpdateStr(const QByteArray& bytes) {
        Update(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    // Writes HashSize()/8 bytes.
    virtual void Final(void* digest) = 0;

protected:
    TDCP_hash(const char* algorithm, int hashBits) : FAlgorithm(algorithm), FHashBits(hashBits) {}
    void CheckInitialized() const;

    bool FInitialized = false;

private:
    const char* FAlgorithm;
    int FHashBits;
};

// SHA-1 as in FIPS 180-1.
class TDCP_sha1 final : public TDCP_hash {
public:
    static constexpr int kDigestBytes = 20;

    TDCP_sha1() : TDCP_hash("SHA1", 160) {}
    ~TDCP_sha1() override { Burn(); }

    void Init() override;
    void Burn() override;
    void Update(const void* data, std::size_t size) override;
    void Final(void* digest) override;

private:
    void Compress(const std::uint8_t* block) noexcept;

    std::uint32_t FH[5] = {};
    std::uint64_t FLength = 0; // bytes hashed so far
    std::uint8_t FBuffer[64] = {};
    std::size_t FBuffered = 0;
};

// One-shot SHA-1; the working state is burnt before returning.
void Sha1Digest(const void* data, std::size_t size, std::uint8_t digest[20]);

} // namespace vindera
