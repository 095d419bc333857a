/*
 * Tests ShowMessageBox in two ways. First it goes through TScriptedMessages, which queues answers,
 * records each request and fails the test on misuse. Then the presenter is set to null so that the
 * program's real QMessageBox appears. ShowAndAct drives the real box: a 5 ms poll finds the active
 * modal box and runs the test's action on it once, while a 5 s guard closes any box left open. The
 * result codes used are listed in kButtonCases: OK 1, Cancel 2, Abort 3, Retry 4, Ignore 5, Yes 6
 * and No 7.
 */
#include "desktop/MessageBox.h"
#include "support/ScriptedMessages.h"
#include "support/TestApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace vindera;

namespace {

// Every message kind, for tests whose check applies to all of them.
const std::vector<TMessageKind> kAllKinds = {mkError, mkInformation, mkQuestion, mkWarning,
                                             mkConfirmation};

// ---- captions and the presenter seam --------------------------------------

TEST(MessageBox, EmptyCaptionTakesTheKindsCaptionAndAGivenOneIsKept) {
    // Each kind's default caption, in German. An empty caption must turn into this default, while
    // a given caption is kept as it is.
    const struct {
        TMessageKind kind;
        const char* defaultCaption;
    } cases[] = {{mkError, "Fehler"},
                 {mkInformation, "Information"},
                 {mkQuestion, "Frage"},
                 {mkWarning, "Warnung"},
                 {mkConfirmation, "Bestätigung"}};
    for (const auto& c : cases) {
        for (const QString& caption : {QString(), QStringLiteral("Vindera")}) {
            SCOPED_TRACE(testing::Message()
                         << "kind " << c.kind << ", caption \"" << caption.toStdString() << "\"");
            const QString expected =
                caption.isEmpty() ? QString::fromUtf8(c.defaultCaption) : caption;
            EXPECT_EQ(DefaultCaption(c.kind), QString::fromUtf8(c.defaultCaption));

            // Created inside the loop, so each case starts with an empty record and an empty
            // queue.
            TScriptedMessages messages;
            // Yes is one of the mbtYesNoCancel buttons, so the script accepts this answer.
            messages.AnswerYes();
            EXPECT_EQ(ShowMessageBox(QStringLiteral("Text"), caption, c.kind, mbtYesNoCancel),
                      mrYes);
            ASSERT_EQ(messages.Count(), 1);
            EXPECT_EQ(messages.Last().Caption, expected);
            EXPECT_EQ(messages.Last().Text, QStringLiteral("Text"));
            EXPECT_EQ(messages.Last().Kind, c.kind);
            EXPECT_EQ(messages.Last().Buttons, mbtYesNoCancel);
        }
    }
}

// While inner exists it takes the messages. Once it is destroyed, outer takes over again and
// answers the next message with its queued Retry.
TEST(MessageBox, ScriptedAnswersComeBackInOrderAndNestedScriptsRestoreTheOuterOne) {
    TScriptedMessages outer;
    outer.AnswerNo().AnswerRetry();
    EXPECT_EQ(ShowMessageBox(QStringLiteral("eins"), QString(), mkConfirmation, mbtYesNo), mrNo);
    {
        TScriptedMessages inner;
        inner.AnswerCancel();
        EXPECT_EQ(ShowMessageBox(QStringLiteral("innen"), QString(), mkQuestion, mbtOKCancel),
                  mrCancel);
        EXPECT_EQ(inner.Texts(), QStringList{QStringLiteral("innen")});
    }
    EXPECT_EQ(ShowMessageBox(QStringLiteral("zwei"), QString(), mkError, mbtRetryCancel), mrRetry);
    EXPECT_EQ(outer.Texts(), (QStringList{QStringLiteral("eins"), QStringLiteral("zwei")}));
    // Both of outer's queued answers have been used.
    EXPECT_EQ(outer.Pending(), 0u);
}

TEST(MessageBox, SetMessagePresenterReturnsThePreviousOne) {
    TScriptedMessages first;
    TScriptedMessages second;
    // second was constructed later and is the current presenter, so installing first returns
    // second. Installing second then returns first.
    EXPECT_EQ(SetMessagePresenter(&first), &second);
    EXPECT_EQ(SetMessagePresenter(&second), &first);
}

TEST(ScriptedMessages, FailsTheTestOnMisuse) {
    // EXPECT_NONFATAL_FAILURE requires the block to produce exactly one nonfatal failure
    // containing this text. With no answer queued, the box returns mrCancel.
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedMessages messages;
            EXPECT_EQ(ShowMessageBox(QStringLiteral("unerwartet"), QString(), mkError, mbtOK),
                      mrCancel);
        },
        "no answer queued: \"unerwartet\"");
    // Yes is not a button of mbtOK. The failure names both the answer and the button set by their
    // numbers.
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedMessages messages;
            messages.AnswerYes();
            ShowMessageBox(QStringLiteral("nur OK"), QString(), mkInformation, mbtOK);
        },
        "answer 6 is not a button of set 2");
    // An answer still queued fails the test when the script is destroyed at the end of the block.
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedMessages messages;
            messages.AnswerYes();
        },
        "1 queued message answer(s) never used");
    // Asking for the last message when none was shown fails the test.
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedMessages messages;
            messages.Last();
        },
        "no message was shown");
}

