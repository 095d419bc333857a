#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace vindera {

// The block behind the header of a file whose key comes from Argon2id: "VKDF", algorithm
// id, 32 bytes of salt, memory in KiB, iterations, parallelism; integers little-endian.
constexpr qsizetype kKdfBlockSize = 4 + 4 + 32 + 4 + 4 + 4;
constexpr qsizetype kKdfSaltSize = 32;
constexpr std::uint32_t kKdfArgon2id = 1; // Argon2id version 1.3
inline constexpr char kKdfMagic[] = "VKDF";
// Key buffer for the cipher, then the key of the file's MAC.
constexpr int kDerivedKeySize = 64;

struct TKdfParams {
    std::uint32_t MemoryKiB = 0;
    std::uint32_t Iterations = 0;
    std::uint32_t Parallelism = 0;
    bool operator==(const TKdfParams&) const = default;
};

// What a file may ask for: bounds that keep a hostile file from making us allocate or
// compute without end. 8 MiB to 4 GiB, 1 to 1,000 iterations, 1 to 16 lanes.
bool KdfParamsAllowed(const TKdfParams& params);

struct TKdfBlock {
    std::uint32_t Algorithm = kKdfArgon2id;
    std::uint8_t Salt[kKdfSaltSize] = {};
    TKdfParams Params;
};

enum class TKdfParse {
    Ok,
    Missing,   // too short, or no "VKDF" where the block belongs
    Forbidden, // unknown algorithm or parameters outside the allowed bounds
};

// Reads the block at the start of bytes; nothing beyond the block is looked at.
TKdfParse ParseKdfBlock(QByteArrayView bytes, TKdfBlock& block);
QByteArray SerializeKdfBlock(const TKdfBlock& block);
// True when bytes begin with the block's magic.
bool StartsWithKdfMagic(QByteArrayView bytes);

// A new salt from the system's random source.
void NewKdfSalt(std::uint8_t salt[kKdfSaltSize]);

// Argon2id v1.3 of the reference library, with optional secret and associated data (empty
// views for none). False when the library refuses the parameters or finds no memory.
bool Argon2id(QByteArrayView password, QByteArrayView salt, QByteArrayView secret,
              QByteArrayView associated, const TKdfParams& params, std::uint8_t* out,
              std::size_t outSize);

// The 64 key bytes of a file: Argon2id of the password's UTF-8 bytes under the block's salt
// and parameters. Refuses (false, nothing computed) parameters outside the allowed bounds.
// Runs on a worker thread while the calling thread's event loop keeps windows painted.
bool DeriveFileKeys(const QString& password, const TKdfBlock& block,
                    std::uint8_t out[kDerivedKeySize]);

// How many derivations of file keys have started in this process (refused ones do not count).
int FileKeyDerivationCount();

// The parameters a save uses: 64 MiB, 2 lanes, and as many iterations (at least 2) as take
// half a second on this machine, measured once per run. Tests set small ones instead.
TKdfParams DefaultKdfParams();
void SetDefaultKdfParams(std::optional<TKdfParams> params);

} // namespace vindera
