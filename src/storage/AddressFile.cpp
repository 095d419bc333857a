#include "storage/AddressFile.h"

#include "storage/AddressPayload.h"
#include "storage/Ansi.h"
#include "storage/ByteStream.h"
#include "storage/CipherSet.h"
#include "storage/PieceRelay.h"
#include "storage/SealedFile.h"
#include "storage/StreamCrypt.h"
#include "util/LargeMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

namespace vindera {

namespace {

constexpr qsizetype kHeaderSize = 8;
// The file is read and decrypted in pieces of this size, a whole number of blocks.
constexpr qsizetype kReadPiece = 256 * 1024;
static_assert(kReadPiece % TKeyedCipher::kStreamPieceMultiple == 0);
static_assert(kPayloadPieceMultiple % TKeyedCipher::kStreamPieceMultiple == 0);

// Pieces on their way between the thread that makes them and the one that writes or reads them.
constexpr qsizetype kRelayPiece = 128 * 1024;
static_assert(kRelayPiece % TKeyedCipher::kStreamPieceMultiple == 0);

// Replacing a file frees the blocks of the one it replaces, which on a file system that
// discards freed blocks costs about as much as writing it. Held open through the replacement,
// the old file is freed when it is closed, and that happens on a thread of its own.
class TReplacedFile {
public:
    explicit TReplacedFile(const QString& path)
        : FFd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {}
    ~TReplacedFile() {
        if (FFd < 0)
            return;
        try {
            std::thread([fd = FFd] { ::close(fd); }).detach();
        } catch (const std::system_error&) {
            ::close(FFd); // no thread to be had: then here
        }
    }
    TReplacedFile(const TReplacedFile&) = delete;
    TReplacedFile& operator=(const TReplacedFile&) = delete;

private:
    int FFd;
};

// Stops a relay on the way out, so that the other thread never waits for ever. Declared after
// that thread, it runs before the thread is joined.
struct TStopOnExit {
    TPieceRelay& Relay;
    ~TStopOnExit() { Relay.Stop(); }
};

// A whole sealed file or payload in the clear, burnt when it goes.
struct TBurnedBytes {
    QByteArray& Bytes;
    ~TBurnedBytes() {
        if (!Bytes.isEmpty())
            explicit_bzero(Bytes.data(), static_cast<std::size_t>(Bytes.size()));
    }
};

// Plaintext on its way from the file to the book: burnt when it grows and when it goes.
// explicit_bzero clears at memset speed where BurnBytes goes byte by byte, and is no more
// optimised away.
class TPlainBuffer {
public:
    ~TPlainBuffer() { explicit_bzero(FBytes.data(), FBytes.size()); }
    char* Data() { return FBytes.data(); }
    // Room for size bytes, keeping the first keep.
    void Reserve(qsizetype size, qsizetype keep) {
        if (static_cast<std::size_t>(size) <= FBytes.size())
            return;
        std::vector<char> grown(static_cast<std::size_t>(size));
        std::memcpy(grown.data(), FBytes.data(), static_cast<std::size_t>(keep));
        explicit_bzero(FBytes.data(), FBytes.size());
        FBytes.swap(grown);
    }

private:
    std::vector<char> FBytes;
};

// Decrypts the rest of the file behind the check block piece by piece on a second thread and
// hands the plain bytes to the reader on this one. False when the file could not be read.
bool ReadStream(QFile& file, TKeyedCipher& key, TPayloadReader& reader, TPayloadDamage& damage) {
    TPieceRelay relay(kReadPiece);
    bool readWhole = true;
    std::jthread decrypter([&] {
        qint64 left = file.size() - file.pos();
        while (left > 0) {
            char* const piece = relay.Fill();
            if (!piece)
                return;
            const qsizetype size = static_cast<qsizetype>(std::min<qint64>(left, kReadPiece));
            if (file.read(piece, size) != size) {
                readWhole = false;
                relay.Stop();
                return;
            }
            key.Decrypt(piece, size);
            relay.Filled(size);
            left -= size;
        }
        relay.Close();
    });
    const TStopOnExit stop{relay};

    TPlainBuffer buffer;
    qsizetype kept = 0; // the start of an item the pieces so far do not hold whole
    for (std::span<char> piece = relay.Take(); !piece.empty(); piece = relay.Take()) {
        const auto size = static_cast<qsizetype>(piece.size());
        buffer.Reserve(kept + size, kept);
        std::memcpy(buffer.Data() + kept, piece.data(), piece.size());
        relay.Taken();
        const qsizetype filled = kept + size;
        const qsizetype used = reader.Read(QByteArrayView(buffer.Data(), filled));
        kept = filled - used;
        std::memmove(buffer.Data(), buffer.Data() + used, static_cast<std::size_t>(kept));
    }
    decrypter.join();
    if (!readWhole)
        return false;
    damage = reader.Finish(QByteArrayView(buffer.Data(), kept));
    return true;
}

// Builds the payload and writes it on this thread while a second one encrypts it: pieces go
// to the encrypter and come back to be written.
bool WriteStream(const TProjectOptions& project, TKeyedCipher& key, QIODevice& file,
                 QString& error) {
    TPieceRelay relay(kRelayPiece, 6, TPieceRelay::TRoute::RoundTrip);
    std::jthread encrypter([&] {
        for (std::span<char> piece = relay.Take(); !piece.empty(); piece = relay.Take()) {
            key.Encrypt(piece.data(), static_cast<qsizetype>(piece.size()));
            relay.Taken();
        }
    });
    const TStopOnExit stop{relay};

    bool writtenWhole = true;
    // Writes the encrypted piece that is next; false when the file refused it.
    const auto writeBack = [&](std::span<char> piece) {
        const auto size = static_cast<qsizetype>(piece.size());
        if (file.write(piece.data(), size) != size) {
            writtenWhole = false;
            relay.Stop();
            return false;
        }
        relay.Finished();
        return true;
    };
    // A free buffer, writing out what came back meanwhile; nullptr when writing failed.
    const auto nextBuffer = [&]() -> char* {
        for (;;) {
            for (std::span<char> back = relay.Returned(false); !back.empty();
                 back = relay.Returned(false))
                if (!writeBack(back))
                    return nullptr;
            if (char* const buffer = relay.Fill(false))
                return buffer;
            const std::span<char> back = relay.Returned(true);
            if (back.empty() || !writeBack(back))
                return nullptr;
        }
    };
    const bool built = BuildPayload(
        project,
        [&](char* data, qsizetype size) {
            // Every piece but the last is a whole number of blocks, and so are the buffers.
            for (qsizetype at = 0; at < size;) {
                char* const buffer = nextBuffer();
                if (!buffer)
                    return false;
                const qsizetype n = std::min(size - at, relay.PieceSize());
                std::memcpy(buffer, data + at, static_cast<std::size_t>(n));
                relay.Filled(n);
                at += n;
            }
            return true;
        },
        error);
    if (built) {
        relay.Close();
        for (std::span<char> back = relay.Returned(true); !back.empty();
             back = relay.Returned(true))
            if (!writeBack(back))
                break;
    } else {
        relay.Stop();
    }
    encrypter.join();
    return built && writtenWhole;
}

} // namespace

QString OpenStatusMessage(TOpenStatus status) {
    switch (status) {
    case TOpenStatus::InvalidFile:
        return QStringLiteral("Dies ist keine gültige Vindera-Datei.");
    case TOpenStatus::NewerVersion:
        return QStringLiteral("Dies ist keine gültige Vindera-Datei, diese Datei wurde "
                              "wahrscheinlich für eine andere Version entwickelt.");
    case TOpenStatus::WrongPassword:
        return QStringLiteral("Das Passwort ist nicht korrekt!");
    case TOpenStatus::Damaged:
        return QStringLiteral("Die Adressdatei ist beschädigt oder wurde außerhalb von Vindera "
                              "verändert und wird nicht geöffnet. Die Sicherungskopie (.bak) "
                              "ist möglicherweise noch unversehrt.");
    case TOpenStatus::Opened:
    case TOpenStatus::ReadError:
        break;
    }
    return QString();
}

TOpenStatus ReadAddressFile(const QString& path, const QString& password, TCipherSet& ciphers,
                            TProjectOptions& project, TFileHeader* headerOut,
                            TPayloadDamage* damage) {
    FreeAddressList(project.AddressList);
    FreeCategoryList(project.CatList);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TOpenStatus::ReadError;
    const QByteArray headerBytes = file.read(kHeaderSize);
    TByteReader header(headerBytes);
    std::int32_t cipher;
    if (!header.ReadI32(cipher))
        return TOpenStatus::ReadError;
    std::uint32_t version = 0;
    const bool hasVersion = header.ReadU32(version);
    // A key block where the check block of older files lies: a sealed file, whose header
    // cannot change unseen.
    const bool kdfFollows = StartsWithKdfMagic(file.peek(4));
    if (cipher < 0 || cipher >= kCryptTypeCount)
        return kdfFollows && version <= kSealedFileVersion ? TOpenStatus::Damaged
                                                           : TOpenStatus::InvalidFile;
    if (!hasVersion)
        return TOpenStatus::ReadError;
    if (headerOut)
        *headerOut = {cipher, version, std::nullopt};
    if (version > kSealedFileVersion)
        return TOpenStatus::NewerVersion;

    if (version == kSealedFileVersion) {
        // The MAC covers the whole file, so a sealed book is read whole.
        if (!file.seek(0))
            return TOpenStatus::ReadError;
        QByteArray data;
        const TBurnedBytes burn{data};
        if (!ReadRestOfFile(file, data))
            return TOpenStatus::ReadError;
        QByteArrayView payload;
        TKdfParams params;
        const TOpenStatus status = OpenSealedFile(data, cipher, password, ciphers, payload, params);
        if (status != TOpenStatus::Opened)
            return status;
        if (headerOut)
            headerOut->Kdf = params;
        const TPayloadDamage read = ReadPayload(payload, kFileVersion, project);
        if (damage)
            *damage = read;
        project.FileVersion = version;
        return TOpenStatus::Opened;
    }

    // Check block, then the payload, decrypted piece by piece.
    const QByteArray check = file.read(kCheckBlockSize);
    TKeyedCipher key(ciphers.ForValue(cipher), ToAnsi(password));
    if (!key.Accepts(check)) {
        if (file.error() != QFileDevice::NoError)
            return TOpenStatus::ReadError;
        return kdfFollows ? TOpenStatus::Damaged : TOpenStatus::WrongPassword;
    }
    TPayloadDamage read;
    bool complete;
    {
        TPayloadReader reader(version, project);
        complete = ReadStream(file, key, reader, read);
    }
    if (!complete) {
        FreeAddressList(project.AddressList);
        FreeCategoryList(project.CatList);
        return TOpenStatus::ReadError;
    }
    if (damage)
        *damage = read;
    project.FileVersion = version;
    return TOpenStatus::Opened;
}

QString BackupPathOf(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? name.left(dot) : name;
    return info.dir().filePath(base + QStringLiteral(".bak"));
}

namespace {

QString WriteErrorText(const QString& path) {
    return QStringLiteral("Kann Datei %1 nicht auf Datenträger schreiben!").arg(path);
}

int CipherOf(const TSaveOptions& options) {
    return (options.Cipher >= 0 && options.Cipher < kCryptTypeCount) ? options.Cipher : ctBlowFish;
}

QByteArray FileHeader(int cipher, std::uint32_t version) {
    QByteArray header;
    TByteWriter writer(header);
    writer.WriteI32(cipher);
    writer.WriteU32(version);
    return header;
}

// Opens a new file in place of path and hands it to write; then the backup copy, the
// replacement and the mode of a new file, as both formats need them.
bool ReplaceFile(const QString& path, bool createBackup, QString& error,
                 const std::function<bool(QSaveFile&)>& write) {
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = WriteErrorText(path);
        return false;
    }
    const bool written = write(file);
    if (written && createBackup && existed) {
        // The file itself is still the previous one until the commit; nothing is copied
        // when the book could not be written. A failed copy does not stop the save.
        const QString backup = BackupPathOf(path);
        QFile::remove(backup);
        QFile::copy(path, backup);
    }
    const TReplacedFile replaced(path);
    if (!written || !file.commit()) {
        file.cancelWriting();
        if (error.isEmpty())
            error = WriteErrorText(path);
        return false;
    }
    if (!existed)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    error.clear();
    return true;
}

} // namespace

