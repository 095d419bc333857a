/*
 * Checks TMain against fixed tables and numbers: its menus with captions, shortcuts, status tips
 * and separators in order; the exclusive view-style group; the tool bar, whose buttons must
 * trigger the matching menu commands; and which commands are enabled as a book opens, changes and
 * closes. It also checks closing through Beenden, the window's size and splitter, and the
 * status-bar panels. The tables name actions through pointers to members, so each row is read
 * against the window under test with window.get()->*member. Each test gets its own TMain built in
 * SetUp after TestApp(), and the Beenden test builds further ones of its own.
 */
#include "mainwindow/AddressListView.h"
#include "mainwindow/CategoryTreeView.h"
#include "mainwindow/MainUnit.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <map>
#include <memory>
#include <set>
#include <vector>

using vindera::TMain;

namespace {

using Member = QAction* TMain::*;

// One expected entry of a menu, compared by its position among the menu's actions.
struct MenuItem {
    Member command; // nullptr: a separator
    const char* caption;
    // In QKeySequence::PortableText form, empty when the item has no shortcut.
    const char* shortcut;
    // The expected statusTip, empty when the item has none.
    const char* hint;
};

// The null command marks a separator; its caption "-" appears only in the trace.
const MenuItem Separator{nullptr, "-", "", ""};

struct ExpectedMenu {
    const char* title;
    std::vector<MenuItem> items;
};

// Built once, on the first call. The order of menus and of items in them is the order the test
// requires.
const std::vector<ExpectedMenu>& expectedMenus() {
    static const std::vector<ExpectedMenu> menus = {
        {"&Datei",
         {
             {&TMain::Logout, "&Abmelden/Neu...", "Ctrl+N",
              "Adressdatei schließen und Anmelde-Dialog zeigen."},
             {&TMain::Speichern1, "&Speichern", "Ctrl+S", ""},
             {&TMain::TarvikImport1, "&Gebührenzähler Tarvik 2.x Import...", "",
              "Importiert das Adressbuch des Gebührenzähler 2.x"},
             {&TMain::Importieren1, "&Importieren...", "", ""},
             {&TMain::VCardImport1, "&vCard importieren...", "",
              "Importiert Adressen aus einer vCard-Datei."},
             Separator,
             {&TMain::Speichernunter1, "Speichern &nach...", "Ctrl+Alt+S", ""},
             {&TMain::Exportieren1, "&Exportieren...", "Ctrl+Alt+E", ""},
             {&TMain::VCardExport1, "v&Card exportieren...", "",
              "Exportiert Adressen als vCard-Datei."},
             {&TMain::GeburtstageExportieren1, "Geburtstage als &Kalender exportieren...", "",
              "Speichert die Geburtstage als Kalenderdatei für andere Programme."},
             Separator,
             {&TMain::Passwortndern1, "&Passwort ändern...", "", ""},
             {&TMain::Zugriffsperren1, "&Zugriff sperren", "Ctrl+L",
              "Sperrt den Zugriff, erst nach Eingabe des Passworts ist der Zugriff wieder "
              "möglich."},
             Separator,
             {&TMain::Einstellungen1, "Eins&tellungen...", "Ctrl+O", ""},
             Separator,
             {&TMain::Beenden2, "&Beenden", "Alt+X", ""},
         }},
        {"&Bearbeiten",
         {
             {&TMain::Eintragausfhren1, "Adress&information...", "", "Adressinformation öffnen"},
             {&TMain::EMailschreiben1, "&E-Mail schreiben", "", ""},
             {&TMain::Webseiteaufrufen1, "&Webseite aufrufen", "", ""},
             {&TMain::mnuSendSMS, "S&MS schreiben...", "", ""},
             Separator,
             {&TMain::NewEntry, "&Neue Adresse...", "Ins", "Erstellt eine neue Adresse."},
             {&TMain::EditEntry, "&Adresse ändern...", "F2",
              "Dient zum Ändern der gewählten Adresse."},
             {&TMain::DelEntry, "Adresse &löschen", "Del", "Löscht die gewählte Adresse."},
             {&TMain::EntryDup, "Adresse &duplizieren", "Ctrl+D",
              "Dupliziert die gewählte Adresse."},
             {&TMain::FindEntry, "Adresse &suchen...", "Ctrl+F",
              "Ermöglicht die Suche nach einer oder mehreren Adressen."},
             {&TMain::Geburtstage1, "&Geburtstage...", "",
              "Zeigt die Geburtstage der nächsten 30 Tage."},
             Separator,
             {&TMain::NewCat, "Neue &Kategorie...", "",
              "Dient zum Erstellen einer neuen Kategorie."},
             {&TMain::CatRename, "Kategorie &umbenennen", "",
              "Ermöglicht das Umbenennen der gewählten Kategorie."},
             {&TMain::DelCat, "Kategorie lösc&hen", "", "Löscht die gewählte leere Kategorie."},
             {&TMain::CatIcon, "Sym&bol für Kategorie...", "",
              "Dient zum Ändern des Symbol für die gewählte Kategorie."},
             Separator,
             {&TMain::DelAllEntriesInCat, "ALLE Ad&ressen dieser Kategorie löschen", "",
              "Löscht alle Adressen, der gewählten Kategorie"},
         }},
        {"&Ansicht",
         {
             {&TMain::KleineSymbole1, "&Kleine Symbole", "",
              "Zeigt nur kleine Symbole in der Liste an."},
             {&TMain::Liste1, "&Liste", "", "Zeigt Symbole in der Liste sortiert an."},
             {&TMain::Details1, "&Details", "", "Zeigt Details zu den Einträgen in der Liste an."},
             Separator,
             {&TMain::Spaltenanzeigen1, "Spalten an&zeigen...", "", ""},
         }},
        {"&Extras",
         {
             {&TMain::Dateienverentschlsseln1, "&Dateien ver-/entschlüsseln...", "",
              "Verschlüsselt oder Entschlüsselt eine Datei."},
         }},
        {"&?",
         {
             {&TMain::ZurWebseite1, "Zur &Webseite...", "", ""},
             {&TMain::Kurzanleitungffnen1, "&Kurzanleitung öffnen", "", ""},
             Separator,
             {&TMain::Info1, "In&fo...", "", ""},
         }},
    };
    return menus;
}

// tool is the action the bar shows; command is the menu action that a click on its button must
// trigger.
struct ToolItem {
    const char* caption;
    Member tool;
    Member command;
    const char* hint;
};

// The bar's actions in order. Captions drop the menu's '&' and "...", and hints may differ from
// the menu's own, as for Neue Adresse and Suchen.
const std::vector<ToolItem> ExpectedToolBar = {
    {"Abmelden/Neu", &TMain::tbLogout, &TMain::Logout,
     "Adressdatei schließen und Anmelde-Dialog zeigen."},
    {"Speichern", &TMain::tbSave, &TMain::Speichern1, ""},
    {"Einstellungen", &TMain::tbSettings, &TMain::Einstellungen1, ""},
    {"Neue Adresse", &TMain::tbNewEntry, &TMain::NewEntry,
     "Dient zum Anlegen einer neuen Adresse."},
    {"Adresse ändern", &TMain::tbEditEntry, &TMain::EditEntry,
     "Dient zum Ändern der gewählten Adresse."},
    {"Adresse löschen", &TMain::tbDelEntry, &TMain::DelEntry, "Löscht die gewählte Adresse."},
    {"Suchen", &TMain::tbFindEntry, &TMain::FindEntry, "Dient zum Suchen nach einer Adresse."},
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        vindera::TestApp();
        window = std::make_unique<TMain>();
    }

