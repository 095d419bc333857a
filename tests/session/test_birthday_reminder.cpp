/*
 * Checks TBirthdayReminder, which shows at most one tray notice a day listing the birthdays of
 * today and the next seven days, and BirthdayReminderText, which writes that notice. The fixture
 * gives the reminder a settable clock, a settings file in a temporary directory, and hooks for the
 * locked state, tray availability and the notice; each notice is recorded in shown. Restart builds
 * a new settings object and reminder over the same file, standing for a new run of the program.
 * This lets the tests see that the day kept in BirthdayShown and the BirthdayReminder switch carry
 * over.
 */
#include "session/BirthdayReminder.h"

#include "model/Birthday.h"
#include "model/DateTime.h"
#include "model/UpcomingBirthdays.h"
#include "shell/RegIni.h"
#include "support/QtPrint.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace vindera;

namespace {

void EnsureApplication() {
    // One QCoreApplication serves the whole process; the midnight test runs its event loop.
    static QCoreApplication* app = [] {
        static int argc = 1;
        static char name[] = "test_session_birthday_reminder";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
}

TDateTime Day(int year, int month, int day) {
    return QDateToDateTime(QDate(year, month, day));
}

struct Shown {
    QString Title, Text;
};

class BirthdayReminderTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(dir.isValid());
        settingsFile = dir.filePath(QStringLiteral("Vindera.conf"));
        SetNewBookDefaults(book);
        TClock::Set([this] { return now; });
        Restart();
    }
    void TearDown() override { TClock::Set(nullptr); }

    // A new run of the program on the same settings file.
    void Restart() {
        // The old reminder goes first, since it was built over *settings and must not outlive the
        // settings object that is about to be replaced.
        reminder.reset();
        settings = std::make_unique<TTheRegIniFile>(settingsFile);
        reminder = std::make_unique<TBirthdayReminder>(book, *settings);
        reminder->Hooks.Locked = [this] { return locked; };
        reminder->Hooks.CanNotify = [this] { return trayHost; };
        reminder->Hooks.Notify = [this](const QString& title, const QString& text) {
            shown.push_back({title, text});
        };
    }
    TAddressEntry& Person(const QString& first, const QString& last, TDateTime birthday) {
        TAddressEntry& entry = book.AddressList->Add();
        entry.FirstName = first;
        entry.LastName = last;
        entry.Birthday = birthday;
        return entry;
    }
    // Sets the fake clock to the given day at the given hour, 9 by default.
    void At(int year, int month, int day, int hour = 9) {
        now = QDateTime(QDate(year, month, day), QTime(hour, 0));
    }
    QStringList Texts() const {
        QStringList texts;
        for (const Shown& s : shown)
            texts << s.Text;
        return texts;
    }

    QTemporaryDir dir;
    QString settingsFile;
    TProjectOptions book;
    QDateTime now{QDate(2026, 12, 13), QTime(9, 0)}; // a Sunday
    bool locked = false;
    bool trayHost = true;
    std::vector<Shown> shown;
    std::unique_ptr<TTheRegIniFile> settings;
    std::unique_ptr<TBirthdayReminder> reminder;
};

