#pragma once

// Files that hold addresses in the clear: replaced only when written whole, and readable by
// their owner alone whatever the umask.

#include <QString>

#include <functional>

class QIODevice;

namespace vindera {

// Calls write with the new file open; commits when it returns true and every byte was
// written, and leaves an existing file untouched otherwise. The file gets mode 0600; a file
// it replaces keeps a stricter mode (0200 stays 0200, 0644 becomes 0600).
bool WritePrivateFile(const QString& fileName, const std::function<bool(QIODevice&)>& write);

} // namespace vindera
