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

    // Why the last Acquire returned false.
    enum class TFailure {
        None,
        HeldElsewhere, // another living process holds the lock
        CannotCreate,  // the lock file cannot be made: no write access, a full disk, ...
    };

    // Waits up to timeoutMs; false when another living process holds it or when the lock
    // file cannot be made (Failure() tells which).
    bool Acquire(int timeoutMs = 0);
    bool IsHeld() const { return FLock.isLocked(); }
    TFailure Failure() const { return FFailure; }
    // The system's error number for CannotCreate; 0 when it is not known.
    int SystemError() const { return FSystemError; }

    static QString LockPathOf(const QString& bookPath);

private:
    QLockFile FLock;
    TFailure FFailure = TFailure::None;
    int FSystemError = 0;
};

} // namespace vindera