TEST(BirthdayReminderText, NamesTodayFirstWithTheAgeTurnedAndCountsTheRest) {
    TAddressEntry erika, max, lea, nameless;
    erika.FirstName = QStringLiteral("Erika");
    erika.LastName = QStringLiteral("Mustermann");
    max.FirstName = QStringLiteral("Max");
    max.LastName = QStringLiteral("Mustermann");
    lea.LastName = QStringLiteral("Ohnejahr");
    const QDate today(2026, 12, 13);
    struct Case {
        QVector<TBirthdayOccurrence> found;
        QString text;
    };
    // A days-until of 0 or 1 reads heute or morgen, and anything later reads as the weekday and
    // date. Age 0 gives the wording with no number, and an entry with no names gets a fixed
    // phrase. At most five lines are listed: six hits add one more in the singular, and eight hits
    // add 8 - 5 = 3.
    const Case cases[] = {
        {{{&erika, today, 0, 46}}, "Erika Mustermann wird heute 46."},
        {{{&lea, today, 0, 0}}, "Ohnejahr hat heute Geburtstag."},
        {{{&max, today.addDays(1), 1, 50}}, "Max Mustermann wird morgen 50."},
        {{{&lea, today.addDays(1), 1, 0}}, "Ohnejahr hat morgen Geburtstag."},
        {{{&max, today.addDays(3), 3, 50}}, "Max Mustermann wird am Mittwoch, 16.12., 50."},
        {{{&lea, today.addDays(7), 7, 0}}, "Ohnejahr hat am Sonntag, 20.12., Geburtstag."},
        {{{&nameless, today, 0, 3}}, "Eine Adresse ohne Namen wird heute 3."},
        {QVector<TBirthdayOccurrence>(6, {&erika, today, 0, 46}),
         "Erika Mustermann wird heute 46.\nErika Mustermann wird heute 46.\n"
         "Erika Mustermann wird heute 46.\nErika Mustermann wird heute 46.\n"
         "Erika Mustermann wird heute 46.\nDazu ein weiterer Geburtstag."},
        {QVector<TBirthdayOccurrence>(8, {&lea, today, 0, 0}),
         "Ohnejahr hat heute Geburtstag.\nOhnejahr hat heute Geburtstag.\n"
         "Ohnejahr hat heute Geburtstag.\nOhnejahr hat heute Geburtstag.\n"
         "Ohnejahr hat heute Geburtstag.\nDazu 3 weitere Geburtstage."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BirthdayReminderText(c.found), c.text);
}

TEST_F(BirthdayReminderTest, AtLoginTodayAndTheComingWeekOnceADay) {
    TAddressEntry& erika = Person("Erika", "Mustermann", Day(1980, 12, 13));
    Person("Otto", "Achttage", Day(1950, 12, 21));
    Person("Lea", "Ohnejahr", YearlessBirthday(12, 20));
    Person("Max", "Mustermann", Day(1976, 12, 14));
    Person("Null", "Keiner", 0);
    Person("Fritz", "Zukunft", Day(2027, 12, 14));

    // Of the six entries, only Erika today, Max tomorrow and the yearless Lea on the 20th fall in
    // the week; Otto is eight days away, Keiner has no birthday and Fritz is born after today. The
    // lines follow the date.
    reminder->Start();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Title, QStringLiteral("Geburtstag"));
    EXPECT_EQ(shown[0].Text, QStringLiteral("Erika Mustermann wird heute 46.\n"
                                            "Max Mustermann wird morgen 50.\n"
                                            "Lea Ohnejahr hat am Sonntag, 20.12., Geburtstag."));
    EXPECT_EQ(reminder->FirstNamed(), &erika);
    EXPECT_EQ(reminder->LastShown(), QDate(2026, 12, 13));
    // The day shown is written to the settings file under [Options] as soon as the notice goes
    // out.
    EXPECT_TRUE(ReadAll(settingsFile).contains("[Options]\nBirthdayShown=2026-12-13\n"));

    // Later the same day: a second login, an unlock.
    now = now.addSecs(6 * 3600);
    // Stop, Start and Retry later the same day show nothing more, since BirthdayShown already
    // holds today.
    reminder->Stop();
    reminder->Start();
    reminder->Retry();
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(BirthdayReminderTest, NothingInTheWeekShowsNothingAndKeepsNoDay) {
    Person("Otto", "Achttage", Day(1950, 12, 21));
    Person("Gestern", "Vorbei", Day(1950, 12, 12));
    reminder->Start();
    EXPECT_TRUE(shown.empty());
    // With nothing to show, no day is kept and nothing waits for a retry.
    EXPECT_FALSE(reminder->LastShown().isValid());
    EXPECT_FALSE(reminder->Pending());
}

// The real timer: the clock stands 300 ms before midnight and runs on with real time.
TEST_F(BirthdayReminderTest, AtMidnightTheNewDayIsLookedAt) {
    Person("Otto", "Achttage", Day(1950, 12, 21));
    // At 300 ms before midnight the timer must wait at most 300 ms; once it fires, Otto's 21
    // December is seven days away and comes in.
    const QDateTime beforeMidnight(QDate(2026, 12, 13), QTime(23, 59, 59, 700));
    QElapsedTimer running;
    running.start();
    TClock::Set([&] { return beforeMidnight.addMSecs(running.elapsed()); });

    reminder->Start();
    EXPECT_TRUE(shown.empty()); // eight days away
    ASSERT_TRUE(reminder->MidnightTimer().isActive());
    EXPECT_LE(reminder->MidnightTimer().interval(), 300);

    QElapsedTimer waited;
    waited.start();
    // Runs the event loop for up to five seconds so that the real timer can fire.
    while (shown.empty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, QStringLiteral("Otto Achttage wird am Montag, 21.12., 76."));
    EXPECT_EQ(reminder->LastShown(), QDate(2026, 12, 14));
    // On to the next midnight, an hour at most at a time.
    EXPECT_TRUE(reminder->MidnightTimer().isActive());
    // After the new day has been looked at, the timer is set for one hour.
    EXPECT_EQ(reminder->MidnightTimer().interval(), 60 * 60 * 1000);
}

TEST_F(BirthdayReminderTest, OnceADayAcrossARestart) {
    Person("Erika", "Mustermann", Day(1980, 12, 13));
    reminder->Start();
    ASSERT_EQ(shown.size(), 1u);

    // A restart on the same day shows nothing again, because the day is read back from the
    // settings file.
    Restart();
    reminder->Start();
    EXPECT_EQ(shown.size(), 1u);

    At(2026, 12, 14);
    Restart();
    reminder->Start();
    ASSERT_EQ(shown.size(), 1u); // 13 December is behind, nobody else
    // Max is added after the 14th has been looked at, and the next restart still shows him, since
    // a day with nothing shown keeps no day.
    Person("Max", "Mustermann", Day(1976, 12, 15));
    Restart();
    reminder->Start();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].Text, QStringLiteral("Max Mustermann wird morgen 50."));
}

