#pragma once

#include <QIcon>

namespace vindera {

// The address-book picture at every size it is installed in.
QIcon ProgramIcon();

// Tells the desktop which entry the windows belong to, so that task bars group them with it
// and show its icon; every window takes the program's icon.
void ApplyDesktopIdentity();

} // namespace vindera
