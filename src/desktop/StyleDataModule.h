#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>

#include <cstdint>

class QMainWindow;
class QWidget;

namespace vindera {

class TColorSchemeWatcher;

enum TProgramStyle : std::uint8_t {
    psOffice2003blue = 0,
    psOffice2003silver = 1,
    psStandard = 2,
    psOffice2007blue = 3,
    psOffice2007silver = 4,
    psOffice2010blue = 5,
    psOffice2010silver = 6,
    psOffice2010black = 7,
};

// The colours of one scheme: bars (tool bar, menu bar, status bar), menus, hot items.
struct TStyleScheme {
    QColor BarTop, BarBottom, BarText, BarBorder;
    QColor MenuBackground, MenuText, IconColumn, MenuBorder;
    QColor HotTop, HotBottom, HotText, HotBorder;
    QColor WindowBackground;
    // Links on the bars (the tips' link to the manual).
    QColor Link;
};

// Fonts of an owner-drawn popup menu with a side bar (the tray menu), from the main menu's.
struct TPopupMenuFonts {
    QFont Item;            // items and the selected item: the main menu's face and size
    QFont Divider;         // divider captions: (size div 8) x 7 points
    QFont SideBar;         // the side bar's caption: (size div 8) x 12 points, bold italic
    int SideBarWidth = 21; // logical pixels; Qt scales them for the screen
};

// The main window's looks. Schemes are palettes and style sheets put on the tool bar, menu
// bar, menus and status bar only: a sheet on the window would wrap every widget below it
// (and slow the address list down), and the list, the tree and dialogs keep the desktop's
// colours. "Standard" is the desktop's own look: no sheet, no palette of ours.
class TStyleDataModule : public QObject {
    Q_OBJECT

public:
    explicit TStyleDataModule(QObject* parent = nullptr);

    // Whether the value selects a scheme of its own; every other value looks like Standard.
    static bool HasScheme(int style);
    static TStyleScheme Scheme(int style);
    static QString BarSheet(const TStyleScheme& scheme, const char* widgetClass);
    static QString MenuSheet(const TStyleScheme& scheme);

    // Applies style and menuFont to the window's bars and menus; menuFont is used only when
    // it is installed. Emits menuFontChanged with the main menu's font afterwards.
    void SetStyle(QMainWindow& window, int style, const QString& menuFont);

    // Follows the desktop's light/dark preference: a dark preference while Qt's own palette
    // is light gives the whole application a dark palette, and back.
    void FollowColorScheme(TColorSchemeWatcher& watcher);
    static QPalette DarkPalette();

    static TPopupMenuFonts PopupMenuFonts(const QFont& menuFont);

    // The main menu's font since the last SetStyle (what the tray menu takes over).
    QFont MenuFont() const { return FMenuFont; }
    int Style() const { return FStyle; }

signals:
    void menuFontChanged(const QFont& font);

private:
    void SetTahoma(QMainWindow& window, const QString& menuFont);
    void ApplyDesktopScheme(bool dark);

    QFont FMenuFont;
    int FStyle = psStandard;
    QPointer<QMainWindow> FWindow;
    QString FMenuFontName;
    QPalette FDesktopPalette;
    bool FFollowing = false;
};

} // namespace vindera
