#pragma once

// Tells the user of the birthdays of today and the coming week: after each login and at
// every local midnight while the book is open. Nothing with a name is shown while the
// program is locked; the reminder then waits for the unlock. It comes at most once a day,
// across restarts, and can be switched off.
//
// Settings, section Options: BirthdayReminder (on unless "0"), BirthdayShown (the last day a
// reminder was shown, yyyy-MM-dd).

#include "model/TypeDef.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>
#include <optional>

namespace vindera {

class TTheRegIniFile;
struct TBirthdayOccurrence;

// The reminder's title and text for what was found on today: today's birthdays first
// ("Erika Mustermann wird heute 46."), then those of the coming days; at most a few names,
// the rest counted.
inline constexpr const char* BirthdayReminderTitle = "Geburtstag";
QString BirthdayReminderText(const QVector<TBirthdayOccurrence>& found);

class TBirthdayReminder : public QObject {
    Q_OBJECT

public:
    // Today and the days after it that a reminder names.
    static constexpr int DaysAhead = 7;

    struct THooks {
        // While locked nothing with a name may show.
        std::function<bool()> Locked;
        // Something is there to show a notification (the desktop's service, a tray host).
        std::function<bool()> CanNotify;
        std::function<void(const QString& title, const QString& text)> Notify;
    };

    TBirthdayReminder(const TProjectOptions& book, TTheRegIniFile& settings,
                      QObject* parent = nullptr);

    THooks Hooks;

    // After a login: looks at once, then at every midnight.
    void Start();
    // Before the book closes: no more looks, nothing waiting, nobody to open.
    void Stop();
    // Unlocked, or a tray host came: a reminder that had to wait shows now, and a day that
    // began meanwhile is looked at (the timer does not count while the machine sleeps).
    void Retry();
    // Looks at the day TClock says it is.
    void Check();

    bool Enabled() const;
    void SetEnabled(bool enabled);
    // The last day a reminder was shown; invalid when never.
    QDate LastShown() const;

    // A reminder waits for the unlock or for a tray host.
    bool Pending() const { return FPending; }
    // The first person the last reminder named, while that address is still in the book
    // unchanged in name and birthday; else nullptr.
    const TAddressEntry* FirstNamed() const;

    // Fires at the next local midnight (checked at least hourly, so that a clock set or a
    // sleeping machine is caught up with).
    const QTimer& MidnightTimer() const { return FMidnight; }

private:
    void ScheduleMidnight();
    void MidnightReached();
    void SetLastShown(const QDate& day);
    void SelectOptions() const;

    const TProjectOptions& FBook;
    TTheRegIniFile& FSettings;
    QTimer FMidnight;
    QDate FCheckedDay;
    bool FRunning = false;
    bool FPending = false;
    const TAddressEntry* FFirst = nullptr;
    QString FFirstName;
    TDateTime FFirstBirthday = 0;
};

} // namespace vindera
