/*
 * Implements the context's two notifications by setting flags and counters on the session and the
 * window.
 */
#include "mainwindow/BookContext.h"

#include "mainwindow/MainUnit.h"
#include "session/Session.h"

namespace vindera {

void TBookContext::MarkChanged() const {
    ++Revision;
    Session.SetChanged(true);
    Main.Changed = true;
    Main.ClockTimerTimer();
}

void TBookContext::MustRebuildMenue() const {
    Session.SetMustRebuildMenue(true);
}

} // namespace vindera
