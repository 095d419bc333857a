/*
 * Checks THTTPLabel, a label that acts as a link. It changes colours and font style while the
 * mouse is over it, emits focus signals that tell whether its window is active, and on a left
 * click or an activation key hands its Url to the desktop before emitting clicked. TUrlCatcher
 * registers itself as the QDesktopServices handler for the schemes a label might open, so nothing
 * leaves the test and every handed URL is recorded in Opened. The fixture puts the label in one
 * window next to a second window, so Activate can switch which one is active. Enter and Leave send
 * hover events directly instead of moving the mouse.
 */
#include "controls/HTTPLabel.h"
#include "support/TestApp.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QLineEdit>
#include <QList>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// Catches what would be handed to the desktop, for every scheme a label might leak.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    // setUrlHandler makes QDesktopServices::openUrl call the named slot with the URL for that
    // scheme, so opening a URL is replaced by recording it.
    TUrlCatcher() {
        for (const QString& scheme : Schemes())
            QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    // Handlers are registered application-wide, so they are removed when the catcher goes. For
    // that reason the tests create one catcher per case.
    ~TUrlCatcher() override {
        for (const QString& scheme : Schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // The file and javascript schemes are caught too, so a test can show that the label hands them
    // on to nothing.
    static QStringList Schemes() {
        return {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                QStringLiteral("file"), QStringLiteral("javascript")};
    }
    QList<QUrl> Opened;
public slots:
    // This has to stay a slot, because the handler is looked up by the name Open at run time.
    void Open(const QUrl& url) { Opened << url; }
};

// Distinct colours, so each comparison shows which state the label is drawing in.
const QColor BgNormal(250, 250, 240);
const QColor BgHighlight(10, 20, 200);
const QColor TextNormal(1, 2, 3);
const QColor TextFocused(255, 255, 0);
const QColor TextNoneFocused(200, 0, 0);

// Reduces a QFont to the four style flags the label uses, so fonts can be compared by style while
// their size and family differ.
TFontStyles StyleOf(const QFont& font) {
    TFontStyles style;
    if (font.bold())
        style |= fsBold;
    if (font.italic())
        style |= fsItalic;
    if (font.underline())
        style |= fsUnderline;
    if (font.strikeOut())
        style |= fsStrikeOut;
    return style;
}

// A label in a window of its own, and a second window to take the activation away.
class HTTPLabelTest : public ::testing::Test {
protected:
    // Both windows are exposed before the colours are set and before any test calls Activate. The
    // highlight colours are set apart from the system ones so every state can be told apart.
    HTTPLabelTest() {
        auto* layout = new QVBoxLayout(&window);
        label = new THTTPLabel(QStringLiteral("www.example.de"), &window);
        layout->addWidget(label);
        window.resize(200, 60);
        other.resize(100, 40);
        window.show();
        other.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&other));

        label->setBGColorNormal(BgNormal);
        label->setBGColorHighlight(BgHighlight);
        label->setFontColorNormal(TextNormal);
        label->setFontColHighlightFocused(TextFocused);
        label->setFontColHighlightNoneFocused(TextNoneFocused);
        label->setFontStyleHighlightNoneFocused(fsUnderline | fsItalic);

        // The names and member pointers are parallel arrays: signal i records names[i]. The loop
        // count of 7 matches both lengths.
        const char* const names[] = {"getFocus",
                                     "looseFocus",
                                     "getFocusWindowActive",
                                     "looseFocusWindowActive",
                                     "getFocusWindowInActive",
                                     "looseFocusWindowInActive",
                                     "clicked"};
        void (THTTPLabel::*const sources[])() = {&THTTPLabel::getFocus,
                                                 &THTTPLabel::looseFocus,
                                                 &THTTPLabel::getFocusWindowActive,
                                                 &THTTPLabel::looseFocusWindowActive,
                                                 &THTTPLabel::getFocusWindowInActive,
                                                 &THTTPLabel::looseFocusWindowInActive,
                                                 &THTTPLabel::clicked};
        // Each signal appends its own name, so Events holds the signals in emission order, for
        // example the window-specific focus signal followed by the plain one.
        for (int i = 0; i < 7; ++i)
            QObject::connect(label, sources[i], label,
                             [this, name = names[i]] { Events << QString::fromLatin1(name); });
    }

    // Makes target the active window and waits until the window system agrees, because the hover
    // look depends on which window is active when Enter is sent.
    void Activate(QWidget& target) {
        target.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&target));
    }
    void Enter() {
        // The label's centre in its own coordinates. The event also carries that point mapped to
        // the window and to the screen, since QEnterEvent takes local, scene and global positions.
        const QPointF inside(label->width() / 2.0, label->height() / 2.0);
        QEnterEvent event(inside, label->mapTo(&window, inside), label->mapToGlobal(inside));
        // sendEvent delivers the event synchronously, so the label's state is settled when the
        // next line reads it.
        QCoreApplication::sendEvent(label, &event);
    }
    void Leave() {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(label, &event);
    }
    QColor Text() const { return label->palette().color(QPalette::WindowText); }
    QColor Background() const { return label->palette().color(QPalette::Window); }
    TFontStyles Style() const { return StyleOf(label->font()); }

    QApplication& app = TestApp();
    QWidget window;
    QWidget other;
    THTTPLabel* label = nullptr;
    QStringList Events;
};

