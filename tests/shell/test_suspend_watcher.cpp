/*
 * Exercises TSuspendWatcher against logind on the system D-Bus. With logind reachable, Start takes
 * one sleep inhibitor in delay mode. A PrepareForSleep(true) signal makes the watcher emit
 * aboutToSleep while still holding the inhibitor and release it afterwards, and
 * PrepareForSleep(false) makes it emit woke and take a new one. The tests query logind's
 * ListInhibitors directly, decode each entry into TInhibitor, and raise the signals through the
 * mock's EmitSignal method. An environment variable decides which of the two tests applies; the
 * other one skips.
 */
#include "shell/SuspendWatcher.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

void EnsureApplication() {
    // One application per process, built on the first call. argc and argv are static so they
    // outlive it, as QCoreApplication requires.
    static QCoreApplication* app = [] {
        static int argc = 1;
        static char name[] = "test_shell_suspend_watcher";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
}

// with_logind_mock.sh runs this with a logind stand-in on a private bus.
bool MockRuns() {
    // Only the exact value 1 counts; unset or any other value means no logind is expected.
    return qEnvironmentVariable("VINDERA_EXPECT_LOGIND") == QLatin1String("1");
}

// Fields are in the order of logind's inhibitor struct (ssssuu): what, who, why, mode, user id and
// process id.
struct TInhibitor {
    QString What, Who, Why, Mode;
    uint Uid = 0, Pid = 0;
};

// Registering the type for D-Bus needs both operators, and each must walk the fields in wire
// order.
const QDBusArgument& operator>>(const QDBusArgument& arg, TInhibitor& inhibitor) {
    arg.beginStructure();
    arg >> inhibitor.What >> inhibitor.Who >> inhibitor.Why >> inhibitor.Mode >> inhibitor.Uid >>
        inhibitor.Pid;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const TInhibitor& inhibitor) {
    arg.beginStructure();
    arg << inhibitor.What << inhibitor.Who << inhibitor.Why << inhibitor.Mode << inhibitor.Uid
        << inhibitor.Pid;
    arg.endStructure();
    return arg;
}

} // namespace

// Declared outside the anonymous namespace, because the macro specializes a template that lives at
// global scope.
Q_DECLARE_METATYPE(TInhibitor)

namespace {

QList<TInhibitor> Inhibitors() {
    // Both the struct and the list of it are registered before the reply is cast.
    qDBusRegisterMetaType<TInhibitor>();
    qDBusRegisterMetaType<QList<TInhibitor>>();
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
    const QDBusMessage reply = QDBusConnection::systemBus().call(call);
    // EXPECT is used rather than ASSERT, because ASSERT can only return from a function that
    // returns void.
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // An error reply carries no arguments, so the caller gets an empty list.
    if (reply.arguments().isEmpty())
        return {};
    return qdbus_cast<QList<TInhibitor>>(reply.arguments().first());
}

// The count as logind sees it; it learns of a released inhibitor a moment later.
qsizetype InhibitorsSoon(qsizetype expected) {
    // Polls for up to five seconds, every 20 ms, processing events so the watcher's D-Bus work can
    // run. It returns the last count, so on timeout the caller's check shows the count actually
    // seen.
    QDeadlineTimer deadline(5000);
    qsizetype count = Inhibitors().size();
    while (count != expected && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
        count = Inhibitors().size();
    }
    return count;
}

void EmitPrepareForSleep(bool start) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
    // The arguments are interface, signal name, signature and values. The boolean is wrapped in
    // QDBusVariant so it travels as a variant.
    call << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("PrepareForSleep")
         << QStringLiteral("b") << QVariantList{QVariant::fromValue(QDBusVariant(start))};
    const QDBusMessage reply = QDBusConnection::systemBus().call(call);
    // A failure here returns from this helper only; the test continues with the failure recorded.
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

TEST(SuspendWatcher, HoldsOneDelayInhibitorAndLetsGoOnlyAfterLocking) {
    EnsureApplication();
    if (!MockRuns())
        GTEST_SKIP() << "runs under with_logind_mock.sh";
    TSuspendWatcher watcher;
    ASSERT_TRUE(watcher.Start());
    EXPECT_TRUE(watcher.HoldsInhibitor());
    QList<TInhibitor> inhibitors = Inhibitors();
    ASSERT_EQ(inhibitors.size(), 1);
    EXPECT_EQ(inhibitors[0].What, QStringLiteral("sleep"));
    EXPECT_EQ(inhibitors[0].Who, QStringLiteral("Vindera"));
    EXPECT_EQ(inhibitors[0].Mode, QStringLiteral("delay"));
    EXPECT_FALSE(inhibitors[0].Why.isEmpty());

    int heldWhileLocking = -1;
    // Connected before the spy, so it runs when aboutToSleep is emitted and records whether the
    // inhibitor is still held at that moment: 1 held, 0 released, -1 never ran.
    QObject::connect(&watcher, &TSuspendWatcher::aboutToSleep,
                     [&] { heldWhileLocking = watcher.HoldsInhibitor() ? 1 : 0; });
    QSignalSpy sleeping(&watcher, &TSuspendWatcher::aboutToSleep);
    EmitPrepareForSleep(true);
    // wait runs the event loop until the signal arrives or five seconds pass.
    ASSERT_TRUE(sleeping.wait(5000));
    EXPECT_EQ(heldWhileLocking, 1);
    EXPECT_FALSE(watcher.HoldsInhibitor());
    // logind learns of the release a moment later, hence the polling.
    EXPECT_EQ(InhibitorsSoon(0), 0);

    QSignalSpy woke(&watcher, &TSuspendWatcher::woke);
    EmitPrepareForSleep(false);
    ASSERT_TRUE(woke.wait(5000));
    EXPECT_TRUE(watcher.HoldsInhibitor());
    EXPECT_EQ(InhibitorsSoon(1), 1);
    // The whole cycle emitted aboutToSleep exactly once.
    EXPECT_EQ(sleeping.count(), 1);
}

TEST(SuspendWatcher, WithoutLogindNothingHappens) {
    EnsureApplication();
    if (MockRuns())
        GTEST_SKIP() << "logind is there";
    TSuspendWatcher watcher;
    // Start reports failure, and the watcher holds nothing, when no logind answers.
    EXPECT_FALSE(watcher.Start());
    EXPECT_FALSE(watcher.HoldsInhibitor());
}

} // namespace
