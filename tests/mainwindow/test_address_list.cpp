/*
 * Tests the address list view of the main window. They cover which addresses it shows for the
 * tree's selection and in what order, and how cells and captions follow the book's column table in
 * FileOptions. They also cover how view styles and dragged widths are captured into the file
 * options, how columns and icon items are sized for the font, and how the selection drives command
 * enabling and the context menu. The fixture helpers read captions from the model and widths from
 * the header on screen, and find one cell by record and column type. Each test fills the book with
 * AddAddress, calls Open(), then drives actions, the list's hooks or real input events.
 */
#include "model/Columns.h"
#include "model/DateTime.h"
#include "support/BookFixture.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTest>
#include <QTreeView>

using namespace vindera;

namespace {

// Adds readers for captions, on-screen widths and single cells to BookFixture.
class AddressListTest : public BookFixture {
protected:
    // Captions come from the model's header data, not from the header widget.
    QStringList Captions() {
        QStringList captions;
        for (int i = 0; i < Model().columnCount(); ++i)
            captions << Model().headerData(i, Qt::Horizontal).toString();
        return captions;
    }
    // Reads the header's section sizes on screen; these can differ from ListDetailsWidths in the
    // book until the list captures them.
    QList<int> Widths() {
        QList<int> widths;
        QHeaderView* header = main.LV->Header();
        for (int i = 0; i < header->count(); ++i)
            widths << header->sectionSize(i);
        return widths;
    }
    // Locates the column by the type's position in the book's column table, so the lookup works
    // for any order the table holds.
    QString Cell(const TAddressEntry& entry, TLDO column) {
        const int row = Model().RowOf(&entry);
        const int col = static_cast<int>(project.FileOptions.ListDetailsOptions.indexOf(column));
        return Model().data(Model().index(row, col)).toString();
    }
};

TEST_F(AddressListTest, ShowsTheSelectedCategorySortedByNameWithTheBookTotals) {
    // Mixed case, umlauts and one duplicate check the list's sort order; category 1 gets one
    // address.
    AddAddress(0, QStringLiteral("Zander"));
    AddAddress(1, QStringLiteral("Becker"));
    AddAddress(0, QStringLiteral("Äpfel"));
    AddAddress(0, QStringLiteral("becker"));
    AddAddress(0, QStringLiteral("Apfel"));
    AddAddress(0, QStringLiteral("Becker"));
    AddAddress(42, QStringLiteral("Waise")); // its category does not exist
    Open();

    // Locale order: umlauts beside their base letter, lower case before upper case.
    EXPECT_EQ(Shown(), (QStringList{"Apfel", "Äpfel", "becker", "Becker", "Zander"}));
    // The totals are the book's seven, though category 0 shows five.
    EXPECT_EQ(Counts(), QStringLiteral("7 Adressen in 2 Kategorien"));

    // The root shows every address, including the one whose category is unknown.
    Tree().SelectRoot();
    EXPECT_EQ(Shown().size(), 7);
    EXPECT_TRUE(Shown().contains(QStringLiteral("Waise")));
    EXPECT_EQ(Counts(), QStringLiteral("7 Adressen in 2 Kategorien"));
    // No picture for an address without category; its neighbours have theirs.
    const TAddressEntry* orphan = project.AddressList->operator[](6).LastName == "Waise"
                                      ? &(*project.AddressList)[6]
                                      : nullptr;
    // Index 6 is the seventh address added, Waise; the ternary yields null otherwise and the
    // assert stops the test.
    ASSERT_NE(orphan, nullptr);
    // The orphan's row in the root listing, column 0, where the category picture goes.
    const QModelIndex orphanIndex = Model().index(Model().RowOf(orphan), 0);
    EXPECT_TRUE(Model().data(orphanIndex, Qt::DecorationRole).value<QIcon>().isNull());
    // Row 0 of the root listing has a known category and so a picture.
    EXPECT_FALSE(Model().data(Model().index(0, 0), Qt::DecorationRole).value<QIcon>().isNull());

    Tree().SelectCategory(1);
    EXPECT_EQ(Shown(), QStringList{"Becker"});
    EXPECT_EQ(List().SelectedEntry(), nullptr); // a fill selects nothing
}

TEST_F(AddressListTest, CellTextsFollowTheColumnTable) {
    // Spaces around the first name, to show the cell keeps them untrimmed.
    TAddressEntry& entry = AddAddress(0, QStringLiteral("Muster"), QStringLiteral(" Max "));
    entry.Street = QStringLiteral("Weg 1");
    entry.NameDerBank = QStringLiteral("Sparkasse");
    entry.Birthday = 0;
    entry.LastChanged = 0;
    project.FileOptions.ListDetailsOptions = {ldoLastName, ldoFirstName, ldoStreet,
                                              ldoBirthday, ldoBank,      ldoLastChanged};
    // One width for each of the six columns, so the table is complete.
    project.FileOptions.ListDetailsWidths = {50, 50, 50, 50, 50, 50};
    Open();

    // The default locale, against which the date cells are compared.
    const QLocale locale;
    struct Case {
        TLDO column;
        QString text;
    } cases[] = {
        {ldoFirstName, " Max "},
        {ldoStreet, "Weg 1"},
        {ldoBirthday, ""}, // 0: no birthday
        {ldoBank, "Sparkasse"},
        {ldoLastChanged, FormatLastChanged(0, locale)}, // the epoch, not empty
    };
    // On failure the column's caption names the case.
    for (const Case& c : cases)
        EXPECT_EQ(Cell(entry, c.column), c.text) << LDOCaption(c.column).toStdString();
    EXPECT_FALSE(FormatLastChanged(0, locale).isEmpty());
    // Accepts either a four-digit or a two-digit year in the formatted epoch.
    EXPECT_TRUE(FormatLastChanged(0, locale).contains(QStringLiteral("1899")) ||
                FormatLastChanged(0, locale).contains(QStringLiteral("99")));

    // Set after Open(), so the cell shows the birthday only after ShowLV refills the list from the
    // book.
    entry.Birthday = QDateToDateTime(QDate(1970, 5, 17));
    List().ShowLV();
    EXPECT_EQ(Cell(entry, ldoBirthday), locale.toString(QDate(1970, 5, 17), QLocale::ShortFormat));
    // Captions follow the table's order.
    EXPECT_EQ(Captions(),
              (QStringList{"Name", "Vorname", "Strasse", "Geburtstag", "Bank", "Änderung"}));
}

TEST_F(AddressListTest, AStoredColumnListTheChooserCannotMakeStillFills) {
    AddAddress(0, QStringLiteral("Muster"), QStringLiteral("Max"));
    // A category column and a second first-name column, which the chooser cannot produce.
    project.FileOptions.ListDetailsOptions = {ldoFirstName, ldoCategory, ldoLastName, ldoFirstName};
    project.FileOptions.ListDetailsWidths = {60, 60, 60, 60};
    Open();
    // All four stored entries become columns.
    ASSERT_EQ(Model().columnCount(), 4);
    // Collects row 0's four cell texts.
    const QStringList cells = [&] {
        QStringList texts;
        for (int c = 0; c < 4; ++c)
            texts << Model().data(Model().index(0, c)).toString();
        return texts;
    }();
    // Column 0 is always the name; category and name entries later add empty cells.
    EXPECT_EQ(cells, (QStringList{"Muster", "", "", "Max"}));
}

TEST_F(AddressListTest, StyleChangesKeepTheDraggedWidths) {
    AddAddress(0, QStringLiteral("Muster"));
    Open();
    // A default book has 18 columns of 50 pixels each.
    ASSERT_EQ(Widths(), QList<int>(18, 50));
    // resizeSection stands in for dragging a column border.
    main.LV->Header()->resizeSection(0, 123);
    main.LV->Header()->resizeSection(3, 77);

    // Each step gives a style command, the style it must set, and whether the column chooser may
    // be used in that style.
    struct Step {
        QAction* command;
        TLViewStyle style;
        bool columnsEnabled;
    };
    // The order list, small icons, details leaves details first, so widths are captured there, and
    // returns last, so they must come back.
    for (const Step& step :
         {Step{main.Liste1, lvsList, false}, Step{main.KleineSymbole1, lvsSmallIcon, false},
          Step{main.Details1, lvsReport, true}}) {
        // Each step's changed flag comes from its own command.
        ResetChanged();
        step.command->trigger();
        EXPECT_EQ(project.FileOptions.ListViewStyle, step.style);
        EXPECT_EQ(main.LV->Style(), step.style);
        EXPECT_TRUE(step.command->isChecked());
        EXPECT_EQ(main.Spaltenanzeigen1->isEnabled(), step.columnsEnabled);
        EXPECT_TRUE(session.Changed());
        // A style change marks the book changed, which enables Save.
        EXPECT_TRUE(main.Speichern1->isEnabled());
        EXPECT_EQ(main.statusPanel(TMain::spChanged)->text(), QStringLiteral("ÄND"));
    }
    // Captured when leaving details, and back on screen on return.
    EXPECT_EQ(project.FileOptions.ListDetailsWidths[0], 123);
    EXPECT_EQ(project.FileOptions.ListDetailsWidths[3], 77);
    EXPECT_EQ(Widths()[0], 123);
    EXPECT_EQ(Widths()[3], 77);

    // A save captures them too.
    main.LV->Header()->resizeSection(1, 99);
    // Emitting the signal directly stands in for a save; the list writes the current widths into
    // the options.
    emit session.aboutToSave();
    EXPECT_EQ(project.FileOptions.ListDetailsWidths[1], 99);
}

TEST_F(AddressListTest, ColumnChooserRoundTrip) {
    AddAddress(0, QStringLiteral("Muster"), QStringLiteral("Max")).Street = QStringLiteral("Weg");
    project.FileOptions.ListDetailsOptions = {ldoLastName, ldoFirstName, ldoStreet};
    project.FileOptions.ListDetailsWidths = {100, 80, 120};
    Open();
    // Stored widths are applied as given when they fit the columns.
    ASSERT_EQ(Widths(), (QList<int>{100, 80, 120}));

    // Confirmed without change: the widths on screen stay, the book holds 50 each.
    TLDOArray offered;
    // Stands in for the chooser dialog: it edits the options in place and returns true for OK.
    List().ChooseColumns = [&](TFileOptions& options) {
        offered = options.ListDetailsOptions;
        // The columns stay the same, so the list keeps the widths on screen while the book takes
        // the chooser's 50s.
        options.ListDetailsWidths = {50, 50, 50};
        return true;
    };
    ResetChanged();
    main.Spaltenanzeigen1->trigger();
    EXPECT_EQ(offered, project.FileOptions.ListDetailsOptions);
    EXPECT_EQ(Widths(), (QList<int>{100, 80, 120}));
    EXPECT_EQ(project.FileOptions.ListDetailsWidths, (TIntegerArray{50, 50, 50}));
    EXPECT_TRUE(session.Changed());

    // Another set of the same size: new captions and cells, 50 pixels each.
    List().ChooseColumns = [](TFileOptions& options) {
        // A different set of the same length, to show the change is detected by content, not by
        // count.
        options.ListDetailsOptions = {ldoLastName, ldoLocation, ldoComment};
        options.ListDetailsWidths = {50, 50, 50};
        return true;
    };
    main.Spaltenanzeigen1->trigger();
    EXPECT_EQ(Captions(), (QStringList{"Name", "PLZ/Ort", "Kommentar"}));
    // Columns changed, so the chooser's widths are applied on screen.
    EXPECT_EQ(Widths(), (QList<int>{50, 50, 50}));

    // Cancelled: nothing changes.
    List().ChooseColumns = [](TFileOptions&) { return false; };
    ResetChanged();
    main.Spaltenanzeigen1->trigger();
    EXPECT_FALSE(session.Changed());
    EXPECT_EQ(Captions(), (QStringList{"Name", "PLZ/Ort", "Kommentar"}));
}

TEST_F(AddressListTest, WidthsThatDoNotFitShareTheRoomEvenly) {
    AddAddress(0, QStringLiteral("Muster"));
    project.FileOptions.ListDetailsOptions = {ldoLastName, ldoFirstName, ldoStreet, ldoLocation};
    // Only two widths for four columns.
    project.FileOptions.ListDetailsWidths = {10, 20}; // too few
    main.show();
    Open();
    // Integer share of the room: a room of 403 pixels gives 100 per column.
    const int even = main.LV->ColumnRoom() / 4;
    // The room must exceed 200 pixels for the even share to beat 50.
    EXPECT_GT(even, 50);
    EXPECT_EQ(Widths(), QList<int>(4, even));
}

TEST_F(AddressListTest, ANewBooksColumnsFitTheirCaptionsInTheListsFont) {
    AddAddress(0, QStringLiteral("Müller"), QStringLiteral("Erika"));
    QTreeView* details = main.LV->DetailsView();
    QHeaderView* header = main.LV->Header();
    // The desktop font is kept to restore once the loop ends.
    const QFont desktop = details->font();
    for (const qreal points : {6.0, 8.0, 9.0, 11.0, 16.0}) {
        SCOPED_TRACE(points);
        QFont font = desktop;
        font.setPointSizeF(points);
        details->setFont(font); // the header's too
        // Clears the list before the defaults are reset, so Open() fills it afresh.
        List().Clear();
        // Default columns, so the bookCreated handler fits new widths for them.
        SetDefaultColumns(project.FileOptions);
        emit session.bookCreated(); // as the session does for a new user's book
        Open();

        const QFontMetrics metrics(font);
        // The header uses the same font as the list, as the fitting relies on it.
        ASSERT_EQ(QFontMetrics(header->font()).height(), metrics.height());
        // One header margin on each side of the caption.
        const int margins =
            2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        // The old 50 pixels belong to a font with 13-pixel lines.
        const int scaled = qRound(50.0 * metrics.height() / 13);
        // The default set keeps all 18 columns at every font size.
        ASSERT_EQ(header->count(), 18);
        for (int i = 0; i < header->count(); ++i) {
            const QString caption = Model().headerData(i, Qt::Horizontal).toString();
            SCOPED_TRACE(caption.toStdString());
            // The caption's own width plus both margins.
            const int needed = metrics.horizontalAdvance(caption) + margins;
            // The name column holds the category's picture as well.
            const int text = scaled + (i == 0 ? details->iconSize().width() : 0);
            EXPECT_GE(header->sectionSize(i), needed);
            EXPECT_GE(header->sectionSize(i), text);
            // Fitted, not padded: no more than the larger of the two and a little.
            EXPECT_LE(header->sectionSize(i), std::max(needed, text) + 16);
            // The fitted widths are also written into the book's options.
            EXPECT_EQ(header->sectionSize(i), project.FileOptions.ListDetailsWidths[i]);
        }
        // A name of six letters reads whole, picture and all.
        for (int column : {0, 1})
            EXPECT_LE(details->sizeHintForIndex(Model().index(0, column)).width(),
                      header->sectionSize(column))
                << Model().data(Model().index(0, column)).toString().toStdString();
    }
    // Restores the list's font for the rest of the fixture.
    details->setFont(desktop);
}

TEST_F(AddressListTest, HeaderCaptionsThatDoNotFitEndWithAnEllipsis) {
    Open();
    QHeaderView* header = main.LV->Header();
    // Renders one header label into a 40 by 20 image with the given style; comparing images checks
    // what is drawn, not what text was asked for.
    const auto paint = [header](const QStyle& style, const QString& text) {
        QStyleOptionHeader option;
        option.initFrom(header);
        option.rect = QRect(0, 0, 40, 20);
        option.text = text;
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        style.drawControl(QStyle::CE_HeaderLabel, &option, &painter, header);
        return image;
    };
    // A caption that must be wider than the 40 pixels drawn.
    const QString caption = QStringLiteral("Mobil privat");
    const QFontMetrics metrics = header->fontMetrics();
    ASSERT_GT(metrics.horizontalAdvance(caption), 40);
    const QString elided = metrics.elidedText(caption, Qt::ElideRight, 40);
    // The cut text must end with the horizontal ellipsis character.
    ASSERT_TRUE(elided.endsWith(QChar(0x2026)));
    // What the header draws for the whole caption is the caption cut with "…".
    EXPECT_EQ(paint(*header->style(), caption), paint(*QApplication::style(), elided));
    // The whole caption drawn plainly differs, so the equality above is not trivial.
    EXPECT_NE(paint(*header->style(), caption), paint(*QApplication::style(), caption));
    // A caption that fits stays whole.
    EXPECT_EQ(paint(*header->style(), QStringLiteral("Ort")),
              paint(*QApplication::style(), QStringLiteral("Ort")));
}

TEST_F(AddressListTest, ListAndSmallIconsGiveEveryNameItsWholeWidth) {
    const QStringList names = {QStringLiteral("Ab"), QStringLiteral("Müller"),
                               QStringLiteral("Mustermann-Lüdenscheid von Hohenzollern"),
                               QStringLiteral("Öz"), QStringLiteral("Schmidt")};
    for (const QString& name : names)
        AddAddress(0, name);
    main.show();
    // Waits until the window is on screen so views have real sizes.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    Open();
    // One icon view serves both the list and the small-icon style.
    QListView* view = main.LV->IconView();
    for (QAction* style : {main.Liste1, main.KleineSymbole1}) {
        SCOPED_TRACE(style->text().toStdString());
        for (const qreal points : {8.0, 14.0}) {
            SCOPED_TRACE(points);
            QFont font = view->font();
            font.setPointSizeF(points);
            view->setFont(font);
            style->trigger();
            QApplication::processEvents(); // the delayed layout
            const QFontMetrics metrics = view->fontMetrics();
            // Width of the longest name in this font, for the upper bound.
            int longest = 0;
            for (const QString& name : names)
                longest = std::max(longest, metrics.horizontalAdvance(name));
            QList<QRect> rects;
            for (int row = 0; row < Model().rowCount(); ++row) {
                const QModelIndex index = Model().index(row, 0);
                const QString name = Model().data(index).toString();
                const QRect rect = view->visualRect(index);
                // Picture and the whole name, nothing elided; no more than the longest needs.
                EXPECT_GE(rect.width(), view->iconSize().width() + metrics.horizontalAdvance(name))
                    << name.toStdString();
                // Up to 16 pixels of slack; no item is sized beyond what the longest name needs.
                EXPECT_LE(rect.width(), view->iconSize().width() + longest + 16);
                // No two item rectangles may overlap.
                for (const QRect& other : rects)
                    EXPECT_FALSE(rect.intersects(other));
                rects << rect;
            }
        }
    }
}

TEST_F(AddressListTest, SelectionEnablesTheAddressCommands) {
    TAddressEntry& mail = AddAddress(0, QStringLiteral("Mail"));
    mail.BEmail = QStringLiteral("a@b.de");
    AddAddress(0, QStringLiteral("Plain"));
    main.show();
    Open();

    // The tb actions are the toolbar counterparts of the menu commands.
    const QList<QAction*> needSelection = {main.EditEntry, main.DelEntry, main.EntryDup,
                                           main.tbEditEntry, main.tbDelEntry};
    for (QAction* action : needSelection)
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    // These stay on without a selection.
    for (QAction* action : {main.NewEntry, main.FindEntry, main.NewCat, main.tbNewEntry})
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();

    List().SelectEntry(&mail);
    for (QAction* action : needSelection)
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();

    // Row -1 clears the selection.
    main.LV->SelectRow(-1);
    for (QAction* action : needSelection)
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_TRUE(main.NewEntry->isEnabled());
}

TEST_F(AddressListTest, ContactCommandsFollowTheSelectedRecord) {
    struct Case {
        const char* name;
        // Member pointer to the one contact field the case fills.
        TText TAddressEntry::*field;
        bool mail, web, sms;
    } cases[] = {
        {"private mail", &TAddressEntry::PEmail, true, false, false},
        {"business mail", &TAddressEntry::BEmail, true, false, false},
        {"web", &TAddressEntry::WebSite, false, true, false},
        {"private mobile", &TAddressEntry::MobilPrivate, false, false, true},
        {"business mobile", &TAddressEntry::MobilBusiness, false, false, true},
        {"phone only", &TAddressEntry::TelPrivate, false, false, false},
    };
    for (const Case& c : cases)
        AddAddress(0, QString::fromUtf8(c.name)).*c.field = QStringLiteral("x");
    main.show();
    Open();
    // The SMS switch on, so the mobile cases can enable SMS.
    List().SMSCommandAvailable = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TAddressEntry* entry = nullptr;
        for (const TAddressEntry& e : *project.AddressList)
            if (e.LastName == QString::fromUtf8(c.name))
                entry = &e;
        List().SelectEntry(entry);
        EXPECT_EQ(main.EMailschreiben1->isEnabled(), c.mail);
        EXPECT_EQ(main.Webseiteaufrufen1->isEnabled(), c.web);
        EXPECT_EQ(main.mnuSendSMS->isEnabled(), c.sms);
        // Any selected record enables this command, even one with only a phone number.
        EXPECT_TRUE(main.Eintragausfhren1->isEnabled());
        // Opening the popup re-evaluates its items for the current selection.
        List().LVPopupMenuPopup();
        EXPECT_EQ(main.pmEMailschreiben->isEnabled(), c.mail);
        EXPECT_EQ(main.pmWebseiteaufrufen->isEnabled(), c.web);
        EXPECT_EQ(main.pmSendSMS->isEnabled(), c.sms);
    }
    // Nothing selected, or the window hidden: all off.
    main.LV->SelectRow(-1);
    // With no selection the contact commands are off.
    EXPECT_FALSE(main.EMailschreiben1->isEnabled());
    EXPECT_FALSE(main.Eintragausfhren1->isEnabled());
    // After selecting the first row, the window is hidden and the selection handler re-run, which
    // must turn every contact command off.
    List().SelectFirst();
    main.hide();
    List().LVSelectItem();
    EXPECT_FALSE(main.EMailschreiben1->isEnabled() || main.Webseiteaufrufen1->isEnabled() ||
                 main.mnuSendSMS->isEnabled());

