/*
 * Drives the category tree of the main window through its actions and the hooks that Tree()
 * exposes: AskCategoryName for the name dialog, ChooseIcon for the icon dialog, and TVEdited,
 * TVDragOver and TVDragDrop for editing and drags. The cases cover the tree's layout, which
 * commands are enabled for each selection, new categories taking the smallest free id, the naming
 * rules for new and renamed categories, refusals and questions on delete, the icon choice, and
 * where dragged categories and addresses may land. Message boxes are answered through
 * TScriptedMessages.
 */
#include "desktop/ImageList.h"
#include "support/BookFixture.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QDragMoveEvent>
#include <QMimeData>

#include <optional>

using namespace vindera;

namespace {

class CategoryTreeTest : public BookFixture {
protected:
    // Runs "Neue Kategorie..." with this answer of the name dialog (nullopt: cancelled).
    void NewCategory(std::optional<QString> name) {
        // A nullopt answer gives an empty string and false, the same as pressing Cancel in the
        // name dialog.
        Tree().AskCategoryName = [name](QString& answer) {
            answer = name.value_or(QString());
            return name.has_value();
        };
        main.NewCat->trigger();
    }
    // Gives the ids in CatList order; a new category is appended at the end of that list.
    QList<std::int32_t> Ids() const {
        QList<std::int32_t> ids;
        for (const TCatEntry& category : *project.CatList)
            ids << category.CatId;
        return ids;
    }
    void SelectNode(const QString& text) { main.TV->setCurrentItem(Node(text)); }
};

TEST_F(CategoryTreeTest, TreeShowsTheBookAndSelectsTheFirstCategory) {
    // The book gets a third category, Verein, with id 7, in addition to the two a new book has.
    AddCategory(7, QStringLiteral("Verein"), 100);
    Open();
    QTreeWidgetItem* root = main.TV->Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("erikas Adressen"));
    // The root stands for the book itself, so it carries no category.
    EXPECT_EQ(TCategoryTreeView::CategoryOf(root), nullptr);
    EXPECT_EQ(NodeTexts(), (QStringList{"Privat", "Geschäftlich", "Verein"}));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(Tree().SelectedCategory()->CatId, 0);

    // A rebuild keeps the selected category; from the root it goes to the first.
    SelectNode(QStringLiteral("Verein"));
    Tree().ShowTV();
    EXPECT_EQ(Tree().SelectedCategory()->CatId, 7);
    Tree().SelectRoot();
    Tree().ShowTV();
    EXPECT_EQ(Tree().SelectedCategory()->CatId, 0);

    // Nothing collapses.
    main.TV->collapseItem(main.TV->Root());
    EXPECT_TRUE(main.TV->Root()->isExpanded());
}

// Rename, delete and icon need a selected category, so they are disabled on the root. "Delete all
// entries" needs the category to hold an address, and "new category" is enabled everywhere. The
// popup menu's copies follow the same rules once CatPopupMenuPopup has run.
TEST_F(CategoryTreeTest, CommandsNeedingACategoryFollowTheSelection) {
    AddAddress(0, QStringLiteral("Muster"));
    Open();
    struct Case {
        QString node;
        bool category;
        bool deleteAll;
    } cases[] = {
        {"Privat", true, true},        // with an address
        {"Geschäftlich", true, false}, // empty
        {"", false, false},            // the root
    };
    for (const Case& c : cases) {
        if (c.node.isEmpty())
            Tree().SelectRoot();
        else
            SelectNode(c.node);
        for (QAction* action : {main.CatRename, main.DelCat, main.CatIcon})
            EXPECT_EQ(action->isEnabled(), c.category) << c.node.toStdString();
        EXPECT_EQ(main.DelAllEntriesInCat->isEnabled(), c.deleteAll) << c.node.toStdString();
        EXPECT_TRUE(main.NewCat->isEnabled());
        Tree().CatPopupMenuPopup();
        EXPECT_EQ(main.cpCatRename->isEnabled(), c.category);
        EXPECT_EQ(main.cpDelCat->isEnabled(), c.category);
        EXPECT_EQ(main.cpCatIcon->isEnabled(), c.category);
        EXPECT_TRUE(main.cpNewCat->isEnabled());
    }
}

