/*
 * Checks how a window is placed from a stored position and how that position is stored.
 * FitWindowPosition takes the stored left, top, width, height, show command and monitor, the
 * window's current size, its frame margins, a screen layout of rectangles with the index of the
 * primary, and whether maximising is allowed, and returns a geometry and a maximised flag;
 * MonitorOf gives the monitor number of a rectangle's centre. TRePosApp writes and reads those six
 * values as text in a group of the settings file behind a TTheRegIniFile, and its Load and Save
 * calls apply them to real widgets on two offscreen screens.
 */
#include "desktop/ReposApp.h"

#include "shell/RegIni.h"
#include "support/TestApp.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace vindera;

// Declared in Qt's namespace so that GoogleTest finds it beside QRect and prints a failing
// geometry as its four numbers.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* out) {
    *out << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
QT_END_NAMESPACE

namespace {

// Key prefix with which the helpers and some tests read and write the main window's values
// straight from the file, past TRePosApp.
const QString MainGroup = QStringLiteral("Window Positions/MainWindowPosition/");

// --- Fitting: one row per layout and stored position ---

const QRect Wide(0, 0, 1920, 1040);     // primary, a panel below
const QRect Right(1920, 0, 1280, 1024); // beside it on the right
const QRect Left(-1280, 0, 1280, 1024); // beside it on the left
const QRect Below(0, 1080, 1920, 1040); // below it

// One row: the screens as rectangles plus the primary's index, the stored values in the order
// left, top, width, height, show command, monitor, and the client geometry expected for a window
// now 800 by 600.
struct FitCase {
    const char* name;
    TScreenLayout screens;
    TStoredPosition stored;
    QRect expected;
    // Passed as FitWindowPosition's last argument; maximized is the state the row expects back.
    bool allowMaximized = false;
    bool maximized = false;
    // Frame margins left, top, right, bottom around the client area; with 4, 30, 4, 4 at the right
    // edge the client lands at 1920-4-700 = 1216.
    QMargins frame = {};
};

// Gives each parameterised run its case name in GoogleTest's output.
std::ostream& operator<<(std::ostream& out, const FitCase& c) {
    return out << c.name;
}

class FitTable : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTable, PlacesTheWindow) {
    const FitCase& c = GetParam();
    const TFittedPosition fitted =
        FitWindowPosition(c.stored, QSize(800, 600), c.frame, c.screens, c.allowMaximized);
    EXPECT_EQ(fitted.Geometry, c.expected);
    EXPECT_EQ(fitted.Maximized, c.maximized);
}

