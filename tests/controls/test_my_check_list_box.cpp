/*
 * Checks TMyCheckListBox, a QListWidget whose lines carry a check state (unchecked, checked or
 * grayed), an enabled flag, a header flag and user data. The user toggles a line by clicking its
 * text or box or by pressing Space, and Plus and Minus change many lines at once. The program
 * writes states through SetState, SetChecked, CheckAll and ApplyState. Two signals are watched:
 * clickCheck for user actions only, and stateChange, which names each line whose state really
 * changed. In radio mode at most one line is checked, and the user can choose that line but not
 * clear it.
 */
#include "controls/MyCheckListBox.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <ostream>
#include <vector>

using namespace vindera;

namespace vindera {
// Readable states in failure messages.
void PrintTo(TCheckBoxState state, std::ostream* out) {
    // The array is indexed by the state's value, so its order has to match the enum's.
    static const char* const names[] = {"cbUnchecked", "cbChecked", "cbGrayed"};
    *out << names[state];
}
} // namespace vindera

namespace {

// Collects every line's state in row order, so a whole list can be compared in one assertion.
std::vector<TCheckBoxState> States(const TMyCheckListBox& box) {
    std::vector<TCheckBoxState> states;
    for (int i = 0; i < box.count(); ++i)
        states.push_back(box.State(i));
    return states;
}

// Where the style draws the check box of a line: the spot Qt's own item views toggle on.
QPoint IndicatorCentre(TMyCheckListBox& box, int row) {
    // The option describes a checkable row the way item views do, so the style places the
    // indicator where a real click lands on the box.
    QStyleOptionViewItem option;
    option.initFrom(box.viewport());
    option.rect = box.visualItemRect(box.item(row));
    // HasDisplay and the text make the style lay the box out beside text, as in a real row.
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = box.item(row)->text();
    option.widget = &box;
    return box.style()
        ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &box)
        .center();
}

// The row's centre lies on the text, away from the indicator, for clicks that must toggle through
// the box's own handling.
QPoint TextCentre(TMyCheckListBox& box, int row) {
    return box.visualItemRect(box.item(row)).center();
}

// Five plain lines, shown so that clicks land on laid-out lines.
class CheckListBoxTest : public ::testing::Test {
protected:
    CheckListBoxTest() {
        for (const char* text : {"Eins", "Zwei", "Drei", "Vier", "Fünf"})
            box.AddItem(QString::fromUtf8(text));
        box.resize(240, 200);
        box.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
    }

    // Clicks go to the viewport, the widget that receives mouse events in a scroll area.
    void Click(int row, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(box.viewport(), button, {}, TextCentre(box, row));
    }
    // Space acts on the current row, so the row is made current first.
    void Space(int row) {
        box.setCurrentRow(row);
        QTest::keyClick(&box, Qt::Key_Space);
    }

    QApplication& app = TestApp();
    TMyCheckListBox box;
    // Members initialise before the constructor body runs, so these spies already watch the five
    // AddItem calls. Tests such as RightClickAndEmptySpaceToggleNothing expect that those calls
    // counted nothing.
    QSignalSpy clicks{&box, &TMyCheckListBox::clickCheck};
    QSignalSpy changes{&box, &TMyCheckListBox::stateChange};
};

// A fresh line is unchecked, enabled and not a header, with user data 0. AddItem returns the new
// row, which is 5 after five lines.
TEST_F(CheckListBoxTest, StartsWithPlainUncheckedLinesInAddOrder) {
    EXPECT_EQ(box.Items(), (QStringList{"Eins", "Zwei", "Drei", "Vier", "Fünf"}));
    EXPECT_EQ(box.AddItem(QStringLiteral("Sechs")), 5);
    EXPECT_EQ(box.item(5)->text(), QStringLiteral("Sechs"));
    for (int i = 0; i < box.count(); ++i) {
        EXPECT_EQ(box.State(i), cbUnchecked) << i;
        EXPECT_TRUE(box.ItemEnabled(i)) << i;
        EXPECT_FALSE(box.Header(i)) << i;
        EXPECT_EQ(box.UserData(i), 0u) << i;
    }
    EXPECT_FALSE(box.IsOneChecked());
    EXPECT_EQ(box.CheckedCount(), 0);
    EXPECT_EQ(box.CheckKind(), ckCheckBoxes);
    EXPECT_EQ(box.CheckedIndex(), -1);
    EXPECT_FALSE(box.AllowGrayed());
    EXPECT_TRUE(box.Flat());
    EXPECT_EQ(box.ItemHeight(), 16);
    EXPECT_EQ(box.InternalVersion(), 100);
    EXPECT_EQ(box.HeaderColor(), box.palette().color(QPalette::ToolTipText));
    EXPECT_EQ(box.HeaderBackgroundColor(), box.palette().color(QPalette::ToolTipBase));
}

