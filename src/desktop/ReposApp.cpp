/*
 * Saves and restores one window's normal geometry and maximised state in the shared settings
 * store, and fits stored values onto the screens there are now. LoadAppPosition reads the six
 * values with ReadStored, measures the frame, takes the layout from CurrentScreens and hands
 * everything to FitWindowPosition, which touches no window and can be fed any layout.
 * SaveAppPosition goes the other way through MonitorOf and WriteStored. ReadStored and WriteStored
 * both work inside a TKeyScope, which points the settings object at this window's section and puts
 * back the previous area and section afterwards.
 */
#include "desktop/ReposApp.h"

#include "shell/RegIni.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace vindera {

namespace {

const QString LeftName = QStringLiteral("Left");
const QString TopName = QStringLiteral("Top");
const QString WidthName = QStringLiteral("Width");
const QString HeightName = QStringLiteral("Height");
const QString WindowStateName = QStringLiteral("ShowCmd");
const QString MonitorName = QStringLiteral("Monitor");

// The settings component is shared; leave its key path as it was found.
class TKeyScope {
public:
    // The previous area and section are captured in the initialiser list, before the body changes
    // them; the destructor restores both. Copying is deleted so that no second object restores the
    // same values.
    TKeyScope(TTheRegIniFile& regIni, const QString& area, const QString& section)
        : FRegIni(regIni), FArea(regIni.Area()), FSection(regIni.Section()) {
        FRegIni.SetArea(area);
        FRegIni.SetSection(section);
    }
    ~TKeyScope() {
        FRegIni.SetArea(FArea);
        FRegIni.SetSection(FSection);
    }
    TKeyScope(const TKeyScope&) = delete;
    TKeyScope& operator=(const TKeyScope&) = delete;

private:
    TTheRegIniFile& FRegIni;
    QString FArea;
    QString FSection;
};

// Moves one edge interval [pos, pos + size) into [low, low + room): shrunk only when larger,
// moved back until its far end fits, never before low.
void FitSpan(int& pos, int& size, int low, int room) {
    // Example with low 0 and room 1920: pos 1800 and size 400 keep size 400, and pos becomes
    // min(1800, 1520) = 1520. Size 2500 is cut to 1920 and pos ends at 0.
    size = std::min(size, room);
    pos = std::min(pos, low + room - size);
    pos = std::max(pos, low);
}

bool ValidScreen(const TScreenLayout& screens, int index) {
    return index >= 0 && index < screens.Available.size();
}

// A Primary index outside the list falls back to the first screen, so callers may index Available
// with it once the list is known to be non-empty.
int PrimaryIndex(const TScreenLayout& screens) {
    return ValidScreen(screens, screens.Primary) ? screens.Primary : 0;
}

// The first screen whose available rectangle holds the point wins where screens overlap; -1 when
// the point lies in a gap or beyond every screen.
int ScreenHolding(const QPoint& point, const TScreenLayout& screens) {
    for (int i = 0; i < screens.Available.size(); ++i)
        if (screens.Available[i].contains(point))
            return i;
    return -1;
}

bool OnWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

// The section name is appended to this area by TKeyScope, hence the trailing backslash.
const QString TRePosApp::WindowPositionsArea =
    QStringLiteral("\\Software\\Quendel Software\\Vdx\\Window Positions\\");

TFittedPosition FitWindowPosition(const TStoredPosition& stored, const QSize& currentSize,
                                  const QMargins& frame, const TScreenLayout& screens,
                                  bool allowMaximized) {
    TFittedPosition result;
    // Only a stored value of exactly 1 maximises, and only when the caller allows it.
    result.Maximized = stored.ShowCmd == 1 && allowMaximized;
    // Used only when there are no screens: negative stored values, including the -1 markers,
    // become 0 and the current size is kept.
    result.Geometry = QRect(QPoint(std::max(stored.Left, 0), std::max(stored.Top, 0)), currentSize);
    if (screens.Available.isEmpty())
        return result;

    const int primary = PrimaryIndex(screens);
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();

    if (stored.Left == -1 || stored.Top == -1 || stored.Width == -1 || stored.Height == -1) {
        const QRect area = screens.Available[primary];
        // Example, area 1920x1040 at 0,0, frame 8,31,8,8, size 800x600: width 800, height 600,
        // left (1920-800-16)/2+8 = 560, top (1040-600-39)/2+31 = 231.
        int width = std::min(currentSize.width(), std::max(area.width() - frameWidth, 1));
        int height = std::min(currentSize.height(), std::max(area.height() - frameHeight, 1));
        result.Geometry = QRect(
            area.left() + (area.width() - width - frameWidth) / 2 + frame.left(),
            area.top() + (area.height() - height - frameHeight) / 2 + frame.top(), width, height);
        return result;
    }

    int chosen = primary;
    if (stored.Monitor == 1) {
        // The centre is taken from the stored client area; a non-positive stored size falls back
        // to the current size.
        const int width = stored.Width > 0 ? stored.Width : currentSize.width();
        const int height = stored.Height > 0 ? stored.Height : currentSize.height();
        const QPoint centre(stored.Left + width / 2, stored.Top + height / 2);
        const int holding = ScreenHolding(centre, screens);
        // Neither the primary nor any screen holds the centre: the first other screen is taken;
        // with a single screen the loop finds none and the primary stays.
        if (holding >= 0 && holding != primary) {
            chosen = holding;
        } else {
            for (int i = 0; i < screens.Available.size(); ++i) {
                if (i != primary) {
                    chosen = i;
                    break;
                }
            }
        }
    }
    const QRect area = screens.Available[chosen];

    // Fitted as the frame the user sees, stored as the client area inside it.
    int left = stored.Left - frame.left();
    int top = stored.Top - frame.top();
    int width = (stored.Width > 0 ? stored.Width : currentSize.width()) + frameWidth;
    int height = (stored.Height > 0 ? stored.Height : currentSize.height()) + frameHeight;
    // Example: Left 1700, Width 400, side frames 8 each on a 1920 wide area: left 1692, width 416,
    // fitted to 1504, client left 1512 and width 400.
    FitSpan(left, width, area.left(), area.width());
    FitSpan(top, height, area.top(), area.height());
    // Never below 1 pixel, even when the frame alone exceeds the screen.
    result.Geometry = QRect(left + frame.left(), top + frame.top(), std::max(width - frameWidth, 1),
                            std::max(height - frameHeight, 1));
    return result;
}

int MonitorOf(const QRect& geometry, const TScreenLayout& screens) {
    const int holding = ScreenHolding(geometry.center(), screens);
    // A centre on no screen counts as the primary, 0.
    return holding >= 0 && holding != PrimaryIndex(screens) ? 1 : 0;
}

TScreenLayout CurrentScreens() {
    // Primary stays 0 when the primary screen is not found in the list.
    TScreenLayout layout;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (int i = 0; i < screens.size(); ++i) {
        layout.Available.append(screens[i]->availableGeometry());
        if (screens[i] == primary)
            layout.Primary = i;
    }
    return layout;
}

// Only a reference is held: the settings object must outlive this one.
TRePosApp::TRePosApp(TTheRegIniFile& regIni, const QString& sectionName)
    : FRegIni(regIni), FSectionName(sectionName) {}

TStoredPosition TRePosApp::ReadStored() {
    TKeyScope scope(FRegIni, WindowPositionsArea, FSectionName);
    TStoredPosition stored;
    stored.Top = FRegIni.RInt(TopName, -1);
    stored.Left = FRegIni.RInt(LeftName, -1);
    stored.Height = FRegIni.RInt(HeightName, -1);
    stored.Width = FRegIni.RInt(WidthName, -1);
    // Missing values default to -1, which makes FitWindowPosition centre the window.
    stored.ShowCmd = FRegIni.RInt(WindowStateName, 0);
    stored.Monitor = FRegIni.RInt(MonitorName, 0);
    // Any other stored number, such as 2, is treated as the primary.
    if (stored.Monitor != 0 && stored.Monitor != 1)
        stored.Monitor = 0;
    return stored;
}

void TRePosApp::WriteStored(const TStoredPosition& position, bool maximized) {
    TKeyScope scope(FRegIni, WindowPositionsArea, FSectionName);
    TTheRegIniFile::TUpdate update(FRegIni);
    // When maximised only ShowCmd is written, so the normal geometry saved before stays and is
    // where the window is restored to.
    FRegIni.WInt(WindowStateName, maximized ? 1 : 0);
    if (maximized)
        return;
    FRegIni.WInt(TopName, position.Top);
    FRegIni.WInt(LeftName, position.Left);
    FRegIni.WInt(WidthName, position.Width);
    FRegIni.WInt(HeightName, position.Height);
    FRegIni.WInt(MonitorName, position.Monitor);
}

void TRePosApp::LoadAppPosition(QWidget& window) {
    const TStoredPosition stored = ReadStored();
    // Before the first show the frame is not known yet; the window system adds it outside.
    const QMargins frame = window.isVisible() && window.windowHandle()
                               ? window.windowHandle()->frameMargins()
                               : QMargins();
    // With AllowMaximized false the result is never maximised, whatever was stored.
    const TFittedPosition fitted =
        FitWindowPosition(stored, window.size(), frame, CurrentScreens(), AllowMaximized);
    // The normal geometry first: it is where a maximised window returns to.
    Qt::WindowStates state = window.windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen);
    // The maximised and full-screen flags are cleared first so that setGeometry sets the normal
    // geometry, not the maximised one.
    window.setWindowState(state);
    // Windows place themselves nowhere on Wayland; only the size is the program's to choose.
    if (OnWayland())
        window.resize(fitted.Geometry.size());
    else
        window.setGeometry(fitted.Geometry);
    // Maximising comes last, after the normal geometry is in place.
    if (fitted.Maximized)
        window.setWindowState(state | Qt::WindowMaximized);
}

void TRePosApp::SaveAppPosition(const QWidget& window) {
    const Qt::WindowStates state = window.windowState();
    // A minimised window is not saved; the last saved values remain.
    if (state & Qt::WindowMinimized)
        return;
    // Full screen counts as maximised.
    const bool maximized = (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
    // When maximising is not allowed nothing is written, not even ShowCmd.
    if (maximized && !AllowMaximized)
        return;
    // The client area, as it is restored: storing the frame and restoring the client area
    // would move the window by the frame on every start.
    const QRect geometry = window.geometry();
    TStoredPosition position;
    position.Left = geometry.left();
    position.Top = geometry.top();
    position.Width = geometry.width();
    position.Height = geometry.height();
    // The screen is recorded from the client area's centre, the same point FitWindowPosition uses
    // to pick it back.
    position.Monitor = MonitorOf(geometry, CurrentScreens());
    WriteStored(position, maximized);
}

} // namespace vindera
