#pragma once

#include <QString>

namespace vindera {

// The freedesktop id the desktop entry, the metainfo and the icon are installed under.
QString DesktopId();

// The program's home page ("Zur Webseite...", export footers); empty when the build has none.
QString ProgramHomepage();

// The SMS gateway ("host" or "host:port") of the service the build is made for; empty when
// the build names none.
QString ProgramSmsGateway();

} // namespace vindera
