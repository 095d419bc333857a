/*
 * Tests the main window's address commands (new, edit, duplicate, delete, delete-all-in-category
 * and find) against a fixture book. The fixture pins the clock to one moment so every LastChanged
 * stamp can be compared exactly. It also swaps the commands' edit and find dialog runners for
 * lambdas that fill fields and then accept or cancel. A TScriptedMessages object created before an
 * action supplies the answers to the message boxes that action raises, and records each box for
 * inspection. Each test adds addresses with AddAddress and loads them into tree and list with
 * Open() before triggering actions. It then checks the book, the views, the status panel and the
 * session flags.
 */
#include "dialogs/AEntry.h"
#include "dialogs/FindDlg.h"
#include "model/DateTime.h"
#include "support/BookFixture.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

using namespace vindera;

namespace {

// The one moment the pinned clock returns; stamp checks compare against its conversion through
// QDateTimeToDateTime.
const QDateTime Now(QDate(2026, 12, 13), QTime(10, 30));

// Adds a pinned clock and scripted dialog runners to BookFixture; the three fields record what the
// last edit dialog showed before the test's fill touched it.
class AddressCommandsTest : public BookFixture {
protected:
    AddressCommandsTest() {
        // Pinned in the constructor so stamps made during Open() and every command equal Now; the
        // destructor passes an empty function when the test ends.
        TClock::Set([] { return Now; });
    }
    ~AddressCommandsTest() override { TClock::Set({}); }

