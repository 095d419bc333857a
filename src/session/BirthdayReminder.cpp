/*
 * Sends at most one notification a day about the birthdays of today and the next DaysAhead days.
 * Check finds them and either notifies through the hooks or, while locked or with nowhere to
 * notify, leaves them pending for Retry. A single-shot timer aimed at midnight, and waking at
 * least hourly, reruns Check once the date moves. The settings keep the on/off switch and the day
 * last shown.
 */
#include "session/BirthdayReminder.h"

#include "model/DateTime.h"
#include "model/UpcomingBirthdays.h"
#include "shell/RegIni.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace vindera {

namespace {

const QString OptionsArea = QStringLiteral("\\Software\\Quendel Software\\Vdx\\");
const QString EnabledKey = QStringLiteral("BirthdayReminder");
const QString ShownKey = QStringLiteral("BirthdayShown");
const QString DayFormat = QStringLiteral("yyyy-MM-dd");

// A notification bubble has room for a few lines; the list shows them all.
constexpr int MaxNamed = 5;
// Even a timer set for midnight looks again after an hour: it does not count while the
// machine sleeps, and the clock may be set meanwhile.
constexpr qint64 MaxWaitMs = 60 * 60 * 1000;

// DaysUntil 0 gives "heute" and 1 gives "morgen". Any later day gives the German weekday name and
// dd.MM., with a trailing comma before "Geburtstag".
QString WhenText(const TBirthdayOccurrence& found) {
    if (found.DaysUntil == 0)
        return QStringLiteral("heute");
    if (found.DaysUntil == 1)
        return QStringLiteral("morgen");
    const QLocale german(QLocale::German, QLocale::Germany);
    return QStringLiteral("am %1, %2,")
        .arg(german.dayName(found.Date.dayOfWeek()), found.Date.toString(QStringLiteral("dd.MM.")));
}

QString Sentence(const TBirthdayOccurrence& found) {
    QString name = BirthdayName(*found.Entry);
    if (name.isEmpty())
        name = QStringLiteral("Eine Adresse ohne Namen");
    // An Age above zero names the age reached ("wird heute 46."). Otherwise the age is left out
    // and only the day is named.
    if (found.Age > 0)
        return QStringLiteral("%1 wird %2 %3.").arg(name, WhenText(found)).arg(found.Age);
    return QStringLiteral("%1 hat %2 Geburtstag.").arg(name, WhenText(found));
}

} // namespace

QString BirthdayReminderText(const QVector<TBirthdayOccurrence>& found) {
    QStringList lines;
    // Example: seven occurrences give five sentences plus "Dazu 2 weitere Geburtstage.", and six
    // give "Dazu ein weiterer Geburtstag.". Five or fewer add no count line.
    const qsizetype named = std::min<qsizetype>(found.size(), MaxNamed);
    for (qsizetype i = 0; i < named; ++i)
        lines << Sentence(found[i]);
    const qsizetype more = found.size() - named;
    if (more == 1)
        lines << QStringLiteral("Dazu ein weiterer Geburtstag.");
    else if (more > 1)
        lines << QStringLiteral("Dazu %1 weitere Geburtstage.").arg(more);
    return lines.join(QLatin1Char('\n'));
}

TBirthdayReminder::TBirthdayReminder(const TProjectOptions& book, TTheRegIniFile& settings,
                                     QObject* parent)
    : QObject(parent), FBook(book), FSettings(settings) {
    FMidnight.setSingleShot(true);
    FMidnight.setTimerType(Qt::PreciseTimer);
    connect(&FMidnight, &QTimer::timeout, this, &TBirthdayReminder::MidnightReached);
}

void TBirthdayReminder::SelectOptions() const {
    // Each access selects area and section first, so it does not depend on where another user of
    // the settings object left them.
    FSettings.SetArea(OptionsArea);
    FSettings.SetSection(QStringLiteral("Options"));
}

bool TBirthdayReminder::Enabled() const {
    SelectOptions();
    return FSettings.RBool(EnabledKey, true);
}

void TBirthdayReminder::SetEnabled(bool enabled) {
    SelectOptions();
    FSettings.WBool(EnabledKey, enabled);
    // Disabling drops a waiting reminder, so a later Retry does not show it.
    if (!enabled)
        FPending = false;
}

QDate TBirthdayReminder::LastShown() const {
    SelectOptions();
    return QDate::fromString(FSettings.RStr(ShownKey), DayFormat);
}

void TBirthdayReminder::SetLastShown(const QDate& day) {
    SelectOptions();
    FSettings.WStr(ShownKey, day.toString(DayFormat));
}

void TBirthdayReminder::Start() {
    FRunning = true;
    Check();
}

void TBirthdayReminder::Stop() {
    FRunning = false;
    FMidnight.stop();
    FPending = false;
    FFirst = nullptr;
    FCheckedDay = QDate();
}

void TBirthdayReminder::Retry() {
    if (!FRunning)
        return;
    // A changed date catches up on a midnight the timer missed, for example while the machine
    // slept.
    if (FPending || TClock::Now().date() != FCheckedDay)
        Check();
}

void TBirthdayReminder::Check() {
    if (!FRunning || !FBook.IsOpen())
        return;
    const QDate today = TClock::Now().date();
    // The day and the timer are set before the early returns, so the next midnight is looked at
    // even when nothing shows today.
    FCheckedDay = today;
    ScheduleMidnight();
    FPending = false;
    if (!Enabled() || LastShown() == today)
        return;
    const QVector<TBirthdayOccurrence> found =
        UpcomingBirthdays(*FBook.AddressList, today, DaysAhead);
    if (found.isEmpty())
        return;
    // No Locked hook counts as unlocked and no CanNotify hook as able to notify, but a missing
    // Notify hook leaves the reminder pending.
    const bool locked = Hooks.Locked && Hooks.Locked();
    if (locked || !Hooks.Notify || (Hooks.CanNotify && !Hooks.CanNotify())) {
        FPending = true;
        return;
    }
    const TAddressEntry& first = *found.first().Entry;
    // Entry, name and birthday are kept so FirstNamed can later tell whether that address is still
    // the same.
    FFirst = &first;
    FFirstName = BirthdayName(first);
    FFirstBirthday = first.Birthday;
    // Kept before it shows: a reminder is never shown twice on one day.
    SetLastShown(today);
    Hooks.Notify(QString::fromUtf8(BirthdayReminderTitle), BirthdayReminderText(found));
}

const TAddressEntry* TBirthdayReminder::FirstNamed() const {
    // The kept pointer is looked up in the address list before it is dereferenced below; not found
    // gives nullptr.
    if (!FFirst || !FBook.IsOpen() || FBook.AddressList->IndexOf(FFirst) < 0)
        return nullptr;
    if (BirthdayName(*FFirst) != FFirstName || FFirst->Birthday != FFirstBirthday)
        return nullptr;
    return FFirst;
}

void TBirthdayReminder::ScheduleMidnight() {
    const QDateTime now = TClock::Now();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    // Example: at 23:59:30 the wait is 30000 ms, and at 10:00 the 14 hours are cut to 3600000 ms.
    // A midnight already past still waits 1 ms.
    const qint64 wait = std::clamp<qint64>(now.msecsTo(midnight), 1, MaxWaitMs);
    FMidnight.start(static_cast<int>(wait));
}

void TBirthdayReminder::MidnightReached() {
    if (!FRunning)
        return;
    // An hourly wake on the same day only re-aims the timer.
    if (TClock::Now().date() != FCheckedDay)
        Check();
    else
        ScheduleMidnight();
}

} // namespace vindera
