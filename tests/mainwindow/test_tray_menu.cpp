/*
 * Checks the tray menu built from an open book. Rebuild takes the project and the category tree,
 * plus an optional address order, and makes one submenu per category that has addresses, above a
 * divider and the menu's fixed items. Submenus stay empty until shown: aboutToShow or
 * FillCategoryMenu fills them from the addresses taken at the last Rebuild, so later changes to
 * the book appear only after another Rebuild. The side bar caption, the font, whether address
 * items are enabled or visible, and the Chosen callback are set from outside.
 */
#include "mainwindow/TrayMenu.h"

#include "support/BookFixture.h"

#include <QAction>
#include <QMenu>

using namespace vindera;

namespace {

class TrayMenuTest : public BookFixture {
protected:
    // Opens the book first so that Tree() gives the categories of the fixture's current book.
    void Rebuild() {
        Open();
        menu.Rebuild(project, Tree().Categories());
    }
    QStringList Titles() const {
        QStringList titles;
        for (QMenu* sub : menu.CategoryMenus())
            titles << sub->title();
        return titles;
    }
    // Fills the submenu by calling FillCategoryMenu directly, without opening it. value() returns
    // null for a missing index, so a category with no submenu yields an empty list.
    QStringList Items(int category) {
        QMenu* sub = menu.CategoryMenus().value(category);
        if (!sub)
            return {};
        menu.FillCategoryMenu(sub);
        QStringList items;
        for (const QAction* action : sub->actions())
            items << action->text();
        return items;
    }
    // The menu's own items below the addresses, as they stand.
    QStringList Fixed() const {
        // Submenu entries are skipped. A separator is listed as "---" when visible and "(---)"
        // when hidden, so the list shows whether the divider is in use.
        QStringList items;
        for (const QAction* action : menu.Menu()->actions()) {
            if (action->menu())
                continue;
            if (action->isSeparator())
                items << (action->isVisible() ? QStringLiteral("---") : QStringLiteral("(---)"));
            else
                items << action->text();
        }
        return items;
    }

    TTrayMenu menu;
};

// With no submenus the divider above the fixed items is hidden and the caption is the short name.
TEST_F(TrayMenuTest, EmptyBookHasNoAddressesNorDivider) {
    Rebuild();
    EXPECT_TRUE(menu.CategoryMenus().isEmpty());
    EXPECT_EQ(menu.Menu()->SideBarCaption(), QStringLiteral("Vdx"));
    EXPECT_EQ(Fixed(), (QStringList{"(---)", "&Anzeigen", "M&inimieren", "&Geburtstage...", "---",
                                    "Zugriff jetzt &sperren", "&Beenden"}));
}

// A single submenu makes the divider visible but keeps the short caption.
TEST_F(TrayMenuTest, OneAddressStillReadsVdx) {
    AddAddress(1, QStringLiteral("Muster"), QStringLiteral("Erika"));
    Rebuild();
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("Geschäftlich")});
    EXPECT_EQ(Items(0), QStringList{QStringLiteral("Erika Muster")});
    EXPECT_EQ(menu.Menu()->SideBarCaption(), QStringLiteral("Vdx"));
    EXPECT_EQ(Fixed().first(), QStringLiteral("---"));
    // The submenu sits above the divider.
    EXPECT_EQ(menu.Menu()->actions().first(), menu.CategoryMenus().first()->menuAction());
}

// Categories without addresses are skipped, including the default one that gets none here. Titles
// follow tree order. With two submenus the caption becomes the longer name, where zero or one gave
// the short one.
TEST_F(TrayMenuTest, CategoriesInTreeOrderEmptyOnesSkipped) {
    AddCategory(7, QStringLiteral("Verein"), 21);
    AddCategory(8, QStringLiteral("Leer"));
    AddAddress(7, QStringLiteral("Vogel"));
    AddAddress(0, QStringLiteral("Adler"));
    Rebuild();
    QStringList treeOrder;
    for (const TCatEntry* cat : Tree().Categories())
        treeOrder << cat->CatName;
    treeOrder.removeAll(QStringLiteral("Leer"));
    treeOrder.removeAll(QStringLiteral("Geschäftlich"));
    EXPECT_EQ(Titles(), treeOrder);
    EXPECT_EQ(Titles().size(), 2);
    EXPECT_EQ(menu.Menu()->SideBarCaption(), QStringLiteral("Vindera"));
    // Submenus carry their category's picture.
    for (QMenu* sub : menu.CategoryMenus())
        EXPECT_FALSE(sub->icon().isNull());
}

TEST_F(TrayMenuTest, TakesTheMainMenusFontWithTheSideBarSizedFromIt) {
    AddAddress(0, QStringLiteral("Adler"));
    Rebuild();
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSize(17); // 17 div 8 = 2: a caption of 24 points
    menu.SetMenuFont(font);
    EXPECT_EQ(menu.Menu()->font().family(), font.family());
    EXPECT_EQ(menu.Menu()->font().pointSize(), 17);
    EXPECT_EQ(menu.CategoryMenus().first()->font().pointSize(), 17);
    // The side bar width is also set as the menu's left margin, so items start to the right of the
    // bar.
    EXPECT_EQ(menu.Menu()->SideBarWidthNow(), 21);
    EXPECT_EQ(menu.Menu()->contentsMargins().left(), 21);
}

