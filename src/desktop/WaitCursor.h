#pragma once

#include <QApplication>
#include <QCursor>

namespace vindera {

// The wait cursor for the length of a file operation, restored on every way out.
class TWaitCursor {
public:
    TWaitCursor() {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Let the cursor show before the work blocks the event loop.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace vindera
