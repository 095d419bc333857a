#include "exchange/PrivateFile.h"

#include <QFile>
#include <QSaveFile>

namespace vindera {

bool WritePrivateFile(const QString& fileName, const std::function<bool(QIODevice&)>& write) {
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QSaveFile file(fileName);
    // The permissions are set before the first byte, so the text is never readable by others.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnly))
        return false;
    if (!write(file) || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit() && QFile::setPermissions(fileName, ownerOnly);
}

} // namespace vindera
