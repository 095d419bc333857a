#include "shell/AppIdentity.h"

#include <QGuiApplication>

#ifndef VINDERA_APP_ID
#error "VINDERA_APP_ID names the desktop entry; the build defines it"
#endif

static void initAppIconResources() {
    Q_INIT_RESOURCE(appicon);
}

namespace vindera {

QString DesktopId() {
    return QStringLiteral(VINDERA_APP_ID);
}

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
