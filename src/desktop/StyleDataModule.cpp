/*
 * Styles a main window's menu bar, status bar, tool bars and menus after a numbered colour scheme,
 * using style sheets and palettes, sets their font face and follows the desktop's dark preference.
 * SetStyle is the entry point: it remembers window, style and font name, takes the colours from
 * Scheme, builds sheets with BarSheet and MenuSheet, adjusts palettes of toolbar parts and of the
 * central widget's children, then calls SetTahoma and emits menuFontChanged. FollowColorScheme
 * snapshots the application palette on its first call and connects the watcher to
 * ApplyDesktopScheme, which swaps the application palette and reruns SetStyle for the remembered
 * window. A style without a scheme gets empty sheets and plain palettes, undoing an earlier
 * scheme.
 */
#include "desktop/StyleDataModule.h"

#include "shell/ColorSchemeWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

namespace vindera {

namespace {

// Style-sheet colours as #rrggbb; any alpha is dropped.
QString css(const QColor& c) {
    return c.name(QColor::HexRgb);
}

// Widgets that take a scheme: bars and menus of the window, nothing else.
QList<QWidget*> StyledBars(QMainWindow& window) {
    // QMainWindow's menuBar() and statusBar() create the bars when the window has none yet. Tool
    // bars are found at any depth below the window.
    QList<QWidget*> bars;
    bars << window.menuBar() << window.statusBar();
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        bars << bar;
    return bars;
}

QList<QMenu*> StyledMenus(QMainWindow& window) {
    // Every QMenu descendant of the window, submenus parented to other menus included.
    return window.findChildren<QMenu*>();
}

} // namespace

TStyleDataModule::TStyleDataModule(QObject* parent) : QObject(parent) {}

bool TStyleDataModule::HasScheme(int style) {
    // Any number between the two bounds counts, except psStandard.
    return style >= psOffice2003blue && style <= psOffice2010black && style != psStandard;
}

// The brace lists fill TStyleScheme in its field order, so reordering its fields would swap
// colours without any error.
TStyleScheme TStyleDataModule::Scheme(int style) {
    // Light bars carry dark text and links, the black scheme light ones; every pair keeps at
    // least 4.5:1.
    switch (style) {
    case psOffice2003blue:
        return {QColor(0xdd, 0xec, 0xfe), QColor(0x81, 0xa9, 0xe2), QColor(0x00, 0x00, 0x00),
                QColor(0x3b, 0x61, 0x9c), QColor(0xf6, 0xf6, 0xf6), QColor(0x00, 0x00, 0x00),
                QColor(0xc4, 0xda, 0xfa), QColor(0x00, 0x2d, 0x96), QColor(0xff, 0xf4, 0xcc),
                QColor(0xff, 0xd0, 0x91), QColor(0x00, 0x00, 0x00), QColor(0x00, 0x00, 0x80),
                QColor(0xc3, 0xda, 0xf9), QColor(0x00, 0x2a, 0x80)};
    case psOffice2003silver:
        return {QColor(0xf3, 0xf3, 0xf7), QColor(0xb3, 0xb2, 0xc8), QColor(0x00, 0x00, 0x00),
                QColor(0x7c, 0x7c, 0x94), QColor(0xfa, 0xfa, 0xfa), QColor(0x00, 0x00, 0x00),
                QColor(0xe4, 0xe4, 0xec), QColor(0x6e, 0x6d, 0x8f), QColor(0xff, 0xf4, 0xcc),
                QColor(0xff, 0xd0, 0x91), QColor(0x00, 0x00, 0x00), QColor(0x4b, 0x4b, 0x6f),
                QColor(0xe5, 0xe5, 0xee), QColor(0x00, 0x2a, 0x80)};
    case psOffice2007blue:
        return {QColor(0xe3, 0xef, 0xff), QColor(0xaf, 0xd2, 0xff), QColor(0x15, 0x42, 0x8b),
                QColor(0x6f, 0x9d, 0xd9), QColor(0xfa, 0xfa, 0xfa), QColor(0x00, 0x00, 0x00),
                QColor(0xe9, 0xee, 0xee), QColor(0x9a, 0xc6, 0xff), QColor(0xff, 0xe7, 0xa2),
                QColor(0xff, 0xc9, 0x5c), QColor(0x00, 0x00, 0x00), QColor(0xdb, 0xce, 0x99),
                QColor(0xbf, 0xdb, 0xff), QColor(0x00, 0x2a, 0x80)};
    case psOffice2007silver:
        return {QColor(0xf8, 0xf8, 0xf9), QColor(0xdf, 0xe1, 0xe6), QColor(0x3b, 0x3b, 0x3b),
                QColor(0x9c, 0x9f, 0xa8), QColor(0xfa, 0xfa, 0xfa), QColor(0x00, 0x00, 0x00),
                QColor(0xef, 0xef, 0xef), QColor(0xa5, 0xa9, 0xb3), QColor(0xff, 0xe7, 0xa2),
                QColor(0xff, 0xc9, 0x5c), QColor(0x00, 0x00, 0x00), QColor(0xdb, 0xce, 0x99),
                QColor(0xd6, 0xd9, 0xdf), QColor(0x00, 0x2a, 0x80)};
    case psOffice2010blue:
        return {QColor(0xdb, 0xe6, 0xf4), QColor(0xc9, 0xd9, 0xed), QColor(0x1e, 0x39, 0x5b),
                QColor(0x8d, 0xb2, 0xe3), QColor(0xfc, 0xfc, 0xfc), QColor(0x00, 0x00, 0x00),
                QColor(0xe9, 0xee, 0xf4), QColor(0xa7, 0xc3, 0xe7), QColor(0xfd, 0xed, 0xaa),
                QColor(0xfc, 0xd5, 0x78), QColor(0x00, 0x00, 0x00), QColor(0xc2, 0xa7, 0x49),
                QColor(0xcf, 0xdd, 0xee), QColor(0x00, 0x2a, 0x80)};
    case psOffice2010silver:
        return {QColor(0xff, 0xff, 0xff), QColor(0xe7, 0xe9, 0xed), QColor(0x30, 0x30, 0x30),
                QColor(0xb6, 0xba, 0xbf), QColor(0xfc, 0xfc, 0xfc), QColor(0x00, 0x00, 0x00),
                QColor(0xf0, 0xf0, 0xf0), QColor(0xc5, 0xc9, 0xcf), QColor(0xfd, 0xed, 0xaa),
                QColor(0xfc, 0xd5, 0x78), QColor(0x00, 0x00, 0x00), QColor(0xc2, 0xa7, 0x49),
                QColor(0xe3, 0xe6, 0xea), QColor(0x00, 0x2a, 0x80)};
    case psOffice2010black:
        return {QColor(0x5c, 0x5c, 0x5c), QColor(0x2e, 0x2e, 0x2e), QColor(0xf2, 0xf2, 0xf2),
                QColor(0x12, 0x12, 0x12), QColor(0xf5, 0xf5, 0xf5), QColor(0x00, 0x00, 0x00),
                QColor(0xdc, 0xdc, 0xdc), QColor(0x3a, 0x3a, 0x3a), QColor(0xfd, 0xed, 0xaa),
                QColor(0xfc, 0xc8, 0x5e), QColor(0x00, 0x00, 0x00), QColor(0xc2, 0xa7, 0x49),
                QColor(0x47, 0x47, 0x47), QColor(0xcf, 0xe2, 0xff)};
    default:
        // A style without a scheme yields a default-constructed scheme; SetStyle does not use it
        // then, as HasScheme is false.
        return {};
    }
}

// widgetClass is a Latin-1 class name used as the selector of the base rule. Only QToolBar,
// QMenuBar and QStatusBar receive rules for their items; any other name gets the base rule alone.
QString TStyleDataModule::BarSheet(const TStyleScheme& s, const char* widgetClass) {
    // Vertical gradient, BarTop at the top edge and BarBottom at the bottom.
    const QString gradient = QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, "
                                            "stop:1 %2)")
                                 .arg(css(s.BarTop), css(s.BarBottom));
    const QString hot = QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, "
                                       "stop:1 %2)")
                            .arg(css(s.HotTop), css(s.HotBottom));
    const QString cls = QString::fromLatin1(widgetClass);
    QString sheet = QStringLiteral("%1 { background: %2; color: %3; border: none; "
                                   "border-bottom: 1px solid %4; }\n")
                        .arg(cls, gradient, css(s.BarText), css(s.BarBorder));
    // Disabled tool buttons take a grey chosen by the bar text: light text, as in the black
    // scheme, gets the lighter 9a9a9a, dark text gets 6d6d6d. Pressed buttons use the flat
    // HotBottom colour instead of the hot gradient.
    if (cls == QLatin1String("QToolBar"))
        sheet += QStringLiteral("QToolButton { color: %1; background: transparent; border: 1px "
                                "solid transparent; border-radius: 2px; padding: 2px; }\n"
                                "QToolButton:hover { background: %2; color: %3; border-color: "
                                "%4; }\n"
                                "QToolButton:pressed { background: %5; color: %3; border-color: "
                                "%4; }\n"
                                "QToolButton:disabled { color: %6; }\n")
                     .arg(css(s.BarText), hot, css(s.HotText), css(s.HotBorder), css(s.HotBottom),
                          css(s.BarText.lightness() > 128 ? QColor(0x9a, 0x9a, 0x9a)
                                                          : QColor(0x6d, 0x6d, 0x6d)));
    else if (cls == QLatin1String("QMenuBar"))
        sheet += QStringLiteral("QMenuBar::item { background: transparent; color: %1; padding: "
                                "3px 8px; }\n"
                                "QMenuBar::item:selected, QMenuBar::item:pressed { background: "
                                "%2; color: %3; border: 1px solid %4; }\n")
                     .arg(css(s.BarText), hot, css(s.HotText), css(s.HotBorder));
    else if (cls == QLatin1String("QStatusBar"))
        sheet += QStringLiteral("QStatusBar QLabel { color: %1; background: transparent; "
                                "border: 1px solid %2; }\n"
                                "QStatusBar::item { border: none; }\n")
                     .arg(css(s.BarText), css(s.BarBorder));
    return sheet;
}

