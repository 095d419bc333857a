/*
 * Drives TAccessLock through scripted steps and checks after each one whether it is locked and
 * whether its one-second timer runs. The LockTable fixture replaces the idle and wall clocks with
 * fields the script moves, and answers the password dialog from a queue. It also counts
 * wrong-password notices and quit requests through the lock's hooks. Each LockCase lists the
 * LockIt option, the dialog answers, the steps and the expected counts. After the script, the
 * queue must be used up, the dialog must be closed, and the lockedChanged signals must alternate
 * and end at the current state.
 */
#include "session/AccessLock.h"

#include "model/DateTime.h"
#include "shell/Options.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

using namespace vindera;

namespace {

void EnsureApplication() {
    // Builds one QCoreApplication on the first call and keeps it for the whole process; argc and
    // argv are static because QCoreApplication keeps referring to them.
    static QCoreApplication* app = [] {
        static int argc = 1;
        static char name[] = "test_session_access_lock";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
}

// One thing that happens to the program, then what the lock must look like.
enum class Op {
    Hide,      // the window hides into the tray (which arms the lock)
    Show,      // the window shows
    Conceal,   // the window is no longer visible, nothing arms the lock again
    InfoShow,  // the address information window opens
    InfoClose, // ... and closes
    Wait,      // arg milliseconds pass on the idle clock
    Tick,      // the one-second timer fires (only if it runs)
    WallBack,  // the wall clock is set back a day, the idle clock runs on by arg ms
    LockNow,   // "Zugriff sperren"
    Unlock,    // a guarded entry asks to unlock; the dialog answers from the queue
    Suspend,   // the machine is about to sleep
    MenuOpen,  // the tray menu opens
    Address,   // an address of the tray menu is chosen
};

// locked and timer are what Locked and TimerActive must return right after op; a result of -1
// means it is not checked.
struct Step {
    Op op;
    qint64 arg = 0;
    bool locked = false;
    bool timer = false;
    int result = -1; // Unlock, Address: 1 when access was granted, 0 when refused
};

struct Answer {
    TUnlockAnswer answer;
    const char* password;
};

// wrongShown and quitRequested are the counts that the WrongPassword and QuitProgram hooks must
// reach by the end of the script.
struct LockCase {
    const char* name;
    bool lockIt;
    std::vector<Answer> answers;
    std::vector<Step> steps;
    int wrongShown = 0;
    int quitRequested = 0;
};

std::ostream& operator<<(std::ostream& out, const LockCase& c) {
    return out << c.name;
}

class LockTable : public ::testing::TestWithParam<LockCase> {
protected:
    void SetUp() override {
        EnsureApplication();
        // Time passes only when a step moves idleNow or wallNow, so the script decides every
        // elapsed millisecond.
        TIdleClock::Set([this] { return idleNow; });
        TClock::Set([this] { return wallNow; });
        // The scripts treat this as 30 seconds: 30,000 ms of idle time leaves the lock open, and
        // one more millisecond locks it at the next tick.
        options.LockTime = 30;
        lock.Hooks.MainWindowVisible = [this] { return mainVisible; };
        lock.Hooks.InfoWindowVisible = [this] { return infoVisible; };
        lock.Hooks.Password = [] { return QStringLiteral("geheim"); };
        // Each dialog checks that UnlockDialogOpen is already true and that a nested UnlockAccess
        // is refused, then takes the next scripted answer and password; an empty queue fails the
        // test and cancels.
        lock.Hooks.AskPassword = [this](QString& password) {
            ++asked;
            EXPECT_TRUE(lock.UnlockDialogOpen());
            // A double click while the dialog waits stacks nothing.
            EXPECT_FALSE(lock.UnlockAccess());
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected unlock dialog";
                return TUnlockAnswer::Cancel;
            }
            const Answer a = answers.front();
            answers.pop_front();
            password = QString::fromUtf8(a.password);
            return a.answer;
        };
        lock.Hooks.WrongPassword = [this] { ++wrongShown; };
        lock.Hooks.QuitProgram = [this] { ++quitRequested; };
        lock.Hooks.HideApplication = [this] { ++hideApplication; };
        // Minimising to the tray goes through Hide, so a lock that hides the window this way also
        // calls Arm.
        lock.Hooks.MinimizeToTray = [this] { Hide(); };
    }
    void TearDown() override {
        TIdleClock::Set({});
        TClock::Set({});
    }

    // Marks the main window hidden before calling Arm, so the MainWindowVisible hook already
    // answers false during Arm.
    void Hide() {
        mainVisible = false;
        lock.Arm();
    }

    TOptions options;
    TAccessLock lock{options};
    qint64 idleNow = 5'000'000;
    QDateTime wallNow{QDate(2024, 3, 31), QTime(1, 59, 50)};
    bool mainVisible = true;
    bool infoVisible = false;
    std::deque<Answer> answers;
    int asked = 0;
    int wrongShown = 0;
    int quitRequested = 0;
    int hideApplication = 0;
};

TEST_P(LockTable, FollowsTheScript) {
    const LockCase& c = GetParam();
    options.LockIt = c.lockIt;
    answers.assign(c.answers.begin(), c.answers.end());
    std::vector<bool> lockedSignals;
    // Records every lockedChanged value so the end of the test can check that the signal only
    // fires on real changes.
    QObject::connect(&lock, &TAccessLock::lockedChanged,
                     [&](bool locked) { lockedSignals.push_back(locked); });

    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        int result = -1;
        switch (s.op) {
        case Op::Hide:
            Hide();
            break;
        case Op::Show:
            mainVisible = true;
            break;
        case Op::Conceal:
            mainVisible = false;
            break;
        case Op::InfoShow:
            infoVisible = true;
            break;
        case Op::InfoClose:
            infoVisible = false;
            // infoVisible is cleared before InfoWindowClosed is called; the scripts expect this
            // closing to restart the idle count.
            lock.InfoWindowClosed();
            break;
        case Op::Wait:
            idleNow += s.arg;
            break;
        // A tick is delivered only while the timer runs, as a stopped timer would not fire.
        case Op::Tick:
            if (lock.TimerActive())
                lock.LockTimerTimer(true);
            break;
        case Op::WallBack:
            // The wall clock goes back a day while the idle clock moves on, so 31,000 ms of idle
            // time must still lock at the next tick.
            wallNow = wallNow.addDays(-1);
            idleNow += s.arg;
            break;
        case Op::LockNow:
            lock.Zugriffsperren1Click();
            break;
        case Op::Unlock:
            // An unlock step on an unlocked lock yields 1 without opening the dialog.
            result = lock.Locked() ? lock.UnlockAccess() : 1;
            break;
        case Op::Suspend:
            lock.LockForSuspend();
            break;
        case Op::MenuOpen:
            lock.MenuOpened();
            break;
        case Op::Address:
            result = lock.TrayAddressClick();
            break;
        }
        // Both states are checked after every step, not only after the steps that change them.
        EXPECT_EQ(lock.Locked(), s.locked) << "step " << i;
        EXPECT_EQ(lock.TimerActive(), s.timer) << "step " << i;
        if (s.result >= 0) {
            EXPECT_EQ(result, s.result) << "step " << i;
        }
    }
    // Leftover answers mean the script expected more dialogs than the lock opened.
    EXPECT_TRUE(answers.empty()) << "unlock dialog asked fewer times than scripted";
    EXPECT_EQ(wrongShown, c.wrongShown);
    EXPECT_EQ(quitRequested, c.quitRequested);
    EXPECT_FALSE(lock.UnlockDialogOpen());
    // The tray follows every change and only changes.
    for (std::size_t i = 1; i < lockedSignals.size(); ++i)
        EXPECT_NE(lockedSignals[i], lockedSignals[i - 1]);
    if (!lockedSignals.empty()) {
        EXPECT_EQ(lockedSignals.back(), lock.Locked());
    }
}