// Lines added through QListWidget's own API get the same record as those from AddItem and carry
// Qt::CheckStateRole. Three toggles, by indicator, text and Space, give three clickCheck
// emissions.
TEST_F(CheckListBoxTest, LinesAddedThroughQListWidgetGetARecordAndToggle) {
    box.addItem(QStringLiteral("Sechs"));
    new QListWidgetItem(QStringLiteral("Sieben"), &box);
    ASSERT_EQ(box.count(), 7);
    EXPECT_EQ(box.item(5)->data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(box.State(6), cbUnchecked);
    // These lines carry Qt's user-checkable flag: its own indicator handling
    // must still not toggle them a second time.
    ASSERT_TRUE(box.item(6)->flags().testFlag(Qt::ItemIsUserCheckable));
    // Row 6 may lie below the visible part of the box, so it is scrolled into view before its
    // indicator is clicked.
    box.scrollToItem(box.item(6));
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, IndicatorCentre(box, 6));
    EXPECT_EQ(box.State(6), cbChecked);
    Click(6);
    EXPECT_EQ(box.State(6), cbUnchecked);
    Space(5);
    EXPECT_EQ(box.State(5), cbChecked);
    EXPECT_EQ(clicks.count(), 3);
}

// ---- toggling by the user -------------------------------------------------

enum class Input { TextClick, IndicatorClick, SpaceKey };

// One step of the toggle cycle. With grayed allowed, the order is unchecked, grayed, checked,
// unchecked. Without it, grayed is skipped, and a grayed line moves to checked.
struct ToggleCase {
    bool allowGrayed;
    TCheckBoxState before;
    TCheckBoxState after;
};

class ToggleTest : public CheckListBoxTest,
                   public ::testing::WithParamInterface<std::tuple<ToggleCase, Input>> {};

TEST_P(ToggleTest, OneActionMovesOneStepAndReportsIt) {
    // Each of the six steps is paired with each of the three inputs, giving 18 cases.
    const auto [step, input] = GetParam();
    box.SetAllowGrayed(step.allowGrayed);
    box.SetState(2, step.before);
    // SetState may emit stateChange, so the spy is cleared to count only the user's action.
    changes.clear();

    switch (input) {
    case Input::TextClick:
        Click(2);
        break;
    case Input::IndicatorClick:
        QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, IndicatorCentre(box, 2));
        break;
    case Input::SpaceKey:
        Space(2);
        break;
    }

    EXPECT_EQ(box.State(2), step.after);
    EXPECT_EQ(clicks.count(), 1);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toInt(), 2);
    // Only row 2 may change; the other rows keep their unchecked start.
    EXPECT_EQ(States(box), (std::vector<TCheckBoxState>{cbUnchecked, cbUnchecked, step.after,
                                                        cbUnchecked, cbUnchecked}));
}

INSTANTIATE_TEST_SUITE_P(
    Cycle, ToggleTest,
    ::testing::Combine(::testing::Values(ToggleCase{false, cbUnchecked, cbChecked},
                                         ToggleCase{false, cbChecked, cbUnchecked},
                                         ToggleCase{false, cbGrayed, cbChecked},
                                         ToggleCase{true, cbUnchecked, cbGrayed},
                                         ToggleCase{true, cbChecked, cbUnchecked},
                                         ToggleCase{true, cbGrayed, cbChecked}),
                       ::testing::Values(Input::TextClick, Input::IndicatorClick,
                                         Input::SpaceKey)));

// What a window system delivers for a double click: press, release, double click, release.
void DoubleClick(QWidget* target, QPoint at) {
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

// Each press of a double click toggles. On the indicator two toggles return the line to unchecked;
// with grayed allowed the line goes from unchecked to grayed to checked. In the last part the
// first press hits row 3 and the double click hits row 0, so each of them is toggled once, to
// grayed.
TEST_F(CheckListBoxTest, EveryPressOfADoubleClickToggles) {
    DoubleClick(box.viewport(), IndicatorCentre(box, 1));
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(box.State(1), cbUnchecked);

    box.SetAllowGrayed(true);
    clicks.clear();
    DoubleClick(box.viewport(), TextCentre(box, 1));
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(box.State(1), cbChecked); // unchecked -> grayed -> checked

    // A double click whose first press went to another line.
    clicks.clear();
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, TextCentre(box, 3));
    QTest::mouseDClick(box.viewport(), Qt::LeftButton, {}, TextCentre(box, 0));
    QTest::mouseRelease(box.viewport(), Qt::LeftButton, {}, TextCentre(box, 0));
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(box.State(3), cbGrayed);
    EXPECT_EQ(box.State(0), cbGrayed);
}

