/*
 * Checks how the main window looks under each style value by grabbing widgets as RGB32 images and
 * comparing single pixels or whole pictures. Helpers read bar colours, compare images pixel by
 * pixel, and compute contrast ratios. Each test uses a shown, frozen window from the fixture and
 * switches styles with SetStyle, then calls processEvents before grabbing so that the new look is
 * painted. Later tests cover popup-menu font sizes, the tool bar at small widths and icon pictures
 * on scaled screens.
 */
#include "desktop/ImageList.h"
#include "desktop/StyleDataModule.h"
#include "dialogs/CfgDlg.h"
#include "mainwindow/AddressListView.h"
#include "mainwindow/CategoryTreeView.h"
#include "mainwindow/MainUnit.h"
#include "mainwindow/TipStrip.h"
#include "support/TestApp.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include <set>
#include <tuple>

using namespace vindera;

namespace {

// The style values tried: the eight schemes 0 to 7, and 9, which the first test expects to look
// the same as 2.
constexpr int Styles[] = {0, 1, 2, 3, 4, 5, 6, 7, 9};

// Grabs keep their own pixel format, so converting to RGB32 lets pixel values from different grabs
// compare equal when their colours match.
QImage Grab(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Where two pictures differ first, for the failure message; empty when they are equal.
std::string Difference(const QImage& a, const QImage& b) {
    // Sizes are checked first, so the loops below only index pixels that exist in both images.
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " and " +
               std::to_string(b.width()) + "x" + std::to_string(b.height());
    // Scans row by row and reports only the first differing pixel, as x,y and both colours.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       QColor(a.pixel(x, y)).name().toStdString() + " and " +
                       QColor(b.pixel(x, y)).name().toStdString();
    // An empty string means equal, which the tests check with EXPECT_EQ against "".
    return {};
}

// Fixed texts where the window shows the time, so that two windows can be compared.
void Freeze(TMain& main) {
    // Without a fixed clock text, two windows grabbed a minute apart would differ in the status
    // bar.
    main.setStatusText(TMain::spClock, QStringLiteral("01.01.26 - 12:00"));
    // The tips strip starts on a page drawn at random.
    main.TipStrip->setCurrentIndex(0);
}

// A place of each bar without a button or text on it.
std::tuple<QRgb, QRgb, QRgb> BarColours(TMain& main) {
    // Each bar is sampled a few pixels in from its right edge: at mid-height for the tool and menu
    // bars, and at row 2 for the status bar.
    const QImage bar = Grab(*main.ToolBar);
    const QImage menu = Grab(*main.menuBar());
    const QImage status = Grab(*main.statusBar());
    // The three colours go into one tuple, so a set of tuples can count distinct looks.
    return {bar.pixel(bar.width() - 4, bar.height() / 2),
            menu.pixel(menu.width() - 4, menu.height() / 2), status.pixel(status.width() - 3, 2)};
}

// Relative luminance from 0 (black) to 1 (white): each channel is linearised from sRGB, and the
// results are summed with weights that favour green.
double Luminance(const QColor& c) {
    const auto channel = [](double v) {
        v /= 255.0;
        // Small values are scaled linearly and larger ones follow the power curve; a channel of
        // 255 gives v = 1 and ((1 + 0.055) / 1.055)^2.4 = 1.
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    // Lighter over darker, each plus 0.05: white on black gives 1.05 / 0.05 = 21, and equal
    // colours give 1. The tests require at least 4.5.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Each test gets a new 1024 by 560 main window that is shown with frozen texts.
class MainWindowStyleTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        main.resize(1024, 560);
        main.show();
        Freeze(main);
    }
    // Declared before main, so the application object exists before the window is built.
    QApplication& app = TestApp();
    TMain main;
};

// Each style's bar colours are recorded, then the schemes 0 to 7 must give eight different
// triples.
TEST_F(MainWindowStyleTest, EachSchemeLooksDistinctAndOtherValuesLookLikeStandard) {
    std::map<int, std::tuple<QRgb, QRgb, QRgb>> colours;
    for (int style : Styles) {
        main.SetStyle(style, QStringLiteral("Tahoma"));
        QApplication::processEvents();
        colours[style] = BarColours(main);
    }
    std::set<std::tuple<QRgb, QRgb, QRgb>> distinct;
    for (int style = 0; style <= 7; ++style)
        distinct.insert(colours[style]);
    EXPECT_EQ(distinct.size(), 8u);
    // Value 9 is not one of the schemes and must look exactly like 2.
    EXPECT_EQ(colours[9], colours[2]);
    // Standard is the desktop's own look: no sheet anywhere.
    main.SetStyle(2, QStringLiteral("Tahoma"));
    // Every child widget of the window is checked, so a sheet left on any widget fails and names
    // that widget.
    for (QWidget* w : main.findChildren<QWidget*>())
        EXPECT_TRUE(w->styleSheet().isEmpty()) << w->objectName().toStdString();
}

TEST_F(MainWindowStyleTest, StyledTextKeepsItsContrast) {
    for (int style = 0; style <= 7; ++style) {
        // Values without a scheme have no colours of their own to check.
        if (!TStyleDataModule::HasScheme(style))
            continue;
        const TStyleScheme s = TStyleDataModule::Scheme(style);
        // Bar text must be readable at both ends of the bar's gradient, not only at one of them.
        for (const QColor& bar : {s.BarTop, s.BarBottom})
            EXPECT_GE(Contrast(s.BarText, bar), 4.5) << "bar of style " << style;
        EXPECT_GE(Contrast(s.MenuText, s.MenuBackground), 4.5) << "menu of style " << style;
        for (const QColor& hot : {s.HotTop, s.HotBottom})
            EXPECT_GE(Contrast(s.HotText, hot), 4.5) << "hot item of style " << style;
    }
}

// The tips' link to the manual in each scheme: the scheme's link colour, readable on the bar.
TEST_F(MainWindowStyleTest, TheHelpLinkTakesTheSchemesColourAndStaysReadable) {
    // Finds the label on the tips strip's current page whose text begins as a link tag; it returns
    // null when the page has none.
    const auto linkLabel = [this]() -> QLabel* {
        for (QLabel* label : main.TipStrip->currentWidget()->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("<a ")))
                return label;
        return nullptr;
    };
    for (int style : Styles) {
        SCOPED_TRACE(testing::Message() << "style " << style);
        main.SetStyle(style, QStringLiteral("Tahoma"));
        QApplication::processEvents();
        QLabel* link = linkLabel();
        ASSERT_NE(link, nullptr);
        // With no scheme, the expected link colour is the application palette's own.
        const QColor expected = TStyleDataModule::HasScheme(style)
                                    ? TStyleDataModule::Scheme(style).Link
                                    : QApplication::palette().color(QPalette::Link);
        if (TStyleDataModule::HasScheme(style)) {
            const TStyleScheme s = TStyleDataModule::Scheme(style);
            for (const QColor& bar : {s.BarTop, s.BarBottom})
                EXPECT_GE(Contrast(s.Link, bar), 4.5) << "against " << bar.name().toStdString();
        }
        // The underline is drawn in the link's colour: count those pixels, and the bar's own
        // background right beside the text must keep the contrast too.
        // (Within a little: a scaled screen blends the line's edges.)
        const auto near = [&expected](QRgb pixel) {
            // Each channel may differ by up to 8 from the expected colour.
            return std::abs(qRed(pixel) - expected.red()) <= 8 &&
                   std::abs(qGreen(pixel) - expected.green()) <= 8 &&
                   std::abs(qBlue(pixel) - expected.blue()) <= 8;
        };
        const QImage shown = Grab(*link);
        int inLinkColour = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                inLinkColour += near(shown.pixel(x, y));
        // Requires at least as many link-coloured pixels as the word "Mehr" is wide in the label's
        // font, which an underline under that word would give.
        EXPECT_GE(inLinkColour, link->fontMetrics().horizontalAdvance(QStringLiteral("Mehr")))
            << "too few pixels in " << expected.name().toStdString();
        const QImage bar = Grab(*main.TipBar);
        // The point 2 pixels in from the label's right edge at row 1 is mapped into the tip bar's
        // coordinates.
        const QPointF beside = link->mapTo(main.TipBar, QPoint(link->width() - 2, 1));
        // The grab is in device pixels, so the logical point is scaled: at a ratio of 2, the point
        // (100, 5) reads pixel (200, 10).
        const QColor background(bar.pixel((beside * bar.devicePixelRatio()).toPoint()));
        EXPECT_GE(Contrast(expected, background), 4.5) << "on " << background.name().toStdString();
    }
}

// Reference pictures of the list, the tree and the settings dialog are taken under the standard
// look, then compared under three schemes.
TEST_F(MainWindowStyleTest, ListTreeAndDialogsKeepTheDesktopsColours) {
    main.SetStyle(2, QStringLiteral("Tahoma"));
    QApplication::processEvents();
    const QImage list = Grab(*main.LV);
    const QImage tree = Grab(*main.TV);
    TCfgDlg standardDlg(&main);
    const QImage dialog = Grab(standardDlg);
    for (int style : {0, 1, 7}) {
        main.SetStyle(style, QStringLiteral("Tahoma"));
        QApplication::processEvents();
        // The bars' heights differ by a pixel between schemes; the views' colours may not.
        const auto sameColours = [](const QImage& a, const QImage& b) {
            // Above the bottom frame line, which moves with the height.
            const QRect common(0, 0, std::min(a.width(), b.width()),
                               std::min(a.height(), b.height()) - 4);
            // Both images are cut to their common width and to their common height minus 4 rows
            // before comparing.
            return Difference(a.copy(common), b.copy(common));
        };
        EXPECT_EQ(sameColours(Grab(*main.LV), list), "") << "list under style " << style;
        EXPECT_EQ(sameColours(Grab(*main.TV), tree), "") << "tree under style " << style;
        TCfgDlg dlg(&main);
        // The dialog is built anew under each scheme and compared whole.
        EXPECT_EQ(Difference(Grab(dlg), dialog), "") << "dialog under style " << style;
    }
}

// A second window that is set straight to the standard look serves as the reference.
TEST_F(MainWindowStyleTest, BackToStandardLeavesNoTrace) {
    TMain fresh;
    fresh.resize(1024, 560);
    fresh.show();
    Freeze(fresh);
    fresh.SetStyle(2, QStringLiteral("Tahoma"));
    // The main window is taken through three schemes with another face before returning to
    // standard.
    for (int style : {0, 7, 1}) {
        main.SetStyle(style, QStringLiteral("DejaVu Serif"));
        QApplication::processEvents();
    }
    main.SetStyle(2, QStringLiteral("Tahoma"));
    QApplication::processEvents();
    // The whole window and the File menu must match the fresh window pixel for pixel.
    EXPECT_EQ(Difference(Grab(main), Grab(fresh)), "");
    EXPECT_EQ(Difference(Grab(*main.Datei1), Grab(*fresh.Datei1)), "");
}

TEST_F(MainWindowStyleTest, MenuFontChangesTheFaceOfBarsAndMenusNotTheSize) {
    // The desktop's menu-bar font gives the point size that must survive the change of face.
    const QFont desktop = QApplication::font(main.menuBar());
    // Records each menuFontChanged emission with its font argument.
    QSignalSpy fonts(main.StyleDataModule, &TStyleDataModule::menuFontChanged);
    main.SetStyle(0, QStringLiteral("DejaVu Serif"));
    for (QWidget* w :
         {static_cast<QWidget*>(main.menuBar()), static_cast<QWidget*>(main.ToolBar),
          static_cast<QWidget*>(main.Datei1), static_cast<QWidget*>(main.statusBar())}) {
        EXPECT_EQ(w->font().family(), QStringLiteral("DejaVu Serif"))
            << w->objectName().toStdString();
        // Only the family changes; the point size stays the desktop's own.
        EXPECT_EQ(w->font().pointSizeF(), desktop.pointSizeF()) << w->objectName().toStdString();
    }
    EXPECT_EQ(main.statusPanel(TMain::spClock)->font().family(), QStringLiteral("DejaVu Serif"));
    // The address list is not one of the widgets that take the menu face.
    EXPECT_NE(main.LV->font().family(), QStringLiteral("DejaVu Serif"));
    ASSERT_EQ(fonts.count(), 1);
    EXPECT_EQ(fonts.at(0).at(0).value<QFont>().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(main.StyleDataModule->MenuFont().family(), QStringLiteral("DejaVu Serif"));

    // A face that is not installed leaves the desktop's font.
    main.SetStyle(0, QStringLiteral("Tahoma"));
    EXPECT_EQ(main.menuBar()->font(), desktop);
    EXPECT_EQ(main.ToolBar->font(), QApplication::font(main.ToolBar));
    // Returning to the desktop's font emits the signal a second time.
    EXPECT_EQ(fonts.count(), 2);
}

// Each row gives a menu point size and the divider and side-bar sizes expected for it: 8 to 11 all
// give 7 and 12, 16 and 17 give 14 and 24, and 6 gives 6 for both.
TEST(PopupMenuFonts, DividerAndSideBarFollowTheMenuFontInStepsOfEight) {
    TestApp();
    const struct {
        int size, divider, sideBar;
    } rows[] = {{8, 7, 12}, {9, 7, 12}, {11, 7, 12}, {16, 14, 24}, {17, 14, 24}, {6, 6, 6}};
    for (const auto& row : rows) {
        QFont menu(QStringLiteral("DejaVu Serif"), row.size);
        const TPopupMenuFonts fonts = TStyleDataModule::PopupMenuFonts(menu);
        // The item font is the menu font unchanged.
        EXPECT_EQ(fonts.Item, menu);
        EXPECT_EQ(fonts.Divider.pointSize(), row.divider) << row.size;
        EXPECT_EQ(fonts.SideBar.pointSize(), row.sideBar) << row.size;
        EXPECT_EQ(fonts.Divider.family(), QStringLiteral("DejaVu Serif"));
        EXPECT_TRUE(fonts.SideBar.bold() && fonts.SideBar.italic());
        // The side-bar width stays 21 whatever the size.
        EXPECT_EQ(fonts.SideBarWidth, 21);
    }
}

// --- The tool bar at the window's minimum width ---

bool ExtensionShown(QToolBar& bar) {
    // Looks for QToolBar's overflow arrow by its internal object name; a visible arrow means some
    // actions did not fit.
    for (QToolButton* b : bar.findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        if (b->isVisible())
            return true;
    return false;
}

// Every width is tried with every application point size, each time on a newly built window, so
// its first layout uses that font.
TEST_F(MainWindowStyleTest, ToolBarKeepsAllButtonsAndShowsCaptionsExactlyWhenTheyFit) {
    const QFont original = QApplication::font();
    for (int width : {600, 800, 1024}) {
        for (int points : {8, 9, 10, 11}) {
            SCOPED_TRACE(::testing::Message() << width << " px, " << points << " pt");
            QFont font = original;
            font.setPointSize(points);
            // The point size is set application-wide before the window is built.
            QApplication::setFont(font);
            TMain window;
            window.resize(width, 440);
            window.show();
            QApplication::processEvents();
            QToolBar& bar = *window.ToolBar;
            EXPECT_FALSE(ExtensionShown(bar));
            int buttons = 0;
            for (QAction* action : bar.actions()) {
                QWidget* button = bar.widgetForAction(action);
                ASSERT_NE(button, nullptr);
                EXPECT_TRUE(button->isVisible()) << action->iconText().toStdString();
                // The button's geometry must lie wholly inside the bar's rectangle, not partly
                // hidden.
                EXPECT_TRUE(bar.rect().contains(button->geometry()))
                    << action->iconText().toStdString();
                // Each button's accessible name must be its action's icon text.
                EXPECT_EQ(button->accessibleName(), action->iconText());
                ++buttons;
            }
            EXPECT_EQ(buttons, 7);
            // Whether the window chose captions under the icons is read from the bar's button
            // style.
            const bool captions = bar.toolButtonStyle() == Qt::ToolButtonTextUnderIcon;
            if (!captions) {
                EXPECT_TRUE(window.tbDelEntry->toolTip().startsWith(QStringLiteral("Adresse "
                                                                                   "löschen")));
                // With captions the last buttons would really go behind the arrow.
                bar.removeEventFilter(&window);
                // The window's event filter is detached first, so the forced caption style is laid
                // out by the bar alone.
                bar.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
                QApplication::processEvents();
                EXPECT_TRUE(ExtensionShown(bar));
            }
            // At the full width with 10 points or less, captions are required.
            if (width == 1024 && points <= 10)
                EXPECT_TRUE(captions);
        }
    }
    // Restores the application font for later tests.
    QApplication::setFont(original);
}

// --- Pictures on scaled screens (this program runs again under QT_SCALE_FACTOR 2 and 1.5) ---

TEST_F(MainWindowStyleTest, ImageListIconsTakeTheirLargePictureOnScaledScreens) {
    // The expected ratio comes from the environment variable when it is set; without it, only the
    // pictures are compared.
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    if (!factor.isEmpty())
        EXPECT_DOUBLE_EQ(main.devicePixelRatioF(), factor.toDouble());
    for (int index = 0; index < TImageList::Count; ++index) {
        // File names are the index padded to three digits: index 7 gives "007.png".
        const QString name = QStringLiteral("%1.png").arg(index, 3, 10, QLatin1Char('0'));
        const QImage large = QImage(QStringLiteral(":/imagelist/32x32/") + name)
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(large.size(), QSize(32, 32)) << index;
        // A 16 by 16 pixmap at ratio 2.0 must come from the 32 px picture, not from an upscaled 16
        // px one.
        const QPixmap sharp = TVImageList().Icon(index).pixmap(QSize(16, 16), 2.0);
        EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(16, 16)) << index;
        // Both sides use premultiplied ARGB, so transparent pixels compare alike.
        EXPECT_EQ(
            Difference(sharp.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), large),
            "")
            << index;
        // At 100 % the 16 px picture itself.
        const QImage small = QImage(QStringLiteral(":/imagelist/") + name)
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // At ratio 1.0 the icon must give the 16 px picture unchanged.
        EXPECT_EQ(Difference(TVImageList()
                                 .Icon(index)
                                 .pixmap(QSize(16, 16), 1.0)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                             small),
                  "")
            << index;
    }
    // The tool bar's pictures go up to 48 px.
    EXPECT_EQ(main.tbSave->icon().availableSizes().last(), QSize(48, 48));
}

} // namespace