// A label left at its defaults takes its colours from its starting palette: Highlight also serves
// as the unfocused text colour, the focused style is bold plus underline, and no cursor is set
// while there is no Url.
TEST_F(HTTPLabelTest, DefaultsComeFromTheSystemColours) {
    THTTPLabel fresh;
    const QPalette system = fresh.palette();
    EXPECT_EQ(fresh.BGColorNormal(), system.color(QPalette::Window));
    EXPECT_EQ(fresh.BGColorHighlight(), system.color(QPalette::Highlight));
    EXPECT_EQ(fresh.FontColorNormal(), system.color(QPalette::WindowText));
    EXPECT_EQ(fresh.FontColHighlightFocused(), system.color(QPalette::HighlightedText));
    EXPECT_EQ(fresh.FontColHighlightNoneFocused(), system.color(QPalette::Highlight));
    EXPECT_EQ(fresh.FontStyleNormal(), TFontStyles());
    EXPECT_EQ(fresh.FontStyleHighlightFocused(), fsBold | fsUnderline);
    EXPECT_EQ(fresh.FontStyleHighlightNoneFocused(), TFontStyles(fsUnderline));
    EXPECT_TRUE(fresh.PlaySoundOnFocus());
    EXPECT_FALSE(fresh.ShowUrlAsHint());
    EXPECT_FALSE(fresh.HighLightOnBlankURL());
    EXPECT_TRUE(fresh.Url().isEmpty());
    EXPECT_FALSE(fresh.testAttribute(Qt::WA_SetCursor));
    EXPECT_TRUE(fresh.autoFillBackground());
    EXPECT_EQ(StyleOf(fresh.font()), TFontStyles());
}

