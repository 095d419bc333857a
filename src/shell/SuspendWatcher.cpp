/*
 * Listens on the given bus for logind's PrepareForSleep signal and holds a delay inhibitor while
 * the machine is awake. Start connects to the signal and takes the inhibitor; a sleep announcement
 * emits aboutToSleep and then drops it, and a wake takes it again and emits woke.
 */
#include "shell/SuspendWatcher.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace vindera {

namespace {

const QString Service = QStringLiteral("org.freedesktop.login1");
const QString Path = QStringLiteral("/org/freedesktop/login1");
const QString Manager = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

TSuspendWatcher::TSuspendWatcher(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), FBus(bus) {}

TSuspendWatcher::~TSuspendWatcher() = default;

bool TSuspendWatcher::Start() {
    if (FStarted)
        return true;
    // Without a connected bus, its interface or a registered logind service, nothing is connected,
    // so a later Start tries again.
    if (!FBus.isConnected() || !FBus.interface() ||
        !FBus.interface()->isServiceRegistered(Service).value())
        return false;
    FStarted = FBus.connect(Service, Path, Manager, QStringLiteral("PrepareForSleep"), this,
                            SLOT(PrepareForSleep(bool)));
    if (FStarted)
        TakeInhibitor();
    return FStarted;
}

void TSuspendWatcher::TakeInhibitor() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Manager, QStringLiteral("Inhibit"));
    // Only ever "delay": blocking sleep is not an address book's business.
    call << QStringLiteral("sleep") << QStringLiteral("Vindera")
         << QStringLiteral("Adressbuch vor dem Ruhezustand sperren") << QStringLiteral("delay");
    // Waits at most five seconds; a failed or late reply leaves an invalid descriptor, so
    // HoldsInhibitor then reports false.
    const QDBusReply<QDBusUnixFileDescriptor> reply = FBus.call(call, QDBus::Block, 5000);
    FInhibitor = reply.isValid() ? reply.value() : QDBusUnixFileDescriptor();
}

void TSuspendWatcher::PrepareForSleep(bool start) {
    if (start) {
        // Directly connected slots run inside emit, so they finish while the inhibitor still holds
        // sleep back.
        emit aboutToSleep();
        FInhibitor = QDBusUnixFileDescriptor(); // closes our copy: sleep may go on
    } else {
        // The inhibitor is taken again before woke is emitted, so the next sleep is delayed as
        // well.
        TakeInhibitor();
        emit woke();
    }
}

} // namespace vindera