// Worked numbers on the primary, 1920 by 1040: centring 800 by 600 gives (1920-800)/2 = 560 and
// (1040-600)/2 = 220; a window at 1500, 700 wide, would end at 2200, so it moves to 1920-700 =
// 1220; the lower screen ends at 1080+1040 = 2120, so top 2000 becomes 2120-500 = 1620; moved onto
// the left screen, x 4000 is held to its right edge at 0, giving -700; with margins 4, 30, 4, 4
// the centred frame is 808 by 634 at 556, 203, so the client sits at 560, 233.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FitTable,
    ::testing::Values(
        // One screen.
        FitCase{"nothing stored centres", {{Wide}, 0}, {}, QRect(560, 220, 800, 600)},
        FitCase{"one -1 centres", {{Wide}, 0}, {100, -1, 700, 500}, QRect(560, 220, 800, 600)},
        FitCase{"fits as stored", {{Wide}, 0}, {100, 50, 700, 500}, QRect(100, 50, 700, 500)},
        FitCase{"off the right edge moves left",
                {{Wide}, 0},
                {1500, 50, 700, 500},
                QRect(1220, 50, 700, 500)},
        FitCase{
            "off the bottom moves up", {{Wide}, 0}, {10, 900, 700, 500}, QRect(10, 540, 700, 500)},
        FitCase{"left of the screen comes back",
                {{Wide}, 0},
                {-300, -20, 700, 500},
                QRect(0, 0, 700, 500)},
        FitCase{"larger than the screen shrinks",
                {{Wide}, 0},
                {200, 100, 3000, 2000},
                QRect(0, 0, 1920, 1040)},
        FitCase{"zero width keeps the current width",
                {{Wide}, 0},
                {100, 50, 0, 500},
                QRect(100, 50, 800, 500)},
        FitCase{"monitor 1 on one screen reads as the primary",
                {{Wide}, 0},
                {100, 50, 700, 500, 0, 1},
                QRect(100, 50, 700, 500)},
        FitCase{"second screen gone: back onto the primary",
                {{Wide}, 0},
                {2400, 100, 700, 500, 0, 1},
                QRect(1220, 100, 700, 500)},
        // Two screens side by side; the second one no wider sum than its own.
        FitCase{"on the right screen",
                {{Wide, Right}, 0},
                {2000, 80, 700, 500, 0, 1},
                QRect(2000, 80, 700, 500)},
        FitCase{"off the right screen's edge",
                {{Wide, Right}, 0},
                {3000, 80, 700, 500, 0, 1},
                QRect(2500, 80, 700, 500)},
        FitCase{"wider than the right screen shrinks to it",
                {{Wide, Right}, 0},
                {1920, 0, 2500, 500, 0, 1},
                QRect(1920, 0, 1280, 500)},
        FitCase{"monitor 0 stored on the right: onto the primary",
                {{Wide, Right}, 0},
                {2000, 80, 700, 500, 0, 0},
                QRect(1220, 80, 700, 500)},
        FitCase{"primary listed second",
                {{Right, Wide}, 1},
                {100, 50, 700, 500, 0, 0},
                QRect(100, 50, 700, 500)},
        FitCase{"centred on the primary listed second",
                {{Right, Wide}, 1},
                {},
                QRect(560, 220, 800, 600)},
        FitCase{"second screen on the left, negative positions",
                {{Wide, Left}, 0},
                {-1000, 100, 700, 500, 0, 1},
                QRect(-1000, 100, 700, 500)},
        FitCase{"past the left screen's left edge",
                {{Wide, Left}, 0},
                {-1600, 100, 700, 500, 0, 1},
                QRect(-1280, 100, 700, 500)},
        // Stacked.
        FitCase{"on the lower screen",
                {{Wide, Below}, 0},
                {50, 1500, 700, 500, 0, 1},
                QRect(50, 1500, 700, 500)},
        FitCase{"off the lower screen's bottom",
                {{Wide, Below}, 0},
                {50, 2000, 700, 500, 0, 1},
                QRect(50, 1620, 700, 500)},
        // Three screens: monitor 1 keeps the other screen the window was on.
        FitCase{"third screen kept",
                {{Wide, Left, Right}, 0},
                {2000, 80, 700, 500, 0, 1},
                QRect(2000, 80, 700, 500)},
        FitCase{"third screen's centre gone: the first other",
                {{Wide, Left}, 0},
                {4000, 80, 700, 500, 0, 1},
                QRect(-700, 80, 700, 500)},
        // Frames: the frame is kept on the screen, the stored client area stays as it was.
        FitCase{"frame fits on screen",
                {{Wide}, 0},
                {4, 30, 700, 500},
                QRect(4, 30, 700, 500),
                false,
                false,
                QMargins(4, 30, 4, 4)},
        FitCase{"frame pushed inside",
                {{Wide}, 0},
                {0, 0, 700, 500},
                QRect(4, 30, 700, 500),
                false,
                false,
                QMargins(4, 30, 4, 4)},
        FitCase{"frame at the right edge",
                {{Wide}, 0},
                {1300, 30, 700, 500},
                QRect(1216, 30, 700, 500),
                false,
                false,
                QMargins(4, 30, 4, 4)},
        FitCase{"frame centred",
                {{Wide}, 0},
                {},
                QRect(560, 233, 800, 600),
                false,
                false,
                QMargins(4, 30, 4, 4)},
        // Window state.
        FitCase{"maximised refused",
                {{Wide}, 0},
                {100, 50, 700, 500, 1, 0},
                QRect(100, 50, 700, 500),
                false,
                false},
        FitCase{"maximised allowed",
                {{Wide}, 0},
                {100, 50, 700, 500, 1, 0},
                QRect(100, 50, 700, 500),
                true,
                true},
        FitCase{"other show commands are normal",
                {{Wide}, 0},
                {100, 50, 700, 500, 3, 0},
                QRect(100, 50, 700, 500),
                true,
                false}));

// With no screens the fitted size is the window's current 800 by 600, not the stored 700 by 500.
TEST(FitWindow, NoScreensLeavesTheSize) {
    const TFittedPosition fitted =
        FitWindowPosition({100, 50, 700, 500}, QSize(800, 600), {}, TScreenLayout{}, false);
    EXPECT_EQ(fitted.Geometry.size(), QSize(800, 600));
}

