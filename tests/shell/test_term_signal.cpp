/*
 * Checks that raising SIGTERM reaches a TTermSignal as one terminateRequested signal through the
 * Qt event loop instead of ending the process.
 */
#include "shell/TermSignal.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

using namespace vindera;

namespace {

TEST(TermSignal, SigtermArrivesOnTheEventLoop) {
    static int argc = 1;
    static char name[] = "test_shell_term_signal";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    TTermSignal term;
    ASSERT_TRUE(term.Installed());
    QSignalSpy spy(&term, &TTermSignal::terminateRequested);
    ASSERT_EQ(::raise(SIGTERM), 0); // would end the test were the handler not there
    EXPECT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.count(), 1);
}

} // namespace
