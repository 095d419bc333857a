// Notifications through the desktop's notification service, on a private session bus
// (dbus-run-session from CTest) with a fake service of the test's own, and the tray icon's
// balloon where no service is there.

#include "desktop/TrayIcon.h"
#include "dialogs/Login.h"
#include "dialogs/LoginDlg.h"
#include "mainwindow/BookController.h"
#include "mainwindow/InfoWindow.h"
#include "mainwindow/InfoWindowController.h"
#include "mainwindow/MainUnit.h"
#include "mainwindow/SessionController.h"
#include "mainwindow/WindowLifecycle.h"
#include "model/DateTime.h"
#include "session/Session.h"
#include "shell/AppIdentity.h"
#include "shell/DesktopNotifications.h"
#include "support/ScriptedMessages.h"
#include "support/TestApp.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// What a desktop's notification service offers, as far as the program asks for it.
class FakeNotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One Notify call as the service received it, its fields in the order of the method's
    // arguments.
    struct TNotification {
        QString App;
        uint Replaces = 0;
        QString Icon, Summary, Body;
        QStringList Actions;
        QVariantMap Hints;
        int Timeout = 0;
    };
    // Every accepted notification in order of arrival; the escaping test clears it per case so
    // that WaitShown(1) counts only that case.
    QList<TNotification> Shown;
    // Returned by GetCapabilities; the escaping test appends "body-markup" before each
    // notifications object is made.
    QStringList Capabilities{QStringLiteral("body"), QStringLiteral("actions")};
    // While set, Notify answers each call with an error and records nothing.
    bool Refuses = false;
    // Id for the next accepted Notify, then incremented: a test's first notification gets 41, its
    // second 42. The fixture keeps this one object across StopService and StartService, so the
    // numbering goes on after a restart.
    uint NextId = 41;

    // Emits ActionInvoked, which reaches the program over the bus because StartService exports the
    // signals; any id and action can be sent, also ones the program never received.
    void Click(uint id, const QString& action = QStringLiteral("default")) {
        emit ActionInvoked(id, action);
    }

public slots:
    QStringList GetCapabilities() { return Capabilities; }
    // Exported as a slot of the interface named above, so its signature is what the program's call
    // over the bus has to match.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout) {
        if (Refuses) {
            // Once an error reply is sent, the caller receives that error and the 0 returned below
            // is not delivered.
            sendErrorReply(QDBusError::Failed, QStringLiteral("not now"));
            return 0;
        }
        Shown.append({app, replaces, icon, summary, body, actions, hints, timeout});
        return NextId++;
    }
    void CloseNotification(uint) {}

signals:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);
};

class NotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only on a private session bus does this service not meet a real desktop's notification
        // service, so anywhere else the test is skipped.
        if (qgetenv("VINDERA_PRIVATE_BUS") != "1")
            GTEST_SKIP() << "run through CTest, inside dbus-run-session";
        TestApp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }
    // Releases the name, so the next test starts on a bus where nobody owns it.
    void TearDown() override { StopService(); }

    // The service on a connection of its own, so that the program's calls travel the bus.
    void StartService() {
        serviceBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                   QStringLiteral("fake-notifications"));
        // Object before name, so the path already answers once the name appears on the bus.
        ASSERT_TRUE(serviceBus.registerObject(
            QString::fromLatin1(TDesktopNotifications::Path), &service,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(
            serviceBus.registerService(QString::fromLatin1(TDesktopNotifications::Service)));
        // StopService checks this, so it may run inside a test and then again in TearDown.
        registered = true;
    }
    void StopService() {
        if (!registered)
            return;
        serviceBus.unregisterObject(QString::fromLatin1(TDesktopNotifications::Path));
        serviceBus.unregisterService(QString::fromLatin1(TDesktopNotifications::Service));
        // Closing the named connection lets a later StartService open a new one under the same
        // name, as the restart in the click test does.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
        registered = false;
    }
    bool WaitShown(qsizetype count) {
        // Notify calls arrive over the bus asynchronously, so the count is polled for up to five
        // seconds.
        return QTest::qWaitFor([&] { return service.Shown.size() >= count; }, 5000);
    }

    FakeNotificationService service;
    // Names no connection and is not connected until StartService replaces it.
    QDBusConnection serviceBus{QString()};
    bool registered = false;
};

TEST_F(NotificationsTest, AvailableOnlyWhileAServiceIsOnTheBus) {
    TDesktopNotifications notifications;
    EXPECT_FALSE(notifications.Available());
    StartService();
    EXPECT_TRUE(notifications.Available());
    StopService();
    // The name's release is polled for rather than checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notifications.Available(); }, 5000));
}