// Right and middle clicks, and a left click below the last of the five rows, change nothing and
// emit nothing.
TEST_F(CheckListBoxTest, RightClickAndEmptySpaceToggleNothing) {
    Click(0, Qt::RightButton);
    Click(0, Qt::MiddleButton);
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {},
                      QPoint(10, box.viewport()->height() - 3)); // below the last line
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(box.IsOneChecked());
}

// A disabled line and a header ignore clicks and Space, but SetState still writes the header's
// state. Once both flags are cleared, the lines toggle again.
TEST_F(CheckListBoxTest, DisabledLinesAndHeadersIgnoreTheUser) {
    box.SetItemEnabled(1, false);
    box.SetHeader(3, true);
    box.SetState(3, cbChecked); // a program may still set a header's state
    changes.clear();

    Click(1);
    Click(3);
    box.setCurrentRow(3);
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(box.State(1), cbUnchecked);
    EXPECT_EQ(box.State(3), cbChecked);

    QTest::keyClick(&box, Qt::Key_Minus);
    EXPECT_EQ(box.State(3), cbChecked) << "headers are not part of the bulk change";

    box.SetItemEnabled(1, true);
    box.SetHeader(3, false);
    Click(1);
    Click(3);
    EXPECT_EQ(box.State(1), cbChecked);
    EXPECT_EQ(box.State(3), cbUnchecked);
}

