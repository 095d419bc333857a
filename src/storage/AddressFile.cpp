#include "storage/AddressFile.h"

#include "storage/AddressPayload.h"
#include "storage/Ansi.h"
#include "storage/ByteStream.h"
#include "storage/CipherSet.h"
#include "storage/StreamCrypt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <vector>

#include <string.h>

namespace vindera {

namespace {

constexpr qsizetype kHeaderSize = 8;
// The file is read and decrypted in pieces of this size, a whole number of blocks.
constexpr qsizetype kReadPiece = 256 * 1024;
static_assert(kReadPiece % TStreamKey::kStreamPieceMultiple == 0);
static_assert(kPayloadPieceMultiple % TStreamKey::kStreamPieceMultiple == 0);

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

// Decrypts the rest of the file behind the check block piece by piece and hands the plain
// bytes to the reader. False when the file could not be read.
bool ReadStream(QFile& file, TStreamKey& key, TPayloadReader& reader, TPayloadDamage& damage) {
    TPlainBuffer buffer;
    qsizetype kept = 0; // the start of an item the pieces so far do not hold whole
    qint64 left = file.size() - file.pos();
    while (left > 0) {
        const qsizetype piece = static_cast<qsizetype>(std::min<qint64>(left, kReadPiece));
        buffer.Reserve(kept + piece, kept);
        char* const at = buffer.Data() + kept;
        if (file.read(at, piece) != piece)
            return false;
        left -= piece;
        key.Decrypt(at, piece);
        const qsizetype filled = kept + piece;
        const qsizetype used = reader.Read(QByteArrayView(buffer.Data(), filled));
        kept = filled - used;
        std::memmove(buffer.Data(), buffer.Data() + used, static_cast<std::size_t>(kept));
    }
    damage = reader.Finish(QByteArrayView(buffer.Data(), kept));
    return true;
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
    if (cipher < 0 || cipher >= kCryptTypeCount)
        return TOpenStatus::InvalidFile;
    std::uint32_t version;
    if (!header.ReadU32(version))
        return TOpenStatus::ReadError;
    if (headerOut)
        *headerOut = {cipher, version};
    if (version > kFileVersion)
        return TOpenStatus::NewerVersion;

    // Check block, then the payload, decrypted piece by piece.
    const QByteArray check = file.read(kCheckBlockSize);
    TStreamKey key(ciphers.ForValue(cipher), ToAnsi(password));
    if (!key.Accepts(check))
        return file.error() == QFileDevice::NoError ? TOpenStatus::WrongPassword
                                                    : TOpenStatus::ReadError;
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
    return TOpenStatus::Opened;
}

QString BackupPathOf(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? name.left(dot) : name;
    return info.dir().filePath(base + QStringLiteral(".bak"));
}

bool WriteAddressFile(const QString& path, const TProjectOptions& project, const QString& password,
                      const TSaveOptions& options, TCipherSet& ciphers, QString& error) {
    const QString writeError =
        QStringLiteral("Kann Datei %1 nicht auf Datenträger schreiben!").arg(path);

    const bool existed = QFileInfo::exists(path);
    const int cipher =
        (options.Cipher >= 0 && options.Cipher < kCryptTypeCount) ? options.Cipher : ctBlowFish;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = writeError;
        return false;
    }
    QByteArray header;
    TByteWriter writer(header);
    writer.WriteI32(cipher);
    writer.WriteU32(kFileVersion);
    bool written = file.write(header) == header.size();
    if (written) {
        // The payload is built, encrypted and written a piece at a time.
        TStreamKey key(ciphers.ForValue(cipher), ToAnsi(password));
        written = file.write(key.CheckBlock().data(), kCheckBlockSize) == kCheckBlockSize &&
                  BuildPayload(
                      project,
                      [&](char* data, qsizetype size) {
                          key.Encrypt(data, size);
                          return file.write(data, size) == size;
                      },
                      error);
    }
    if (written && options.CreateBAKFiles && existed) {
        // The file itself is still the previous one until the commit; nothing is copied
        // when the book could not be written. A failed copy does not stop the save.
        const QString backup = BackupPathOf(path);
        QFile::remove(backup);
        QFile::copy(path, backup);
    }
    if (!written || !file.commit()) {
        file.cancelWriting();
        if (error.isEmpty())
            error = writeError;
        return false;
    }
    if (!existed)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    error.clear();
    return true;
}

} // namespace vindera
