#include "model/DateTime.h"

#include <QElapsedTimer>

#include <cmath>
#include <ctime>

namespace vindera {

namespace {

const QDate& Epoch() {
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

constexpr double MsPerDay = 86400000.0;
// Far beyond any real date, well inside what QDate and qint64 can hold.
constexpr double MaxDays = 3.0e6;

std::function<QDateTime()>& ClockOverride() {
    static std::function<QDateTime()> now;
    return now;
}

std::function<qint64()>& IdleClockOverride() {
    static std::function<qint64()> now;
    return now;
}

// Day and time of day of a day count; false for values no QDateTime can carry.
bool Split(TDateTime value, qint64& dayCount, qint64& ms) {
    if (!std::isfinite(value) || std::fabs(value) > MaxDays)
        return false;
    // The whole part counts days, the fraction is the time of day even for negative
    // values: -1.25 is 29 December 1899, 06:00.
    const double days = std::trunc(value);
    ms = std::llround(std::fabs(value - days) * MsPerDay);
    dayCount = static_cast<qint64>(days);
    if (ms >= static_cast<qint64>(MsPerDay)) {
        ms -= static_cast<qint64>(MsPerDay);
        dayCount += days < 0 ? -1 : 1;
    }
    return true;
}

} // namespace

QDateTime DateTimeToQDateTime(TDateTime value) {
    qint64 dayCount = 0, ms = 0;
    if (!Split(value, dayCount, ms))
        return {};
    const QDate date = Epoch().addDays(dayCount);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QDateTime DateTimeToQDateTime(TDateTime value, const QTimeZone& zone) {
    qint64 dayCount = 0, ms = 0;
    if (!Split(value, dayCount, ms))
        return {};
    return QDateTime(Epoch().addDays(dayCount),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)), zone);
}

bool DateTimeToWallClockMs(TDateTime value, qint64& ms) {
    qint64 dayCount = 0, time = 0;
    if (!Split(value, dayCount, time))
        return false;
    constexpr qint64 epochToUnix = 25569; // days from 1899-12-30 to 1970-01-01
    ms = (dayCount - epochToUnix) * static_cast<qint64>(MsPerDay) + time;
    return true;
}

// Without a QDateTime: a local date-time asks the time zone database every time.
QDate DateTimeToQDate(TDateTime value) {
    qint64 dayCount = 0, ms = 0;
    if (!Split(value, dayCount, ms))
        return {};
    return Epoch().addDays(dayCount);
}

TDateTime QDateTimeToDateTime(const QDateTime& value) {
    if (!value.isValid())
        return 0;
    const double days = static_cast<double>(Epoch().daysTo(value.date()));
    const double fraction = value.time().msecsSinceStartOfDay() / MsPerDay;
    return days < 0 ? days - fraction : days + fraction;
}

TDateTime QDateToDateTime(const QDate& value) {
    if (!value.isValid())
        return 0;
    return static_cast<double>(Epoch().daysTo(value));
}

QDateTime TClock::Now() {
    const auto& now = ClockOverride();
    return now ? now() : QDateTime::currentDateTime();
}

void TClock::Set(std::function<QDateTime()> now) {
    ClockOverride() = std::move(now);
}

qint64 TIdleClock::NowMs() {
    if (const auto& now = IdleClockOverride())
        return now();
#ifdef CLOCK_BOOTTIME
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) == 0)
        return static_cast<qint64>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
#endif
    static QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

void TIdleClock::Set(std::function<qint64()> now) {
    IdleClockOverride() = std::move(now);
}

} // namespace vindera
