#pragma once

// "<book>.lock" beside an address file: the program holds it while the book is open,
// vdx takes it before it writes the book. A lock left by a crashed process is taken over.

#include <QLockFile>
#include <QString>

namespace vindera {

class TBookLock {
public:
    explicit TBookLock(const QString& bookPath);
    TBookLock(const TBookLock&) = delete;
    TBookLock& operator=(const TBookLock&) = delete;

    // Waits up to timeoutMs; false when another living process holds it.
    bool Acquire(int timeoutMs = 0);
    bool IsHeld() const { return FLock.isLocked(); }

    static QString LockPathOf(const QString& bookPath);

private:
    QLockFile FLock;
};

} // namespace vindera
