/*
 * Tests of the book model. The first tests cover category id allocation and case-sensitive lookup
 * by name. The record lists must keep each record at one address through growth, Move, Sort, list
 * moves and Splice, and the next Add reuses the room a removed record left. Constructions and
 * destructions are counted to show each record is destroyed exactly once. The last tests cover
 * zero-filled new records, reserved bytes compared by value, and the two states set by
 * SetNewBookDefaults and ResetProjectOptions.
 */
#include "model/TypeDef.h"

#include <gtest/gtest.h>

#include <utility>

using namespace vindera;

namespace {

// Builds a category list in the given order and names each category "K<id>", so a lookup by name
// can be checked against the id it must report.
TCatList CategoriesWithIds(std::initializer_list<int> ids) {
    TCatList list;
    for (int id : ids) {
        TCatEntry& c = list.Add();
        c.CatId = id;
        c.CatName = QStringLiteral("K%1").arg(id);
    }
    return list;
}

TEST(Model, NextFreeCatIdIsTheSmallestUnusedIdFromOne) {
    struct Case {
        std::initializer_list<int> ids;
        int next;
    };
    // The result is the smallest id from 1 upwards that no category uses, whatever the order; 0
    // and negative ids never take a place, so {-1, 0} gives 1 and {0, 1} gives 2.
    const Case cases[] = {
        {{}, 1}, {{1, 2, 4}, 3}, {{0, 1}, 2}, {{2, 3}, 1}, {{4, 3, 2, 1}, 5}, {{-1, 0}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextFreeCatId(CategoriesWithIds(c.ids)), c.next);

    // Ids 0, 1, 2 give 3; once the category with id 2 is removed, 2 is the smallest free id again.
    TCatList list = CategoriesWithIds({0, 1, 2});
    list.Remove(&list[2]);
    EXPECT_EQ(NextFreeCatId(list), 2); // a freed id is given again
}

TEST(Model, CategoryExistsMatchesTheExactNameFirst) {
    TCatList list = CategoriesWithIds({3, 4});
    // The second "K3" has the zero-filled id 0, so getting 3 back shows the first match in list
    // order wins.
    list.Add().CatName = QStringLiteral("K3"); // a second "K3" with id 0
    // Starts at 99 so the test sees the out parameter overwritten both on a hit (3) and on a miss
    // (-1, for the lowercase "k3").
    std::int32_t id = 99;
    EXPECT_TRUE(CategoryExists(list, QStringLiteral("K3"), id));
    EXPECT_EQ(id, 3);
    EXPECT_FALSE(CategoryExists(list, QStringLiteral("k3"), id));
    EXPECT_EQ(id, -1);
}

TEST(Model, RecordsKeepTheirAddressWhileInTheList) {
    TAddressList list;
    TAddressEntry* first = &list.Add();
    first->LastName = QStringLiteral("Erster");
    // A thousand more records must not move the first one, as a contiguous vector's reallocation
    // would.
    for (int i = 0; i < 1000; ++i)
        list.Add();
    EXPECT_EQ(&list[0], first);
    // Move changes only the position: the same address is now found at index 500.
    list.Move(0, 500);
    EXPECT_EQ(&list[500], first);
    // Descending by LastName; "Erster" is the only non-empty name and compares greater than every
    // empty one, so it comes first.
    list.Sort(
        [](const TAddressEntry& a, const TAddressEntry& b) { return a.LastName > b.LastName; });
    EXPECT_EQ(&list[0], first);
    EXPECT_EQ(list.IndexOf(first), 0);
    // The second Remove of the same pointer finds nothing and returns false; 1001 added minus one
    // removed leaves 1000.
    EXPECT_TRUE(list.Remove(first));
    EXPECT_FALSE(list.Remove(first));
    EXPECT_EQ(list.Count(), 1000);
}

// Counts the records alive, to see that a list destroys each one exactly once.
struct TCounted {
    // Both constructors increment and the destructor decrements, so a record leaked or destroyed
    // twice shows up as a wrong count.
    static inline int Alive = 0;
    QString Text = QStringLiteral("Text");
    TCounted() { ++Alive; }
    TCounted(const TCounted& other) : Text(other.Text) { ++Alive; }
    ~TCounted() { --Alive; }
};

TEST(Model, RecordsAreDestroyedOnceAndTheirRoomIsTakenAgain) {
    {
        TRecordList<TCounted> list;
        std::vector<TCounted*> added;
        // added keeps every address, to compare with list positions after removals and moves.
        for (int i = 0; i < 5000; ++i) // over several blocks
            added.push_back(&list.Add());
        EXPECT_EQ(TCounted::Alive, 5000);
        EXPECT_EQ(&list[4999], added.back());

        TCounted* const removed = added[10];
        EXPECT_TRUE(list.Remove(removed));
        EXPECT_EQ(TCounted::Alive, 4999);
        // The next record goes where the removed one was, and starts out whole.
        TCounted& next = list.Add();
        // The removed record's room is taken by the very next Add, and Text still holding its
        // default value shows a fresh record was built there.
        EXPECT_EQ(&next, removed);
        EXPECT_EQ(next.Text, QStringLiteral("Text"));

        // RemoveIf calls the predicate once per record in list order; ++seen % 2 == 0 drops the
        // 2nd, 4th, ... record, so 2500 of 5000 go and positions 0, 2, 4, ... remain, which puts
        // added[2] at index 1.
        int seen = 0;
        EXPECT_EQ(list.RemoveIf([&seen](const TCounted&) { return ++seen % 2 == 0; }), 2500);
        EXPECT_EQ(TCounted::Alive, 2500);
        EXPECT_EQ(list.Count(), 2500);
        EXPECT_EQ(&list[0], added[0]); // the survivors keep their order and address
        EXPECT_EQ(&list[1], added[2]);

        // A list moved keeps its records where they are.
        TRecordList<TCounted> moved(std::move(list));
        // The moved-from list must be empty afterwards and able to take the records back by move
        // assignment.
        EXPECT_EQ(&moved[0], added[0]);
        EXPECT_TRUE(list.IsEmpty());
        list = std::move(moved);
        EXPECT_EQ(&list[1], added[2]);
        EXPECT_EQ(TCounted::Alive, 2500);

        // Clear destroys all 2500 records while the list itself stays usable.
        list.Clear();
        EXPECT_EQ(TCounted::Alive, 0);
        for (int i = 0; i < 3; ++i)
            list.Add(TCounted());
        EXPECT_EQ(TCounted::Alive, 3);

        // Spliced records join the end with their address; the other list starts afresh.
        TRecordList<TCounted> other;
        std::vector<TCounted*> others;
        for (int i = 0; i < 40; ++i)
            others.push_back(&other.Add());
        // other keeps 39 records after this removal, so splicing gives 3 + 39 = 42, with others[0]
        // at index 3 and others[39] last.
        other.Remove(others[5]);
        list.Splice(std::move(other));
        EXPECT_TRUE(other.IsEmpty());
        ASSERT_EQ(list.Count(), 42);
        EXPECT_EQ(&list[3], others[0]);
        EXPECT_EQ(&list[41], others[39]);
        EXPECT_EQ(TCounted::Alive, 42);
        other.Add();
        list.Add(); // into room the spliced list had left
        EXPECT_EQ(TCounted::Alive, 44);
    }
    // Leaving the scope destroys both lists and every remaining record, bringing the count back to
    // zero.
    EXPECT_EQ(TCounted::Alive, 0);
}

TEST(Model, NewRecordsAreZeroFilledAndCopiesAreWhole) {
    TAddressList list;
    // A record from Add starts with zero numbers and all-zero reserved bytes.
    TAddressEntry& a = list.Add();
    EXPECT_EQ(a.CategoryId, 0);
    EXPECT_EQ(a.Birthday, 0.0);
    EXPECT_EQ(a.Reserved, TReserved{});
    a.LastName = QStringLiteral("Quelle");
    a.LastChanged = 44000.5;
    // Add(a) copies a into new room, so the copy has its own address but equal fields.
    TAddressEntry& copy = list.Add(a);
    EXPECT_NE(&copy, &a);
    EXPECT_EQ(copy.LastName, a.LastName);
    EXPECT_EQ(copy.LastChanged, 44000.5);
}

// Reserved bytes are kept as read: copies are independent, and zero bytes, however they
// came, compare equal to no bytes at all.
TEST(Model, ReservedBytesKeepTheirValueThroughCopies) {
    TAddressEntry a;
    a.Reserved[47] = 0x99;
    TAddressEntry copy = a;
    copy.Reserved[47] = 0x01;
    EXPECT_EQ(a.Reserved[47], 0x99);
    // std::as_const selects the read-only access, unlike the writing access used on the line
    // above.
    EXPECT_EQ(std::as_const(copy).Reserved[47], 0x01);
    // Assignment copies the reserved bytes too, so a and copy compare equal again.
    copy = a;
    EXPECT_EQ(copy.Reserved, a.Reserved);

    TReserved bytes{};
    bytes[0] = 7;
    a.Reserved = bytes;
    // Converting back to TReserved gives the plain bytes: 7 at index 0 and zero everywhere else.
    EXPECT_EQ(TReserved(a.Reserved), bytes);
    EXPECT_EQ(std::as_const(a).Reserved[47], 0);
    // All-zero bytes assigned explicitly must compare equal to a default record's bytes that were
    // never set.
    a.Reserved = TReserved{};
    EXPECT_EQ(a.Reserved, TReserved{});
    EXPECT_EQ(a.Reserved, TAddressEntry().Reserved);
    copy.Reserved = TReserved{};
    copy.Reserved[3] = 0; // room taken for bytes that stay zero
    EXPECT_EQ(copy.Reserved, TAddressEntry().Reserved);
    EXPECT_NE(copy.Reserved, bytes);
}

TEST(Model, NewBookAndResetStates) {
    TProjectOptions p;
    // A new book is open, with report style, 18 detail columns of width 50 and the two categories
    // with ids 0 and 1; id 1 being taken makes the next free id 2.
    SetNewBookDefaults(p);
    ASSERT_TRUE(p.IsOpen());
    EXPECT_EQ(p.FileOptions.ListViewStyle, lvsReport);
    ASSERT_EQ(p.FileOptions.ListDetailsOptions.size(), 18);
    EXPECT_EQ(p.FileOptions.ListDetailsOptions.first(), ldoLastName);
    EXPECT_EQ(p.FileOptions.ListDetailsOptions.last(), ldoKtoInhaber);
    EXPECT_EQ(p.FileOptions.ListDetailsWidths, TIntegerArray(18, 50));
    ASSERT_EQ(p.CatList->Count(), 2);
    EXPECT_EQ((*p.CatList)[0].CatName, QStringLiteral("Privat"));
    EXPECT_EQ((*p.CatList)[0].CatId, 0);
    EXPECT_EQ((*p.CatList)[0].ImageIndex, 29);
    EXPECT_EQ((*p.CatList)[1].CatName, QStringLiteral("Geschäftlich"));
    EXPECT_EQ((*p.CatList)[1].CatId, 1);
    EXPECT_EQ((*p.CatList)[1].ImageIndex, 58);
    EXPECT_EQ(NextFreeCatId(*p.CatList), 2);
    EXPECT_TRUE(p.AddressList->IsEmpty());

    p.UserName = QStringLiteral("erika");
    p.Password = QStringLiteral("pw");
    // Reset drops both lists to null, clears the credentials and leaves a small-icon style with no
    // detail columns, which differs from the new-book defaults.
    ResetProjectOptions(p);
    EXPECT_FALSE(p.AddressList || p.CatList);
    EXPECT_TRUE(p.UserName.isEmpty() && p.Password.isEmpty());
    EXPECT_EQ(p.FileOptions.ListViewStyle, lvsSmallIcon);
    EXPECT_TRUE(p.FileOptions.ListDetailsOptions.isEmpty());
}

} // namespace
