#include "storage/BookLock.h"

namespace vindera {

TBookLock::TBookLock(const QString& bookPath) : FLock(LockPathOf(bookPath)) {
    // A book stays open for days: only a dead owner makes the lock stale, never its age.
    FLock.setStaleLockTime(0);
}

bool TBookLock::Acquire(int timeoutMs) {
    return FLock.isLocked() || FLock.tryLock(timeoutMs);
}

QString TBookLock::LockPathOf(const QString& bookPath) {
    return bookPath + QStringLiteral(".lock");
}

} // namespace vindera
