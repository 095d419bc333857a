/*
 * Checks the two texts built from an address card and the conversion from an address record into
 * card fields. FullCopyText writes one "Label: \tvalue\r\n" line for each non-empty field, in a
 * fixed order. LabelCopyText writes only name, street and location, one per line, with an empty
 * line after a present street. FromRecord takes the thirteen shown fields of a TAddressEntry and
 * leaves the rest, such as Comment, out.
 */
#include "mainwindow/CardText.h"

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// Fills all thirteen fields with distinct values, several with umlauts or ß, so both a swapped
// field and a broken character show up in the comparisons.
TCardFields AllThirteen() {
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
    f.BEmail = QStringLiteral("j@firma.de");
    return f;
}

// In the fixed order, the business e-mail (BEmail) comes before the private one (PEmail), although
// the fields are filled the other way round.
TEST(CardText, FullCopyListsEveryPresentFieldWithItsLabelInFixedOrder) {
    const QString all = QStringLiteral("Vorname: \tJürgen\r\n"
                                       "Name: \tWeiß\r\n"
                                       "Straße: \tGroße Straße 5\r\n"
                                       "Ort: \t12345 Köln\r\n"
                                       "Tel. geschäftlich: \t0221 1\r\n"
                                       "Tel. geschäftl. Mobil: \t0171 2\r\n"
                                       "Fax geschäftl.: \t0221 3\r\n"
                                       "Tel. privat: \t0221 4\r\n"
                                       "Tel. Privat Mobil: \t0172 5\r\n"
                                       "Fax Privat: \t0221 6\r\n"
                                       "WWW-Seite: \twww.weiß.de\r\n"
                                       "E-Mail geschäftl.: \tj@firma.de\r\n"
                                       "E-Mail privat: \tj@privat.de\r\n");
    EXPECT_EQ(FullCopyText(AllThirteen()), all);

    // With only two fields set, the output has just those two lines, still in the fixed order.
    TCardFields two;
    two.FirstName = QStringLiteral("Erika");
    two.MobilPrivate = QStringLiteral("0172 99");
    EXPECT_EQ(FullCopyText(two),
              QStringLiteral("Vorname: \tErika\r\nTel. Privat Mobil: \t0172 99\r\n"));

    // No fields at all give an empty string, not a lone line break.
    EXPECT_EQ(FullCopyText(TCardFields()), QString());
    // A blank is a value; only an empty field is left out.
    TCardFields blank;
    blank.Location = QStringLiteral(" ");
    EXPECT_EQ(FullCopyText(blank), QStringLiteral("Ort: \t \r\n"));
}

TEST(CardText, LabelCopyHoldsNameAndPostalAddressWithAnEmptyLineAfterTheStreet) {
    // Traced through the cases: the empty line follows the street only when a street is present,
    // even with no location after it. A location without a street follows the name directly. An
    // empty first or last name drops its line, and an all-empty card gives an empty string.
    const struct {
        const char* first;
        const char* last;
        const char* street;
        const char* location;
        const char* text;
    } cases[] = {
        {"Jürgen", "Weiß", "Große Straße 5", "12345 Köln",
         "Jürgen\r\nWeiß\r\nGroße Straße 5\r\n\r\n12345 Köln\r\n"},
        {"Jürgen", "Weiß", "Große Straße 5", "", "Jürgen\r\nWeiß\r\nGroße Straße 5\r\n\r\n"},
        {"Jürgen", "Weiß", "", "12345 Köln", "Jürgen\r\nWeiß\r\n12345 Köln\r\n"},
        {"", "Weiß", "", "", "Weiß\r\n"},
        {"Jürgen", "", "", "", "Jürgen\r\n"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The remaining ten fields stay filled, so any of them leaking into the label text would
        // fail the comparison.
        TCardFields fields = AllThirteen(); // the other fields never show
        fields.FirstName = QString::fromUtf8(c.first);
        fields.LastName = QString::fromUtf8(c.last);
        fields.Street = QString::fromUtf8(c.street);
        fields.Location = QString::fromUtf8(c.location);
        EXPECT_EQ(LabelCopyText(fields), QString::fromUtf8(c.text));
    }
}

TEST(CardText, FromRecordTakesTheThirteenShownFields) {
    TAddressEntry entry;
    const TCardFields expected = AllThirteen();
    entry.FirstName = expected.FirstName;
    entry.LastName = expected.LastName;
    entry.Street = expected.Street;
    entry.Location = expected.Location;
    entry.TelBusiness = expected.TelBusiness;
    entry.MobilBusiness = expected.MobilBusiness;
    entry.FaxBusiness = expected.FaxBusiness;
    entry.TelPrivate = expected.TelPrivate;
    entry.MobilPrivate = expected.MobilPrivate;
    entry.FaxPrivate = expected.FaxPrivate;
    entry.WebSite = expected.WebSite;
    entry.PEmail = expected.PEmail;
    entry.BEmail = expected.BEmail;
    // Comment is set so that taking more than the thirteen card fields would make the comparison
    // fail.
    entry.Comment = QStringLiteral("nicht auf der Karte");
    EXPECT_EQ(TCardFields::FromRecord(entry), expected);
}

} // namespace