// Steps read {op, arg, locked, timer, result}; L and T are both true and U and O both false, each
// named for the field it fills.
constexpr bool L = true;  // locked
constexpr bool T = true;  // timer runs
constexpr bool U = false; // unlocked
constexpr bool O = false; // timer off

// Traced for the second script: after Hide the ticks come at 1, 29, 30 and 31 seconds of idle
// time, and only at 31 is the idle time past the 30 seconds, so the lock closes and the timer
// stops. In the wrong-password script "Geheim" and "geheim " are both refused, so the password
// must match exactly, and wrongShown reaches 2.
INSTANTIATE_TEST_SUITE_P(
    Scripts, LockTable,
    ::testing::Values(
        LockCase{"thirty seconds hidden is not yet idle, the next tick locks",
                 true,
                 {},
                 {{Op::Hide, 0, U, T},
                  {Op::Wait, 30'000, U, T},
                  {Op::Tick, 0, U, T},
                  {Op::Wait, 1, U, T},
                  {Op::Tick, 0, L, O}}},
        LockCase{"every second ticked: the 31st tick locks",
                 true,
                 {},
                 {{Op::Hide, 0, U, T},
                  // 30 ticks, one second apart, leave it unlocked
                  {Op::Wait, 1000, U, T},
                  {Op::Tick, 0, U, T},
                  {Op::Wait, 28'000, U, T},
                  {Op::Tick, 0, U, T},
                  {Op::Wait, 1000, U, T},
                  {Op::Tick, 0, U, T},
                  {Op::Wait, 1000, U, T},
                  {Op::Tick, 0, L, O}}},
        LockCase{"LockIt off: hiding arms nothing",
                 false,
                 {},
                 {{Op::Hide, 0, U, O}, {Op::Wait, 3'600'000, U, O}, {Op::Tick, 0, U, O}}},
        LockCase{"the information window holds the lock off, its closing restarts the count",
                 true,
                 {},
                 {{Op::Hide, 0, U, T},
                  {Op::InfoShow, 0, U, T},
                  {Op::Wait, 10'000, U, T},
                  {Op::Tick, 0, U, T},
                  {Op::Wait, 600'000, U, T},
                  {Op::Tick, 0, U, T},
                  {Op::InfoClose, 0, U, T},
                  {Op::Wait, 29'000, U, T},
                  {Op::Tick, 0, U, T},
                  {Op::Wait, 2'000, U, T},
                  {Op::Tick, 0, L, O}}},
        LockCase{"a moment shown restarts the count",
                 true,
                 {},
                 {{Op::Hide, 0, U, T},
                  {Op::Wait, 25'000, U, T},
                  {Op::Show, 0, U, T},
                  {Op::Tick, 0, U, T},
                  {Op::Conceal, 0, U, T},
                  {Op::Wait, 25'000, U, T},
                  {Op::Tick, 0, U, T},
                  {Op::Wait, 5'001, U, T},
                  {Op::Tick, 0, L, O}}},
        LockCase{"shown long past the idle time: a tick does not lock",
                 true,
                 {},
                 {{Op::Hide, 0, U, T},
                  {Op::Show, 0, U, T},
                  {Op::Wait, 100'000, U, T},
                  {Op::Tick, 0, U, T}, // expired, but the window shows: the count restarts
                  {Op::Conceal, 0, U, T},
                  {Op::Wait, 1'000, U, T},
                  {Op::Tick, 0, U, T}}},
        LockCase{"opening the tray menu counts as activity",
                 true,
                 {},
                 {{Op::Hide, 0, U, T},
                  {Op::Wait, 29'000, U, T},
                  {Op::MenuOpen, 0, U, T},
                  {Op::Wait, 29'000, U, T},
                  {Op::Tick, 0, U, T},
                  {Op::Wait, 2'000, U, T},
                  {Op::Tick, 0, L, O}}},
        LockCase{"lock now with LockIt off, then unlock arms nothing",
                 false,
                 {{TUnlockAnswer::Ok, "geheim"}},
                 {{Op::LockNow, 0, L, O},
                  {Op::Unlock, 0, U, O, 1},
                  {Op::Wait, 3'600'000, U, O},
                  {Op::Tick, 0, U, O}}},
        LockCase{"lock now with LockIt on; an unlock that leaves the window hidden counts again",
                 true,
                 {{TUnlockAnswer::Ok, "geheim"}},
                 {{Op::LockNow, 0, L, O},
                  {Op::Unlock, 0, U, T, 1},
                  {Op::Wait, 30'001, U, T},
                  {Op::Tick, 0, L, O}}},
        LockCase{"cancel keeps it locked",
                 true,
                 {{TUnlockAnswer::Cancel, ""}},
                 {{Op::LockNow, 0, L, O}, {Op::Unlock, 0, L, O, 0}}},
        LockCase{"a wrong password keeps it locked and says so, the next try opens",
                 true,
                 {{TUnlockAnswer::Ok, "Geheim"},
                  {TUnlockAnswer::Ok, "geheim "},
                  {TUnlockAnswer::Ok, "geheim"}},
                 {{Op::LockNow, 0, L, O},
                  {Op::Unlock, 0, L, O, 0},
                  {Op::Unlock, 0, L, O, 0},
                  {Op::Unlock, 0, U, T, 1}},
                 2},
        LockCase{"Programm beenden asks the close query and stays locked",
                 true,
                 {{TUnlockAnswer::Quit, ""}},
                 {{Op::LockNow, 0, L, O}, {Op::Unlock, 0, L, O, 0}},
                 0,
                 1},
        LockCase{"the wall clock set back does not postpone the lock",
                 true,
                 {},
                 {{Op::Hide, 0, U, T}, {Op::WallBack, 31'000, U, T}, {Op::Tick, 0, L, O}}},
        LockCase{"suspend with LockIt off still locks a shown window",
                 false,
                 {},
                 {{Op::Suspend, 0, L, O}}},
        LockCase{"suspend with the information window open: hidden, not locked",
                 true,
                 {},
                 {{Op::InfoShow, 0, U, O}, {Op::Suspend, 0, U, T}}},
        LockCase{"an address chosen unlocked stops the count",
                 true,
                 {},
                 {{Op::Hide, 0, U, T}, {Op::Address, 0, U, O, 1}}},
        LockCase{"an address chosen while locked asks first; refused shows nothing",
                 true,
                 {{TUnlockAnswer::Cancel, ""}, {TUnlockAnswer::Ok, "geheim"}},
                 {{Op::LockNow, 0, L, O}, {Op::Address, 0, L, O, 0}, {Op::Address, 0, U, O, 1}}}));

// Reset returns the lock to unlocked with no timer; the click had already called MinimizeToTray
// once.
TEST(AccessLock, LoginResetsWithoutTouchingAnything) {
    EnsureApplication();
    TOptions options;
    TAccessLock lock(options);
    int hidden = 0;
    lock.Hooks.MinimizeToTray = [&] { ++hidden; };
    lock.Zugriffsperren1Click();
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(lock.Locked());
    lock.Reset();
    EXPECT_FALSE(lock.Locked());
    EXPECT_FALSE(lock.TimerActive());
}

// No AskPassword hook is set here, so UnlockAccess returns false and the lock stays on.
TEST(AccessLock, WithoutADialogNothingUnlocks) {
    EnsureApplication();
    TOptions options;
    TAccessLock lock(options);
    lock.Zugriffsperren1Click();
    EXPECT_FALSE(lock.UnlockAccess());
    EXPECT_TRUE(lock.Locked());
}

} // namespace
