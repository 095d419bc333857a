#include "storage/AddressFile.h"

#include "storage/AddressPayload.h"
#include "storage/Ansi.h"
#include "storage/ByteStream.h"
#include "storage/CipherSet.h"
#include "storage/SealedFile.h"
#include "storage/StreamCrypt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <string.h>

namespace vindera {

namespace {

constexpr qsizetype kHeaderSize = 8;

// Burns the plaintext when it goes out of scope. A whole book is megabytes:
// explicit_bzero clears it at memset speed where BurnBytes goes byte by byte,
// and is no more optimised away.
struct BurnOnExit {
    QByteArray& bytes;
    ~BurnOnExit() {
        if (!bytes.isEmpty())
            explicit_bzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    }
};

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
                            TProjectOptions& project, TFileHeader* headerOut) {
    FreeAddressList(project.AddressList);
    FreeCategoryList(project.CatList);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TOpenStatus::ReadError;
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return TOpenStatus::ReadError;
    file.close();
    BurnOnExit burn{data};

    TByteReader header(data);
    std::int32_t cipher;
    if (!header.ReadI32(cipher))
        return TOpenStatus::ReadError;
    std::uint32_t version = 0;
    const bool hasVersion = header.ReadU32(version);
    // A key block where the check block of older files lies: a sealed file, whose header
    // cannot change unseen.
    const bool kdfFollows = StartsWithKdfMagic(QByteArrayView(data).sliced(header.Position()));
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
        QByteArrayView payload;
        TKdfParams params;
        const TOpenStatus status = OpenSealedFile(data, cipher, password, ciphers, payload, params);
        if (status != TOpenStatus::Opened)
            return status;
        if (headerOut)
            headerOut->Kdf = params;
        ReadPayload(payload, kFileVersion, project);
        project.FileVersion = version;
        return TOpenStatus::Opened;
    }

    // Decrypted in place behind the header: check block, then payload.
    char* stream = data.data() + kHeaderSize;
    const qsizetype size = data.size() - kHeaderSize;
    if (!DecryptStream(stream, size, ciphers.ForValue(cipher), ToAnsi(password)))
        return kdfFollows ? TOpenStatus::Damaged : TOpenStatus::WrongPassword;
    ReadPayload(QByteArrayView(stream + kCheckBlockSize, size - kCheckBlockSize), version, project);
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

bool WriteAddressFile(const QString& path, const TProjectOptions& project, const QString& password,
                      const TSaveOptions& options, TCipherSet& ciphers, QString& error) {
    const QString writeError =
        QStringLiteral("Kann Datei %1 nicht auf Datenträger schreiben!").arg(path);

    QByteArray payload;
    if (!BuildPayload(project, payload, error))
        return false;
    BurnOnExit burn{payload};

    const bool existed = QFileInfo::exists(path);
    if (options.CreateBAKFiles && existed) {
        // A failed copy does not stop the save.
        const QString backup = BackupPathOf(path);
        QFile::remove(backup);
        QFile::copy(path, backup);
    }

    const int cipher =
        (options.Cipher >= 0 && options.Cipher < kCryptTypeCount) ? options.Cipher : ctBlowFish;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = writeError;
        return false;
    }
    const bool sealed = options.Version == kSealedFileVersion;
    QByteArray header;
    TByteWriter writer(header);
    writer.WriteI32(cipher);
    writer.WriteU32(sealed ? kSealedFileVersion : kFileVersion);
    TDCP_blockcipher& blockCipher = ciphers.ForValue(cipher);
    const bool written = sealed ? WriteSealedFile(file, header, payload, blockCipher, password,
                                                  options.Kdf ? *options.Kdf : DefaultKdfParams())
                                : file.write(header) == header.size() &&
                                      EncryptStream(payload, file, blockCipher, ToAnsi(password));
    if (!written || !file.commit()) {
        file.cancelWriting();
        error = writeError;
        return false;
    }
    if (!existed)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    error.clear();
    return true;
}

} // namespace vindera
