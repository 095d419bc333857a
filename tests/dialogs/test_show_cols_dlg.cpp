/*
 * Tests the column chooser TShowColsDlg and RunColumnChooser, which edits the column list and
 * widths in TFileOptions. The chooser offers the columns from ldoFirstName to ldoLastChanged, and
 * ldoLastName leads the chosen list without ever being a line. The helpers map a column to its
 * line, read the ticked lines back and click lines with the mouse. RunAndAct runs the modal
 * chooser while a polling timer hands the shown dialog to a test lambda and a guard timer closes
 * it after five seconds. Accepting rewrites the options with the chosen columns at width 50, and
 * cancelling leaves them as they were.
 */
#include "dialogs/ShowColsDlg.h"

#include "model/Columns.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

using namespace vindera;

namespace {

// Inclusive size of the enum range the chooser offers; the caption test below pins it at 23 lines.
constexpr int Offered = ldoLastChanged - ldoFirstName + 1;

// The line of a column in the chooser.
int LineOf(TLDO column) {
    return column - ldoFirstName;
}

// Gives the ticked lines as columns in line order, which is enum order.
std::vector<TLDO> TickedColumns(const TShowColsDlg& dlg) {
    std::vector<TLDO> ticked;
    for (int i = 0; i < dlg.LB->count(); ++i) {
        if (dlg.LB->Checked(i))
            ticked.push_back(static_cast<TLDO>(ldoFirstName + i));
    }
    return ticked;
}

void ClickLine(TShowColsDlg& dlg, TLDO column) {
    TMyCheckListBox& box = *dlg.LB;
    // ASSERT only returns from this helper, so a missing line fails the test without any click.
    QListWidgetItem* line = box.item(LineOf(column));
    ASSERT_NE(line, nullptr);
    // Scrolling first puts the line's rectangle inside the viewport; without it the ldoLastChanged
    // click below would land outside the visible part.
    box.scrollToItem(line);
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, box.visualItemRect(line).center());
}

// Matches the full caption including the & mnemonic marker, and gives nullptr when no button
// matches.
QPushButton* Button(TShowColsDlg& dlg, const QString& text) {
    for (QPushButton* button : dlg.findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Runs the modal chooser on options and lets act work the dialog once it is up.
// A dialog still open after a few seconds fails the test instead of hanging it.
bool RunAndAct(TFileOptions& options, const std::function<void(TShowColsDlg&)>& act) {
    // acted makes the poll hand the dialog over only once; the timer is also stopped at that
    // moment.
    bool acted = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The timers fire while RunColumnChooser runs the modal dialog, so polling the active
        // modal widget is how the test reaches it.
        auto* dlg = qobject_cast<TShowColsDlg*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible() || acted)
            return;
        acted = true;
        poll.stop();
        act(*dlg);
    });
    QTimer guard;
    guard.setSingleShot(true);
    // If a lambda leaves any modal dialog open, it is rejected after 5 s and the test fails, so a
    // stuck chooser cannot hang the suite.
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "column chooser still open";
            dlg->done(QDialog::Rejected);
        }
    });
    poll.start();
    guard.start(5000);
    // The result is whether the chooser was accepted; both timers are local and end with this
    // frame.
    const bool result = RunColumnChooser(nullptr, options);
    // Catches runs where no TShowColsDlg ever became visible, which would otherwise pass silently.
    EXPECT_TRUE(acted) << "the chooser never showed";
    return result;
}

class ShowColsDlgTest : public ::testing::Test {
protected:
    // Each test starts from the default column list, which the cancel test compares against.
    ShowColsDlgTest() { SetDefaultColumns(options); }

    // Makes sure the application object exists before any dialog is built in a test body.
    QApplication& app = TestApp();
    TFileOptions options;
};

// Filling with an empty list still gives every caption in enum order, with neither Name nor
// Kategorie, and nothing ticked. ChosenColumns then yields ldoLastName alone.
TEST_F(ShowColsDlgTest, OffersEveryColumnButNameAndCategoryInEnumerationOrder) {
    TShowColsDlg dlg;
    dlg.Fill({});
    QStringList expected;
    for (int value = ldoFirstName; value <= ldoLastChanged; ++value)
        expected.append(LDOCaption(static_cast<TLDO>(value)));
    ASSERT_EQ(dlg.LB->Items(), expected);
    EXPECT_EQ(dlg.LB->count(), 23);
    EXPECT_EQ(dlg.LB->Items().front(), QStringLiteral("Vorname"));
    EXPECT_EQ(dlg.LB->Items().back(), QStringLiteral("Änderung"));
    EXPECT_FALSE(dlg.LB->Items().contains(QStringLiteral("Name")));
    EXPECT_FALSE(dlg.LB->Items().contains(QStringLiteral("Kategorie")));
    EXPECT_EQ(dlg.LB->CheckedCount(), 0) << "lines never ticked read back unticked";
    EXPECT_EQ(dlg.ChosenColumns(), TLDOArray{ldoLastName});
}

