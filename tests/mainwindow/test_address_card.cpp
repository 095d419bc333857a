/*
 * Checks the card layout computed from a font's measures and the address card widget built on it.
 * LayoutCard turns TCardFields into a bold name header and a body of placed texts, and the
 * CardLayoutTest fixture derives the expected pixel positions from the same font's metrics.
 * AddressCardTest adds a host window holding a TAddressEntryPanel to test its sizing rules, its
 * focus-coloured header, when it takes the focus on clicks, and what it exposes to accessibility
 * tools.
 */
#include "mainwindow/AddressEntryPanel.h"
#include "mainwindow/CardLayout.h"
#include "support/TestApp.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace vindera;

namespace {

// Every field is filled, with non-ASCII text. The long business e-mail is the widest value, which
// the width check in the first layout test relies on.
TCardFields Full() {
    TCardFields f;
    f.FirstName = QStringLiteral("Jürgen");
    f.LastName = QStringLiteral("Weiß");
    f.Street = QStringLiteral("Große Straße 5");
    f.Location = QStringLiteral("12345 Köln");
    f.TelBusiness = QStringLiteral("0221 1");
    f.MobilBusiness = QStringLiteral("0171 2");
    f.FaxBusiness = QStringLiteral("0221 3");
    f.TelPrivate = QStringLiteral("0221 4");
    f.MobilPrivate = QStringLiteral("0172 5");
    f.FaxPrivate = QStringLiteral("0221 6");
    f.WebSite = QStringLiteral("www.weiß.de");
    f.PEmail = QStringLiteral("j@privat.de");
    f.BEmail = QStringLiteral("juergen.weiss@eine-sehr-lange-firma.de");
    return f;
}

// Keeps only the body's texts in order, so label and value order can be compared apart from
// positions.
QStringList Texts(const TCardLayout& layout) {
    QStringList texts;
    for (const TCardText& text : layout.Body)
        texts << text.Text;
    return texts;
}

// Members initialise in declaration order, so font is ready when the lambda copies it into the
// bold font. The header name is measured in bold, the body in the plain font.
class CardLayoutTest : public ::testing::Test {
protected:
    QApplication& app = TestApp();
    QFont font = QApplication::font();
    QFontMetrics metrics{font};
    QFontMetrics boldMetrics{[this] {
        QFont bold = font;
        bold.setBold(true);
        return bold;
    }()};
};

// The value column starts 30 pixels right of the width of the string measured below; labels start
// at x 5 and the name at (5, 3).
TEST_F(CardLayoutTest, PlacesHeaderAddressAndLabelledLinesByTheFontsMeasures) {
    const TCardFields f = Full();
    const TCardLayout layout = LayoutCard(f, font);
    const int h = metrics.height();
    const int valueX = metrics.horizontalAdvance(QStringLiteral("E-Mail geschäftlich:")) + 30;

    EXPECT_EQ(layout.Name, QStringLiteral("Jürgen Weiß"));
    EXPECT_EQ(layout.NamePos, QPoint(5, 3));
    EXPECT_EQ(layout.NameHeight, boldMetrics.height());
    EXPECT_EQ(layout.ValueX, valueX);
    EXPECT_EQ(Texts(layout), (QStringList{"Große Straße 5",
                                          "12345 Köln",
                                          "Geschäftlich:",
                                          "0221 1",
                                          "Geschäftl. mobil:",
                                          "0171 2",
                                          "Geschäftl. Fax:",
                                          "0221 3",
                                          "Privat:",
                                          "0221 4",
                                          "Privat Mobil:",
                                          "0172 5",
                                          "Privat Fax:",
                                          "0221 6",
                                          "WWW-Seite:",
                                          "www.weiß.de",
                                          "E-Mail geschäftl.:",
                                          "juergen.weiss@eine-sehr-lange-firma.de",
                                          "E-Mail privat:",
                                          "j@privat.de"}));

    // Street, an empty line, location, then one labelled line after the other.
    const int top = boldMetrics.height() + 7;
    // The body starts 7 pixels below the bold header line. The location comes two plain lines
    // below the street, which leaves one empty line between them.
    EXPECT_EQ(layout.Body[0].Pos, QPoint(5, top));
    EXPECT_EQ(layout.Body[1].Pos, QPoint(5, top + 2 * h));
    // The first labelled line starts one line below the location plus 4. For example, with h = 17
    // and a bold height of 17: top = 24, location at 58, first label at 24 + 51 + 4 = 79, and
    // every later pair 21 lower.
    int y = top + 3 * h + 4;
    // Body holds 2 address texts, then 9 label-value pairs at indices 2 to 19.
    for (int i = 2; i < layout.Body.size(); i += 2) {
        SCOPED_TRACE(layout.Body[i].Text.toStdString());
        EXPECT_EQ(layout.Body[i].Pos, QPoint(5, y));
        EXPECT_EQ(layout.Body[i + 1].Pos, QPoint(valueX, y));
        EXPECT_FALSE(layout.Body[i].Underlined);
        // Web and mail values read as links.
        EXPECT_EQ(layout.Body[i + 1].Underlined, i >= 14);
        y += h + 4;
    }
    // The height takes in the 4-pixel gap after the last line, because y has already been advanced
    // past it.
    EXPECT_EQ(layout.Size.height(), y);
    // The longest value decides the width.
    EXPECT_EQ(layout.Size.width(), valueX + metrics.horizontalAdvance(f.BEmail) + 8);
}

// Checks, for every mix of missing and overlong fields, that each text's box measured with the
// plain font stays inside Size, and that the bold name plus 5 pixels fits in the width.
TEST_F(CardLayoutTest, EveryTextLiesInsideTheComputedSize) {
    TCardFields noStreet = Full();
    noStreet.Street.clear();
    TCardFields noLocation = Full();
    noLocation.Location.clear();
    TCardFields neither = Full();
    neither.Street.clear();
    neither.Location.clear();
    TCardFields longStreet;
    longStreet.Street = QStringLiteral("Eine ausgesprochen lange Straße mit Hausnummer 1234a");
    TCardFields longName;
    longName.FirstName = QStringLiteral("Maximiliane-Friederike");
    longName.LastName = QStringLiteral("von und zu Hohenzollern-Sigmaringen");
    for (const TCardFields& fields :
         {Full(), noStreet, noLocation, neither, longStreet, longName}) {
        SCOPED_TRACE((fields.FirstName + QLatin1Char('|') + fields.Street + QLatin1Char('|') +
                      fields.Location)
                         .toStdString());
        const TCardLayout layout = LayoutCard(fields, font);
        EXPECT_GE(layout.Size.width(), boldMetrics.horizontalAdvance(layout.Name) + 5);
        for (const TCardText& text : layout.Body) {
            const QRect box(text.Pos,
                            QSize(metrics.horizontalAdvance(text.Text), metrics.height()));
            EXPECT_LE(box.bottom(), layout.Size.height()) << text.Text.toStdString();
            EXPECT_LE(box.right(), layout.Size.width()) << text.Text.toStdString();
        }
        // Nothing is stepped over: an empty street or location leaves no gap.
        if (fields.Street.isEmpty() && !layout.Body.isEmpty())
            EXPECT_EQ(layout.Body[0].Pos.y(), layout.NameHeight + 7);
    }
}

// A name of only whitespace becomes empty, yet the header still takes one bold line, so the body
// starts at the same height as on a named card.
TEST_F(CardLayoutTest, ANamelessCardKeepsAHeaderOfOneLine) {
    TCardFields nameless;
    nameless.FirstName = QStringLiteral(" \t");
    nameless.TelPrivate = QStringLiteral("0221 4");
    const TCardLayout layout = LayoutCard(nameless, font);
    EXPECT_TRUE(layout.Name.isEmpty());
    EXPECT_EQ(layout.HeaderRect(100).height(), boldMetrics.height() + 3);
    EXPECT_EQ(layout.Body[0].Pos.y(), boldMetrics.height() + 7);

    // With no fields at all the body is empty. The width is the bold width of two spaces plus 13,
    // and the height is the bold line plus 7.
    const TCardLayout empty = LayoutCard(TCardFields(), font);
    EXPECT_TRUE(empty.Body.isEmpty());
    EXPECT_EQ(empty.Size, QSize(boldMetrics.horizontalAdvance(QStringLiteral("  ")) + 13,
                                boldMetrics.height() + 7));
}

// Line breaks at the end of a name are dropped, while inside a value each control character
// becomes a space: "\r\n" turns into two spaces.
TEST_F(CardLayoutTest, ControlCharactersNeverBreakALine) {
    TCardFields fields;
    fields.LastName = QStringLiteral("Weiß\r\n");
    fields.Street = QStringLiteral("Zeile 1\r\nZeile 2");
    const TCardLayout layout = LayoutCard(fields, font);
    EXPECT_EQ(layout.Name, QStringLiteral("Weiß"));
    EXPECT_EQ(layout.Body[0].Text, QStringLiteral("Zeile 1  Zeile 2"));
}

class AddressCardTest : public CardLayoutTest {
protected:
    // The card is a child of host, so host deletes it; card is only a pointer into that ownership.
    AddressCardTest() {
        host.resize(400, 400);
        card = new TAddressEntryPanel(&host);
        card->move(2, 2);
    }
    QWidget host;
    TAddressEntryPanel* card = nullptr;
};

// A new card is 25 by 25 and does not follow its content. CalculateSize reports the needed size
// either way; it returns false where the card keeps its size and true where it had to change it.
TEST_F(AddressCardTest, StartsSmallAndSizesItselfOnlyAsAllowed) {
    EXPECT_EQ(card->size(), QSize(25, 25));
    EXPECT_FALSE(card->AutoCalcWidth());
    EXPECT_FALSE(card->AutoCalcHeight());
    card->SetFields(Full());
    EXPECT_EQ(card->size(), QSize(25, 25));

    const QSize needed = LayoutCard(Full(), card->font()).Size;
    int width = 0;
    int height = 0;
    EXPECT_FALSE(card->CalculateSize(width, height));
    EXPECT_EQ(QSize(width, height), needed);

    card->setAutoCalcHeight(true);
    // Only the height follows the content; the width stays at 25 until width sizing is switched on
    // as well.
    EXPECT_EQ(card->size(), QSize(25, needed.height()));
    EXPECT_FALSE(card->CalculateSize(width, height));

    card->setAutoCalcHeight(false);
    card->setAutoCalcWidth(true);
    EXPECT_EQ(card->size(), needed);

    card->setAutoCalcHeight(true);
    card->resize(10, 10);
    EXPECT_TRUE(card->CalculateSize(width, height));
    EXPECT_EQ(card->size(), needed);
}

// Each property setter lays the card out again. One more labelled line adds one plain line height
// plus the 4-pixel gap.
TEST_F(AddressCardTest, PropertyAndFontChangesResizeTheCard) {
    card->setAutoCalcHeight(true);
    card->setEntryLastName(QStringLiteral("Weiß"));
    const int oneLine = card->height();
    card->setEntryTelPrivate(QStringLiteral("0221 4"));
    EXPECT_EQ(card->height(), oneLine + QFontMetrics(card->font()).height() + 4);
    EXPECT_EQ(card->EntryTelPrivate(), QStringLiteral("0221 4"));

    QFont larger = card->font();
    larger.setPointSize(larger.pointSize() * 2);
    card->setFont(larger);
    // A new font is used for the new layout, so the height doubles at least along with the point
    // size.
    EXPECT_EQ(card->height(), LayoutCard(card->Fields(), larger).Size.height());
    EXPECT_GT(card->height(), 2 * oneLine);
}

TEST_F(AddressCardTest, HeaderShowsWhetherTheCardHasTheFocus) {
    card->SetFields(Full());
    card->setAutoCalcHeight(true);
    card->resize(300, card->height());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    const QPalette colors = card->palette();
    // This point lies inside the header bar but right of the name text, so it shows the bar's
    // background colour.
    const QPoint inHeader(card->width() - 6, 4); // right of the name, inside the bar
    const QPoint inBody(card->width() - 3, card->height() - 3);

    card->setFocus();
    EXPECT_TRUE(card->Active());
    QImage image = card->grab().toImage();
    EXPECT_EQ(image.pixelColor(inHeader).rgb(), colors.color(QPalette::Highlight).rgb());
    EXPECT_EQ(image.pixelColor(inBody).rgb(), colors.color(QPalette::Base).rgb());
    // The corner pixel is the frame, drawn in the palette's shadow colour.
    EXPECT_EQ(image.pixelColor(0, 0).rgb(), colors.color(QPalette::Shadow).rgb());

    card->clearFocus();
    EXPECT_FALSE(card->Active());
    image = card->grab().toImage();
    // Without the focus the header falls back to the button colour, while the body keeps the base
    // colour.
    EXPECT_EQ(image.pixelColor(inHeader).rgb(), colors.color(QPalette::Button).rgb());
    EXPECT_EQ(image.pixelColor(inBody).rgb(), colors.color(QPalette::Base).rgb());
}

// The handlers record hasFocus at the moment each signal arrives, so they show that the card takes
// the focus before it emits clicked and doubleClicked.
TEST_F(AddressCardTest, AClickTakesTheFocusBeforeItIsReported) {
    card->SetFields(Full());
    card->setAutoCalcHeight(true);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    bool focusedOnClick = false;
    bool focusedOnDoubleClick = false;
    QObject::connect(card, &TAddressEntryPanel::clicked,
                     [&] { focusedOnClick = card->hasFocus(); });
    QObject::connect(card, &TAddressEntryPanel::doubleClicked,
                     [&] { focusedOnDoubleClick = card->hasFocus(); });
    card->clearFocus();
    QSignalSpy entered(card, &TAddressEntryPanel::entered);

    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_TRUE(focusedOnClick);
    // entered fires once for the click that brought the focus in.
    EXPECT_EQ(entered.count(), 1);
    // The focus is cleared again so the double click must take it itself.
    card->clearFocus();
    QTest::mouseDClick(card, Qt::LeftButton);
    EXPECT_TRUE(focusedOnDoubleClick);
}

} // namespace