    // "SMS schreiben..." has a switch of its own; mail and web keep their rules.
    main.show();
    // SMS switched off: no record may enable it.
    List().SMSCommandAvailable = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Selects the case's record by last name.
        for (const TAddressEntry& e : *project.AddressList)
            if (e.LastName == QString::fromUtf8(c.name))
                List().SelectEntry(&e);
        EXPECT_EQ(main.EMailschreiben1->isEnabled(), c.mail);
        EXPECT_FALSE(main.mnuSendSMS->isEnabled());
        List().LVPopupMenuPopup();
        EXPECT_FALSE(main.pmSendSMS->isEnabled());
    }
}

TEST_F(AddressListTest, ContextMenuFollowsTheSelectionAndOffersOtherCategories) {
    // A third category, id 5, with an ampersand in its name.
    AddCategory(5, QStringLiteral("Verein & Sport"));
    TAddressEntry& entry = AddAddress(0, QStringLiteral("Muster"));
    main.show();
    Open();

    // Popup without a selection: only commands that need no record are on.
    List().LVPopupMenuPopup();
    EXPECT_TRUE(main.pmNewEntry->isEnabled());
    EXPECT_TRUE(main.pmFindEntry->isEnabled());
    EXPECT_FALSE(main.pmEditEntry->isEnabled());
    EXPECT_FALSE(main.MoveToCategoryMenu->isEnabled());
    // The column chooser needs no selection.
    EXPECT_TRUE(main.pmSpaltenanzeigen->isEnabled());

    List().SelectEntry(&entry);
    List().LVPopupMenuPopup();
    EXPECT_TRUE(main.pmEditEntry->isEnabled());
    EXPECT_TRUE(main.pmDelEntry->isEnabled());
    EXPECT_TRUE(main.pmEntryDup->isEnabled());
    EXPECT_TRUE(main.pmDelAllEntriesInCat->isEnabled());
    ASSERT_TRUE(main.MoveToCategoryMenu->isEnabled());
    QStringList targets;
    for (QAction* item : main.MoveToCategoryMenu->actions())
        targets << item->text();
    // Its own category is left out; "&" is shown, not taken as a mnemonic.
    EXPECT_EQ(targets, (QStringList{"Geschäftlich", "Verein && Sport"}));

    // The submenu moves without changing the tree's selection.
    ResetChanged();
    // The last target is "Verein & Sport", id 5.
    main.MoveToCategoryMenu->actions().last()->trigger();
    EXPECT_EQ(entry.CategoryId, 5);
    EXPECT_TRUE(session.Changed());
    EXPECT_TRUE(session.MustRebuildMenue());
    // The tree stays on category 0, so the moved address leaves the list.
    EXPECT_EQ(Tree().SelectedCategory()->CatId, 0);
    EXPECT_TRUE(Shown().isEmpty());

    // The column chooser of the menu works in every style.
    main.Liste1->trigger();
    bool asked = false;
    // Sets the flag and returns false through the comma operator, so the chooser counts as
    // cancelled.
    List().ChooseColumns = [&](TFileOptions&) { return asked = true, false; };
    main.pmSpaltenanzeigen->trigger();
    EXPECT_TRUE(asked);
}

