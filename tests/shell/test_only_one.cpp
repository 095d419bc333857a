#include "shell/OnlyOne.h"
#include "support/MessageScript.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#ifndef ONLY_ONE_PROBE
#define ONLY_ONE_PROBE ""
#endif

using namespace vindera;

namespace {

const QString kAlreadyRunning =
    QStringLiteral("Vindera läuft bereits! Nutzen Sie die vorhandene Instanz.");

void EnsureApplication() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_shell_only_one";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv); // lives until the process ends
    }
}

// Each test gets its own folder and so its own lock and socket: nothing here
// touches a Vindera the user is running.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(dir.isValid());
    }
    std::unique_ptr<TSingleInstance> Make() {
        return std::make_unique<TSingleInstance>(name, dir.path());
    }

    QTemporaryDir dir;
    const QString name = QStringLiteral("vindera-test");
};

TEST_F(SingleInstanceTest, OnlyOneCopyHoldsTheLockUntilItEnds) {
    auto first = Make();
    auto second = Make();
    ASSERT_TRUE(first->TryAcquire());
    EXPECT_FALSE(first->AnotherInstanceRunning());
    EXPECT_TRUE(first->TryAcquire()) << "asking again must not lose the lock";
    // Only the same user may ask the first copy for anything.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFileInfo::exists(first->ServerName()));
    EXPECT_EQ(QFileInfo(first->ServerName()).permissions() & others, QFileDevice::Permissions());

    EXPECT_FALSE(second->TryAcquire());
    EXPECT_TRUE(second->AnotherInstanceRunning());

    // A copy that lost must not take the first one's lock or socket with it.
    {
        auto loser = Make();
        EXPECT_FALSE(loser->TryAcquire());
    }
    EXPECT_FALSE(second->TryAcquire());
    QSignalSpy restore(first.get(), &TSingleInstance::restoreRequested);
    EXPECT_TRUE(second->SendRestore());
    EXPECT_TRUE(restore.wait(5000));

    first.reset();
    EXPECT_TRUE(second->TryAcquire()) << "the lock is free once the first copy ended";
    EXPECT_FALSE(second->AnotherInstanceRunning());
}

TEST_F(SingleInstanceTest, LockOfALongRunningCopyNeverGoesStale) {
    auto first = Make();
    ASSERT_TRUE(first->TryAcquire());
    QFile lock(first->LockFilePath());
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addDays(-20),
                                 QFileDevice::FileModificationTime));
    lock.close();

    auto second = Make();
    EXPECT_FALSE(second->TryAcquire());
    EXPECT_TRUE(second->AnotherInstanceRunning());
}

TEST_F(SingleInstanceTest, RestoreWithoutARunningCopyFails) {
    auto lone = Make();
    EXPECT_FALSE(lone->SendRestore());
}

TEST_F(SingleInstanceTest, OnlyARestoreLineCountsAsRequest) {
    auto first = Make();
    ASSERT_TRUE(first->TryAcquire());
    QSignalSpy restore(first.get(), &TSingleInstance::restoreRequested);

    QLocalSocket client;
    client.connectToServer(first->ServerName());
    ASSERT_TRUE(client.waitForConnected(5000));
    // Junk, a request split over two writes, and a final request that marks the end.
    for (const char* chunk :
         {"hello\n", "restore-now\n", "Restore\n", "rest", "ore\n", "restore\n"}) {
        client.write(chunk);
        ASSERT_TRUE(client.waitForBytesWritten(5000));
        QTest::qWait(10); // let the first copy read this part on its own
    }
    for (int round = 0; round < 50 && restore.count() < 2; ++round)
        restore.wait(100);
    EXPECT_EQ(restore.count(), 2);
    EXPECT_FALSE(restore.wait(100)) << "no further request may appear";
}

TEST_F(SingleInstanceTest, SecondStartTellsTheUserAndBringsTheFirstForward) {
    auto first = Make();
    {
        TMessageScript messages; // nothing queued: the first start shows nothing
        EXPECT_TRUE(RunSingleInstanceCheck(*first, TMessageScript::Forwarder()));
        EXPECT_EQ(messages.Count(), 0);
    }
    QSignalSpy restore(first.get(), &TSingleInstance::restoreRequested);

    auto second = Make();
    TMessageScript messages;
    messages.AnswerOK();
    EXPECT_FALSE(RunSingleInstanceCheck(*second, TMessageScript::Forwarder()));
    EXPECT_TRUE(second->AnotherInstanceRunning());
    ASSERT_EQ(messages.Texts(), QStringList{kAlreadyRunning});
    EXPECT_EQ(messages.Last().Kind, mkError);
    EXPECT_EQ(messages.Last().Buttons, mbtOK);
    EXPECT_EQ(messages.Last().Caption, QStringLiteral("Fehler"));
    EXPECT_TRUE(restore.wait(5000));
}

