/*
 * Checks the tip strip shown at the bottom of the main window, the help menu's commands and the
 * about dialog. TTipStrip is built from a list of tips, one page each. Two hooks stand in for
 * randomness and for opening the manual: Random picks the next page on each AdTimerTimer tick, and
 * OpenSection receives a tip link's section name. The help tests replace the about dialog with a
 * counter and catch message boxes with TScriptedMessages, so no window waits for input.
 */
#include "desktop/Manual.h"
#include "desktop/UrlOpener.h"
#include "dialogs/AboutDlg.h"
#include "mainwindow/HelpCommands.h"
#include "mainwindow/MainUnit.h"
#include "mainwindow/TipStrip.h"
#include "shell/AppIdentity.h"
#include "support/ScriptedMessages.h"
#include "support/TestApp.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>

#include <gtest/gtest.h>

#include <deque>

using namespace vindera;

namespace {

// Uses EXPECT rather than ASSERT, so a missing file yields empty text and every section check in
// the caller fails instead of the test stopping here.
QString ManualText() {
    QFile file(QStringLiteral(VINDERA_DOC_DIR "/manual.htm"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "doc/manual.htm is missing";
    return QString::fromUtf8(file.readAll());
}

// Each tip needs a picture that loads, text ending in a period, and an anchor id="section" in the
// manual. At least two tips are required so the strip has pages to switch between.
TEST(TipStrip, EveryTipHasAPictureASentenceAndASectionOfTheManual) {
    TestApp();
    const QString manual = ManualText();
    const QList<TTip> tips = ProgramTips();
    ASSERT_GE(tips.size(), 2);
    TTipStrip strip(tips);
    EXPECT_EQ(strip.height(), TTipStrip::StripHeight);
    for (const TTip& tip : tips) {
        SCOPED_TRACE(tip.Text.toStdString());
        EXPECT_FALSE(QPixmap(tip.Picture).isNull());
        EXPECT_TRUE(tip.Text.endsWith(QLatin1Char('.')));
        EXPECT_TRUE(manual.contains(QStringLiteral("id=\"%1\"").arg(tip.Section)));
    }
}

// From page 3, the draws 3 and 3 repeat the current page and are drawn again until 5 comes. All
// three are used up. From page 5, a draw of 0 is taken at once. Every draw is bounded by the page
// count.
TEST(TipStrip, DrawsAnotherPageEachTime) {
    TestApp();
    TTipStrip strip(ProgramTips());
    std::deque<int> draws;
    strip.Random = [&](int bound) {
        EXPECT_EQ(bound, strip.count());
        const int next = draws.front();
        draws.pop_front();
        return next;
    };
    strip.setCurrentIndex(3);
    draws = {3, 3, 5};
    strip.AdTimerTimer();
    EXPECT_EQ(strip.currentIndex(), 5);
    EXPECT_TRUE(draws.empty());
    draws = {0};
    strip.AdTimerTimer();
    EXPECT_EQ(strip.currentIndex(), 0);
}

// With zero pages currentIndex stays at -1, and with one page it stays at 0. In neither case is
// Random called.
TEST(TipStrip, FewerThanTwoPagesDrawNothing) {
    TestApp();
    for (int pages : {0, 1}) {
        TTipStrip strip(ProgramTips().mid(0, pages));
        int draws = 0;
        strip.Random = [&](int) {
            ++draws;
            return 0;
        };
        strip.AdTimerTimer();
        EXPECT_EQ(draws, 0);
        EXPECT_EQ(strip.currentIndex(), pages - 1);
    }
}

// The link label is the one whose text starts with an anchor tag. Activating it passes the section
// name to OpenSection. The page timer is off until SetRunning(true).
TEST(TipStrip, TheLinkOpensItsSectionAndTheTimerFollowsTheWindow) {
    TestApp();
    TTipStrip strip(ProgramTips());
    QStringList opened;
    strip.OpenSection = [&](const QString& section) { opened << section; };
    strip.setCurrentIndex(1);
    QLabel* link = nullptr;
    for (QLabel* label : strip.currentWidget()->findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("<a ")))
            link = label;
    ASSERT_NE(link, nullptr);
    emit link->linkActivated(QStringLiteral("suchen"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("suchen")});

    EXPECT_FALSE(strip.Running());
    strip.SetRunning(true);
    EXPECT_TRUE(strip.Running());
    strip.SetRunning(false);
    EXPECT_FALSE(strip.Running());
}

TEST(TipStrip, SitsAboveTheStatusLine) {
    TestApp();
    TMain main;
    ASSERT_NE(main.TipStrip, nullptr);
    EXPECT_EQ(main.toolBarArea(main.TipBar), Qt::BottomToolBarArea);
}

// The web page item is enabled only when the program has a homepage. The about item goes through
// the ShowAbout hook instead of opening a dialog.
TEST(HelpCommands, WebPageManualAndAbout) {
    TestApp();
    TMain main;
    THelpCommands help(main);
    EXPECT_EQ(main.ZurWebseite1->isEnabled(), !ProgramHomepage().isEmpty());
    EXPECT_TRUE(main.Kurzanleitungffnen1->isEnabled());
    EXPECT_TRUE(main.Info1->isEnabled());

    int abouts = 0;
    help.ShowAbout = [&] { ++abouts; };
    main.Info1->trigger();
    EXPECT_EQ(abouts, 1);

    // The test program has no manual beside it and none is installed.
    ASSERT_TRUE(ManualFile().isEmpty());
    // The error box is answered in advance with OK, so the failed manual lookup shows its message
    // without waiting and the text and kind can be checked.
    TScriptedMessages messages;
    messages.AnswerOK();
    main.Kurzanleitungffnen1->trigger();
    EXPECT_EQ(messages.Last().Text,
              QStringLiteral("Konnte Kurzanleitung nicht öffnen, entweder ist diese Datei nicht "
                             "vorhanden oder Sie haben keine Standard-Browser eingerichtet!"));
    EXPECT_EQ(messages.Last().Kind, mkError);
}

// The first candidate is manual.htm in the executable's directory. The second is a path ending in
// share/vindera.
TEST(HelpCommands, ManualIsLookedForBesideTheProgramFirst) {
    TestApp();
    const QStringList candidates = ManualCandidates();
    ASSERT_GE(candidates.size(), 2);
    EXPECT_EQ(candidates[0],
              QCoreApplication::applicationDirPath() + QStringLiteral("/manual.htm"));
    EXPECT_TRUE(candidates[1].endsWith(QStringLiteral("/share/vindera/manual.htm")));
}

// The first of two pages must carry the program name and a version line. SystemFacts gives name
// and value pairs, and the name is printed when a value is empty.
TEST(AboutDlg, NamesTheProgramAndTheMachine) {
    TestApp();
    TAboutDlg dlg;
    ASSERT_EQ(dlg.Pages->count(), 2);
    QStringList texts;
    for (const QLabel* label : dlg.Pages->widget(0)->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Vindera")));
    EXPECT_TRUE(texts.join(QLatin1Char('\n')).contains(QStringLiteral("Version 2.10")));
    const auto facts = SystemFacts();
    EXPECT_FALSE(facts.isEmpty());
    for (const auto& fact : facts)
        EXPECT_FALSE(fact.second.isEmpty()) << fact.first.toStdString();
}

} // namespace