namespace {

// What a screen reader gets of the card: its name, each line of the body, all of it as text.
TEST_F(AddressCardTest, AScreenReaderHearsTheNameAndEveryLine) {
    // Each case gives the fields, the name a screen reader should get and the body lines, where
    // each label is joined to its value by one space.
    const struct {
        const char* name;
        TCardFields fields;
        const char* spokenName;
        QStringList lines;
    } cases[] = {
        {"full",
         Full(),
         "Jürgen Weiß",
         {"Große Straße 5", "12345 Köln", "Geschäftlich: 0221 1", "Geschäftl. mobil: 0171 2",
          "Geschäftl. Fax: 0221 3", "Privat: 0221 4", "Privat Mobil: 0172 5", "Privat Fax: 0221 6",
          "WWW-Seite: www.weiß.de", "E-Mail geschäftl.: juergen.weiss@eine-sehr-lange-firma.de",
          "E-Mail privat: j@privat.de"}},
        {"name and phone only",
         [] {
             TCardFields f;
             f.LastName = QStringLiteral("Meier");
             f.TelPrivate = QStringLiteral("0221 2");
             return f;
         }(),
         "Meier",
         {"Privat: 0221 2"}},
        {"nameless", TCardFields(), "Adresse ohne Namen", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        card->SetFields(c.fields);
        EXPECT_EQ(CardLines(card->Layout()), c.lines);

        // The card's own accessible interface must exist; the checks below would otherwise
        // dereference null.
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(card);
        ASSERT_NE(spoken, nullptr);
        // Not the nameless, empty pane a plain widget would be.
        EXPECT_EQ(spoken->role(), QAccessible::StaticText);
        EXPECT_TRUE(spoken->state().focusable);
        EXPECT_EQ(spoken->text(QAccessible::Name), QString::fromUtf8(c.spokenName));
        EXPECT_EQ(spoken->text(QAccessible::Description), c.lines.join(u'\n'));
        QAccessibleTextInterface* text = spoken->textInterface();
        ASSERT_NE(text, nullptr);
        // The whole text is the spoken name followed by each body line, one per line, so a
        // nameless, empty card reads as its fallback name alone.
        const QString whole = (QStringList{QString::fromUtf8(c.spokenName)} + c.lines).join(u'\n');
        EXPECT_EQ(text->characterCount(), whole.size());
        EXPECT_EQ(text->text(0, text->characterCount()), whole);
    }
}

} // namespace