// ---- the real box ----------------------------------------------------------

class MessageBoxWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        // Null selects the program's own box. The old presenter is kept so TearDown can put it
        // back.
        previous = SetMessagePresenter(nullptr); // the program's own box
    }
    void TearDown() override { SetMessagePresenter(previous); }

    // Shows the box and, once it is up, lets `act` answer it. A box still open
    // after a few seconds fails the test instead of hanging it.
    int ShowAndAct(TMessageKind kind, TMessageButtons buttons,
                   const std::function<void(QMessageBox&)>& act,
                   const QString& text = QStringLiteral("Nachricht"), QWidget* owner = nullptr) {
        // acted limits the action to a single run, even if the poll fires again before it is
        // stopped.
        bool acted = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Ticks that come before the box is modal, active and visible do nothing.
            if (!box || !box->isVisible() || acted)
                return;
            acted = true;
            poll.stop();
            act(*box);
        });
        QTimer guard;
        guard.setSingleShot(true);
        // done(0) ends the box's modal loop, so a stuck box fails the test instead of hanging it.
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "message box still open";
                box->done(0);
            }
        });
        poll.start();
        guard.start(5000);
        // The call blocks inside the box's modal loop, and both timers fire from within that loop.
        const int result = owner ? ShowMessageBox(owner, text, QString(), kind, buttons)
                                 : ShowMessageBox(text, QString(), kind, buttons);
        EXPECT_TRUE(acted) << "the box never showed";
        return result;
    }

    static void Click(QMessageBox& box, QMessageBox::StandardButton which) {
        QAbstractButton* button = box.button(which);
        // A failing ASSERT returns only from Click. The box then stays open until the guard closes
        // it.
        ASSERT_NE(button, nullptr) << "button " << which << " missing";
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void PressEscape(QMessageBox& box) {
        // Escape is sent to the focused control if there is one, the way a key press would reach
        // it.
        QWidget* target = box.focusWidget() ? box.focusWidget() : &box;
        QTest::keyClick(target, Qt::Key_Escape);
    }

    TMessagePresenter* previous = nullptr;
};

struct TButtonCase {
    TMessageButtons set;
    std::vector<std::pair<QMessageBox::StandardButton, int>> buttons; // button, result code
};

// For each button set, the buttons it must show and the result code each click must return.
const std::vector<TButtonCase> kButtonCases = {
    {mbtAbortRetryIgnore,
     {{QMessageBox::Abort, 3}, {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}}},
    {mbtOK, {{QMessageBox::Ok, 1}}},
    {mbtOKCancel, {{QMessageBox::Ok, 1}, {QMessageBox::Cancel, 2}}},
    {mbtRetryCancel, {{QMessageBox::Retry, 4}, {QMessageBox::Cancel, 2}}},
    {mbtYesNo, {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}}},
    {mbtYesNoCancel, {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}, {QMessageBox::Cancel, 2}}},
};

