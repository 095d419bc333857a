#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

namespace vindera {

// The desktop's notification service (org.freedesktop.Notifications on the session bus): a
// notification shown by the desktop itself, where it shows its others, and the user's click
// on it. Without the service nothing is sent; the caller shows something of its own.
class TDesktopNotifications : public QObject {
    Q_OBJECT

public:
    static constexpr const char* Service = "org.freedesktop.Notifications";
    static constexpr const char* Path = "/org/freedesktop/Notifications";
    static constexpr const char* Interface = "org.freedesktop.Notifications";
    // The action a click on the notification itself invokes.
    static constexpr const char* DefaultAction = "default";

    explicit TDesktopNotifications(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                   QObject* parent = nullptr);

    // A service runs on the bus, or the bus starts one when asked.
    bool Available() const;
    // Hands the notification over; a refusal comes back through failed().
    void Show(const QString& title, const QString& text);
    // The service's id of the last notification shown; 0 before its answer.
    uint LastId() const { return FLastId; }

signals:
    // The user clicked the notification last shown.
    void clicked();
    // The service did not take the notification.
    void failed(const QString& title, const QString& text);

public slots:
    // The service's signal (QtDBus calls only public slots).
    void ActionInvoked(uint id, const QString& action);

private:
    void Send(const QString& title, const QString& text);

    QDBusConnection FBus;
    // Whether the service reads the body as markup; unknown until it was asked.
    std::optional<bool> FMarkup;
    uint FLastId = 0;
};

} // namespace vindera
