/*
 * Builds the program icon from bundled PNGs at seven sizes and sets it, with the desktop entry
 * name, on the application.
 */
#include "desktop/AppIcon.h"

#include "shell/AppIdentity.h"

#include <QGuiApplication>

// Q_INIT_RESOURCE must be used outside any namespace, hence this global helper called from inside
// vindera.
static void initAppIconResources() {
    Q_INIT_RESOURCE(appicon);
}

namespace vindera {

QIcon ProgramIcon() {
    initAppIconResources();
    QIcon icon;
    for (int size : {16, 22, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/appicon/%1.png").arg(size), QSize(size, size));
    return icon;
}

void ApplyDesktopIdentity() {
    QGuiApplication::setDesktopFileName(DesktopId());
    QGuiApplication::setWindowIcon(ProgramIcon());
}

} // namespace vindera