    // Every command of the menu bar, separators left out.
    std::vector<QAction*> menuCommands() const {
        std::vector<QAction*> commands;
        // Each menu-bar action is taken to carry a menu; menus are walked in bar order.
        for (QAction* menuAction : window->menuBar()->actions())
            for (QAction* action : menuAction->menu()->actions())
                if (!action->isSeparator())
                    commands.push_back(action);
        return commands;
    }

    // Checks that exactly the given commands are enabled, in the menu and on the tool bar.
    void expectEnabledExactly(const std::set<QAction*>& enabled) const {
        // A menu action must be enabled exactly when it is in the set. Each tool-bar button is
        // checked against its command's membership, so Speichern's button follows Speichern1. A
        // failed ASSERT on a missing button ends only this helper.
        for (QAction* action : menuCommands())
            EXPECT_EQ(action->isEnabled(), enabled.count(action) == 1)
                << action->text().toStdString();
        for (const ToolItem& item : ExpectedToolBar) {
            QWidget* button = window->ToolBar->widgetForAction(window.get()->*item.tool);
            ASSERT_NE(button, nullptr) << item.caption;
            EXPECT_EQ(button->isEnabled(), enabled.count(window.get()->*item.command) == 1)
                << item.caption;
        }
    }

    // Shows the window before resizing, then handles events three times so posted resize and
    // layout events are processed before widths are read.
    void layOut(int width, int height) {
        window->show();
        window->resize(width, height);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    std::unique_ptr<TMain> window;
};

TEST_F(MainWindowTest, MenuBarHoldsTheCommandsInOrderWithShortcutsSeparatorsAndHints) {
    const QList<QAction*> menus = window->menuBar()->actions();
    const std::vector<ExpectedMenu>& expected = expectedMenus();
    // Counts must match before items are compared position by position.
    ASSERT_EQ(menus.size(), qsizetype(expected.size()));
    for (size_t m = 0; m < expected.size(); ++m) {
        SCOPED_TRACE(expected[m].title);
        EXPECT_EQ(menus[m]->text(), QString::fromUtf8(expected[m].title));
        ASSERT_NE(menus[m]->menu(), nullptr);
        const QList<QAction*> items = menus[m]->menu()->actions();
        const std::vector<MenuItem>& want = expected[m].items;
        ASSERT_EQ(items.size(), qsizetype(want.size()));
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(want[i].caption);
            QAction* item = items[i];
            if (!want[i].command) {
                EXPECT_TRUE(item->isSeparator());
                continue;
            }
            EXPECT_FALSE(item->isSeparator());
            // The item must be the very action the member holds, not just one with the same text.
            EXPECT_EQ(item, window.get()->*want[i].command);
            EXPECT_EQ(item->text(), QString::fromUtf8(want[i].caption));
            // PortableText keeps a shortcut such as "Ctrl+N" spelt the same on every platform.
            EXPECT_EQ(item->shortcut().toString(QKeySequence::PortableText),
                      QString::fromLatin1(want[i].shortcut));
            EXPECT_EQ(item->statusTip(), QString::fromUtf8(want[i].hint));
        }
    }
}