// A new book has ids 0 and 1, so Verein gets 2 and Familie gets 3. Once Verein is deleted, id 2 is
// free again and Sport takes it. Sport is still appended at the end, which gives the order {0, 1,
// 3, 2}.
TEST_F(CategoryTreeTest, NewCategoriesTakeTheSmallestFreeId) {
    Open();
    NewCategory(QStringLiteral("Verein"));
    EXPECT_EQ(Ids(), (QList<std::int32_t>{0, 1, 2})); // a new book has 0 and 1
    const TCatEntry& made = (*project.CatList)[2];
    EXPECT_EQ(made.ImageIndex, ImageIndex::NewCategory);
    EXPECT_EQ(Tree().SelectedCategory(), &made);
    EXPECT_TRUE(session.Changed());
    EXPECT_TRUE(session.MustRebuildMenue());
    EXPECT_EQ(Counts(), QStringLiteral("0 Adressen in 3 Kategorien"));

    // A freed id is given again.
    NewCategory(QStringLiteral("Familie"));
    TScriptedMessages messages;
    messages.AnswerYes();
    SelectNode(QStringLiteral("Verein"));
    main.DelCat->trigger();
    NewCategory(QStringLiteral("Sport"));
    EXPECT_EQ(Ids(), (QList<std::int32_t>{0, 1, 3, 2}));
    EXPECT_EQ(NodeTexts(), (QStringList{"Privat", "Geschäftlich", "Familie", "Sport"}));
}

