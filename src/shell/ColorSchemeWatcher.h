#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusPendingCallWatcher;
class QDBusMessage;

namespace vindera {

// The desktop's light/dark preference, from the XDG desktop portal's settings
// (org.freedesktop.appearance color-scheme: 0 no preference, 1 dark, 2 light), followed live.
// Without a portal the preference stays "none".
class TColorSchemeWatcher : public QObject {
    Q_OBJECT

public:
    static constexpr const char* PortalService = "org.freedesktop.portal.Desktop";
    static constexpr const char* PortalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* SettingsInterface = "org.freedesktop.portal.Settings";

    // Asks the portal on bus at once; the answer arrives later through preferDarkChanged.
    explicit TColorSchemeWatcher(const QDBusConnection& bus, QObject* parent = nullptr);

    bool PreferDark() const { return FPreferDark; }

signals:
    void preferDarkChanged(bool dark);

public slots:
    // The portal's SettingChanged signal (QtDBus calls only public slots).
    void SettingChanged(const QDBusMessage& message);

private:
    void Ask(const char* method);
    void Answered(QDBusPendingCallWatcher* call, bool readOne);
    void Take(const QVariant& value);

    QDBusConnection FBus;
    bool FPreferDark = false;
};

} // namespace vindera
