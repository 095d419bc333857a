#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace vindera {

// Hears from logind that the machine is about to sleep. A "delay" sleep inhibitor is held
// so that the book can be locked first; it is let go once that is done and taken again
// after waking. Without logind nothing happens.
class TSuspendWatcher : public QObject {
    Q_OBJECT

public:
    explicit TSuspendWatcher(const QDBusConnection& bus = QDBusConnection::systemBus(),
                             QObject* parent = nullptr);
    ~TSuspendWatcher() override;

    // Connects to logind and takes the inhibitor; false when there is no logind.
    bool Start();
    bool HoldsInhibitor() const { return FInhibitor.isValid(); }

signals:
    // Runs before the inhibitor is let go: everything connected here happens before sleep.
    void aboutToSleep();
    void woke();

private slots:
    void PrepareForSleep(bool start);

private:
    void TakeInhibitor();

    QDBusConnection FBus;
    QDBusUnixFileDescriptor FInhibitor;
    bool FStarted = false;
};

} // namespace vindera