TEST_F(AddressListTest, OneCategoryBookOffersNoMove) {
    // Removes category 1, leaving only category 0.
    project.CatList->Remove(&(*project.CatList)[1]);
    TAddressEntry& entry = AddAddress(0, QStringLiteral("Muster"));
    main.show();
    Open();
    List().SelectEntry(&entry);
    List().LVPopupMenuPopup();
    EXPECT_FALSE(main.MoveToCategoryMenu->isEnabled());
    // With one category there are no targets at all.
    EXPECT_TRUE(main.MoveToCategoryMenu->actions().isEmpty());
}

TEST_F(AddressListTest, RightClickSelectsTheItemUnderThePointer) {
    AddAddress(0, QStringLiteral("Erste"));
    AddAddress(0, QStringLiteral("Zweite"));
    main.show();
    Open();
    QTreeView* view = main.LV->DetailsView();
    // Scrolled to the top so row rectangles are in viewport coordinates.
    view->scrollToTop();
    QApplication::processEvents();
    QWidget* viewport = view->viewport();
    const QRect second = view->visualRect(Model().index(1, 0));
    // Each menu request closes the popup at once, so the click returns control to the test.
    QObject::connect(main.LV, &TAddressListView::contextMenuRequested, main.LVPopupMenu,
                     [&](const QPoint&) { main.LVPopupMenu->close(); });
    QTest::mouseClick(viewport, Qt::RightButton, {}, second.center());
    ASSERT_NE(List().SelectedEntry(), nullptr);
    EXPECT_EQ(List().SelectedEntry()->LastName, QStringLiteral("Zweite"));
    // A point near the bottom left below both rows: a right-click on empty space clears the
    // selection.
    QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(5, viewport->height() - 3));
    EXPECT_EQ(List().SelectedEntry(), nullptr);
}