TEST_F(ShowColsDlgTest, ShowsItsTextsAndButtons) {
    TShowColsDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Spalten anzeigen"));
    bool found = false;
    for (QLabel* label : dlg.findChildren<QLabel*>())
        found = found || label->text() == "Wählen Sie die &Spalten, die angezeigt werden sollen.";
    EXPECT_TRUE(found);
    QPushButton* ok = Button(dlg, QStringLiteral("&OK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_NE(Button(dlg, QStringLiteral("&Abbrechen")), nullptr);
    EXPECT_EQ(dlg.findChildren<QPushButton*>().size(), 2);
}

// The list must show at least twelve lines at once, and the dialog must be able to both shrink and
// grow in height from where it opens.
TEST_F(ShowColsDlgTest, RoomForMostLinesAndResizable) {
    TShowColsDlg dlg;
    dlg.Fill({});
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const int lineHeight = dlg.LB->visualItemRect(dlg.LB->item(0)).height();
    EXPECT_GE(dlg.LB->viewport()->height(), 12 * lineHeight);
    EXPECT_LT(dlg.minimumSize().height(), dlg.height());
    EXPECT_GT(dlg.maximumSize().height(), dlg.height());
    // The widest caption fits without a horizontal scroll bar.
    EXPECT_GE(dlg.LB->viewport()->width(), dlg.LB->sizeHintForColumn(0));
}

// One stored list, the lines Fill should tick in enum order, and the list that ChosenColumns or an
// unchanged OK gives back.
struct FillCase {
    const char* name;
    TLDOArray stored;
    std::vector<TLDO> ticked;
    TLDOArray chosen; // after OK without a change
};

class FillTest : public ShowColsDlgTest, public ::testing::WithParamInterface<FillCase> {};

// A direct Fill and a full run through RunColumnChooser must agree. The stored widths of 120 are
// replaced by 50 for every chosen column, so no width survives the chooser.
TEST_P(FillTest, TicksEachStoredColumnOnceAndGivesACleanList) {
    const FillCase& c = GetParam();
    TShowColsDlg dlg;
    dlg.Fill(c.stored);
    EXPECT_EQ(TickedColumns(dlg), c.ticked);
    EXPECT_EQ(dlg.ChosenColumns(), c.chosen);

    options.ListDetailsOptions = c.stored;
    options.ListDetailsWidths = TIntegerArray(c.stored.size(), 120);
    EXPECT_TRUE(RunAndAct(options, [](TShowColsDlg& shown) { shown.accept(); }));
    EXPECT_EQ(options.ListDetailsOptions, c.chosen);
    EXPECT_EQ(options.ListDetailsWidths, TIntegerArray(c.chosen.size(), 50));
}

// In every case the chosen list is ldoLastName followed by the ticked columns in enum order, with
// duplicates and ldoCategory dropped. For example, {YAHOO, LastName, Street, LastName, Bank} ticks
// Street, Bank and YAHOO and comes back as LastName, Street, Bank, YAHOO.
INSTANTIATE_TEST_SUITE_P(
    StoredLists, FillTest,
    ::testing::Values(
        FillCase{"Default",
                 {ldoLastName, ldoFirstName, ldoStreet, ldoLocation, ldoBirthday, ldoTelPrivate,
                  ldoMobilPrivate, ldoFaxPrivate, ldoTelBusiness, ldoMobilBusiness, ldoFaxBusiness,
                  ldoWebSite, ldoPEmail, ldoBEmail, ldoBank, ldoBLZ, ldoKtoNr, ldoKtoInhaber},
                 {ldoFirstName, ldoStreet, ldoLocation, ldoBirthday, ldoTelPrivate, ldoMobilPrivate,
                  ldoFaxPrivate, ldoTelBusiness, ldoMobilBusiness, ldoFaxBusiness, ldoWebSite,
                  ldoPEmail, ldoBEmail, ldoBank, ldoBLZ, ldoKtoNr, ldoKtoInhaber},
                 {ldoLastName, ldoFirstName, ldoStreet, ldoLocation, ldoBirthday, ldoTelPrivate,
                  ldoMobilPrivate, ldoFaxPrivate, ldoTelBusiness, ldoMobilBusiness, ldoFaxBusiness,
                  ldoWebSite, ldoPEmail, ldoBEmail, ldoBank, ldoBLZ, ldoKtoNr, ldoKtoInhaber}},
        FillCase{"Empty", {}, {}, {ldoLastName}},
        FillCase{"NameOnly", {ldoLastName}, {}, {ldoLastName}},
        FillCase{"LastOfAll",
                 {ldoLastName, ldoLastChanged},
                 {ldoLastChanged},
                 {ldoLastName, ldoLastChanged}},
        FillCase{"CategoryAndDuplicates",
                 {ldoCategory, ldoComment, ldoFirstName, ldoComment, ldoFirstName, ldoCategory},
                 {ldoFirstName, ldoComment},
                 {ldoLastName, ldoFirstName, ldoComment}},
        FillCase{"NameNotFirstAndOutOfOrder",
                 {ldoYAHOO, ldoLastName, ldoStreet, ldoLastName, ldoBank},
                 {ldoStreet, ldoBank, ldoYAHOO},
                 {ldoLastName, ldoStreet, ldoBank, ldoYAHOO}}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

// Starting with FirstName, Street and Birthday ticked, the clicks untick Street, add LastChanged,
// ICQ and PEmail, and leave Comment as it began. The result is sorted by enum, not by click order,
// and all widths reset to 50.
TEST_F(ShowColsDlgTest, ClickedLinesBecomeTheColumnsInEnumerationOrder) {
    options.ListDetailsOptions = {ldoLastName, ldoFirstName, ldoStreet, ldoBirthday};
    options.ListDetailsWidths = {200, 80, 90, 100};
    const bool accepted = RunAndAct(options, [](TShowColsDlg& dlg) {
        ClickLine(dlg, ldoLastChanged); // the last line, below the visible part at first
        ClickLine(dlg, ldoStreet);      // untick
        ClickLine(dlg, ldoICQ);
        ClickLine(dlg, ldoPEmail);
        ClickLine(dlg, ldoComment);
        ClickLine(dlg, ldoComment); // and back
        EXPECT_EQ(TickedColumns(dlg), (std::vector<TLDO>{ldoFirstName, ldoBirthday, ldoPEmail,
                                                         ldoICQ, ldoLastChanged}));
        QTest::mouseClick(Button(dlg, QStringLiteral("&OK")), Qt::LeftButton);
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(options.ListDetailsOptions, (TLDOArray{ldoLastName, ldoFirstName, ldoBirthday,
                                                     ldoPEmail, ldoICQ, ldoLastChanged}));
    EXPECT_EQ(options.ListDetailsWidths, (TIntegerArray{50, 50, 50, 50, 50, 50}));
}

// Focus starts on the list; Space toggles the current line, Down moves to the next, and Return
// accepts through the default OK button.
TEST_F(ShowColsDlgTest, KeyboardAloneWorksTheChooser) {
    options.ListDetailsOptions = {ldoLastName, ldoFirstName};
    const bool accepted = RunAndAct(options, [](TShowColsDlg& dlg) {
        // Run alone, the dialog is the process's first window and not yet active.
        dlg.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        EXPECT_EQ(QApplication::focusWidget(), dlg.LB);
        QTest::keyClick(dlg.LB, Qt::Key_Space); // the first line: Vorname off
        QTest::keyClick(dlg.LB, Qt::Key_Down);
        QTest::keyClick(dlg.LB, Qt::Key_Space); // Strasse on
        QTest::keyClick(dlg.LB, Qt::Key_Return);
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(options.ListDetailsOptions, (TLDOArray{ldoLastName, ldoStreet}));
    EXPECT_EQ(options.ListDetailsWidths, (TIntegerArray{50, 50}));
}

// Three ways out: the Abbrechen button after two clicks, Escape after the Minus key, and closing
// the window after a click. Each must return false and leave both lists exactly as before.
TEST_F(ShowColsDlgTest, CancellingChangesNothing) {
    const TFileOptions before = options;
    const std::vector<std::function<void(TShowColsDlg&)>> cancels = {
        [](TShowColsDlg& dlg) {
            ClickLine(dlg, ldoFirstName);
            ClickLine(dlg, ldoComment);
            QTest::mouseClick(Button(dlg, QStringLiteral("&Abbrechen")), Qt::LeftButton);
        },
        [](TShowColsDlg& dlg) {
            QTest::keyClick(dlg.LB, Qt::Key_Minus);
            QTest::keyClick(dlg.LB, Qt::Key_Escape);
        },
        [](TShowColsDlg& dlg) {
            ClickLine(dlg, ldoICQ);
            dlg.close();
        },
    };
    for (std::size_t i = 0; i < cancels.size(); ++i) {
        EXPECT_FALSE(RunAndAct(options, cancels[i])) << i;
        EXPECT_EQ(options.ListDetailsOptions, before.ListDetailsOptions) << i;
        EXPECT_EQ(options.ListDetailsWidths, before.ListDetailsWidths) << i;
    }
}

// Plus ticks all 23 lines, so the accepted list has 24 entries with 24 widths of 50. The loop
// expects ldoLastName + i at each index, which only holds while ldoLastName sits directly before
// ldoFirstName in the enum.
TEST_F(ShowColsDlgTest, PlusTicksEveryColumn) {
    options.ListDetailsOptions = {};
    const bool accepted = RunAndAct(options, [](TShowColsDlg& dlg) {
        QTest::keyClick(dlg.LB, Qt::Key_Plus);
        dlg.accept();
    });
    EXPECT_TRUE(accepted);
    ASSERT_EQ(options.ListDetailsOptions.size(), Offered + 1);
    for (int i = 0; i <= Offered; ++i)
        EXPECT_EQ(options.ListDetailsOptions[i], static_cast<TLDO>(ldoLastName + i));
    EXPECT_EQ(options.ListDetailsWidths, TIntegerArray(Offered + 1, 50));
}

} // namespace
