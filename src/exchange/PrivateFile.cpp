#include "exchange/PrivateFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vindera {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Read and write for the owner alone; a file being replaced keeps whatever less it allowed.
QFileDevice::Permissions PrivateMode(const QString& fileName) {
    const QFileInfo existing(fileName);
    return existing.exists() ? existing.permissions() & kOwnerOnly : kOwnerOnly;
}

} // namespace

bool WritePrivateFile(const QString& fileName, const std::function<bool(QIODevice&)>& write) {
    const QFileDevice::Permissions mode = PrivateMode(fileName);
    QSaveFile file(fileName);
    // The permissions are set before the first byte, so the text is never readable by others.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(mode))
        return false;
    if (!write(file) || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit() && QFile::setPermissions(fileName, mode);
}

} // namespace vindera
