#pragma once

// Where a window was left: its geometry kept as six text values in the settings store, and
// the rule that fits a stored geometry onto the screens there are now.

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace vindera {

class TTheRegIniFile;

// The values as stored; -1 in any of the four numbers means "no position, centre it".
struct TStoredPosition {
    int Left = -1;
    int Top = -1;
    int Width = -1;
    int Height = -1;
    int ShowCmd = 0; // 1 maximised, anything else normal
    int Monitor = 0; // 0 the primary screen, 1 another one
};

// The screens as the window system reports them: each one's available rectangle (without
// panels) and which of them is the primary.
struct TScreenLayout {
    QList<QRect> Available;
    int Primary = 0;
};

struct TFittedPosition {
    QRect Geometry; // the client area, without the frame
    bool Maximized = false;
};

// Where a window of currentSize (client area, frame around it) goes for the stored values.
// A missing position centres it on the primary screen. Otherwise the window goes onto the
// primary (Monitor 0) or another screen (Monitor 1: the other screen holding the stored
// centre, else the first other; the primary when there is none), is shrunk only where it is
// larger than that screen and moved left or up until it fits, but never past the screen's
// left or top edge.
TFittedPosition FitWindowPosition(const TStoredPosition& stored, const QSize& currentSize,
                                  const QMargins& frame, const TScreenLayout& screens,
                                  bool allowMaximized);

// 1 when the centre of geometry lies on a screen other than the primary, else 0.
int MonitorOf(const QRect& geometry, const TScreenLayout& screens);

// The screens of the running application.
TScreenLayout CurrentScreens();

// Loads and saves one window's geometry under
// \Software\Quendel Software\Vdx\Window Positions\<sectionName>. Values that cannot be read
// fall back to their defaults; write failures are ignored.
class TRePosApp {
public:
    static const QString WindowPositionsArea;

    TRePosApp(TTheRegIniFile& regIni, const QString& sectionName);

    QString SectionName() const { return FSectionName; }

    // Whether a maximised window is kept maximised; when false nothing is saved for it.
    bool AllowMaximized = false;

    void LoadAppPosition(QWidget& window);
    void SaveAppPosition(const QWidget& window);

    TStoredPosition ReadStored();
    void WriteStored(const TStoredPosition& position, bool maximized);

private:
    TTheRegIniFile& FRegIni;
    QString FSectionName;
};

} // namespace vindera