// A selected item changes its top, bottom and right borders only, so the left border keeps drawing
// the icon column. The separator's 30px left margin keeps it clear of that column; disabled text
// is a fixed grey in every scheme.
QString TStyleDataModule::MenuSheet(const TStyleScheme& s) {
    // The icon column: a wide left border of every item in the column's colour.
    return QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; padding: "
                          "2px; }\n"
                          "QMenu::item { background: transparent; color: %2; padding: 4px 24px "
                          "4px 8px; border-left: 24px solid %4; }\n"
                          "QMenu::item:selected { background: %5; color: %6; border-top: 1px "
                          "solid %7; border-bottom: 1px solid %7; border-right: 1px solid %7; }\n"
                          "QMenu::item:disabled { color: #6d6d6d; }\n"
                          "QMenu::icon { padding-left: 4px; }\n"
                          "QMenu::separator { height: 1px; background: %3; margin: 3px 2px 3px "
                          "30px; }\n")
        .arg(css(s.MenuBackground), css(s.MenuText), css(s.MenuBorder), css(s.IconColumn),
             css(s.HotTop), css(s.HotText), css(s.HotBorder));
}

// QApplication::font(w) gives the desktop's font for the widget's class, so only the family
// changes. An empty or uninstalled name gives each widget a default-constructed QFont instead.
void TStyleDataModule::SetTahoma(QMainWindow& window, const QString& menuFont) {
    // Only the face: the sizes stay the desktop's.
    const bool installed = !menuFont.isEmpty() && QFontDatabase::hasFamily(menuFont);
    // Widgets under a style sheet take no font from their parent: each one gets its own.
    QList<QWidget*> widgets;
    // Each bar and every widget inside it, at any depth.
    for (QWidget* bar : StyledBars(window))
        widgets << bar << bar->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (installed) {
            QFont font = QApplication::font(w);
            font.setFamilies({menuFont});
            w->setFont(font);
        } else {
            w->setFont(QFont());
        }
    }
    for (QMenu* menu : StyledMenus(window)) {
        if (installed) {
            QFont font = QApplication::font(menu);
            font.setFamilies({menuFont});
            menu->setFont(font);
        } else {
            menu->setFont(QFont());
        }
    }
    // The menu bar's resulting font is kept for the menuFontChanged signal that SetStyle sends.
    FMenuFont = window.menuBar()->font();
}