TEST_F(MessageBoxWidgetTest, ShowsExactlyTheSetsButtonsAndReturnsTheClickedOnesCode) {
    for (const TButtonCase& c : kButtonCases) {
        QMessageBox::StandardButtons expected;
        // The union of the set's buttons. The box must show exactly these and no others.
        for (const auto& [button, code] : c.buttons)
            expected |= button;
        for (const auto& [button, code] : c.buttons) {
            SCOPED_TRACE(testing::Message() << "set " << c.set << ", button " << button);
            QMessageBox::StandardButtons shown;
            const int result = ShowAndAct(mkConfirmation, c.set, [&](QMessageBox& box) {
                shown = box.standardButtons();
                Click(box, button);
            });
            EXPECT_EQ(shown, expected);
            EXPECT_EQ(result, code);
        }
    }
}

// Where Cancel is offered, Escape and the window's close both answer Cancel. A box with only OK
// answers OK.
TEST_F(MessageBoxWidgetTest, EscapeAndCloseAnswerCancelWhereOfferedAndOKForOKAlone) {
    const struct {
        TMessageButtons set;
        int result;
    } cases[] = {{mbtOK, mrOK},
                 {mbtOKCancel, mrCancel},
                 {mbtRetryCancel, mrCancel},
                 {mbtYesNoCancel, mrCancel}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.set);
        // PressEscape is passed directly as the action.
        EXPECT_EQ(ShowAndAct(mkConfirmation, c.set, PressEscape), c.result) << "Escape";
        EXPECT_EQ(ShowAndAct(mkConfirmation, c.set, [](QMessageBox& box) { box.close(); }),
                  c.result)
            << "close button";
    }
}