bool WriteAddressFile(const QString& path, const TProjectOptions& project, const QString& password,
                      const TSaveOptions& options, TCipherSet& ciphers, QString& error) {
    if (options.Version == kSealedFileVersion)
        return TSealedSave(path, project, password, options).Write(error);
    error.clear();
    return ReplaceFile(path, options.CreateBAKFiles, error, [&](QSaveFile& file) {
        const QByteArray header = FileHeader(CipherOf(options), kFileVersion);
        if (file.write(header) != header.size())
            return false;
        // The payload is built, encrypted and written a piece at a time.
        TKeyedCipher key(ciphers.ForValue(CipherOf(options)), ToAnsi(password));
        return file.write(key.CheckBlock().data(), kCheckBlockSize) == kCheckBlockSize &&
               WriteStream(project, key, file, error);
    });
}

TSealedSave::TSealedSave(const QString& path, const TProjectOptions& project,
                         const QString& password, const TSaveOptions& options)
    : FPath(path), FPassword(password), FOptions(options) {
    // The MAC key comes from the derivation, so the payload is built whole first.
    FBuilt = BuildPayload(project, FPayload, FBuildError);
}

TSealedSave::~TSealedSave() {
    if (!FPayload.isEmpty())
        explicit_bzero(FPayload.data(), static_cast<std::size_t>(FPayload.size()));
}

bool TSealedSave::Write(QString& error) {
    error.clear();
    if (!FBuilt) {
        error = FBuildError.isEmpty() ? WriteErrorText(FPath) : FBuildError;
        return false;
    }
    FBuilt = false; // the payload is encrypted in place: once only
    FCiphers = std::make_unique<TCipherSet>();
    return ReplaceFile(FPath, FOptions.CreateBAKFiles, error, [&](QSaveFile& file) {
        const int cipher = CipherOf(FOptions);
        return WriteSealedFile(file, FileHeader(cipher, kSealedFileVersion), FPayload,
                               FCiphers->ForValue(cipher), FPassword,
                               FOptions.Kdf ? *FOptions.Kdf : DefaultKdfParams());
    });
}

} // namespace vindera