    // The edit dialog is shown, filled by the test and confirmed with OK (or cancelled).
    void OnEditDialog(std::function<void(TEntryEditDlg&)> fill, bool ok = true) {
        // The hook replaces the command's modal run: the dialog is shown non-modally, inspected,
        // filled and closed by a button click, and the result that click left on the dialog is
        // returned to the command as if the user had answered.
        Commands().RunEditDialog = [this, fill, ok](TEntryEditDlg& dlg) {
            dlg.show();
            ++editDialogs;
            lastCaption = dlg.windowTitle();
            // Read before fill runs, so it holds the category the command preselected, not the one
            // the test picks afterwards.
            lastCategory = dlg.CatCB->currentText();
            if (fill)
                fill(dlg);
            if (ok)
                dlg.OKBtn->click();
            else
                dlg.CancelBtn->click();
            return dlg.result();
        };
    }
    void OnFindDialog(const QString& term, bool ignoreCase, bool ok = true) {
        // The find dialog is never shown; the hook only sets term and case box and reports
        // Accepted or Rejected, so the fields are set even when the run is cancelled.
        Commands().RunFindDialog = [=](TFindDlg& dlg) {
            dlg.FindEdit->setText(term);
            dlg.CasInsenChkBox->setChecked(ignoreCase);
            return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
    }
    static void ChooseCategory(TEntryEditDlg& dlg, const QString& name) {
        // findText gives -1 for an unknown name, and index -1 leaves the combo with no current
        // item; the tests pass only names the fixture book holds.
        dlg.CatCB->setCurrentIndex(dlg.CatCB->findText(name));
    }

    // Counts hook runs; it stays 0 when a command refuses before it opens the dialog.
    int editDialogs = 0;
    QString lastCaption;
    QString lastCategory;
};

TEST_F(AddressCommandsTest, NewAddressGoesToTheChosenCategoryAndIsSelected) {
    // In the fixture book, category 0 shows as "Privat" and category 1 as "Geschäftlich", as the
    // later checks rely on.
    AddAddress(0, QStringLiteral("Alt"));
    main.show();
    Open();
    // Clears the changed state left by setup, so the flags checked below come from this command
    // alone.
    ResetChanged();
    OnEditDialog([](TEntryEditDlg& dlg) {
        dlg.LastNameEdit->setText(QStringLiteral("Neu"));
        ChooseCategory(dlg, QStringLiteral("Geschäftlich"));
    });
    main.NewEntry->trigger();
    EXPECT_EQ(lastCaption, QStringLiteral("Neue Adresse"));
    EXPECT_EQ(lastCategory, QStringLiteral("Privat")); // the tree's category
    ASSERT_EQ(project.AddressList->Count(), 2);
    // The new record is appended after the existing one, at index 1.
    const TAddressEntry& made = (*project.AddressList)[1];
    EXPECT_EQ(made.LastName, QStringLiteral("Neu"));
    EXPECT_EQ(made.CategoryId, 1);
    // Stamped with the pinned clock, converted to the book's date number.
    EXPECT_EQ(made.LastChanged, QDateTimeToDateTime(Now));
    // The tree follows to the chosen category, where the new address is selected.
    EXPECT_EQ(Tree().SelectedCategory()->CatId, 1);
    EXPECT_EQ(List().SelectedEntry(), &made);
    EXPECT_TRUE(session.Changed());
    EXPECT_TRUE(session.MustRebuildMenue());
    EXPECT_EQ(main.statusPanel(TMain::spChanged)->text(), QStringLiteral("ÄND"));
    // Counts cover the whole book, not only the selected category.
    EXPECT_EQ(Counts(), QStringLiteral("2 Adressen in 2 Kategorien"));
    EXPECT_TRUE(main.DelAllEntriesInCat->isEnabled()); // the category has an address now

    // With the root selected, the first category is offered and the root stays.
    Tree().SelectRoot();
    // Same flow under the root: the dialog offers category 0 and the record keeps it, while the
    // tree does not move.
    OnEditDialog([](TEntryEditDlg& dlg) { dlg.LastNameEdit->setText(QStringLiteral("Dritt")); });
    main.NewEntry->trigger();
    EXPECT_EQ(lastCategory, QStringLiteral("Privat"));
    EXPECT_TRUE(Tree().RootSelected());
    // The root lists all three addresses of both categories.
    EXPECT_EQ(Shown().size(), 3);
    EXPECT_EQ(List().SelectedEntry()->LastName, QStringLiteral("Dritt"));
    EXPECT_EQ(List().SelectedEntry()->CategoryId, 0);

    // Cancelled: nothing.
    ResetChanged();
    // The second argument false makes the hook click Cancel after filling.
    OnEditDialog([](TEntryEditDlg& dlg) { dlg.LastNameEdit->setText(QStringLiteral("X")); }, false);
    main.NewEntry->trigger();
    // Still three: a cancelled dialog adds nothing, even with a name typed in.
    EXPECT_EQ(project.AddressList->Count(), 3);
    EXPECT_FALSE(session.Changed());
}

// With no categories the command shows an information box instead of the edit dialog.
TEST_F(AddressCommandsTest, NewAddressInABookWithoutCategoriesSaysWhy) {
    // Cleared before Open() so the tree and list load a book without categories.
    project.CatList->Clear();
    Open();
    TScriptedMessages messages;
    // One OK answer for the single information box expected.
    messages.AnswerOK();
    OnEditDialog(nullptr);
    main.NewEntry->trigger();
    // Zero runs prove the dialog hook was never reached.
    EXPECT_EQ(editDialogs, 0);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Kind, mkInformation);
    EXPECT_TRUE(project.AddressList->IsEmpty());
}

TEST_F(AddressCommandsTest, ChangeWritesBackIntoTheSameRecord) {
    TAddressEntry& entry = AddAddress(0, QStringLiteral("Muster"), QStringLiteral("Max"));
    // A known stamp and a reserved byte the dialog does not show; they prove the edit writes into
    // this record and keeps fields outside the dialog.
    entry.LastChanged = 100;
    entry.Reserved[5] = 9;
    main.show();
    Open();
    List().SelectEntry(&entry);

    // OK without any change still counts as an edit.
    OnEditDialog(nullptr);
    main.EditEntry->trigger();
    EXPECT_EQ(lastCaption, QStringLiteral("Adresse ändern"));
    // Even an unchanged OK replaces the stamp 100 with the pinned Now.
    EXPECT_EQ(entry.LastChanged, QDateTimeToDateTime(Now));
    EXPECT_EQ(entry.Reserved[5], 9);
    EXPECT_EQ(entry.FirstName, QStringLiteral("Max"));
    EXPECT_TRUE(session.Changed());

    // A new category moves the tree's selection there, with the address selected.
    OnEditDialog([](TEntryEditDlg& dlg) {
        dlg.LastNameEdit->setText(QStringLiteral("Mustermann"));
        ChooseCategory(dlg, QStringLiteral("Geschäftlich"));
    });
    main.EditEntry->trigger();
    // Still one record: the edit changed it in place rather than adding a copy.
    EXPECT_EQ(project.AddressList->Count(), 1);
    EXPECT_EQ(entry.LastName, QStringLiteral("Mustermann"));
    EXPECT_EQ(entry.CategoryId, 1);
    EXPECT_EQ(Tree().SelectedCategory()->CatId, 1);
    // The same object, not an equal copy, ends up selected.
    EXPECT_EQ(List().SelectedEntry(), &entry);

    // Cancelled: the record stays as it was.
    entry.LastChanged = 5;
    ResetChanged();
    OnEditDialog([](TEntryEditDlg& dlg) { dlg.LastNameEdit->setText(QStringLiteral("Nein")); },
                 false);
    main.EditEntry->trigger();
    EXPECT_EQ(entry.LastName, QStringLiteral("Mustermann"));
    EXPECT_EQ(entry.LastChanged, 5);
    EXPECT_FALSE(session.Changed());
    // Counts stay at one address in two categories after the cancel.
    EXPECT_EQ(Counts(), QStringLiteral("1 Adressen in 2 Kategorien"));
}

TEST_F(AddressCommandsTest, ARenamedAddressTakesItsNewPlaceInEveryView) {
    AddAddress(0, QStringLiteral("Berg"));
    TAddressEntry& entry = AddAddress(0, QStringLiteral("Zeta"));
    AddAddress(1, QStringLiteral("Mitte"));
    main.show();
    Open();
    Tree().SelectRoot();
    // Under the root both categories are merged into one name-sorted list.
    EXPECT_EQ(Shown(), (QStringList{"Berg", "Mitte", "Zeta"}));
    Tree().SelectCategory(0); // the order of the book is kept between the two views
    List().SelectEntry(&entry);
    OnEditDialog([](TEntryEditDlg& dlg) { dlg.LastNameEdit->setText(QStringLiteral("Alpha")); });
    // Renames Zeta, the last in category 0, to a name sorting first.
    main.EditEntry->trigger();
    // The category view re-sorts at once, Alpha before Berg.
    EXPECT_EQ(Shown(), (QStringList{"Alpha", "Berg"}));
    Tree().SelectRoot();
    EXPECT_EQ(Shown(), (QStringList{"Alpha", "Berg", "Mitte"}));
    Tree().SelectCategory(1);
    // Category 1 is unaffected by the rename in category 0.
    EXPECT_EQ(Shown(), QStringList{"Mitte"});
}

TEST_F(AddressCommandsTest, AnAddressWithoutCategoryIsOfferedTheFirstAndMovesThere) {
    // Category id 42 does not exist in the fixture book.
    TAddressEntry& entry = AddAddress(42, QStringLiteral("Waise"));
    main.show();
    Open();
    Tree().SelectRoot();
    List().SelectEntry(&entry);
    OnEditDialog(nullptr);
    main.EditEntry->trigger();
    // With its own category unknown, the dialog preselects the first one, and OK writes id 0 back
    // into the record.
    EXPECT_EQ(lastCategory, QStringLiteral("Privat"));
    EXPECT_EQ(entry.CategoryId, 0);
    // Under the root the tree stays put, unlike an edit made with a category selected.
    EXPECT_TRUE(Tree().RootSelected());
    EXPECT_EQ(List().SelectedEntry(), &entry);
}

TEST_F(AddressCommandsTest, DeleteAsksWithTheDisplayName) {
    // The expected texts fit first name, a space and last name joined and trimmed at the ends: ""
    // and "Firma" give "Firma", and " Anna " and "Ohne" give "Anna  Ohne" with the inner double
    // space kept.
    struct Case {
        QString first, last, question;
    } cases[] = {
        {"Max", "Muster", "Möchten Sie die Adresse für \"Max Muster\" wirklich löschen?"},
        {"", "Firma", "Möchten Sie die Adresse für \"Firma\" wirklich löschen?"},
        {" Anna ", "Ohne", "Möchten Sie die Adresse für \"Anna  Ohne\" wirklich löschen?"},
    };
    main.show();
    for (const Case& c : cases)
        AddAddress(0, c.last, c.first);
    // An extra address in the same category, so something is left to select after the last case is
    // deleted.
    AddAddress(0, QStringLiteral("Bleibt"));
    Open();
    for (const Case& c : cases) {
        TAddressEntry* entry = nullptr;
        // Finds the case's record by last name in the book.
        for (TAddressEntry& e : *project.AddressList)
            if (e.LastName == c.last)
                entry = &e;
        ASSERT_NE(entry, nullptr);

        List().SelectEntry(entry);
        {
            TScriptedMessages messages;
            messages.AnswerNo();
            // Answered No: nothing may be deleted, as the next check confirms.
            main.DelEntry->trigger();
            EXPECT_EQ(messages.Last().Text, c.question);
            EXPECT_EQ(messages.Last().Kind, mkConfirmation);
            EXPECT_EQ(messages.Last().Buttons, mbtYesNo);
        }
        EXPECT_TRUE(Shown().contains(c.last));
        const int before = project.AddressList->Count();
        TScriptedMessages messages;
        messages.AnswerYes();
        main.DelEntry->trigger();
        EXPECT_EQ(project.AddressList->Count(), before - 1);
        EXPECT_FALSE(Shown().contains(c.last));
        ASSERT_NE(List().SelectedEntry(), nullptr); // the first of the rest
        // After a delete the first remaining row becomes the selection.
        EXPECT_EQ(List().SelectedEntry(), List().Rows().first());
        EXPECT_EQ(Counts(), QStringLiteral("%1 Adressen in 2 Kategorien").arg(before - 1));
        EXPECT_TRUE(session.Changed());
    }
}

TEST_F(AddressCommandsTest, DuplicateCopiesEverythingAndSelectsTheCopy) {
    TAddressEntry& entry = AddAddress(1, QStringLiteral("Muster"), QStringLiteral("Max"));
    // Unusual values in fields the list does not show, so the copy check covers the whole record
    // and not only its name.
    entry.LastChanged = 1234.5;
    entry.Birthday = 20000;
    entry.Comment = QStringLiteral("a\r\nb");
    entry.Reserved[0] = 1;
    main.show();
    Open();
    // Category 1 is selected so both original and copy appear in the list.
    Tree().SelectCategory(1);
    List().SelectEntry(&entry);
    main.EntryDup->trigger();
    ASSERT_EQ(project.AddressList->Count(), 2);
    // The copy is appended at index 1 as a separate object.
    const TAddressEntry& copy = (*project.AddressList)[1];
    EXPECT_NE(&copy, &entry);
    EXPECT_EQ(copy.LastName, entry.LastName);
    EXPECT_EQ(copy.Comment, entry.Comment);
    EXPECT_EQ(copy.CategoryId, 1);
    EXPECT_EQ(copy.LastChanged, 1234.5); // a copy is no edit
    EXPECT_EQ(copy.Birthday, 20000);
    EXPECT_EQ(copy.Reserved, entry.Reserved);
    // Two identical names are shown side by side.
    EXPECT_EQ(Shown(), (QStringList{"Muster", "Muster"}));
    EXPECT_EQ(List().SelectedEntry(), &copy);
    EXPECT_EQ(Counts(), QStringLiteral("2 Adressen in 2 Kategorien"));
    EXPECT_TRUE(session.Changed());
}

TEST_F(AddressCommandsTest, DeleteAllRemovesExactlyTheCategorysAddresses) {
    AddAddress(0, QStringLiteral("A"));
    AddAddress(1, QStringLiteral("B"));
    // A and C belong to category 0 and B to category 1; the tree starts on category 0.
    AddAddress(0, QStringLiteral("C"));
    main.show();
    Open();
    {
        TScriptedMessages messages;
        messages.AnswerNo();
        main.DelAllEntriesInCat->trigger();
        EXPECT_EQ(messages.Last().Text, QStringLiteral("Möchten Sie wirklich alle Adressen aus der "
                                                       "Kategorie Privat löschen?"));
        EXPECT_EQ(project.AddressList->Count(), 3);
    }
    TScriptedMessages messages;
    messages.AnswerYes();
    main.DelAllEntriesInCat->trigger();
    // Only B of category 1 survives.
    ASSERT_EQ(project.AddressList->Count(), 1);
    EXPECT_EQ((*project.AddressList)[0].LastName, QStringLiteral("B"));
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(Counts(), QStringLiteral("1 Adressen in 2 Kategorien"));
    EXPECT_FALSE(main.DelAllEntriesInCat->isEnabled()); // nothing left to delete
    EXPECT_TRUE(session.Changed());
    EXPECT_TRUE(session.MustRebuildMenue());
}

TEST_F(AddressCommandsTest, SearchFiltersTheWholeBookUnderTheRoot) {
    AddAddress(0, QStringLiteral("Müller"), QStringLiteral("Hans"));
    // The upper-case name matches "müller" only when case is ignored.
    AddAddress(1, QStringLiteral("MÜLLER"), QStringLiteral("Eva"));
    AddAddress(1, QStringLiteral("Schmidt"), QStringLiteral("Jo"));
    main.show();
    Open();
    // Starts on a category to show that a search switches the tree to the root.
    Tree().SelectCategory(0);

    OnFindDialog(QStringLiteral("müller"), true);
    main.FindEntry->trigger();
    EXPECT_TRUE(Tree().RootSelected());
    EXPECT_EQ(Shown(), (QStringList{"Müller", "MÜLLER"}));
    // Counts keep the book totals, not the number of hits.
    EXPECT_EQ(Counts(), QStringLiteral("3 Adressen in 2 Kategorien"));
    EXPECT_FALSE(session.Changed());
    // With the root selected, the per-category commands are off.
    for (QAction* action : {main.CatRename, main.DelCat, main.CatIcon, main.DelAllEntriesInCat})
        EXPECT_FALSE(action->isEnabled());

    // Clicking the root again keeps the filter; another node ends it.
    Tree().SelectRoot();
    // Re-selecting the root keeps the two hits.
    EXPECT_EQ(Shown().size(), 2);
    Tree().SelectCategory(1);
    Tree().SelectRoot();
    // Leaving the root and returning drops the filter: all three again.
    EXPECT_EQ(Shown().size(), 3);

    // Case counts without the box; across the end of the name into the first name.
    OnFindDialog(QStringLiteral("LEREva"), false);
    // "MÜLLER" and "Eva" run together as "MÜLLEREva", which contains "LEREva" case for case;
    // "MüllerHans" has no upper-case "LER", so only one row matches.
    main.FindEntry->trigger();
    EXPECT_EQ(Shown(), QStringList{"MÜLLER"});
}

TEST_F(AddressCommandsTest, SearchWithoutMatchTellsAndShowsAll) {
    AddAddress(0, QStringLiteral("Müller"));
    AddAddress(1, QStringLiteral("Schmidt"));
    main.show();
    Open();
    // A case-sensitive "Mül" matches only Müller.
    OnFindDialog(QStringLiteral("Mül"), false);
    main.FindEntry->trigger();
    ASSERT_EQ(Shown().size(), 1);

    // A failed search after a filter shows the whole book again.
    TScriptedMessages messages;
    messages.AnswerOK();
    // Lower-case "mül", with case counted, matches neither Müller nor Schmidt.
    OnFindDialog(QStringLiteral("mül"), false);
    main.FindEntry->trigger();
    EXPECT_EQ(messages.Last().Text, QStringLiteral("Es konnte kein Eintrag gefunden werden, der "
                                                   "Ihrem Suchbegriff entspricht!"));
    EXPECT_EQ(messages.Last().Kind, mkInformation);
    // The failed search shows both addresses again rather than the earlier single hit.
    EXPECT_EQ(Shown().size(), 2);

    // Cancelled: the tree stays where it was.
    Tree().SelectCategory(1);
    // The third argument false reports the find dialog as cancelled.
    OnFindDialog(QStringLiteral("x"), true, false);
    main.FindEntry->trigger();
    EXPECT_EQ(Tree().SelectedCategory()->CatId, 1);
}

TEST_F(AddressCommandsTest, CommandsWithoutSelectionDoNothing) {
    AddAddress(0, QStringLiteral("Muster"));
    Open();
    // Since no answer is scripted, none of the commands below should raise a message box.
    TScriptedMessages none; // no question may be asked
    OnEditDialog(nullptr);
    // Emptying the list leaves no selected address.
    List().Clear();
    // The handlers are called directly, bypassing whether their actions are enabled.
    Commands().EditEntryClick();
    Commands().DelEntryClick();
    Commands().EntryDupClick();
    EXPECT_EQ(editDialogs, 0);
    EXPECT_EQ(project.AddressList->Count(), 1);
    EXPECT_FALSE(session.Changed());
}

} // namespace