// Sorting is by last name, with Ä sorted as A, so "Ärger" comes before "Mahler", and an empty last
// name sorts first. The first name "  Gustav " loses its leading spaces, but its trailing space
// stays next to the joining space, giving two spaces before the last name.
TEST_F(TrayMenuTest, AddressesSortedByLastNameWithUmlauts) {
    AddAddress(0, QStringLiteral("Zander"), QStringLiteral("Zoe"));
    AddAddress(0, QStringLiteral("Müller"), QStringLiteral("Max"));
    AddAddress(0, QStringLiteral("Muster"), QStringLiteral("Erika"));
    AddAddress(0, QStringLiteral("Ärger"), QStringLiteral("Anna"));
    AddAddress(0, QStringLiteral("Mahler"), QStringLiteral("  Gustav "));
    AddAddress(0, QStringLiteral(""), QStringLiteral("Nurvorname"));
    Rebuild();
    EXPECT_EQ(Items(0), (QStringList{"Nurvorname", "Anna Ärger", "Gustav  Mahler", "Max Müller",
                                     "Erika Muster", "Zoe Zander"}));
    // The book itself keeps its order.
    EXPECT_EQ((*project.AddressList)[0].LastName, QStringLiteral("Zander"));
}

// The session hands over the list's order of the whole book; the menu keeps it per category.
TEST_F(TrayMenuTest, TakesAnOrderGivenInsteadOfSorting) {
    AddAddress(0, QStringLiteral("Zander"), QStringLiteral("Zoe"));
    AddAddress(1, QStringLiteral("Becker"), QStringLiteral("Ben"));
    AddAddress(0, QStringLiteral("Ärger"), QStringLiteral("Anna"));
    AddAddress(0, QStringLiteral("Muster"), QStringLiteral("Erika"));
    Open();
    QVector<TAddressEntry*> given;
    for (TAddressEntry& entry : *project.AddressList)
        given.prepend(&entry); // backwards, which no sort would give
    menu.Rebuild(project, Tree().Categories(), &given);
    EXPECT_EQ(Items(0), (QStringList{"Erika Muster", "Anna Ärger", "Zoe Zander"}));
    EXPECT_EQ(Items(1), QStringList{"Ben Becker"});
    menu.Rebuild(project, Tree().Categories());
    EXPECT_EQ(Items(0), (QStringList{"Anna Ärger", "Erika Muster", "Zoe Zander"}));
}

// Each "&" is doubled. Tab and newline become single spaces, and the first name comes before the
// last.
TEST_F(TrayMenuTest, NamesShowLiterally) {
    AddAddress(0, QStringLiteral("Müller & Söhne"), QStringLiteral("Hans"));
    AddAddress(0, QStringLiteral("Tab\tName"), QStringLiteral("Zeile\nzwei"));
    AddCategory(9, QStringLiteral("Rock & Roll"));
    AddAddress(9, QStringLiteral("Presley"));
    Rebuild();
    const QStringList items = Items(0);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0], QStringLiteral("Hans Müller && Söhne"));
    EXPECT_EQ(items[1], QStringLiteral("Zeile zwei Tab Name"));
    EXPECT_TRUE(Titles().contains(QStringLiteral("Rock && Roll")));
    // "&&" is how a menu shows one "&": no mnemonic is taken from a name.
    EXPECT_EQ(QKeySequence::mnemonic(items[0]), QKeySequence());
}

// Opening the submenu twice still gives one item, so a fill replaces the items rather than adding
// to them.
TEST_F(TrayMenuTest, SubmenusFillWhenTheyOpenAndRebuildOnlyWhenAsked) {
    AddAddress(0, QStringLiteral("Muster"));
    Rebuild();
    QMenu* privat = menu.CategoryMenus().value(0);
    ASSERT_NE(privat, nullptr);
    EXPECT_TRUE(privat->actions().isEmpty());
    emit privat->aboutToShow();
    EXPECT_EQ(privat->actions().size(), 1);
    emit privat->aboutToShow();
    EXPECT_EQ(privat->actions().size(), 1);

    // The second address is added after Rebuild, so filling again still shows only the first one
    // until Rebuild is called.
    AddAddress(0, QStringLiteral("Adler"));
    EXPECT_EQ(Items(0), QStringList{QStringLiteral("Muster")});
    menu.Rebuild(project, Tree().Categories());
    EXPECT_EQ(Items(0), (QStringList{"Adler", "Muster"}));
}

// Address items start disabled. After SetAddressesEnabled(true), triggering an item passes its
// address to Chosen. SetAddressesVisible(false) hides both the submenus and the divider.
TEST_F(TrayMenuTest, ChosenAddressAndFont) {
    TAddressEntry& erika = AddAddress(0, QStringLiteral("Muster"), QStringLiteral("Erika"));
    Rebuild();
    Items(0);
    QAction* item = menu.CategoryMenus().first()->actions().first();
    EXPECT_FALSE(item->isEnabled()); // nothing to show it in yet
    TAddressEntry* chosen = nullptr;
    menu.Chosen = [&](TAddressEntry& entry) { chosen = &entry; };
    menu.SetAddressesEnabled(true);
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(chosen, &erika);

    QFont font(QStringLiteral("DejaVu Serif"), 13);
    menu.SetMenuFont(font);
    EXPECT_EQ(menu.Menu()->font(), font);
    EXPECT_EQ(menu.CategoryMenus().first()->font(), font);

    menu.SetAddressesVisible(false);
    EXPECT_FALSE(menu.CategoryMenus().first()->menuAction()->isVisible());
    EXPECT_EQ(Fixed().first(), QStringLiteral("(---)"));
}

} // namespace
