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
    if (cipher < 0 || cipher >= kCryptTypeCount)
        return TOpenStatus::InvalidFile;
    std::uint32_t version;
    if (!header.ReadU32(version))
        return TOpenStatus::ReadError;
    if (headerOut)
        *headerOut = {cipher, version};
    if (version > kFileVersion)
        return TOpenStatus::NewerVersion;

    // Decrypted in place behind the header: check block, then payload.
    char* stream = data.data() + kHeaderSize;
    const qsizetype size = data.size() - kHeaderSize;
    if (!DecryptStream(stream, size, ciphers.ForValue(cipher), ToAnsi(password)))
        return TOpenStatus::WrongPassword;
    ReadPayload(QByteArrayView(stream + kCheckBlockSize, size - kCheckBlockSize), version, project);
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
    QByteArray header;
    TByteWriter writer(header);
    writer.WriteI32(cipher);
    writer.WriteU32(kFileVersion);
    if (file.write(header) != header.size() ||
        !EncryptStream(payload, file, ciphers.ForValue(cipher), ToAnsi(password)) ||
        !file.commit()) {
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