TPopupMenuFonts TStyleDataModule::PopupMenuFonts(const QFont& menuFont) {
    TPopupMenuFonts fonts;
    fonts.Item = menuFont;
    const int size =
        menuFont.pointSize() > 0 ? menuFont.pointSize() : qRound(QFontInfo(menuFont).pointSizeF());
    // Below 8 points the steps of 8 would give no size at all: the menu's own then.
    const int eighths = size / 8;
    fonts.Divider = menuFont;
    // Example: 9 points gives eighths 1, divider 7 and side bar 12; 16 points gives 14 and 24; 10
    // points still gives 7 and 12, as the steps are whole eighths.
    fonts.Divider.setPointSize(eighths > 0 ? eighths * 7 : size);
    fonts.SideBar = menuFont;
    fonts.SideBar.setPointSize(eighths > 0 ? eighths * 12 : size);
    fonts.SideBar.setBold(true);
    fonts.SideBar.setItalic(true);
    return fonts;
}

QPalette TStyleDataModule::DarkPalette() {
    QPalette p;
    const QColor window(0x35, 0x35, 0x35), base(0x25, 0x25, 0x25), text(0xee, 0xee, 0xee);
    const QColor disabled(0x80, 0x80, 0x80);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x2d, 0x2d, 0x2d));
    p.setColor(QPalette::ToolTipBase, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
    p.setColor(QPalette::Dark, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xd6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    p.setColor(QPalette::LinkVisited, QColor(0xc5, 0x8a, 0xf9));
    // Text in the disabled group turns mid grey; the other colours apply to every group.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

void TStyleDataModule::FollowColorScheme(TColorSchemeWatcher& watcher) {
    // Only the first call snapshots the palette: later the application palette may already be the
    // dark one set here.
    if (!FFollowing) {
        FDesktopPalette = QApplication::palette();
        FFollowing = true;
    }
    connect(&watcher, &TColorSchemeWatcher::preferDarkChanged, this,
            &TStyleDataModule::ApplyDesktopScheme);
    // The current preference is applied at once, not only on the next change.
    ApplyDesktopScheme(watcher.PreferDark());
}

void TStyleDataModule::ApplyDesktopScheme(bool dark) {
    // The dark palette is set only when dark is preferred and the snapshot is light; a desktop
    // palette that is already dark is kept as it is.
    const bool qtIsLight = FDesktopPalette.color(QPalette::Window).lightness() > 128;
    QApplication::setPalette(dark && qtIsLight ? DarkPalette() : FDesktopPalette);
    // The views of a scheme hold a copy of the application's palette: renew it.
    if (FWindow)
        SetStyle(*FWindow, FStyle, FMenuFontName);
}

void TStyleDataModule::SetStyle(QMainWindow& window, int style, const QString& menuFont) {
    FStyle = style;
    FWindow = &window;
    FMenuFontName = menuFont;
    const bool scheme = HasScheme(style);
    const TStyleScheme s = Scheme(style);

    // Only a real change: a widget once given a sheet, even an empty one, keeps the palette
    // it had then.
    const auto sheet = [](QWidget* w, const QString& text) {
        // The sheet is set only when its text differs, so a widget styled before is left alone.
        if (w->styleSheet() != text)
            w->setStyleSheet(text);
    };
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        sheet(bar, scheme ? BarSheet(s, "QToolBar") : QString());
    sheet(window.menuBar(), scheme ? BarSheet(s, "QMenuBar") : QString());
    sheet(window.statusBar(), scheme ? BarSheet(s, "QStatusBar") : QString());
    for (QMenu* menu : StyledMenus(window))
        sheet(menu, scheme ? MenuSheet(s) : QString());

    // What the bars hold besides their buttons (the tips) shows links in the scheme's colour,
    // or in the desktop's again.
    for (QToolBar* bar : window.findChildren<QToolBar*>()) {
        // Direct children only; buttons are styled by the sheet, and children that are windows of
        // their own are left out.
        for (QWidget* part : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (qobject_cast<QAbstractButton*>(part) || part->isWindow())
                continue;
            // The new palette sets Link only under a scheme and nothing otherwise. It is applied
            // only when the set roles or the link colour differ from what the part has.
            QPalette own;
            if (scheme)
                own.setColor(QPalette::Link, s.Link);
            if (part->palette().resolveMask() != own.resolveMask() ||
                (scheme && part->palette().color(QPalette::Link) != s.Link))
                part->setPalette(own);
        }
    }

    // The window's background shows around the central widget's parts; a palette there
    // (not on the window, whose dialogs would take it over) and none on the views.
    if (QWidget* central = window.centralWidget()) {
        QPalette palette;
        if (scheme)
            palette.setColor(QPalette::Window, s.WindowBackground);
        // Set on every call without a comparison; under no scheme it resolves nothing, which
        // returns the central widget to the inherited colours.
        central->setPalette(palette);
        // The parts take the desktop's window colour back explicitly.
        for (QWidget* part : central->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Splitter handles keep inheriting the central widget's palette and so show its window
            // colour.
            if (qobject_cast<QSplitterHandle*>(part))
                continue;
            QPalette own;
            if (scheme) {
                // The desktop's palette for the part's class, so each part gets its own class's
                // window colour in all three groups.
                const QPalette desktop = QApplication::palette(part);
                for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                    own.setColor(group, QPalette::Window, desktop.color(group, QPalette::Window));
            }
            // An unchanged palette is not set again: that would repaint the whole list.
            if (part->palette().resolveMask() != own.resolveMask() ||
                (scheme && part->palette() != own.resolve(part->palette())))
                part->setPalette(own);
        }
    }

    // The font is set after the sheets, as each styled widget needs its own font.
    SetTahoma(window, menuFont);
    // The menu bar is laid out and repainted again for the new font and sheet.
    window.menuBar()->updateGeometry();
    window.menuBar()->update();
    emit menuFontChanged(FMenuFont);
}

} // namespace vindera