TEST_F(MainWindowTest, ViewStylesAreOneExclusiveGroupWithDetailsChecked) {
    QActionGroup* group = window->ViewStyleGroup;
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isExclusive());
    EXPECT_EQ(group->actions(),
              (QList<QAction*>{window->KleineSymbole1, window->Liste1, window->Details1}));
    EXPECT_EQ(group->checkedAction(), window->Details1);
    // Spaltenanzeigen1 shares the menu but is not checkable, so it takes no part in the group's
    // choice.
    EXPECT_FALSE(window->Spaltenanzeigen1->isCheckable());

    // Checking Liste1 must uncheck the other two through the exclusive group.
    window->Liste1->setChecked(true);
    EXPECT_EQ(group->checkedAction(), window->Liste1);
    EXPECT_FALSE(window->Details1->isChecked());
    EXPECT_FALSE(window->KleineSymbole1->isChecked());
}

TEST_F(MainWindowTest, ToolBarButtonsShowTheirCaptionUnderAnIconAndRunTheirMenuCommand) {
    QToolBar* bar = window->ToolBar;
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isMovable());
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

    const QList<QAction*> actions = bar->actions();
    ASSERT_EQ(actions.size(), qsizetype(ExpectedToolBar.size()));

    // Counts triggers of each command; the connections are made before any button is clicked.
    std::map<QAction*, int> runs;
    for (const ToolItem& item : ExpectedToolBar) {
        QAction* command = window.get()->*item.command;
        QObject::connect(command, &QAction::triggered, [&runs, command] { ++runs[command]; });
    }

    for (size_t i = 0; i < ExpectedToolBar.size(); ++i) {
        const ToolItem& item = ExpectedToolBar[i];
        SCOPED_TRACE(item.caption);
        QAction* tool = window.get()->*item.tool;
        QAction* command = window.get()->*item.command;
        EXPECT_EQ(actions[qsizetype(i)], tool);
        EXPECT_EQ(tool->text(), QString::fromUtf8(item.caption));
        const QString hint = QString::fromUtf8(item.hint);
        EXPECT_EQ(tool->statusTip(), hint);
        // With no hint, the tool tip falls back to the caption, so Speichern shows "Speichern".
        EXPECT_EQ(tool->toolTip(), hint.isEmpty() ? tool->text() : hint);
        EXPECT_FALSE(tool->icon().pixmap(22, 22).isNull()) << "icon resource missing";

        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(tool));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(item.caption));

        // A disabled command must not run from its button; an enabled one runs once.
        command->setEnabled(false);
        // The button follows its command's enabled state, and a click while disabled must not run
        // it.
        EXPECT_FALSE(button->isEnabled());
        button->click();
        EXPECT_EQ(runs[command], 0);
        command->setEnabled(true);
        EXPECT_TRUE(button->isEnabled());
        button->click();
        // Each button ran its own command and no other.
        for (size_t j = 0; j < ExpectedToolBar.size(); ++j)
            EXPECT_EQ(runs[window.get()->*ExpectedToolBar[j].command], j <= i ? 1 : 0)
                << ExpectedToolBar[j].caption;
    }
}