TEST_F(MessageBoxWidgetTest, YesNoAndAbortRetryIgnoreCannotBeClosedWithoutAnAnswer) {
    const struct {
        TMessageButtons set;
        QMessageBox::StandardButton answer;
        int result;
    } cases[] = {{mbtYesNo, QMessageBox::Yes, mrYes},
                 {mbtAbortRetryIgnore, QMessageBox::Retry, mrRetry}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.set);
        bool stayedOpen = false;
        // Escape and close are tried first. processEvents lets any close take effect before the
        // visibility check, and only then does a real click end the box.
        const int result = ShowAndAct(mkConfirmation, c.set, [&](QMessageBox& box) {
            PressEscape(box);
            box.close();
            QApplication::processEvents();
            stayedOpen = box.isVisible();
            Click(box, c.answer);
        });
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(MessageBoxWidgetTest, KindGivesIconTitleAndHowTheTextIsShown) {
    // Markup and a line break in the text must reach the user as typed.
    const QString text = QStringLiteral("Datei <b>alt</b> & <a&b>.Vdx\nZeile  2");
    const struct {
        TMessageKind kind;
        QMessageBox::Icon icon;
        // True for kinds whose text must be rich text with the first character bold, false for
        // plain text without emphasis.
        bool mainInstruction;
    } cases[] = {{mkError, QMessageBox::Critical, true},
                 {mkInformation, QMessageBox::Information, false},
                 {mkQuestion, QMessageBox::Question, false},
                 {mkWarning, QMessageBox::Warning, true},
                 {mkConfirmation, QMessageBox::Question, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        bool bold = false;
        ShowAndAct(
            c.kind, mbtOK,
            [&](QMessageBox& box) {
                icon = box.icon();
                title = box.windowTitle();
                format = box.textFormat();
                // Rebuilds what the user reads: rich text is rendered as HTML and plain text is
                // taken as it is. Either way the result can be compared with the typed text.
                QTextDocument document;
                if (format == Qt::RichText)
                    document.setHtml(box.text());
                else
                    document.setPlainText(box.text());
                shown = document.toPlainText();
                QTextCursor cursor(&document);
                // charFormat reports the format of the character before the cursor, so one step
                // right gives the first character's format.
                cursor.movePosition(QTextCursor::NextCharacter);
                bold = cursor.charFormat().fontWeight() >= QFont::Bold;
                Click(box, QMessageBox::Ok);
            },
            text);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(title, DefaultCaption(c.kind));
        EXPECT_EQ(shown, text);
        // Errors and warnings must come as rich text, which still has to show the markup
        // characters exactly as typed.
        EXPECT_EQ(format, c.mainInstruction ? Qt::RichText : Qt::PlainText);
        EXPECT_EQ(bold, c.mainInstruction) << "main instruction is emphasised, body text not";
    }
}

// A line read from a file can run for 200 characters without a blank.
TEST_F(MessageBoxWidgetTest, LongRunsWithoutBlanksWrapInsteadOfWideningTheBox) {
    // Wrapping in quotes and the 200 x's form one word with no blank to break at.
    const QString text = QStringLiteral("Inhalt der Zeile \"") + QString(200, QLatin1Char('x')) +
                         QStringLiteral("\"");
    for (TMessageKind kind : {mkError, mkInformation}) {
        int width = 0;
        QString shown;
        ShowAndAct(
            kind, mbtOK,
            [&](QMessageBox& box) {
                width = box.width();
                QTextDocument document;
                if (box.textFormat() == Qt::RichText)
                    document.setHtml(box.text());
                else
                    document.setPlainText(box.text());
                shown = document.toPlainText();
                Click(box, QMessageBox::Ok);
            },
            text);
        // The box must stay narrower than 800 pixels, so the long run has to wrap.
        EXPECT_LT(width, 800) << kind;
        // Zero-width spaces (U+200B) are removed before comparing, so break points of that kind
        // are allowed in the shown text.
        EXPECT_EQ(shown.remove(QChar(0x200B)), text) << kind;
    }
}

TEST_F(MessageBoxWidgetTest, BoxIsModalToTheActiveWindow) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Vindera"));
    window.show();
    for (TMessageKind kind : kAllKinds) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        // Without a window manager nobody hands activation back after a box.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QWidget* parent = nullptr;
        bool modal = false;
        ShowAndAct(kind, mbtOK, [&](QMessageBox& box) {
            // With no owner passed, ShowAndAct uses the overload without one, which must choose
            // the active window.
            parent = box.parentWidget();
            modal = box.isModal();
            Click(box, QMessageBox::Ok);
        });
        // The box must be parented to the window that was active.
        EXPECT_EQ(parent, &window);
        EXPECT_TRUE(modal);
    }
}

TEST_F(MessageBoxWidgetTest, AGivenOwnerHoldsTheBoxWhateverWindowIsActive) {
    QWidget active;
    QWidget owner;
    // A control inside owner, owned by it and deleted with it.
    auto* child = new QWidget(&owner);
    active.show();
    owner.show();
    // Another window is made active, to show that the given owner wins over the active window.
    active.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
    QWidget* parent = nullptr;
    const int result = ShowAndAct(
        mkConfirmation, mbtYesNo,
        [&](QMessageBox& box) {
            parent = box.parentWidget();
            Click(box, QMessageBox::No);
        },
        QStringLiteral("Frage"), child);
    EXPECT_EQ(parent, &owner); // a control stands for its window
    EXPECT_EQ(result, mrNo);
}

TEST_F(MessageBoxWidgetTest, AnOwnerThatGoesAwayWhileItsBoxWaitsLeavesCancel) {
    // Made on the heap so the action can delete it while its box is still open.
    auto* owner = new QWidget;
    owner->show();
    const int result = ShowAndAct(
        mkConfirmation, mbtYesNo, [&](QMessageBox&) { delete owner; }, QStringLiteral("Frage"),
        owner);
    // Losing the owner must end the box with Cancel, even though Yes/No offers no Cancel button,
    // and must leave no modal widget behind.
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