// Monitor numbers are counted from the primary: 0 names it even where it is listed second, as the
// fourth check shows.
TEST(FitWindow, MonitorOfTheCentre) {
    const TScreenLayout screens{{Wide, Right}, 0};
    EXPECT_EQ(MonitorOf(QRect(100, 100, 700, 500), screens), 0);
    // Centre x is 1900+350 = 2250, past the primary's right edge at 1920.
    EXPECT_EQ(MonitorOf(QRect(1900, 100, 700, 500), screens), 1); // centre on the right
    // Centre x 1850 is still inside the primary.
    EXPECT_EQ(MonitorOf(QRect(1500, 100, 700, 500), screens), 0); // mostly on the primary
    EXPECT_EQ(MonitorOf(QRect(100, 100, 700, 500), TScreenLayout{{Right, Wide}, 1}), 0);
    // A centre on no screen counts as the primary.
    EXPECT_EQ(MonitorOf(QRect(5000, 100, 700, 500), screens), 0); // on no screen
}

// --- Stored values ---

class StoredValues : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        fileName = dir.filePath(QStringLiteral("Vindera.conf"));
        // Reads and writes fileName; the helpers below open the same file with QSettings objects
        // of their own.
        reg = std::make_unique<TTheRegIniFile>(fileName);
    }
    // The QSettings is destroyed at the end of the call, which writes the value out before any
    // TRePosApp made afterwards reads the file.
    void Store(const QString& name, const QString& value) const {
        QSettings settings(fileName, SettingsFileFormat());
        settings.setValue(MainGroup + name, value);
    }
    // Gives nullopt when the key is absent, which lets tests prove that nothing was written.
    std::optional<QString> Stored(const QString& name) const {
        QSettings settings(fileName, SettingsFileFormat());
        if (!settings.contains(MainGroup + name))
            return std::nullopt;
        return settings.value(MainGroup + name).toString();
    }

    QTemporaryDir dir;
    QString fileName;
    std::unique_ptr<TTheRegIniFile> reg;
};

TEST_F(StoredValues, SixTextValuesUnderWindowPositions) {
    // Points the shared object elsewhere first, to check below that TRePosApp puts Area and
    // Section back.
    reg->SetArea(QStringLiteral("\\Software\\Quendel Software\\Vdx\\"));
    reg->SetSection(QStringLiteral("Options"));
    TRePosApp repos(*reg, QStringLiteral("MainWindowPosition"));
    // Six values, in the order Left, Top, Width, Height, ShowCmd, Monitor, each written as text.
    repos.WriteStored({-20, 30, 640, 480, 0, 1}, false);
    EXPECT_EQ(Stored(QStringLiteral("Left")), QStringLiteral("-20"));
    EXPECT_EQ(Stored(QStringLiteral("Top")), QStringLiteral("30"));
    EXPECT_EQ(Stored(QStringLiteral("Width")), QStringLiteral("640"));
    EXPECT_EQ(Stored(QStringLiteral("Height")), QStringLiteral("480"));
    EXPECT_EQ(Stored(QStringLiteral("ShowCmd")), QStringLiteral("0"));
    EXPECT_EQ(Stored(QStringLiteral("Monitor")), QStringLiteral("1"));
    // The shared component is left pointing where its other users put it.
    EXPECT_EQ(reg->Area(), QStringLiteral("\\Software\\Quendel Software\\Vdx\\"));
    EXPECT_EQ(reg->Section(), QStringLiteral("Options"));

    // Reading back through TRePosApp gives the same six numbers.
    const TStoredPosition back = repos.ReadStored();
    EXPECT_EQ(back.Left, -20);
    EXPECT_EQ(back.Top, 30);
    EXPECT_EQ(back.Width, 640);
    EXPECT_EQ(back.Height, 480);
    EXPECT_EQ(back.ShowCmd, 0);
    EXPECT_EQ(back.Monitor, 1);
}

TEST_F(StoredValues, MaximisedWritesOnlyTheState) {
    TRePosApp repos(*reg, QStringLiteral("MainWindowPosition"));
    repos.WriteStored({10, 20, 640, 480, 0, 0}, false);
    // Maximised: ShowCmd is written as 1 though the struct holds 0, while Left, Width and Monitor
    // keep the normal position from the first call instead of 0, 1920 and 1.
    repos.WriteStored({0, 0, 1920, 1040, 0, 1}, true);
    EXPECT_EQ(Stored(QStringLiteral("ShowCmd")), QStringLiteral("1"));
    EXPECT_EQ(Stored(QStringLiteral("Left")), QStringLiteral("10"));
    EXPECT_EQ(Stored(QStringLiteral("Width")), QStringLiteral("640"));
    EXPECT_EQ(Stored(QStringLiteral("Monitor")), QStringLiteral("0"));
}

