#include "storage/BookLock.h"
#include "support/TestFiles.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace vindera;

namespace {

TEST(BookLock, HeldOnceReleasedOnDestructionStaleAfterADeadOwner) {
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("erika.Vdx"));
    EXPECT_EQ(TBookLock::LockPathOf(book), book + QStringLiteral(".lock"));
    {
        TBookLock first(book);
        ASSERT_TRUE(first.Acquire());
        EXPECT_TRUE(first.IsHeld());
        EXPECT_TRUE(QFile::exists(book + QStringLiteral(".lock")));
        TBookLock second(book);
        EXPECT_FALSE(second.Acquire());
        EXPECT_EQ(second.Failure(), TBookLock::TFailure::HeldElsewhere);
    }
    EXPECT_FALSE(QFile::exists(book + QStringLiteral(".lock")));

    // A crashed owner: its pid no longer runs, so the lock is taken over whatever its age.
    QProcess dead;
    dead.start(QStringLiteral("true"));
    ASSERT_TRUE(dead.waitForStarted());
    const qint64 pid = dead.processId();
    ASSERT_TRUE(dead.waitForFinished());
    WriteAll(book + QStringLiteral(".lock"),
             QByteArray::number(pid) + "\nvindera\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    TBookLock after(book);
    EXPECT_TRUE(after.Acquire());
    EXPECT_EQ(after.Failure(), TBookLock::TFailure::None);
}

// A lock file that cannot be made is not another program's lock: the user has to hear which.
TEST(BookLock, ALockFileThatCannotBeMadeIsToldFromALockHeldElsewhere) {
    QTemporaryDir dir;
    // Below a file no lock file can be made, whoever runs the test.
    const QString file = dir.filePath(QStringLiteral("datei"));
    WriteAll(file, "kein Ordner");
    TBookLock below(file + QStringLiteral("/erika.Vdx"));
    EXPECT_FALSE(below.Acquire());
    EXPECT_FALSE(below.IsHeld());
    EXPECT_EQ(below.Failure(), TBookLock::TFailure::CannotCreate);
    EXPECT_EQ(below.SystemError(), ENOTDIR);

    // Each attempt tells its own outcome.
    const QString book = dir.filePath(QStringLiteral("erika.Vdx"));
    TBookLock waiting(book);
    {
        TBookLock holder(book);
        ASSERT_TRUE(holder.Acquire());
        EXPECT_FALSE(waiting.Acquire(50));
        EXPECT_EQ(waiting.Failure(), TBookLock::TFailure::HeldElsewhere);
        EXPECT_EQ(waiting.SystemError(), 0);
    }
    EXPECT_TRUE(waiting.Acquire());
    EXPECT_EQ(waiting.Failure(), TBookLock::TFailure::None);
}

} // namespace