// Names are compared exactly: "Privat" is refused with a message, while "privat", three blanks and
// " Privat" are all accepted as typed. A cancelled dialog and an empty name add nothing and leave
// the book unchanged.
TEST_F(CategoryTreeTest, NewCategoryNames) {
    Open();
    struct Case {
        std::optional<QString> answer;
        bool made;
        QString message;
    } cases[] = {
        {std::nullopt, false, ""}, // cancelled
        {QString(), false, ""},    // empty
        {QStringLiteral("Privat"), false, "Diese Kategorie existiert bereits."},
        {QStringLiteral("privat"), true, ""}, // names differ by case
        {QStringLiteral("   "), true, ""},    // blanks are a name, untrimmed
        {QStringLiteral(" Privat"), true, ""},
    };
    for (const Case& c : cases) {
        TScriptedMessages messages;
        if (!c.message.isEmpty())
            messages.AnswerOK();
        const int before = project.CatList->Count();
        ResetChanged();
        NewCategory(c.answer);
        EXPECT_EQ(project.CatList->Count(), before + (c.made ? 1 : 0));
        EXPECT_EQ(session.Changed(), c.made);
        EXPECT_EQ(messages.Texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        if (c.made) {
            EXPECT_EQ(project.CatList->operator[](before).CatName, *c.answer);
        }
    }
}

// The cases run one after another on the same node, so each starts from the name the previous one
// left. A refused name puts the node's text back to the stored name, and retyping the node's own
// name does not mark the book changed.
TEST_F(CategoryTreeTest, RenameChecksTheOtherNames) {
    AddCategory(2, QStringLiteral("Verein"));
    Open();
    const QString taken = QStringLiteral("Sie können dieser Kategorie nicht diesen Namen vergeben, "
                                         "da bereits eine Kategorie mit diesem Namen existiert!");
    struct Case {
        QString text;
        QString expected; // the name afterwards
        bool changed;
        QString message;
    } cases[] = {
        {"Privat", "Privat", false, ""},    // its own name
        {"Verein", "Privat", false, taken}, // another's name
        {"Freunde", "Freunde", true, ""},
        {" Freunde ", " Freunde ", true, ""}, // not trimmed
        {"", "", true, ""},                   // even empty
    };
    QTreeWidgetItem* node = Node(QStringLiteral("Privat"));
    for (const Case& c : cases) {
        TScriptedMessages messages;
        if (!c.message.isEmpty())
            messages.AnswerOK();
        ResetChanged();
        Tree().TVEdited(node, c.text);
        EXPECT_EQ((*project.CatList)[0].CatName, c.expected) << c.text.toStdString();
        EXPECT_EQ(node->text(0), c.expected);
        EXPECT_EQ(session.Changed(), c.changed) << c.text.toStdString();
        EXPECT_EQ(messages.Texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
    // The root is never edited.
    EXPECT_FALSE(main.TV->Root()->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(node->flags() & Qt::ItemIsEditable);
}

// The blocks depend on each other. The refused "No" leaves Geschäftlich selected, so the following
// "Yes" deletes it. After that, Privat is selected and its address Muster is shown.
TEST_F(CategoryTreeTest, DeleteRefusesAndAsks) {
    AddAddress(0, QStringLiteral("Muster"));
    Open();
    {
        TScriptedMessages messages;
        messages.AnswerOK();
        SelectNode(QStringLiteral("Privat"));
        main.DelCat->trigger();
        EXPECT_EQ(messages.Last().Text,
                  QStringLiteral("Sie können diese Kategorie nicht löschen, da "
                                 "dieser Kategorie noch Adressen zugeordnet sind!"));
        EXPECT_EQ(messages.Last().Kind, mkError);
        EXPECT_EQ(messages.Last().Buttons, mbtOK);
    }
    {
        TScriptedMessages messages;
        messages.AnswerNo();
        SelectNode(QStringLiteral("Geschäftlich"));
        main.DelCat->trigger();
        EXPECT_EQ(messages.Last().Text,
                  QStringLiteral("Möchten Sie die Kategorie Geschäftlich wirklich "
                                 "löschen?"));
        EXPECT_EQ(messages.Last().Kind, mkConfirmation);
        EXPECT_EQ(messages.Last().Buttons, mbtYesNo);
        EXPECT_EQ(project.CatList->Count(), 2);
        EXPECT_FALSE(session.Changed());
    }
    {
        TScriptedMessages messages;
        messages.AnswerYes();
        main.DelCat->trigger();
        EXPECT_EQ(CategoryNames(), QStringList{"Privat"});
        EXPECT_EQ(NodeTexts(), QStringList{"Privat"});
        EXPECT_EQ(Tree().SelectedCategory()->CatName, QStringLiteral("Privat"));
        EXPECT_EQ(Shown(), QStringList{"Muster"});
        EXPECT_TRUE(session.Changed());
        EXPECT_EQ(Counts(), QStringLiteral("1 Adressen in 1 Kategorien"));
    }
    {
        // The last category stays, even when empty.
        project.AddressList->Clear();
        Tree().ShowTV();
        TScriptedMessages messages;
        messages.AnswerOK();
        main.DelCat->trigger();
        EXPECT_EQ(messages.Last().Text,
                  QStringLiteral("Sie können diese Kategorie nicht löschen, da "
                                 "mindestens eine Kategorie vorhanden sein muss!"));
        EXPECT_EQ(project.CatList->Count(), 1);
    }
}

TEST_F(CategoryTreeTest, IconChoice) {
    Open();
    SelectNode(QStringLiteral("Geschäftlich"));
    QString askedName;
    int askedIndex = -1;
    std::optional<int> answer = 77;
    // The hook gets the category's name and its current image index; returning nullopt stands for
    // a cancelled choice.
    Tree().ChooseIcon = [&](const QString& name, int current) {
        askedName = name;
        askedIndex = current;
        return answer;
    };
    main.CatIcon->trigger();
    EXPECT_EQ(askedName, QStringLiteral("Geschäftlich"));
    EXPECT_EQ(askedIndex, 58);
    EXPECT_EQ((*project.CatList)[1].ImageIndex, 77);
    EXPECT_TRUE(session.Changed());
    EXPECT_EQ(Tree().SelectedCategory()->CatId, 1);

    ResetChanged();
    // With no answer, the index keeps its earlier value and the book stays unchanged.
    answer.reset();
    main.CatIcon->trigger();
    EXPECT_EQ((*project.CatList)[1].ImageIndex, 77);
    EXPECT_FALSE(session.Changed());
}

// The second argument of TVDragOver is true for a dragged category and false for a dragged
// address, as these tests use it. A category is dropped before its target, so dropping on the node
// just below it would change nothing and is refused. The dragged node itself, the root and a null
// target are refused as well.
TEST_F(CategoryTreeTest, WhereACategoryMayBeDropped) {
    AddCategory(2, QStringLiteral("C"));
    AddCategory(3, QStringLiteral("D"));
    Open();
    SelectNode(QStringLiteral("Geschäftlich")); // dragged: the second of four
    struct Case {
        QString target; // empty: the root
        bool accepted;
    } cases[] = {
        {"", false},             // the root
        {"Geschäftlich", false}, // itself
        {"C", false},            // directly below: it is already there
        {"Privat", true},
        {"D", true},
    };
    for (const Case& c : cases) {
        QTreeWidgetItem* target = c.target.isEmpty() ? main.TV->Root() : Node(c.target);
        EXPECT_EQ(Tree().TVDragOver(target, true), c.accepted) << c.target.toStdString();
    }
    EXPECT_FALSE(Tree().TVDragOver(nullptr, true));
}

// The cases build on one another. Starting from Privat, Geschäftlich, C, D: Privat before C gives
// Geschäftlich, Privat, C, D. Then D before Geschäftlich gives D, Geschäftlich, Privat, C. Then
// Privat before D gives Privat, D, Geschäftlich, C.
TEST_F(CategoryTreeTest, DroppedCategoryGoesBeforeTheTarget) {
    AddCategory(2, QStringLiteral("C"));
    AddCategory(3, QStringLiteral("D"));
    Open();
    struct Case {
        QString dragged, target;
        QStringList order;
    } cases[] = {
        {"Privat", "C", {"Geschäftlich", "Privat", "C", "D"}},
        {"D", "Geschäftlich", {"D", "Geschäftlich", "Privat", "C"}},
        {"Privat", "D", {"Privat", "D", "Geschäftlich", "C"}},
    };
    for (const Case& c : cases) {
        SelectNode(c.dragged);
        ResetChanged();
        Tree().TVDragDrop(Node(c.target), true);
        EXPECT_EQ(CategoryNames(), c.order);
        EXPECT_EQ(NodeTexts(), c.order);
        EXPECT_EQ(Tree().SelectedCategory()->CatName, c.dragged);
        EXPECT_TRUE(session.Changed());
    }
}

// An address drag needs a selected address, and it is refused on the root and on the category the
// address is already in. A drop moves the address to the target's id and selects that category,
// with the address still selected.
TEST_F(CategoryTreeTest, WhereAnAddressMayBeDropped) {
    AddCategory(2, QStringLiteral("C"));
    TAddressEntry& entry = AddAddress(0, QStringLiteral("Muster"));
    Open();
    EXPECT_FALSE(Tree().TVDragOver(Node(QStringLiteral("C")), false)); // nothing selected
    List().SelectEntry(&entry);
    struct Case {
        QString target;
        bool accepted;
    } cases[] = {{"", false}, {"Privat", false}, {"Geschäftlich", true}, {"C", true}};
    for (const Case& c : cases) {
        QTreeWidgetItem* target = c.target.isEmpty() ? main.TV->Root() : Node(c.target);
        EXPECT_EQ(Tree().TVDragOver(target, false), c.accepted) << c.target.toStdString();
    }

    Tree().TVDragDrop(Node(QStringLiteral("C")), false);
    EXPECT_EQ(entry.CategoryId, 2);
    EXPECT_EQ(Tree().SelectedCategory()->CatId, 2);
    EXPECT_EQ(List().SelectedEntry(), &entry);
    EXPECT_TRUE(session.Changed());
    EXPECT_TRUE(session.MustRebuildMenue());
}

TEST_F(CategoryTreeTest, ADragFromAnotherProgramIsRefused) {
    TAddressEntry& entry = AddAddress(0, QStringLiteral("Muster"));
    // The window is shown so that visualItemRect gives real positions for the drag events.
    main.show();
    Open();
    List().SelectEntry(&entry);
    QMimeData data;
    data.setData(TAddressListModel::AddressMimeType, "0");
    const auto dragOver = [&](const QString& text) {
        const QPoint pos = main.TV->visualItemRect(Node(text)).center();
        // A real drag-move event is sent to the tree's viewport, so it goes through the widget's
        // event handling and not only through TVDragOver.
        QDragMoveEvent event(pos, Qt::MoveAction, &data, Qt::LeftButton, {});
        event.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(main.TV->viewport(), &event);
        return event.isAccepted();
    };
    // Our format, but no source in this program: another copy cannot move our records.
    EXPECT_TRUE(Tree().TVDragOver(Node(QStringLiteral("Geschäftlich")), false));
    EXPECT_FALSE(dragOver(QStringLiteral("Geschäftlich")));
    EXPECT_EQ(main.TV->DropTarget(), nullptr);
}

} // namespace