TEST_F(NotificationsTest, TheNotificationNamesTheProgramAndItsClickComesBackOnlyForTheLastOne) {
    StartService();
    TDesktopNotifications notifications;
    QSignalSpy clicked(&notifications, &TDesktopNotifications::clicked);
    QSignalSpy failed(&notifications, &TDesktopNotifications::failed);
    notifications.Show(QStringLiteral("Geburtstag"), QStringLiteral("Erika wird heute 46."));
    ASSERT_TRUE(WaitShown(1));
    const FakeNotificationService::TNotification& shown = service.Shown[0];
    EXPECT_EQ(shown.App, QStringLiteral("Vindera"));
    EXPECT_EQ(shown.Replaces, 0u);
    EXPECT_EQ(shown.Icon, DesktopId());
    EXPECT_EQ(shown.Summary, QStringLiteral("Geburtstag"));
    EXPECT_EQ(shown.Body, QStringLiteral("Erika wird heute 46."));
    ASSERT_GE(shown.Actions.size(), 2);
    EXPECT_EQ(shown.Actions[0], QStringLiteral("default")) << "a click on the notification";
    EXPECT_EQ(shown.Hints.value(QStringLiteral("desktop-entry")).toString(), DesktopId());
    // LastId is set from the service's reply, which arrives after the call, so it is polled; 41 is
    // the service's first id.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.LastId() == 41; }, 5000));

    notifications.Show(QStringLiteral("Geburtstag"), QStringLiteral("Max wird morgen 50."));
    ASSERT_TRUE(WaitShown(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.LastId() == 42; }, 5000));

    // Another program's notification, an older one of ours, a button that is not the click.
    const struct {
        uint Id;
        const char* Action;
        int Clicks;
    } clicks[] = {{7, "default", 0}, {41, "default", 0}, {42, "other", 0}, {42, "default", 1}};
    for (const auto& click : clicks) {
        service.Click(click.Id, QString::fromLatin1(click.Action));
        // An expected click is waited for; an absent one gets 200 ms to appear before the count is
        // checked.
        if (click.Clicks)
            clicked.wait(5000);
        else
            QTest::qWait(200);
        EXPECT_EQ(clicked.size(), click.Clicks) << click.Id << " " << click.Action;
        // Emptied so that each row counts only its own click.
        clicked.clear();
    }

    // The service restarted, on a connection of its own: its clicks still come through.
    StopService();
    StartService();
    notifications.Show(QStringLiteral("Geburtstag"), QStringLiteral("Lea wird morgen 30."));
    ASSERT_TRUE(WaitShown(3));
    // Same service object, same counter: the notification after the restart gets 43.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.LastId() == 43; }, 5000));
    service.Click(43);
    EXPECT_TRUE(clicked.wait(5000));
    // Neither the restart nor any of the clicks led to a failed signal.
    EXPECT_TRUE(failed.isEmpty());
}

TEST_F(NotificationsTest, ABodyIsEscapedOnlyForAServiceThatReadsMarkup) {
    const QString text = QStringLiteral("Müller & Söhne <Büro> wird heute 46.");
    const struct {
        bool Markup;
        QString Body;
    } cases[] = {{false, text},
                 {true, QStringLiteral("Müller &amp; Söhne &lt;Büro&gt; wird heute 46.")}};
    StartService();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Markup);
        service.Shown.clear();
        // Set afresh per case, so a case never inherits "body-markup" from the one before it.
        service.Capabilities = {QStringLiteral("body"), QStringLiteral("actions")};
        if (c.Markup)
            service.Capabilities << QStringLiteral("body-markup");
        // Made after the capabilities are set, so the list it asks for is this case's.
        TDesktopNotifications notifications;
        notifications.Show(QStringLiteral("Geburtstag"), text);
        ASSERT_TRUE(WaitShown(1));
        EXPECT_EQ(service.Shown[0].Body, c.Body);
    }
}

TEST_F(NotificationsTest, ARefusalIsReportedWithWhatWasToBeShown) {
    StartService();
    service.Refuses = true;
    TDesktopNotifications notifications;
    QSignalSpy failed(&notifications, &TDesktopNotifications::failed);
    notifications.Show(QStringLiteral("Geburtstag"), QStringLiteral("Erika wird heute 46."));
    ASSERT_TRUE(failed.wait(5000));
    // The failed signal carries the summary and the body as its first two arguments.
    EXPECT_EQ(failed[0][0].toString(), QStringLiteral("Geburtstag"));
    EXPECT_EQ(failed[0][1].toString(), QStringLiteral("Erika wird heute 46."));
}