TEST_F(MainWindowTest, OnlyBeendenAndTheOpenBookCommandsAreEverEnabled) {
    TMain& w = *window;
    // No book open: only "Beenden".
    expectEnabledExactly({w.Beenden2});

    // With an open book and no changes, Logout, Speichernunter1 and Passwortndern1 join Beenden,
    // while Speichern stays off and the changed panel stays empty.
    w.setSessionCommandsEnabled(true);
    EXPECT_TRUE(w.sessionCommandsEnabled());
    expectEnabledExactly({w.Beenden2, w.Logout, w.Speichernunter1, w.Passwortndern1});
    EXPECT_EQ(w.statusPanel(TMain::spChanged)->text(), QString());

    // setChanged(true) must enable Speichern1 at once and show "ÄND".
    w.setChanged(true);
    EXPECT_TRUE(w.Changed);
    expectEnabledExactly({w.Beenden2, w.Logout, w.Speichern1, w.Speichernunter1, w.Passwortndern1});
    EXPECT_EQ(w.statusPanel(TMain::spChanged)->text(), QStringLiteral("ÄND"));

    w.setChanged(false);
    expectEnabledExactly({w.Beenden2, w.Logout, w.Speichernunter1, w.Passwortndern1});
    EXPECT_EQ(w.statusPanel(TMain::spChanged)->text(), QString());

    // Setting the flag directly takes effect with the next clock tick.
    w.Changed = true;
    w.ClockTimerTimer();
    EXPECT_TRUE(w.Speichern1->isEnabled());
    EXPECT_EQ(w.statusPanel(TMain::spChanged)->text(), QStringLiteral("ÄND"));

    // Closing the book takes "Speichern" along even with the flag still set.
    w.setSessionCommandsEnabled(false);
    expectEnabledExactly({w.Beenden2});
    // The next tick must not switch Speichern1 back on, although Changed is still true.
    w.ClockTimerTimer();
    EXPECT_FALSE(w.Speichern1->isEnabled());
}

TEST_F(MainWindowTest, BeendenClosesUnlessTheCloseQueryRefuses) {
    struct Case {
        const char* name;
        bool hooked;
        bool answer;
        bool staysOpen;
    };
    const Case cases[] = {
        {"no hook", false, false, false},
        {"hook allows", true, true, false},
        {"hook refuses", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a window of its own, apart from the fixture's.
        TMain w;
        int asked = 0;
        if (c.hooked)
            w.closeQuery = [&asked, &c] {
                ++asked;
                return c.answer;
            };
        w.show();
        ASSERT_TRUE(w.isVisible());
        w.Beenden2->trigger();
        EXPECT_EQ(w.isVisible(), c.staysOpen);
        // The hook is asked exactly once per Beenden, and never when there is no hook.
        EXPECT_EQ(asked, c.hooked ? 1 : 0);
    }
}

TEST_F(MainWindowTest, WindowCaptionSizeAndPlacement) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vindera 2.10"));
    EXPECT_EQ(window->minimumSize(), QSize(600, 440));

    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The window's centre must lie within 2 px (Manhattan distance) of the centre of the primary
    // screen's available area.
    const QPoint offset = window->geometry().center() - screen->availableGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();

    // The minimum size pulls a 100 by 100 request back to at least 600 by 440.
    window->resize(100, 100);
    EXPECT_GE(window->width(), 600);
    EXPECT_GE(window->height(), 440);

    // The tree keeps its default width when the window grows; the list takes the rest.
    layOut(1000, 700);
    EXPECT_EQ(window->centralWidget(), window->Splitter);
    EXPECT_EQ(window->Splitter->widget(0), window->TV);
    EXPECT_EQ(window->Splitter->widget(1), window->LV);
    // After growing to 1000 by 700, the tree stays 169 px wide and the list takes what remains
    // beyond the splitter handle and frames.
    EXPECT_EQ(window->TV->width(), 169);
    EXPECT_GT(window->LV->width(), 700);
}