TEST_F(SingleInstanceTest, LockThatCannotBeCreatedDoesNotStopTheProgram) {
    // The folder is a plain file, so no lock file can be made there.
    const QString blocked = dir.filePath(QStringLiteral("not-a-folder"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TSingleInstance instance(name, blocked);
    EXPECT_TRUE(instance.TryAcquire());
    EXPECT_FALSE(instance.AnotherInstanceRunning());
}

// A crash between creating the lock file and writing its owner leaves a file
// nobody can judge by process id; it may not block forever, but a fresh one may
// belong to a copy that is writing it right now.
struct TLockContents {
    const char* name;
    const char* bytes;
};

void PrintTo(const TLockContents& contents, std::ostream* os) {
    *os << contents.name;
}

class UnreadableLockTest : public SingleInstanceTest,
                           public ::testing::WithParamInterface<TLockContents> {};

TEST_P(UnreadableLockTest, BlocksWhileFreshAndIsTakenOverWhenOld) {
    auto instance = Make();
    QFile lock(instance->LockFilePath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(GetParam().bytes);
    lock.close();

    EXPECT_FALSE(instance->TryAcquire());
    EXPECT_TRUE(instance->AnotherInstanceRunning());

    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
    lock.close();
    EXPECT_TRUE(instance->TryAcquire());
    EXPECT_FALSE(instance->AnotherInstanceRunning());
}

INSTANTIATE_TEST_SUITE_P(Contents, UnreadableLockTest,
                         ::testing::Values(TLockContents{"Empty", ""},
                                           TLockContents{"Garbage", "garbage\n"},
                                           TLockContents{"NegativePid", "-5\nvindera\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The copies below are real processes, as two starts of the program are.
class SingleInstanceProcessTest : public SingleInstanceTest {
protected:
    void SetUp() override {
        SingleInstanceTest::SetUp();
        ASSERT_TRUE(QFileInfo(QStringLiteral(ONLY_ONE_PROBE)).isExecutable())
            << "probe program not built: \"" ONLY_ONE_PROBE "\"";
    }
    void Start(QProcess& probe, const char* mode) {
        probe.start(QStringLiteral(ONLY_ONE_PROBE), {QString::fromLatin1(mode), name, dir.path()});
        ASSERT_TRUE(probe.waitForStarted(5000));
    }
    static QByteArray NextLine(QProcess& probe) {
        while (!probe.canReadLine()) {
            if (!probe.waitForReadyRead(5000))
                return QByteArray();
        }
        return probe.readLine().trimmed();
    }
};

TEST_F(SingleInstanceProcessTest, SecondProcessAsksTheFirstToRestore) {
    auto first = Make();
    ASSERT_TRUE(first->TryAcquire());
    QSignalSpy restore(first.get(), &TSingleInstance::restoreRequested);

    QProcess second;
    Start(second, "second");
    // The first copy has to serve the request while the second one waits for it.
    EXPECT_TRUE(restore.wait(5000));
    // The wait above runs the event loop, which may already have seen the second one end;
    // waitForFinished answers false for a process that has finished before.
    ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(5000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << "0: another copy runs and the request was sent";
}

TEST_F(SingleInstanceProcessTest, CrashedCopyLeavesNothingThatBlocks) {
    QProcess crashing;
    Start(crashing, "first");
    ASSERT_EQ(NextLine(crashing), QByteArray("ready"));

    // While it lives it is the first copy and hears our request.
    auto second = Make();
    EXPECT_FALSE(second->TryAcquire());
    EXPECT_TRUE(second->SendRestore());
    EXPECT_EQ(NextLine(crashing), QByteArray("restore"));

    crashing.kill();
    ASSERT_TRUE(crashing.waitForFinished(5000));
    ASSERT_EQ(crashing.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(QFileInfo::exists(second->LockFilePath())) << "a killed copy leaves its lock";
    ASSERT_TRUE(QFileInfo::exists(second->ServerName())) << "and its socket file";

    auto successor = Make();
    ASSERT_TRUE(successor->TryAcquire());
    QSignalSpy restore(successor.get(), &TSingleInstance::restoreRequested);
    EXPECT_TRUE(second->SendRestore()) << "the successor listens under the same name";
    EXPECT_TRUE(restore.wait(5000));
}

} // namespace
