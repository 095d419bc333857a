/*
 * Checks that the colour-scheme watcher reads the desktop portal's setting over D-Bus and that the
 * style module follows that setting while the program runs. A fake portal object is exported on a
 * bus connection of its own, named fake-portal. It answers ReadOne, or only the older Read when
 * ReadOne is switched off, and it emits SettingChanged whenever a test calls Change. Each test
 * sets the fake's scheme before StartPortal registers it, then builds a watcher on the
 * application's session bus and waits up to five seconds for PreferDark to settle. Without the
 * private bus that CTest provides, every test is skipped.
 */
#include "desktop/StyleDataModule.h"
#include "mainwindow/MainUnit.h"
#include "shell/ColorSchemeWatcher.h"
#include "support/TestApp.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QImage>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// The desktop portal's settings interface, as far as the colour scheme goes.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // The value returned for the appearance color-scheme key. In these tests 1 makes the watcher
    // prefer dark, while 0 and 2 do not.
    uint Scheme = 0;
    // When false, ReadOne replies with UnknownMethod, so a reader can get the value only through
    // Read.
    bool HasReadOne = true;

    // The value is stored before the signal goes out, so a read made after the signal agrees with
    // it.
    void Change(uint scheme) {
        Scheme = scheme;
        emit SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                            QStringLiteral("color-scheme"), QDBusVariant(QVariant(scheme)));
    }

public slots:
    QDBusVariant ReadOne(const QString& nameSpace, const QString& key) {
        if (!HasReadOne) {
            // Once sendErrorReply has been called, the caller receives this error and the empty
            // return value is not sent.
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("no ReadOne here"));
            return {};
        }
        return Value(nameSpace, key);
    }
    // The older method answers with the value wrapped once more.
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        const QDBusVariant inner = Value(nameSpace, key);
        return QDBusVariant(QVariant::fromValue(inner));
    }

signals:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    // Only this one namespace and key are known. Any other pair gets a NotFound error reply
    // instead of a value.
    QDBusVariant Value(const QString& nameSpace, const QString& key) {
        if (nameSpace != QLatin1String("org.freedesktop.appearance") ||
            key != QLatin1String("color-scheme")) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("unknown setting"));
            return {};
        }
        return QDBusVariant(QVariant(Scheme));
    }
};

// Runs on a private session bus (dbus-run-session from CTest); the portal lives on a
// connection of its own so that the watcher's calls really travel over the bus.
class ColorSchemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests register a service name on the session bus, so they run only where
        // VINDERA_PRIVATE_BUS is set to 1, which marks a bus of their own.
        if (qgetenv("VINDERA_PRIVATE_BUS") != "1")
            GTEST_SKIP() << "run through CTest, inside dbus-run-session";
        TestApp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }
    // Unregisters only what StartPortal actually registered, then drops the named connection so
    // the next test's StartPortal opens a fresh one.
    void TearDown() override {
        if (registered) {
            portalBus.unregisterObject(QString::fromLatin1(TColorSchemeWatcher::PortalPath));
            portalBus.unregisterService(QString::fromLatin1(TColorSchemeWatcher::PortalService));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }

    void StartPortal() {
        // A second, named connection rather than the shared session bus, so the watcher's calls
        // leave its own connection and come back through the bus daemon.
        portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                  QStringLiteral("fake-portal"));
        ASSERT_TRUE(portalBus.registerObject(
            QString::fromLatin1(TColorSchemeWatcher::PortalPath), &portal,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(
            portalBus.registerService(QString::fromLatin1(TColorSchemeWatcher::PortalService)));
        // Reached only after both registrations succeed, because a failing ASSERT returns from
        // StartPortal first.
        registered = true;
    }

    // The window colour stands for the whole palette. A lightness below 128 on the 0 to 255 scale
    // counts as dark.
    static bool AppIsDark() {
        return QApplication::palette().color(QPalette::Window).lightness() < 128;
    }

    FakePortal portal;
    // Starts as an unconnected connection. StartPortal replaces it with the real one.
    QDBusConnection portalBus{QString()};
    bool registered = false;
};

TEST_F(ColorSchemeTest, StandardTurnsDarkAndBackLive) {
    const QPalette light = QApplication::palette();
    ASSERT_FALSE(AppIsDark()) << "Qt's own palette is light here";
    // Set before the portal starts, so the watcher's very first read already returns dark.
    portal.Scheme = 1;
    StartPortal();

    TMain main;
    main.resize(800, 560);
    main.show();
    main.SetStyle(psStandard, QStringLiteral("Tahoma"));
    TColorSchemeWatcher watcher(QDBusConnection::sessionBus());
    main.StyleDataModule->FollowColorScheme(watcher);
    // Turning dark here proves the initial read works. The waits after each Change below prove the
    // signal is being followed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.PreferDark(); }, 5000));
    EXPECT_TRUE(AppIsDark());
    QApplication::processEvents(); // the new palette reaches the widgets
    const QImage bar = main.menuBar()->grab().toImage();
    // Samples a pixel three from the menu bar's right edge at mid-height, to show that the painted
    // widgets turned dark and not only the palette.
    EXPECT_LT(bar.pixelColor(bar.width() - 3, bar.height() / 2).lightness(), 128);

    portal.Change(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.PreferDark(); }, 5000));
    // Going back to light must restore exactly the palette saved at the start, not just some light
    // palette.
    EXPECT_EQ(QApplication::palette(), light);

    portal.Change(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.PreferDark(); }, 5000));
    EXPECT_TRUE(AppIsDark());
    // 0 must also count as not dark, the same as 2.
    portal.Change(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.PreferDark(); }, 5000));
    EXPECT_EQ(QApplication::palette(), light);
}

TEST_F(ColorSchemeTest, OlderPortalIsReadThroughRead) {
    portal.Scheme = 1;
    // With ReadOne refused, dark can only be reached by reading through Read and unwrapping its
    // doubly wrapped value.
    portal.HasReadOne = false;
    StartPortal();
    TColorSchemeWatcher watcher(QDBusConnection::sessionBus());
    EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.PreferDark(); }, 5000));
}

// No StartPortal here, so nothing owns the portal service and the watcher's calls fail. The 300 ms
// wait gives any reply time to arrive before the palette is checked.
TEST_F(ColorSchemeTest, WithoutAPortalNothingChanges) {
    const QPalette before = QApplication::palette();
    TMain main;
    TColorSchemeWatcher watcher(QDBusConnection::sessionBus());
    main.StyleDataModule->FollowColorScheme(watcher);
    QTest::qWait(300);
    EXPECT_FALSE(watcher.PreferDark());
    EXPECT_EQ(QApplication::palette(), before);
}

} // namespace

#include "test_color_scheme_watcher.moc"