TEST_F(StoredValues, BadValuesReadAsDefaults) {
    // Each kind of bad text: not a number, trailing letters, past int's range, empty; and a
    // monitor number of 7.
    Store(QStringLiteral("Left"), QStringLiteral("links"));
    Store(QStringLiteral("Top"), QStringLiteral("12abc"));
    Store(QStringLiteral("Width"), QStringLiteral("99999999999"));
    Store(QStringLiteral("Height"), QString());
    Store(QStringLiteral("ShowCmd"), QStringLiteral("x"));
    Store(QStringLiteral("Monitor"), QStringLiteral("7"));
    TRePosApp repos(*reg, QStringLiteral("MainWindowPosition"));
    const TStoredPosition stored = repos.ReadStored();
    // The four coordinates fall back to -1, ShowCmd and Monitor to 0.
    EXPECT_EQ(stored.Left, -1);
    EXPECT_EQ(stored.Top, -1);
    EXPECT_EQ(stored.Width, -1);
    EXPECT_EQ(stored.Height, -1);
    EXPECT_EQ(stored.ShowCmd, 0);
    EXPECT_EQ(stored.Monitor, 0);
}

TEST_F(StoredValues, SectionsKeepTheirWindowsApart) {
    TRePosApp main(*reg, QStringLiteral("MainWindowPosition"));
    // Each name is its own group under Window Positions, so both windows share one settings object
    // without overwriting each other.
    TRePosApp card(*reg, QStringLiteral("QuickAccessWindowPosition"));
    main.WriteStored({10, 20, 640, 480, 0, 0}, false);
    card.WriteStored({30, 40, 300, 200, 0, 0}, false);
    EXPECT_EQ(main.ReadStored().Width, 640);
    EXPECT_EQ(card.ReadStored().Width, 300);
    QSettings settings(fileName, SettingsFileFormat());
    EXPECT_EQ(settings.value(QStringLiteral("Window Positions/QuickAccessWindowPosition/Left"))
                  .toString(),
              QStringLiteral("30"));
}

// --- Real windows on two offscreen screens ---