// Six cases cover window activity and target kind. A Url, or a blank Url with HighLightOnBlankURL
// set, highlights on hover; with neither, only the signals fire. In an active window the highlight
// uses the focused text colour and style plus the highlight background. In an inactive window the
// text and style change but the background stays normal. Leaving restores normal colours and an
// empty style, and each enter or leave emits the window-specific signal before the plain one.
TEST_F(HTTPLabelTest, HoverLooksAndSignalsFollowTheWindowAndTheTarget) {
    enum TTarget { Url, None, BlankHighlight };
    const struct {
        bool active;
        TTarget target;
        QColor text;
        TFontStyles style;
        QColor background;
        QStringList enterEvents;
        QStringList leaveEvents;
    } cases[] = {
        {true,
         Url,
         TextFocused,
         fsBold | fsUnderline,
         BgHighlight,
         {"getFocusWindowActive", "getFocus"},
         {"looseFocusWindowActive", "looseFocus"}},
        {true,
         None,
         TextNormal,
         {},
         BgNormal,
         {"getFocusWindowActive", "getFocus"},
         {"looseFocusWindowActive", "looseFocus"}},
        {true,
         BlankHighlight,
         TextFocused,
         fsBold | fsUnderline,
         BgHighlight,
         {"getFocusWindowActive", "getFocus"},
         {"looseFocusWindowActive", "looseFocus"}},
        // Another window is active: the text lights up, the background stays.
        {false,
         Url,
         TextNoneFocused,
         fsUnderline | fsItalic,
         BgNormal,
         {"getFocusWindowInActive", "getFocus"},
         {"looseFocusWindowInActive", "looseFocus"}},
        {false,
         None,
         TextNormal,
         {},
         BgNormal,
         {"getFocusWindowInActive", "getFocus"},
         {"looseFocusWindowInActive", "looseFocus"}},
        {false,
         BlankHighlight,
         TextNoneFocused,
         fsUnderline | fsItalic,
         BgNormal,
         {"getFocusWindowInActive", "getFocus"},
         {"looseFocusWindowInActive", "looseFocus"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "active " << c.active << ", target " << c.target);
        label->setUrl(c.target == Url ? QStringLiteral("https://www.example.de") : QString());
        label->setHighLightOnBlankURL(c.target == BlankHighlight);
        Activate(c.active ? window : other);
        // Cleared after setup, so only the signals raised by this case's Enter are compared.
        Events.clear();

        Enter();
        EXPECT_TRUE(label->Focused());
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(Style(), c.style);
        EXPECT_EQ(Background(), c.background);
        EXPECT_EQ(Events, c.enterEvents);

        Events.clear();
        Leave();
        EXPECT_FALSE(label->Focused());
        EXPECT_EQ(Text(), TextNormal);
        EXPECT_EQ(Style(), TFontStyles());
        EXPECT_EQ(Background(), BgNormal);
        EXPECT_EQ(Events, c.leaveEvents);
    }
}

// While the label is hovered, changing the Url, a highlight colour or the blank-highlight flag
// re-applies the look at once. With no target the normal colours apply; with a target the
// highlighted ones do.
TEST_F(HTTPLabelTest, ARefreshWhileHoveredFollowsTheEnteringRule) {
    Activate(window);
    Enter();
    EXPECT_EQ(Background(), BgNormal); // no target yet
    label->setUrl(QStringLiteral("www.example.de"));
    EXPECT_EQ(Background(), BgHighlight);
    EXPECT_EQ(Text(), TextFocused);
    label->setBGColorHighlight(Qt::green);
    EXPECT_EQ(Background(), QColor(Qt::green));
    label->setUrl(QString());
    EXPECT_EQ(Background(), BgNormal);
    EXPECT_EQ(Style(), TFontStyles());
    label->setHighLightOnBlankURL(true);
    EXPECT_EQ(Style(), fsBold | fsUnderline);
}

// setFont while highlighted keeps the new size but re-applies the state's style flags, so clearing
// bold and underline in the new font does not stick. Leaving then drops the style and still keeps
// the size.
TEST_F(HTTPLabelTest, AFontChangeKeepsTheStyleOfTheState) {
    Activate(window);
    label->setUrl(QStringLiteral("www.example.de"));
    Enter();
    QFont larger = label->font();
    larger.setBold(false);
    larger.setUnderline(false);
    larger.setPointSize(larger.pointSize() + 6);
    label->setFont(larger);
    EXPECT_EQ(label->font().pointSize(), larger.pointSize());
    EXPECT_EQ(Style(), fsBold | fsUnderline);
    Leave();
    EXPECT_EQ(label->font().pointSize(), larger.pointSize());
    EXPECT_EQ(Style(), TFontStyles());
}

// A Url gives a pointing-hand cursor. The tooltip shows the Url only while ShowUrlAsHint is set,
// and it follows later Url changes. An empty Url unsets the cursor again.
TEST_F(HTTPLabelTest, CursorAndHintFollowTheTarget) {
    label->setUrl(QStringLiteral("www.example.de"));
    EXPECT_TRUE(label->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(label->toolTip().isEmpty());

    label->setShowUrlAsHint(true);
    EXPECT_EQ(label->toolTip(), QStringLiteral("www.example.de"));
    label->setUrl(QStringLiteral("mailto:info@example.de"));
    EXPECT_EQ(label->toolTip(), QStringLiteral("mailto:info@example.de"));
    label->setShowUrlAsHint(false);
    EXPECT_TRUE(label->toolTip().isEmpty());

    label->setUrl(QString());
    EXPECT_FALSE(label->testAttribute(Qt::WA_SetCursor));
}

// Each setter is given the value it already holds. The hand-set tooltip, the unset cursor and the
// magenta text all survive, which shows that none of these calls re-applied anything. A real
// change to blue text does overwrite.
TEST_F(HTTPLabelTest, SettersLeaveEverythingAloneWhenTheValueIsTheSame) {
    label->setShowUrlAsHint(true);
    label->setUrl(QStringLiteral("www.example.de"));
    // Marks that only a real change would overwrite.
    label->setToolTip(QStringLiteral("eigener Hinweis"));
    // unsetCursor clears WA_SetCursor, which setUrl would set again if it acted.
    label->unsetCursor();
    QPalette marked = label->palette();
    marked.setColor(QPalette::WindowText, Qt::magenta);
    label->setPalette(marked);

    label->setUrl(QStringLiteral("www.example.de"));
    label->setShowUrlAsHint(true);
    label->setFontColorNormal(TextNormal);
    label->setBGColorNormal(BgNormal);
    label->setFontStyleNormal({});
    label->setHighLightOnBlankURL(false);
    EXPECT_EQ(label->toolTip(), QStringLiteral("eigener Hinweis"));
    EXPECT_FALSE(label->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(Text(), QColor(Qt::magenta));

    label->setFontColorNormal(Qt::blue);
    EXPECT_EQ(Text(), QColor(Qt::blue));
}

// Each click emits clicked once. http, https and mailto targets are handed on as they are, and a
// scheme-less host is handed on with http added. An empty Url, or the file and javascript schemes,
// hand on nothing.
TEST_F(HTTPLabelTest, AClickOpensTheTargetThenReportsTheClick) {
    const struct {
        const char* url;
        const char* opened; // empty: nothing handed on
    } cases[] = {
        {"https://www.example.de/sms", "https://www.example.de/sms"},
        {"www.example.de", "http://www.example.de"},
        {"mailto:info@example.de", "mailto:info@example.de"},
        {"", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        TUrlCatcher catcher;
        label->setUrl(QString::fromUtf8(c.url));
        // Stays -1 if clicked never fires.
        qsizetype openedBeforeClick = -1;
        // Records how many URLs were opened at the moment clicked fires. Expecting 1 shows the URL
        // is handed on before the signal.
        const QMetaObject::Connection watch = QObject::connect(
            label, &THTTPLabel::clicked, label, [&] { openedBeforeClick = catcher.Opened.size(); });
        Events.clear();

        QTest::mouseClick(label, Qt::LeftButton);
        // Disconnected on each pass because the lambda captures this pass's catcher by reference,
        // and that catcher is destroyed at the end of the loop body.
        QObject::disconnect(watch);

        EXPECT_EQ(Events, QStringList{"clicked"});
        if (*c.opened == '\0') {
            EXPECT_TRUE(catcher.Opened.isEmpty());
            continue;
        }
        ASSERT_EQ(catcher.Opened.size(), 1);
        EXPECT_EQ(catcher.Opened[0].toString(), QString::fromUtf8(c.opened));
        EXPECT_EQ(openedBeforeClick, 1);
    }
}

// A line edit placed before the label gives Tab a starting point. Tab reaches the label only when
// it has a Url. Return, keypad Enter and Space open the target and emit clicked; Ctrl+Return and
// other keys do neither.
TEST_F(HTTPLabelTest, TheKeyboardReachesALinkAndOpensIt) {
    auto* before = new QLineEdit(&window);
    window.layout()->addWidget(before);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const struct {
        const char* url;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool reached;
        const char* opened; // empty: nothing handed on
    } cases[] = {
        {"www.example.de", Qt::Key_Return, {}, true, "http://www.example.de"},
        {"www.example.de", Qt::Key_Enter, Qt::KeypadModifier, true, "http://www.example.de"},
        {"mailto:info@example.de", Qt::Key_Space, {}, true, "mailto:info@example.de"},
        {"www.example.de", Qt::Key_Return, Qt::ControlModifier, true, ""},
        {"www.example.de", Qt::Key_A, {}, true, ""},
        {"", Qt::Key_Return, {}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.url << " key " << c.key);
        TUrlCatcher catcher;
        label->setUrl(QString::fromUtf8(c.url));
        // Focus goes back to the line edit on each pass, so Tab moves from it to the label every
        // time.
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget() == label, c.reached);
        if (!c.reached)
            continue;
        Events.clear();
        QTest::keyClick(label, c.key, c.modifiers);
        if (*c.opened == '\0') {
            EXPECT_TRUE(catcher.Opened.isEmpty());
            EXPECT_TRUE(Events.isEmpty());
            continue;
        }
        ASSERT_EQ(catcher.Opened.size(), 1);
        EXPECT_EQ(catcher.Opened[0].toString(), QString::fromUtf8(c.opened));
        EXPECT_EQ(Events, QStringList{"clicked"});
    }
}

// A right click, and a left press released outside the label, count as no click: no signal fires
// and nothing is opened.
TEST_F(HTTPLabelTest, OnlyALeftPressAndReleaseOnTheLabelIsAClick) {
    TUrlCatcher catcher;
    label->setUrl(QStringLiteral("www.example.de"));
    QTest::mouseClick(label, Qt::RightButton);
    QTest::mousePress(label, Qt::LeftButton);
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() + 20, 1));
    EXPECT_TRUE(Events.isEmpty());
    EXPECT_TRUE(catcher.Opened.isEmpty());
}

} // namespace

#include "test_http_label.moc"
