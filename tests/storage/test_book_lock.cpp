#include "storage/BookLock.h"
#include "support/TestFiles.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
}

} // namespace