// Plus checks every enabled line and Minus unchecks them, as one user action: each key gives one
// clickCheck, but a stateChange for every line whose state moved. Keypad Minus acts like Minus,
// and disabled row 4 keeps whatever state it has.
TEST_F(CheckListBoxTest, PlusAndMinusChangeEveryEnabledLineOnce) {
    box.SetItemEnabled(4, false);
    box.SetState(1, cbGrayed);
    box.SetState(2, cbChecked);
    changes.clear();

    QTest::keyClick(&box, Qt::Key_Plus);
    EXPECT_EQ(States(box), (std::vector<TCheckBoxState>{cbChecked, cbChecked, cbChecked, cbChecked,
                                                        cbUnchecked}));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(changes.count(), 3); // line 2 was checked already, line 4 is disabled

    box.SetState(4, cbChecked);
    QTest::keyClick(&box, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(States(box), (std::vector<TCheckBoxState>{cbUnchecked, cbUnchecked, cbUnchecked,
                                                        cbUnchecked, cbChecked}));
    EXPECT_EQ(clicks.count(), 2);
}

// ---- writes by the program ------------------------------------------------

TEST_F(CheckListBoxTest, StateChangeNamesTheLineOnlyWhenTheStateChanges) {
    // Program writes emit stateChange only on a real change. A repeated SetState is silent, and so
    // is a SetChecked that matches how the line already reads, so only rows 3, 1 and 1 are named.
    box.SetState(3, cbGrayed);
    box.SetState(3, cbGrayed);
    box.SetChecked(3, false); // grayed reads unchecked: no change
    box.SetChecked(1, true);
    box.SetChecked(1, true);
    box.SetChecked(1, false);
    std::vector<int> indexes;
    for (const QList<QVariant>& args : changes)
        indexes.push_back(args.at(0).toInt());
    EXPECT_EQ(indexes, (std::vector<int>{3, 1, 1}));
    EXPECT_EQ(box.State(3), cbGrayed);
    EXPECT_FALSE(box.Checked(3));
    EXPECT_EQ(clicks.count(), 0) << "only the user raises clickCheck";
}

// Indexes below 0 or at or past count are ignored by every setter and read as defaults: unchecked,
// not enabled, no header, data 0. ItemEnabled reads false outside the list, unlike a fresh line.
TEST_F(CheckListBoxTest, WritesOutsideTheListDoNothing) {
    box.SetState(0, cbChecked);
    box.SetItemEnabled(1, false);
    box.SetHeader(2, true);
    box.SetUserData(3, 77);
    changes.clear();
    const std::vector<TCheckBoxState> before = States(box);

    for (int index : {-1, 5, 6, 1000, -1000}) {
        box.SetChecked(index, true);
        box.SetState(index, cbGrayed);
        box.SetItemEnabled(index, false);
        box.SetHeader(index, true);
        box.SetUserData(index, 5);
        box.SetCheckedIndex(index);
        EXPECT_FALSE(box.Checked(index)) << index;
        EXPECT_EQ(box.State(index), cbUnchecked) << index;
        EXPECT_FALSE(box.ItemEnabled(index)) << index;
        EXPECT_FALSE(box.Header(index)) << index;
        EXPECT_EQ(box.UserData(index), 0u) << index;
    }

    EXPECT_EQ(box.count(), 5);
    EXPECT_EQ(States(box), before);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(box.ItemEnabled(0));
    EXPECT_FALSE(box.ItemEnabled(1));
    EXPECT_TRUE(box.Header(2));
    EXPECT_FALSE(box.Header(3));
    EXPECT_EQ(box.UserData(3), 77u);
}

// One CheckAll call's arguments and the five states expected after it.
struct BulkCase {
    const char* name;
    bool allowGrayed;
    bool allowDisabled;
    std::vector<TCheckBoxState> after;
};

// Line 1 grayed, line 2 disabled, line 3 disabled and grayed, line 4 a header.
TEST_F(CheckListBoxTest, CheckAllSetsTheLinesItsArgumentsAdmit) {
    // CheckAll skips grayed lines unless allowGrayed is set and disabled lines unless
    // allowDisabled is set, and it leaves headers alone. For example, in the disabled-too case,
    // grayed row 1 stays grayed, disabled row 2 is checked, and row 3, both disabled and grayed,
    // stays grayed.
    const std::vector<BulkCase> cases = {
        {"enabled, not grayed",
         false,
         false,
         {cbChecked, cbGrayed, cbUnchecked, cbGrayed, cbUnchecked}},
        {"grayed too", true, false, {cbChecked, cbChecked, cbUnchecked, cbGrayed, cbUnchecked}},
        {"disabled too", false, true, {cbChecked, cbGrayed, cbChecked, cbGrayed, cbUnchecked}},
        {"all but headers", true, true, {cbChecked, cbChecked, cbChecked, cbChecked, cbUnchecked}},
    };
    for (const BulkCase& c : cases) {
        // With false as the second argument, ApplyState reaches disabled lines too, so each case
        // starts with every line unchecked, even though the previous pass disabled rows 2 and 3.
        box.ApplyState(cbUnchecked, false);
        box.SetState(1, cbGrayed);
        box.SetState(3, cbGrayed);
        box.SetItemEnabled(2, false);
        box.SetItemEnabled(3, false);
        box.SetHeader(4, true);
        box.CheckAll(cbChecked, c.allowGrayed, c.allowDisabled);
        EXPECT_EQ(States(box), c.after) << c.name;
    }
}

// With true as its second argument, ApplyState leaves disabled row 2 unchecked; with false, all
// five lines are checked. CheckAll and UnCheckAll without arguments act only in check-box mode: in
// radio mode CheckAll checks nothing and UnCheckAll keeps the chosen row 3.
TEST_F(CheckListBoxTest, ApplyStateAndTheShortFormsOfCheckAll) {
    box.SetItemEnabled(2, false);
    box.SetState(1, cbGrayed);

    box.ApplyState(cbGrayed, true);
    EXPECT_EQ(States(box),
              (std::vector<TCheckBoxState>{cbGrayed, cbGrayed, cbUnchecked, cbGrayed, cbGrayed}));
    box.ApplyState(cbChecked, false);
    EXPECT_EQ(box.CheckedCount(), 5);

    box.UnCheckAll();
    EXPECT_EQ(box.CheckedCount(), 0);
    EXPECT_FALSE(box.IsOneChecked());
    box.CheckAll();
    EXPECT_EQ(box.CheckedCount(), 5);
    EXPECT_TRUE(box.IsOneChecked());

    box.UnCheckAll();
    box.SetCheckKind(ckRadioButtons);
    box.CheckAll();
    EXPECT_EQ(box.CheckedCount(), 0) << "no arguments: check boxes only";
    box.SetChecked(3, true);
    box.UnCheckAll();
    EXPECT_EQ(box.CheckedIndex(), 3);
}

// ---- radio buttons --------------------------------------------------------

TEST_F(CheckListBoxTest, RadioModeKeepsExactlyOneLineChecked) {
    box.SetState(1, cbChecked);
    box.SetState(3, cbChecked);
    box.SetState(4, cbGrayed);
    EXPECT_EQ(box.CheckedIndex(), -1) << "check-box mode has no checked index";

    box.SetCheckKind(ckRadioButtons);
    EXPECT_EQ(States(box), (std::vector<TCheckBoxState>{cbUnchecked, cbChecked, cbUnchecked,
                                                        cbUnchecked, cbUnchecked}));
    EXPECT_EQ(box.CheckedIndex(), 1);
    changes.clear();

    box.SetState(1, cbUnchecked);
    box.SetChecked(1, false);
    EXPECT_EQ(box.CheckedIndex(), 1);
    EXPECT_EQ(changes.count(), 0);

    box.SetState(2, cbChecked);
    EXPECT_EQ(States(box), (std::vector<TCheckBoxState>{cbUnchecked, cbUnchecked, cbChecked,
                                                        cbUnchecked, cbUnchecked}));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toInt(), 2);

    box.SetCheckedIndex(4);
    EXPECT_EQ(box.CheckedIndex(), 4);
    EXPECT_EQ(box.CheckedCount(), 1);

    box.SetItemEnabled(0, false);
    box.SetCheckedIndex(0);
    EXPECT_EQ(box.CheckedIndex(), 4) << "a disabled line cannot be chosen";
}

