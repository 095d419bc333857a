/*
 * Routes SIGTERM through a socket pair: the handler writes one byte to one end, and a notifier on
 * the other end reads it on the event loop and emits terminateRequested.
 */
#include "shell/TermSignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace vindera {

namespace {

int TermPipe[2] = {-1, -1};

extern "C" void OnTerm(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(TermPipe[0], &byte, 1);
}

} // namespace

TTermSignal::TTermSignal(QObject* parent) : QObject(parent) {
    // The pair is made once per process and is shared by every later instance.
    if (TermPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, TermPipe) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnTerm;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls that the signal interrupts carry on instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0)
        return;
    FNotifier = new QSocketNotifier(TermPipe[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(TermPipe[1], &byte, 1);
        emit terminateRequested();
    });
}

TTermSignal::~TTermSignal() {
    // Only an instance that installed the handler puts back the default action.
    if (FNotifier) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTERM, &action, nullptr);
    }
}

} // namespace vindera
