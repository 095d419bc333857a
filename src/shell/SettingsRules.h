#pragma once

// Checks behind the settings dialog that need no widget.

#include <QString>

namespace vindera {

enum class TFolderCheck {
    Empty,       // no folder given: the standard folder is used
    Usable,      // exists (created if it was missing) and can be written
    NotWritable, // exists, but this user cannot write there
    Relative,    // neither absolute nor starting with "~/"
    Missing,     // does not exist and could not be created
};

// "~" and "~/..." with the home folder in front; any other text as it stands.
QString ExpandHome(const QString& path);

// The folder a data-path text stands for, for comparing two of them: home expanded, the
// standard folder for an empty text, cleaned, and resolved through links when it exists.
QString EffectiveDataFolder(const QString& path);

// Whether two data-path texts name the same folder ("~/x" and "~/x/", empty and the
// standard folder).
bool SameDataFolder(const QString& a, const QString& b);

// Expands the home folder in path, creates the folder with all missing parents (a failure is
// no error here) and says whether it can serve as the data folder.
TFolderCheck CheckDataFolder(QString& path);

// A host name or IP address, optionally followed by ":port" (IPv6 in brackets).
bool IsValidGatewayHost(const QString& host);

} // namespace vindera