// The tray icon of the program: with the service a notification needs no tray host (the
// offscreen platform has none); without it only a tray host's balloon could show one, which
// the real tray's test (tests/app/desktop_birthday.sh) sees on the screen.
TEST_F(NotificationsTest, TheTrayIconSendsToTheServiceAndFallsBackWithoutOne) {
    TSystemTrayIcon tray;
    tray.SetActive(true);
    ASSERT_FALSE(tray.IsSystemTrayAvailable()) << "no tray host offscreen";
    EXPECT_FALSE(tray.CanShowMessage());

    StartService();
    // The tray was active yet could not show a message; with the service on the bus it can, still
    // without a tray host.
    EXPECT_TRUE(tray.CanShowMessage());
    QSignalSpy clicked(&tray, &TTrayIcon::messageClicked);
    tray.ShowMessage(QStringLiteral("Geburtstag"), QStringLiteral("Erika wird heute 46."));
    ASSERT_TRUE(WaitShown(1));
    EXPECT_EQ(service.Shown[0].Summary, QStringLiteral("Geburtstag"));
    QTest::qWait(200); // the service's answer: the id a click names
    // NextId minus one is the id the service returned for this message.
    service.Click(service.NextId - 1);
    EXPECT_TRUE(clicked.wait(5000));

    // Gone again: with no tray host either, nothing can show.
    StopService();
    // Polled until CanShowMessage turns false with the service gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tray.CanShowMessage(); }, 5000));
}

// The birthday reminder of the running program on a desktop with the service and no tray
// host: shown by the desktop, and its click opens the card.
TEST_F(NotificationsTest, TheBirthdayReminderWithoutATrayHostGoesToTheServiceAndOpensTheCard) {
    StartService();
    QTemporaryDir data, config;
    ASSERT_TRUE(data.isValid() && config.isValid());
    // The fixed clock falls on the month and day of the entry's birthday below, 46 years on, which
    // is the age the body must report.
    const QDateTime now(QDate(2026, 12, 13), QTime(9, 0));
    TClock::Set([&] { return now; });
    TMain main;
    auto controller = std::make_unique<TSessionController>(main, config.filePath("Vindera.conf"));
    controller->Options().DataPath = data.path();
    controller->Options().AutoSave = false;
    TProjectOptions& book = controller->ProjectOptions();
    SetNewBookDefaults(book);
    book.UserName = QStringLiteral("erika");
    book.Password = QStringLiteral("pw");
    book.FileName = data.filePath("erika.Vdx");
    TAddressEntry& erika = book.AddressList->Add();
    erika.FirstName = QStringLiteral("Erika");
    erika.LastName = QStringLiteral("Mustermann");
    erika.Birthday = QDateToDateTime(QDate(1980, 12, 13));
    {
        TScriptedMessages none;
        ASSERT_TRUE(controller->Session().SaveAddressFile());
    }
    ResetProjectOptions(book);
    // Replaces the dialog with a function that fills in the saved user's name and password and
    // accepts, so Login runs without anyone at the screen.
    controller->Login().RunDialog = [](TLoginDlg& dlg) {
        dlg.UserNameEdit()->setText(QStringLiteral("erika"));
        dlg.PasswordEdit()->setText(QStringLiteral("pw"));
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(controller->Login().Login(false));
    controller->Lifecycle().StartShown(false);
    ASSERT_FALSE(controller->Tray().IsSystemTrayAvailable());

    ASSERT_TRUE(WaitShown(1)) << "the reminder needs no tray host where the desktop shows it";
    EXPECT_EQ(service.Shown[0].Summary, QStringLiteral("Geburtstag"));
    EXPECT_EQ(service.Shown[0].Body, QStringLiteral("Erika Mustermann wird heute 46."));
    QTest::qWait(200);
    controller->Lifecycle().TrayMinimizeClick();
    // The service's last id is the reminder's, so this is a click on it.
    service.Click(service.NextId - 1);
    TInfoWindowController& info = controller->Book().Info();
    // The click has to bring up the info window, visible, for the birthday entry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return info.Window() && info.Window()->isVisible(); }, 5000));
    EXPECT_EQ(info.Window()->AddressEntry().LastName, QStringLiteral("Mustermann"));
    // The controller goes while the clock is still fixed, and only then is the real clock restored
    // for later tests.
    controller.reset();
    TClock::Set(nullptr);
}

} // namespace

#include "test_notifications.moc"
