/*
 * Build-time macros give the desktop id, which the build must define, and an optional homepage and
 * SMS gateway that come back empty when undefined.
 */
#include "shell/AppIdentity.h"

#ifndef VINDERA_APP_ID
#error "VINDERA_APP_ID names the desktop entry; the build defines it"
#endif

namespace vindera {

QString DesktopId() {
    return QStringLiteral(VINDERA_APP_ID);
}

QString ProgramHomepage() {
#ifdef VINDERA_HOMEPAGE
    return QStringLiteral(VINDERA_HOMEPAGE);
#else
    return {};
#endif
}

QString ProgramSmsGateway() {
#ifdef VINDERA_SMS_GATEWAY
    return QStringLiteral(VINDERA_SMS_GATEWAY);
#else
    return {};
#endif
}

} // namespace vindera
