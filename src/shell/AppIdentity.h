#pragma once

#include <QString>

namespace vindera {

// The freedesktop id the desktop entry, the metainfo and the icon are installed under.
QString DesktopId();

// The program's home page ("Zur Webseite...", export footers); empty when the build has none.
QString ProgramHomepage();

} // namespace vindera
