/*
 * Drives the find dialog with real key and mouse events and checks four things: its starting
 * state; that any non-empty text, blanks included, enables OK; how Enter, Escape, OK and Cancel
 * close it; and that a new dialog starts from the defaults again. Each test reads the outcome
 * through result(), Term() and IgnoreCase() after the dialog has closed.
 */
#include "dialogs/FindDlg.h"
#include "support/TestApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// gtest builds a new fixture, and so a new dialog, for every TEST_F, so no test sees the text,
// checkbox or result left by another.
class FindDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        dlg.open(); // modal like the real command, but returns at once
        // Waiting until the window is exposed makes the focus and geometry checks below see a
        // mapped, laid-out window; the ASSERT ends the test if it never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }

    QApplication& app = TestApp(); // before any widget
    TFindDlg dlg;
};

TEST_F(FindDlgTest, OpensEmptyWithCaseIgnoredAndOkDisabled) {
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Suchen"));
    const QList<QLabel*> labels = dlg.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("&Suche nach:"));
    EXPECT_EQ(labels[0]->buddy(), dlg.FindEdit);
    // Comparing the label's bottom with the edit's top checks that the label sits above the field
    // rather than beside it.
    EXPECT_LT(labels[0]->geometry().bottom(), dlg.FindEdit->geometry().top());

    EXPECT_TRUE(dlg.FindEdit->text().isEmpty());
    // Focus is expected in the search field right after opening, so the user can type at once.
    EXPECT_TRUE(dlg.FindEdit->hasFocus());
    EXPECT_EQ(dlg.CasInsenChkBox->text(), QStringLiteral(" &Gross-/Kleinschreibung ignorieren"));
    EXPECT_TRUE(dlg.CasInsenChkBox->isChecked());
    EXPECT_TRUE(dlg.IgnoreCase());
    EXPECT_EQ(dlg.OKBtn->text(), QStringLiteral("&OK"));
    EXPECT_TRUE(dlg.OKBtn->isDefault());
    EXPECT_FALSE(dlg.OKBtn->isEnabled());
    EXPECT_EQ(dlg.CancelBtn->text(), QStringLiteral("&Abbrechen"));
    EXPECT_TRUE(dlg.CancelBtn->isEnabled());
    EXPECT_FALSE(dlg.CancelBtn->isDefault());
    // The width is only bounded, from 300 to 400 pixels, so style-dependent layout differences
    // still pass.
    EXPECT_GE(dlg.width(), 300);
    EXPECT_LE(dlg.width(), 400);
}

TEST_F(FindDlgTest, OkIsEnabledByAnyCharacterABlankIncluded) {
    struct TStep {
        const char* Text;
        bool Enabled;
    };
    // Each step replaces the whole text and checks the button at once, so the sequence goes from
    // non-empty back to empty twice; one blank, three blanks and a tab all enable OK, so no
    // trimming takes part in the rule.
    const TStep steps[] = {{" ", true}, {"", false},   {"M", true}, {"Müller", true},
                           {"", false}, {"   ", true}, {"\t", true}};
    for (const TStep& step : steps) {
        dlg.FindEdit->setText(QString::fromUtf8(step.Text));
        // The streamed quotes frame the text in a failure message, so a blank or empty step can be
        // told apart.
        EXPECT_EQ(dlg.OKBtn->isEnabled(), step.Enabled) << '"' << step.Text << '"';
    }

    // The same when typed and erased key by key.
    dlg.FindEdit->clear();
    // The same rule is checked through real key events rather than setText.
    QTest::keyClick(dlg.FindEdit, Qt::Key_Space);
    EXPECT_TRUE(dlg.OKBtn->isEnabled());
    QTest::keyClick(dlg.FindEdit, Qt::Key_Backspace);
    EXPECT_TRUE(dlg.FindEdit->text().isEmpty());
    EXPECT_FALSE(dlg.OKBtn->isEnabled());
}

TEST_F(FindDlgTest, EnterAcceptsTheUntrimmedTerm) {
    QTest::keyClicks(dlg.FindEdit, QStringLiteral(" Straße "));
    // Space sent to the checkbox toggles it off from its checked default, so the accepted result
    // must carry false.
    QTest::keyClick(dlg.CasInsenChkBox, Qt::Key_Space);
    EXPECT_FALSE(dlg.IgnoreCase());
    // Return in the field triggers the default OK button; the term keeps both its leading and
    // trailing blank.
    QTest::keyClick(dlg.FindEdit, Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Term(), QStringLiteral(" Straße "));
    EXPECT_FALSE(dlg.IgnoreCase());
}

TEST_F(FindDlgTest, EnterDoesNothingWhileTheFieldIsEmpty) {
    // Both Return and keypad Enter are tried; a mouse click on the disabled OK is ignored as well,
    // so the dialog stays open.
    QTest::keyClick(dlg.FindEdit, Qt::Key_Return);
    QTest::keyClick(dlg.FindEdit, Qt::Key_Enter);
    EXPECT_TRUE(dlg.isVisible());
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(FindDlgTest, EscapeAndAbbrechenCancel) {
    QTest::keyClicks(dlg.FindEdit, QStringLiteral("Meyer"));
    QTest::keyClick(dlg.FindEdit, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);

    // The same dialog object is reopened after a rejection to check the Cancel button path on its
    // own.
    dlg.open();
    ASSERT_TRUE(dlg.isVisible());
    QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(FindDlgTest, OkButtonAccepts) {
    QTest::keyClicks(dlg.FindEdit, QStringLiteral("a"));
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Term(), QStringLiteral("a"));
    EXPECT_TRUE(dlg.IgnoreCase());
}

TEST_F(FindDlgTest, ANewDialogRemembersNothing) {
    dlg.FindEdit->setText(QStringLiteral("Köln"));
    dlg.CasInsenChkBox->setChecked(false);
    dlg.accept();
    // A second dialog, built after the first was accepted with a term and the box cleared, must
    // show the empty term, the box checked and OK disabled.
    TFindDlg next;
    EXPECT_TRUE(next.Term().isEmpty());
    EXPECT_TRUE(next.IgnoreCase());
    EXPECT_FALSE(next.OKBtn->isEnabled());
}

} // namespace
