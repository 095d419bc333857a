#include "storage/BookLock.h"

#include <cerrno>

namespace vindera {

TBookLock::TBookLock(const QString& bookPath) : FLock(LockPathOf(bookPath)) {
    // A book stays open for days: only a dead owner makes the lock stale, never its age.
    FLock.setStaleLockTime(0);
}

bool TBookLock::Acquire(int timeoutMs) {
    if (FLock.isLocked())
        return true;
    // QLockFile gives up at once when it cannot make the file, leaving the reason in errno.
    errno = 0;
    const bool locked = FLock.tryLock(timeoutMs);
    const int systemError = errno;
    FFailure = TFailure::None;
    FSystemError = 0;
    if (locked)
        return true;
    if (FLock.error() == QLockFile::LockFailedError) {
        FFailure = TFailure::HeldElsewhere;
    } else {
        FFailure = TFailure::CannotCreate;
        FSystemError = systemError;
    }
    return false;
}

QString TBookLock::LockPathOf(const QString& bookPath) {
    return bookPath + QStringLiteral(".lock");
}

} // namespace vindera
