/*
 * Tests TCatIconDlg, the dialog that picks a category's picture. It lists every picture of the
 * image list, each captioned with the category name, and preselects the picture whose Id it gets.
 * It reports the result through SelectedIndex, Cancelled and result. The fixture opens it
 * window-modal without blocking, so the tests drive the widgets directly, and the helpers turn
 * items into viewport points for synthetic mouse input. The last table runs the static Choose,
 * which blocks. A zero-delay timer finds the dialog as the active modal widget and plays the user;
 * each case states the picture returned, or nullopt.
 */
#include "desktop/ImageList.h"
#include "dialogs/CatIconDlg.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace vindera;

namespace {

const QString Name = QStringLiteral("Freunde");

// Three rounds, so that events posted while earlier ones are handled also get processed.
void Settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Viewport coordinates, which is what the QTest calls on the viewport expect.
QPoint CenterOf(const TCatIconDlg& dlg, int row) {
    return dlg.LV->visualItemRect(dlg.LV->item(row)).center();
}

// True only when the whole item rectangle lies inside the visible viewport.
bool ShownInViewport(const TCatIconDlg& dlg, int row) {
    return dlg.LV->viewport()->rect().contains(dlg.LV->visualItemRect(dlg.LV->item(row)));
}

// A point of the list's viewport that is on no item, or (-1, -1).
QPoint SpotBesideItems(const TCatIconDlg& dlg) {
    // Scans from the bottom-right corner leftward and upward and returns the first point where
    // indexAt finds no item.
    const QRect area = dlg.LV->viewport()->rect();
    for (int y = area.bottom(); y >= area.top(); --y)
        for (int x = area.right(); x >= area.left(); --x)
            if (!dlg.LV->indexAt(QPoint(x, y)).isValid())
                return QPoint(x, y);
    return QPoint(-1, -1);
}

void Press(TCatIconDlg& dlg, QPoint at) {
    QTest::mouseClick(dlg.LV->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// A dialog shown window-modal without blocking, as the caller's exec() would show it.
class CatIconDlgTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }

    // value and Id must be set before open(), because showing fills the list and makes the
    // selection, as the reopen test confirms. open() returns at once, so the test waits until the
    // window is exposed before it queries geometry.
    std::unique_ptr<TCatIconDlg> Open(int id, const QString& name = Name) {
        auto dlg = std::make_unique<TCatIconDlg>();
        dlg->value = name;
        dlg->Id = id;
        dlg->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        Settle();
        return dlg;
    }
};

TEST_F(CatIconDlgTest, Window) {
    auto dlg = Open(ImageIndex::Private);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Symbol für Kategorie festlegen"));
    EXPECT_TRUE(dlg->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(dlg->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(dlg->CancelBtn->text(), QStringLiteral("&Abbrechen"));
    EXPECT_FALSE(dlg->CancelBtn->isDefault());
    EXPECT_EQ(dlg->LV->viewMode(), QListView::IconMode);
    EXPECT_TRUE(dlg->LV->isWrapping());
    EXPECT_FALSE(dlg->LV->wordWrap());

    // The list follows every side of the window; the button stays in the bottom right corner.
    const QRect list = dlg->LV->geometry();
    const QRect button = dlg->CancelBtn->geometry();
    const QSize before = dlg->size();
    // The list grows by exactly 300x200 and the button moves by exactly that amount: the list is
    // anchored on all sides, the button to the right and bottom.
    dlg->resize(before + QSize(300, 200));
    Settle();
    EXPECT_EQ(dlg->LV->geometry(), list.adjusted(0, 0, 300, 200));
    EXPECT_EQ(dlg->CancelBtn->geometry(), button.translated(300, 200));
    EXPECT_GT(button.top(), list.bottom());
}

TEST_F(CatIconDlgTest, ShowsEveryPictureWithTheCategoryName) {
    auto dlg = Open(ImageIndex::Private);
    // One item per picture of the image list.
    ASSERT_EQ(dlg->LV->count(), TImageList::Count);
    for (int row = 0; row < dlg->LV->count(); ++row) {
        SCOPED_TRACE(row);
        const QListWidgetItem* item = dlg->LV->item(row);
        EXPECT_EQ(item->text(), Name);
        // Equal cache keys mean each item carries the icon the image list returns for that row.
        EXPECT_EQ(item->icon().cacheKey(), TVImageList().Icon(row).cacheKey());
    }
    // All items are alike in size and laid out in rows, several per row.
    const QRect first = dlg->LV->visualItemRect(dlg->LV->item(0));
    const QRect second = dlg->LV->visualItemRect(dlg->LV->item(1));
    // Same size, same top and the second to the right: icon mode with wrapping puts several items
    // in a row.
    EXPECT_EQ(first.size(), second.size());
    EXPECT_EQ(first.top(), second.top());
    EXPECT_GT(second.left(), first.right());
}

// Cancelling and then reopening with a new name and Id clears Cancelled, replaces every caption
// and moves the selection to 7.
TEST_F(CatIconDlgTest, ShowingAgainStartsAfresh) {
    auto dlg = Open(5);
    dlg->CancelBtn->click();
    EXPECT_TRUE(dlg->Cancelled());
    dlg->value = QStringLiteral("Arbeit");
    dlg->Id = 7;
    dlg->open();
    Settle();
    EXPECT_FALSE(dlg->Cancelled());
    ASSERT_EQ(dlg->LV->count(), TImageList::Count);
    EXPECT_EQ(dlg->LV->item(0)->text(), QStringLiteral("Arbeit"));
    EXPECT_EQ(dlg->SelectedIndex(), 7);
}

TEST_F(CatIconDlgTest, LongNamesAreCutShortNotWrapped) {
    auto shortName = Open(0, QStringLiteral("A"));
    // A caption of 80 Ws keeps the one-line height and stays under 160 px, narrower than its full
    // text, so it is cut short and not wrapped.
    auto longName = Open(0, QString(80, QLatin1Char('W')));
    const QRect small = shortName->LV->visualItemRect(shortName->LV->item(0));
    const QRect large = longName->LV->visualItemRect(longName->LV->item(0));
    EXPECT_EQ(large.height(), small.height());
    EXPECT_LT(large.width(), 160);
    EXPECT_LT(large.width(), longName->LV->fontMetrics().horizontalAdvance(longName->value));
}

// The current picture is selected, focused and in view, wherever it is in the list.
struct ShownCase {
    int id;
    // The expected SelectedIndex.
    int selected; // -1: none
};

void PrintTo(const ShownCase& c, std::ostream* os) {
    *os << "Id " << c.id;
}

class CatIconDlgShownTest : public CatIconDlgTest,
                            public ::testing::WithParamInterface<ShownCase> {};

TEST_P(CatIconDlgShownTest, CurrentPictureSelectedFocusedAndInView) {
    const ShownCase c = GetParam();
    auto dlg = Open(c.id);
    EXPECT_EQ(dlg->SelectedIndex(), c.selected);
    // The list gets focus even when nothing is selected.
    EXPECT_EQ(dlg->focusWidget(), dlg->LV);
    if (c.selected < 0) {
        EXPECT_TRUE(dlg->LV->selectedItems().isEmpty());
        return;
    }
    EXPECT_EQ(dlg->LV->currentRow(), c.selected);
    EXPECT_TRUE(ShownInViewport(*dlg, c.selected));
}

// The cases cover the first, a middle, a late and the last selectable Id, 227; Ids -1 and 228
// leave nothing selected.
INSTANTIATE_TEST_SUITE_P(Ids, CatIconDlgShownTest,
                         ::testing::Values(ShownCase{0, 0}, ShownCase{ImageIndex::Private, 29},
                                           ShownCase{ImageIndex::Sms, 221}, ShownCase{227, 227},
                                           ShownCase{-1, -1}, ShownCase{228, -1}));

TEST_F(CatIconDlgTest, TheListScrollsToALatePicture) {
    // Id 227 forces the list to scroll down, which pushes item 0 out of view.
    auto dlg = Open(227);
    // Only when the list needs scrolling at all does this prove anything.
    ASSERT_GT(dlg->LV->verticalScrollBar()->maximum(), 0);
    EXPECT_GT(dlg->LV->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(ShownInViewport(*dlg, 0));
}

TEST_F(CatIconDlgTest, PressOnAnItemPicksIt) {
    auto dlg = Open(ImageIndex::Private);
    // A single left click on an item accepts and closes the dialog; no double click is needed.
    Press(*dlg, CenterOf(*dlg, 3));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_FALSE(dlg->Cancelled());
    EXPECT_EQ(dlg->SelectedIndex(), 3);
}

TEST_F(CatIconDlgTest, PressBesideTheItemsDoesNothing) {
    auto dlg = Open(ImageIndex::Private);
    // Neither a click nor a double click on free space changes the preset selection or closes the
    // dialog.
    const QPoint spot = SpotBesideItems(*dlg);
    ASSERT_NE(spot, QPoint(-1, -1));
    Press(*dlg, spot);
    QTest::mouseDClick(dlg->LV->viewport(), Qt::LeftButton, Qt::NoModifier, spot);
    Settle();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->SelectedIndex(), ImageIndex::Private);
    // A press with another button, even on an item, does not pick it either.
    QTest::mouseClick(dlg->LV->viewport(), Qt::RightButton, Qt::NoModifier, CenterOf(*dlg, 2));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->SelectedIndex(), ImageIndex::Private);
}

TEST_F(CatIconDlgTest, HotTrackingShowsAHandAndUnderlinesTheCaption) {
    auto dlg = Open(0);
    QWidget* viewport = dlg->LV->viewport();
    // HotIndex stays -1 until the mouse is over an item.
    EXPECT_EQ(dlg->HotIndex(), -1);

    QTest::mouseMove(viewport, CenterOf(*dlg, 10));
    Settle();
    EXPECT_EQ(dlg->HotIndex(), 10);
    // Over an item the viewport sets its own pointing-hand cursor; on free space the attribute is
    // cleared again.
    EXPECT_TRUE(viewport->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(viewport->cursor().shape(), Qt::PointingHandCursor);

    // The same item in the same state drawn while hot and while not: only the underline
    // tells them apart.
    const auto render = [&](int row) {
        QStyleOptionViewItem option;
        option.initFrom(dlg->LV);
        option.state = QStyle::State_Enabled;
        option.decorationPosition = QStyleOptionViewItem::Top;
        option.decorationAlignment = Qt::AlignCenter;
        option.displayAlignment = Qt::AlignHCenter | Qt::AlignBottom;
        option.decorationSize = QSize(16, 16);
        // Item 10 is drawn into a white image through the delegate with the same fixed option both
        // times, so selection, focus and hover state bits do not differ. Only HotIndex, 10 and
        // then 11, changes between the two renders.
        option.rect = QRect(QPoint(0, 0), dlg->LV->visualItemRect(dlg->LV->item(row)).size());
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        dlg->LV->itemDelegate()->paint(&painter, option, dlg->LV->model()->index(row, 0));
        return image;
    };
    const QImage hot = render(10);
    QTest::mouseMove(viewport, CenterOf(*dlg, 11));
    Settle();
    EXPECT_EQ(dlg->HotIndex(), 11);
    const QImage cold = render(10);
    EXPECT_NE(hot, cold) << "the hot item's caption is not underlined";

    const QPoint spot = SpotBesideItems(*dlg);
    QTest::mouseMove(viewport, spot);
    Settle();
    EXPECT_EQ(dlg->HotIndex(), -1);
    EXPECT_FALSE(viewport->testAttribute(Qt::WA_SetCursor));
}

TEST_F(CatIconDlgTest, ArrowKeysMoveTheSelection) {
    auto dlg = Open(ImageIndex::Private);
    // Starting from 29, Right gives 30 and two Lefts give 28. Down then moves to the next row in
    // the same column, as the equal left edges show.
    QTest::keyClick(dlg->LV, Qt::Key_Right);
    EXPECT_EQ(dlg->SelectedIndex(), 30);
    QTest::keyClick(dlg->LV, Qt::Key_Left);
    QTest::keyClick(dlg->LV, Qt::Key_Left);
    EXPECT_EQ(dlg->SelectedIndex(), 28);
    QTest::keyClick(dlg->LV, Qt::Key_Down);
    const int below = dlg->SelectedIndex();
    EXPECT_GT(below, 29);
    EXPECT_EQ(dlg->LV->visualItemRect(dlg->LV->item(below)).left(),
              dlg->LV->visualItemRect(dlg->LV->item(28)).left());
    EXPECT_TRUE(dlg->isVisible());
}

// Choose() runs the dialog modally; each case plays the user and says what gets applied.
struct CloseCase {
    const char* name;
    int id;
    std::function<void(TCatIconDlg&)> act;
    // nullopt means Choose applies nothing.
    std::optional<int> applied;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class CatIconDlgChooseTest : public CatIconDlgTest,
                             public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CatIconDlgChooseTest, AppliesOrNot) {
    const CloseCase& c = GetParam();
    bool played = false;
    // Choose runs its own event loop, so the user's actions come from a zero timer that fires
    // inside it. played proves that the timer ran at all.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TCatIconDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        Settle();
        c.act(*dlg);
        played = true;
        // If the action left the dialog open, Cancel is clicked so that Choose returns and the
        // test cannot hang.
        if (dlg->isVisible()) {
            ADD_FAILURE() << "the dialog is still open";
            dlg->CancelBtn->click();
        }
    });
    const std::optional<int> applied = TCatIconDlg::Choose(nullptr, Name, c.id);
    EXPECT_TRUE(played);
    EXPECT_EQ(applied, c.applied);
}

void Key(TCatIconDlg& dlg, Qt::Key key) {
    // Keys go to whatever has focus, so Escape and Enter take the normal routing, with the list as
    // fallback.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dlg.LV, key);
}

// Closing by the window's close button applies the current selection (58, or 57 after Left), and
// applies nothing when nothing was selected. A click beside the items changes nothing before
// closing. Return and Enter accept the current item. Cancel and Escape apply nothing, even after
// an arrow key moved the selection.
INSTANTIATE_TEST_SUITE_P(
    Ways, CatIconDlgChooseTest,
    ::testing::Values(
        CloseCase{"PressOnItem", 29, [](TCatIconDlg& d) { Press(d, CenterOf(d, 40)); }, 40},
        CloseCase{"PressOnCurrentItem", 29, [](TCatIconDlg& d) { Press(d, CenterOf(d, 29)); }, 29},
        CloseCase{"PressBesideThenCloseButton", 29,
                  [](TCatIconDlg& d) {
                      Press(d, SpotBesideItems(d));
                      d.close();
                  },
                  29},
        CloseCase{"EnterOnCurrentItem", 29, [](TCatIconDlg& d) { Key(d, Qt::Key_Return); }, 29},
        CloseCase{"ArrowThenEnter", 29,
                  [](TCatIconDlg& d) {
                      Key(d, Qt::Key_Right);
                      Key(d, Qt::Key_Enter);
                  },
                  30},
        CloseCase{"CloseButton", 58, [](TCatIconDlg& d) { d.close(); }, 58},
        CloseCase{"ArrowThenCloseButton", 58,
                  [](TCatIconDlg& d) {
                      Key(d, Qt::Key_Left);
                      d.close();
                  },
                  57},
        CloseCase{"CloseButtonWithNothingSelected", -1, [](TCatIconDlg& d) { d.close(); },
                  std::nullopt},
        CloseCase{"Abbrechen", 29, [](TCatIconDlg& d) { d.CancelBtn->click(); }, std::nullopt},
        CloseCase{"AbbrechenAfterArrow", 29,
                  [](TCatIconDlg& d) {
                      Key(d, Qt::Key_Right);
                      QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
                  },
                  std::nullopt},
        CloseCase{"Escape", 29, [](TCatIconDlg& d) { Key(d, Qt::Key_Escape); }, std::nullopt},
        CloseCase{"EscapeAfterArrow", 29,
                  [](TCatIconDlg& d) {
                      Key(d, Qt::Key_Right);
                      Key(d, Qt::Key_Escape);
                  },
                  std::nullopt}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

} // namespace