TEST_F(MainWindowTest, StatusPanelsTakeTheirShareOfTheBarWidth) {
    for (int windowWidth : {600, 1000, 1600}) {
        SCOPED_TRACE(windowWidth);
        layOut(windowWidth, 500);
        const int w = window->statusBar()->width();
        ASSERT_GE(w, windowWidth - 2);
        // With a bar 1000 wide, w - 80 = 920 gives 414, 322, 50 and 230 with integer division. The
        // first three take 786, so the clock panel is expected to get room - 786.
        const int shares[] = {(w - 80) * 45 / 100, (w - 80) * 35 / 100, 50, (w - 80) * 25 / 100};
        // The shares add up to 105 % of the bar less 80: the clock panel runs past the
        // visible end and is cut there.
        const int room = window->statusPanel(0)->parentWidget()->width();
        ASSERT_LT(room, shares[0] + shares[1] + shares[2] + shares[3]);
        ASSERT_GT(room, shares[0] + shares[1] + shares[2]);
        const int expected[] = {shares[0], shares[1], shares[2],
                                room - shares[0] - shares[1] - shares[2]};
        int left = 0;
        // Panels sit edge to edge from x 0, each one starting where the one before it ended.
        for (int i = 0; i < TMain::StatusPanelCount; ++i) {
            QLabel* panel = window->statusPanel(i);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->x(), left) << "panel " << i;
            EXPECT_EQ(panel->width(), expected[i]) << "panel " << i;
            left += expected[i];
        }
    }
    // Indexes outside 0 to StatusPanelCount - 1 give null.
    EXPECT_EQ(window->statusPanel(TMain::StatusPanelCount), nullptr);
    EXPECT_EQ(window->statusPanel(-1), nullptr);
}

TEST_F(MainWindowTest, StatusPanelsShowFileCountsAndClock) {
    window->setFileNameText(QStringLiteral("/home/anna/.local/share/Vindera/anna.Vdx"));
    window->setCountsText(QStringLiteral("3 Adressen in 2 Kategorien"));
    EXPECT_EQ(window->statusPanel(TMain::spFileName)->text(),
              QStringLiteral("/home/anna/.local/share/Vindera/anna.Vdx"));
    EXPECT_EQ(window->statusPanel(TMain::spCounts)->text(),
              QStringLiteral("3 Adressen in 2 Kategorien"));
    EXPECT_TRUE(window->statusPanel(TMain::spFileName)->alignment() & Qt::AlignLeft);
    EXPECT_TRUE(window->statusPanel(TMain::spCounts)->alignment() & Qt::AlignRight);
    EXPECT_TRUE(window->statusPanel(TMain::spChanged)->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(window->statusPanel(TMain::spClock)->alignment() & Qt::AlignHCenter);

    // The clock shows the default locale's short date, " - ", then its short time.
    const auto clockText = [](const QDateTime& t) {
        const QLocale locale;
        return locale.toString(t.date(), QLocale::ShortFormat) + QStringLiteral(" - ") +
               locale.toString(t.time(), QLocale::ShortFormat);
    };
    // The text is taken both before and after the tick, so a minute turning over during the call
    // still matches one of them. Clearing the panel first keeps old text from passing.
    const QString before = clockText(QDateTime::currentDateTime());
    window->statusPanel(TMain::spClock)->clear();
    window->ClockTimerTimer();
    const QString after = clockText(QDateTime::currentDateTime());
    const QString shown = window->statusPanel(TMain::spClock)->text();
    EXPECT_TRUE(shown == before || shown == after) << shown.toStdString();
}

} // namespace