// A click chooses a line, and clicking the chosen line again keeps it; each click still emits
// clickCheck, three in all. Plus and Minus leave the choice alone.
TEST_F(CheckListBoxTest, RadioModeClicksChooseALineButNeverClearIt) {
    box.SetCheckKind(ckRadioButtons);
    Click(3);
    EXPECT_EQ(box.CheckedIndex(), 3);
    Click(3);
    EXPECT_EQ(box.CheckedIndex(), 3);
    Click(0);
    EXPECT_EQ(box.CheckedIndex(), 0);
    EXPECT_EQ(box.CheckedCount(), 1);
    EXPECT_EQ(clicks.count(), 3);

    QTest::keyClick(&box, Qt::Key_Plus);
    QTest::keyClick(&box, Qt::Key_Minus);
    EXPECT_EQ(box.CheckedIndex(), 0);
    EXPECT_EQ(box.CheckedCount(), 1);
}

// ---- records and layout ---------------------------------------------------

TEST_F(CheckListBoxTest, MovedLinesCarryTheirRecord) {
    box.SetState(1, cbGrayed);
    box.SetItemEnabled(1, false);
    box.SetUserData(1, 4242);
    box.SetHeader(2, true);
    box.SetUserData(2, 7);

    TMyCheckListBox other;
    other.AddItem(QStringLiteral("Null"));
    // Row 2 is taken first, so row 1 keeps its index. Inserting Drei and then Zwei at row 1 leaves
    // Null, Zwei, Drei.
    other.insertItem(1, box.takeItem(2));
    other.insertItem(1, box.takeItem(1));

    EXPECT_EQ(box.Items(), (QStringList{"Eins", "Vier", "Fünf"}));
    EXPECT_EQ(other.Items(), (QStringList{"Null", "Zwei", "Drei"}));
    EXPECT_EQ(other.State(1), cbGrayed);
    EXPECT_FALSE(other.ItemEnabled(1));
    EXPECT_EQ(other.UserData(1), 4242u);
    EXPECT_TRUE(other.Header(2));
    EXPECT_EQ(other.UserData(2), 7u);
    EXPECT_FALSE(box.Header(1));
}

// SetItemHeight sets only a minimum: a row is never lower than the font's height or the style's
// check-box height, so a value of 1 reveals that floor. Larger values apply to every row, so row 4
// starts four row heights below row 0.
TEST_F(CheckListBoxTest, LineHeightFollowsItemHeightFontAndCheckBox) {
    const auto height = [this](int row) { return box.visualItemRect(box.item(row)).height(); };
    box.SetItemHeight(1);
    const int floor = height(0);
    EXPECT_GE(floor, box.fontMetrics().height()) << "never below the text";
    EXPECT_GE(floor, box.style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, &box))
        << "never below the check box";

    box.SetItemHeight(16);
    EXPECT_EQ(height(0), std::max(floor, 16));

    box.SetItemHeight(floor + 20);
    EXPECT_EQ(height(0), floor + 20);
    EXPECT_EQ(height(4), floor + 20);
    EXPECT_EQ(box.visualItemRect(box.item(4)).top(),
              box.visualItemRect(box.item(0)).top() + 4 * (floor + 20));

    QFont big = box.font();
    // Four times the set item height, so the font and not SetItemHeight has to decide the row
    // height.
    big.setPixelSize(4 * (floor + 20));
    box.setFont(big);
    // Lets any scheduled relayout run before the row heights are read.
    QCoreApplication::processEvents();
    EXPECT_GE(height(0), QFontMetrics(big).height());
    EXPECT_GE(box.LineHeight(), QFontMetrics(big).height());
}

} // namespace