TEST_F(BirthdayReminderTest, WhileLockedItWaitsAndComesOnceAfterTheUnlock) {
    Person("Erika", "Mustermann", Day(1980, 12, 13));
    // While the lock is on, the notice waits as Pending and no day is kept, so a Retry after the
    // unlock can still show it, once.
    locked = true;
    reminder->Start();
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(reminder->Pending());
    EXPECT_FALSE(reminder->LastShown().isValid());
    reminder->Retry(); // still locked
    EXPECT_TRUE(shown.empty());

    locked = false;
    reminder->Retry();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(reminder->Pending());
    reminder->Retry();
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(BirthdayReminderTest, ADayThatBeganWhileTheMachineSleptIsLookedAtOnUnlock) {
    Person("Max", "Mustermann", Day(1976, 12, 15));
    At(2026, 12, 7);
    reminder->Start();
    EXPECT_TRUE(shown.empty());
    // Only the clock moves; Retry looks at the current day, where Max's 15 December is now seven
    // days away.
    At(2026, 12, 8, 7); // the timer has not fired: it does not count in sleep
    reminder->Retry();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, QStringLiteral("Max Mustermann wird am Dienstag, 15.12., 50."));
}

TEST_F(BirthdayReminderTest, WithoutATrayHostItWaitsForOne) {
    Person("Erika", "Mustermann", Day(1980, 12, 13));
    // Without a tray host the notice waits as it does while locked, until a Retry finds a host.
    trayHost = false;
    reminder->Start();
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(reminder->Pending());
    trayHost = true;
    reminder->Retry();
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(BirthdayReminderTest, SwitchedOffNothingShowsAcrossARestart) {
    Person("Erika", "Mustermann", Day(1980, 12, 13));
    EXPECT_TRUE(reminder->Enabled());
    locked = true;
    reminder->Start();
    ASSERT_TRUE(reminder->Pending());
    // Switching off writes BirthdayReminder=0 at once and drops the pending notice, so the retry
    // after the unlock shows nothing.
    reminder->SetEnabled(false);
    EXPECT_TRUE(ReadAll(settingsFile).contains("BirthdayReminder=0\n"));
    locked = false;
    reminder->Retry();
    EXPECT_TRUE(shown.empty());

    Restart();
    EXPECT_FALSE(reminder->Enabled());
    reminder->Start();
    EXPECT_TRUE(shown.empty());
    // Switched back on and restarted on the same day, the notice comes, since nothing was shown
    // that day.
    reminder->SetEnabled(true);
    Restart();
    reminder->Start();
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(BirthdayReminderTest, TheFirstNamedIsForgottenWhenItGoesOrChanges) {
    TAddressEntry& erika = Person("Erika", "Mustermann", Day(1980, 12, 13));
    reminder->Start();
    ASSERT_EQ(reminder->FirstNamed(), &erika);
    // FirstNamed follows the entry's names: a changed last name gives nullptr, the old name brings
    // the entry back, and removing the entry from the book gives nullptr.
    erika.LastName = QStringLiteral("Musterfrau");
    EXPECT_EQ(reminder->FirstNamed(), nullptr);
    erika.LastName = QStringLiteral("Mustermann");
    EXPECT_EQ(reminder->FirstNamed(), &erika);
    book.AddressList->Remove(&erika);
    EXPECT_EQ(reminder->FirstNamed(), nullptr);

    TAddressEntry& max = Person("Max", "Mustermann", Day(1976, 12, 14));
    At(2026, 12, 14);
    // On the 14th, Start looks at the new day and names Max; Stop forgets him and stops the
    // midnight timer.
    reminder->Start();
    ASSERT_EQ(reminder->FirstNamed(), &max);
    reminder->Stop();
    EXPECT_EQ(reminder->FirstNamed(), nullptr);
    EXPECT_FALSE(reminder->MidnightTimer().isActive());
}

} // namespace