// The offscreen platform reads its screens from a file.
QApplication& TwoScreenApp() {
    // Made once per process and never deleted, so the configuration file lives as long as the
    // application that reads it.
    static QTemporaryDir* dir = [] {
        auto* made = new QTemporaryDir;
        QFile file(made->filePath(QStringLiteral("screens.json")));
        if (file.open(QIODevice::WriteOnly)) {
            // The platform orders its screens by name; the first one is the primary.
            file.write(R"({"screens": [
                {"name": "2 other", "x": 1600, "y": 0, "width": 1280, "height": 1024,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
                {"name": "1 primary", "x": 0, "y": 0, "width": 1600, "height": 900,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        }
        // Qt reads this variable when the application object is constructed, so it takes effect
        // only if no application exists yet; the asserts in RealWindow's SetUp catch the other
        // case.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + file.fileName().toLocal8Bit());
        return made;
    }();
    (void)dir;
    return TestApp();
}

class RealWindow : public StoredValues {
protected:
    void SetUp() override {
        // Runs before StoredValues::SetUp and before the widget is made, since a QWidget needs the
        // application to exist.
        TwoScreenApp();
        StoredValues::SetUp();
        // Confirms the configuration file was taken: two screens, the primary 1600 by 900 at the
        // origin; the other spans x 1600 to 2880 and y 0 to 1024.
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1600, 900));
        owned = std::make_unique<QWidget>();
        owned->resize(800, 600);
    }
    std::unique_ptr<QWidget> owned; // made once the application exists
    QWidget& window() { return *owned; }
};

TEST_F(RealWindow, NothingStoredCentresOnThePrimary) {
    TRePosApp repos(*reg, QStringLiteral("MainWindowPosition"));
    repos.LoadAppPosition(window());
    // (1600-800)/2 = 400 and (900-600)/2 = 150: centred on the primary, the window unshown and so
    // without a known frame.
    EXPECT_EQ(window().geometry(), QRect(400, 150, 800, 600));
}

TEST_F(RealWindow, RoundTripOnTheSecondScreenWithoutCreeping) {
    TRePosApp repos(*reg, QStringLiteral("MainWindowPosition"));
    // x 2000 lies on the second screen, beyond the primary's 1600.
    window().setGeometry(2000, 100, 640, 480);
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    repos.SaveAppPosition(window());
    EXPECT_EQ(Stored(QStringLiteral("Left")), QStringLiteral("2000"));
    EXPECT_EQ(Stored(QStringLiteral("Monitor")), QStringLiteral("1"));

    // Three starts: each loads what the one before saved, shows and saves again.
    for (int start = 0; start < 3; ++start) {
        QWidget next;
        next.resize(800, 600);
        repos.LoadAppPosition(next);
        next.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
        ASSERT_NE(next.frameGeometry(), next.geometry()) << "the platform draws no frame";
        // The first load ran before show, with no frame known; this one, with the frame now known,
        // must land on the same client area.
        repos.LoadAppPosition(next); // again at the first show, frame now known
        // Equal on every start: the frame must not move the client area a little further with each
        // save and load.
        EXPECT_EQ(next.geometry(), QRect(2000, 100, 640, 480)) << "start " << start;
        repos.SaveAppPosition(next);
    }
    EXPECT_EQ(Stored(QStringLiteral("Left")), QStringLiteral("2000"));
    EXPECT_EQ(Stored(QStringLiteral("Top")), QStringLiteral("100"));
}

TEST_F(RealWindow, OffTheEdgeIsPulledIn) {
    Store(QStringLiteral("Left"), QStringLiteral("2600"));
    Store(QStringLiteral("Top"), QStringLiteral("700"));
    Store(QStringLiteral("Width"), QStringLiteral("640"));
    Store(QStringLiteral("Height"), QStringLiteral("480"));
    Store(QStringLiteral("Monitor"), QStringLiteral("1"));
    TRePosApp repos(*reg, QStringLiteral("MainWindowPosition"));
    repos.LoadAppPosition(window());
    // Stored right edge 2600+640 = 3240 and bottom 700+480 = 1180 lie past the second screen's
    // 2880 and 1024, so the window moves in to 2240, 544.
    EXPECT_EQ(window().geometry(), QRect(2880 - 640, 1024 - 480, 640, 480));
}

TEST_F(RealWindow, MinimisedOrMaximisedSavesNothing) {
    TRePosApp repos(*reg, QStringLiteral("MainWindowPosition"));
    window().setGeometry(100, 100, 640, 480);
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));

    window().setWindowState(Qt::WindowMinimized);
    repos.SaveAppPosition(window());
    // A minimised window writes no key at all.
    EXPECT_EQ(Stored(QStringLiteral("ShowCmd")), std::nullopt);

    window().setWindowState(Qt::WindowMaximized);
    repos.SaveAppPosition(window());
    // Maximised while AllowMaximized is false: no key is written either.
    EXPECT_EQ(Stored(QStringLiteral("ShowCmd")), std::nullopt);
    EXPECT_EQ(Stored(QStringLiteral("Left")), std::nullopt);

    repos.AllowMaximized = true;
    repos.SaveAppPosition(window());
    // Allowed: only the state is written, and Left stays absent.
    EXPECT_EQ(Stored(QStringLiteral("ShowCmd")), QStringLiteral("1"));
    EXPECT_EQ(Stored(QStringLiteral("Left")), std::nullopt);
}

TEST_F(RealWindow, MaximisedComesBackOnlyWhenAllowed) {
    Store(QStringLiteral("Left"), QStringLiteral("100"));
    Store(QStringLiteral("Top"), QStringLiteral("100"));
    Store(QStringLiteral("Width"), QStringLiteral("640"));
    Store(QStringLiteral("Height"), QStringLiteral("480"));
    Store(QStringLiteral("ShowCmd"), QStringLiteral("1"));
    TRePosApp repos(*reg, QStringLiteral("MainWindowPosition"));
    repos.LoadAppPosition(window());
    // The stored ShowCmd 1 is ignored while AllowMaximized is false.
    EXPECT_FALSE(window().windowState() & Qt::WindowMaximized);

    repos.AllowMaximized = true;
    repos.LoadAppPosition(window());
    EXPECT_TRUE(window().windowState() & Qt::WindowMaximized);
    window().setWindowState(Qt::WindowNoState);
    // Leaving the maximised state gives back the stored normal geometry.
    EXPECT_EQ(window().geometry(), QRect(100, 100, 640, 480));
}

} // namespace