TEST_F(AddressListTest, TheMenuKeyOpensTheMenuOnceAtTheSelection) {
    AddAddress(0, QStringLiteral("Erste"));
    TAddressEntry& second = AddAddress(0, QStringLiteral("Zweite"));
    main.show();
    Open();
    List().SelectEntry(&second);
    // Counts how often the list asks for its menu.
    QSignalSpy requests(main.LV, &TAddressListView::contextMenuRequested);
    QTreeView* view = main.LV->DetailsView();
    QObject::connect(main.LV, &TAddressListView::contextMenuRequested, main.LVPopupMenu,
                     [&](const QPoint&) { main.LVPopupMenu->close(); });

    // A keyboard menu event at 0,0; the checks below expect the selected row's centre instead.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    QApplication::sendEvent(view, &key);
    ASSERT_EQ(requests.count(), 1);
    const QRect row = view->visualRect(Model().index(Model().RowOf(&second), 0));
    // The requested position is the global centre of the selected row.
    EXPECT_EQ(requests.first().first().toPoint(), view->viewport()->mapToGlobal(row.center()));
    EXPECT_EQ(List().SelectedEntry(), &second);

    // The mouse's own menu event follows a right press that opened the menu already.
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(3, 3), QPoint(3, 3));
    // A mouse menu event right after must not ask a second time.
    QApplication::sendEvent(view->viewport(), &mouse);
    EXPECT_EQ(requests.count(), 1);
}

TEST_F(AddressListTest, ClosingTheBookEmptiesTheViews) {
    AddAddress(0, QStringLiteral("Muster"));
    Open();
    // The book reports itself closed.
    book.Closed();
    EXPECT_EQ(Model().rowCount(), 0);
    // The tree is emptied along with the list.
    EXPECT_EQ(main.TV->NodeCount(), 0);
    EXPECT_FALSE(main.NewEntry->isEnabled());
    EXPECT_FALSE(main.NewCat->isEnabled());
    EXPECT_TRUE(Counts().isEmpty());
    // Nothing to fill without a tree.
    List().ShowLV();
    // A refill with no tree loaded still yields no rows.
    EXPECT_EQ(Model().rowCount(), 0);
}

} // namespace
