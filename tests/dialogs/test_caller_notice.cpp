// Naming the caller from the book, and the notice that shows it.

#include "dialogs/IncomingCallForm.h"
#include "support/QtPrint.h"
#include "support/TestApp.h"
#include "telephony/CallerLookup.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <random>

using namespace vindera;

namespace {

// One table row. Name becomes the test's name through PrintTo and the name generator.
struct TLookupCase {
    const char* Name;
    // Addresses: first name, last name, and one number field set to a value.
    struct TAddress {
        const char* First;
        const char* Last;
        // A pointer to member, so each case picks which text field of the entry receives Number;
        // the other fields keep their defaults.
        TText TAddressEntry::*Field;
        const char* Number;
    };
    std::vector<TAddress> Book;
    // Caller is the incoming number as delivered. Expected is what CallerName must return, and
    // that is the caller text itself when no entry matches.
    const char* Caller;
    const char* Expected;
};

// gtest prints parameters through this overload, so a failure names the case instead of dumping
// raw bytes.
void PrintTo(const TLookupCase& c, std::ostream* os) {
    *os << c.Name;
}

class CallerLookup : public ::testing::TestWithParam<TLookupCase> {};

TEST_P(CallerLookup, NamesTheFirstAddressWithTheNumber) {
    const TLookupCase& c = GetParam();
    TAddressList book;
    // Entries are added in table order, because the first match in the list decides the result.
    for (const auto& a : c.Book) {
        TAddressEntry& entry = book.Add();
        entry.FirstName = QString::fromUtf8(a.First);
        entry.LastName = QString::fromUtf8(a.Last);
        entry.*a.Field = QString::fromUtf8(a.Number);
    }
    EXPECT_EQ(CallerName(book, QString::fromUtf8(c.Caller)), QString::fromUtf8(c.Expected));
}

using A = TAddressEntry;
// The table fixes the rules. Each Tel, Fax and Mobil field is reduced to its ASCII digits and must
// equal the caller text exactly: "0221 / 98-76 54" matches "0221987654", but "+49 (221) 987654"
// gives "49221987654" and does not. The caller is not reduced. Comment and ICQ are never compared.
// A prefix in either direction is no match. The first match ends the search even without a name,
// and the number is shown. A first name alone keeps its trailing blank. A caller with no digits
// matches neither an empty field nor a field without digits.
INSTANTIATE_TEST_SUITE_P(
    Table, CallerLookup,
    ::testing::Values(
        TLookupCase{"NationalWithSeparators",
                    {{"Anna", "Schmidt", &A::TelPrivate, "0221 / 98-76 54"}},
                    "0221987654",
                    "Anna Schmidt"},
        TLookupCase{"InternationalFormDoesNotMatch",
                    {{"Anna", "Schmidt", &A::TelPrivate, "+49 (221) 987654"}},
                    "0221987654",
                    "0221987654"},
        TLookupCase{"EveryNumberField",
                    {{"", "Fax", &A::FaxBusiness, "01"},
                     {"", "Fax2", &A::FaxPrivate, "02"},
                     {"", "Mobil", &A::MobilBusiness, "03"},
                     {"", "Mobil2", &A::MobilPrivate, "04"},
                     {"", "Tel", &A::TelBusiness, "05"}},
                    "05",
                    "Tel"},
        TLookupCase{"OtherFieldsAreNotCompared",
                    {{"Anna", "Schmidt", &A::Comment, "0221987654"},
                     {"Bernd", "Bauer", &A::ICQ, "0221987654"}},
                    "0221987654",
                    "0221987654"},
        TLookupCase{"FirstInTheListWins",
                    {{"Anna", "Schmidt", &A::TelBusiness, "0221-987654"},
                     {"Bernd", "Bauer", &A::TelPrivate, "0221987654"}},
                    "0221987654",
                    "Anna Schmidt"},
        TLookupCase{"FirstNameAloneKeepsItsBlank",
                    {{"Anna", "", &A::MobilPrivate, "0171 555"}},
                    "0171555",
                    "Anna "},
        TLookupCase{"LastNameAlone", {{"", "Schmidt", &A::FaxPrivate, "089 1"}}, "0891", "Schmidt"},
        TLookupCase{"MatchWithoutAnyNameShowsTheNumber",
                    {{"", "", &A::TelPrivate, "089 1"}, {"Bernd", "Bauer", &A::TelPrivate, "0891"}},
                    "0891",
                    "0891"},
        TLookupCase{"UnknownCallerMatchesNothing",
                    {{"Anna", "Schmidt", &A::TelPrivate, ""}, {"B", "C", &A::TelPrivate, "U"}},
                    "Unbekannt",
                    "Unbekannt"},
        TLookupCase{"OnlyAsciiDigitsCount",
                    {{"Anna", "Schmidt", &A::TelPrivate, "٠٢٢١٩٨٧٦٥٤"},
                     {"Bernd", "Bauer", &A::TelPrivate, "０２２１９８７６５４"},
                     {"Carla", "Cordes", &A::TelPrivate, "0221 ٣ 987654"}},
                    "0221987654",
                    "Carla Cordes"},
        TLookupCase{"ACallerWithSeparatorsIsTakenAsItIs",
                    {{"Anna", "Schmidt", &A::TelPrivate, "0221987654"}},
                    "0221 987654",
                    "0221 987654"},
        TLookupCase{"PrefixOfALongerNumberIsNoMatch",
                    {{"Anna", "Schmidt", &A::TelPrivate, "02219876541"},
                     {"Bernd", "Bauer", &A::TelPrivate, "022198765"}},
                    "0221987654",
                    "0221987654"}),
    [](const ::testing::TestParamInfo<TLookupCase>& info) { return std::string(info.param.Name); });

// "+49 (0)221/98-76 x54" keeps 4,9,0,2,2,1,9,8,7,6,5,4, which gives "490221987654". Arabic-Indic,
// fullwidth and superscript digits are dropped, so the next input gives an empty string, as does
// the null one.
TEST(DigitsOnly, KeepsExactlyTheTenAsciiDigits) {
    EXPECT_EQ(DigitsOnly(QStringLiteral("+49 (0)221/98-76 x54")), QStringLiteral("49022198765"
                                                                                 "4"));
    EXPECT_EQ(DigitsOnly(QStringLiteral("٣٤ ０ ²")), QString());
    EXPECT_EQ(DigitsOnly(QString()), QString());
}

// The comparison that walks the field must agree with reducing it to digits first.
TEST(DigitsEqual, AgreesWithComparingTheDigitsOnly) {
    // The alphabet mixes ASCII digits with separators and two non-ASCII digits, which both
    // functions have to skip.
    const QString alphabet = QStringLiteral("0123456789 -/+()x٣０");
    // A fixed seed makes every run draw the same 20000 cases, so a failure can be reproduced.
    std::mt19937 rng(7);
    auto text = [&](int maxLength) {
        QString s;
        // Lengths run from 0 to maxLength inclusive, so empty strings occur.
        const int n = static_cast<int>(rng() % (maxLength + 1));
        for (int i = 0; i < n; ++i)
            s += alphabet.at(static_cast<qsizetype>(rng() % alphabet.size()));
        return s;
    };
    int equal = 0;
    for (int i = 0; i < 20000; ++i) {
        const QString field = text(8);
        // Often the field's own digits, so that both answers occur.
        const QString number = rng() % 2 ? DigitsOnly(field) + (rng() % 4 ? "" : "1") : text(4);
        const bool expected = DigitsOnly(field) == number;
        equal += expected;
        ASSERT_EQ(DigitsEqual(field, number), expected)
            << field.toStdString() << " vs " << number.toStdString();
    }
    // This ensures equal pairs actually occurred; otherwise the agreement check would prove
    // little.
    EXPECT_GT(equal, 1000);
}

// ---------------------------------------------------------------------------

class NoticeTest : public ::testing::Test {
protected:
    // The owner gets a size but is never shown, so the notice has to appear under a hidden parent.
    void SetUp() override { owner.resize(300, 200); }
    // DeferredDelete is sent explicitly so that forms scheduled with deleteLater are destroyed now
    // and their QPointers become null.
    static void Settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Members are built in declaration order, so the QApplication exists before owner, a QWidget,
    // is constructed.
    QApplication& app = TestApp(); // before any widget
    QWidget owner;                 // hidden, as the main window in the tray
};

TEST_F(NoticeTest, ShowsTheCallerAsPlainTextForTwentySeconds) {
    QPointer<TIncomingCallForm> form =
        ShowIncomingCall(&owner, QStringLiteral("Anna Schmidt"), QStringLiteral("04711"));
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(owner.isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Anruf"));
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Es ruft"));
    // The sentence is the caller text and the number set into a fixed frame, shown as plain text;
    // the 20000 ms timer below matches CloseAfter of 20 seconds.
    EXPECT_EQ(form->CallerLabel->text(), QStringLiteral("Anna Schmidt auf MSN 04711 an."));
    EXPECT_EQ(form->CallerLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(form->OKBtn->text(), QStringLiteral("&OK"));
    EXPECT_FALSE(form->Image->pixmap().isNull());
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_EQ(form->CloseAfter, 20);
    EXPECT_TRUE(form->Timer->isActive());
    EXPECT_EQ(form->Timer->interval(), 20000);

    // The notice stays on top, is not modal and does not take focus. Closing it does not count
    // toward quitting the application while the owner stays hidden.
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form->isModal());
    EXPECT_TRUE(form->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(form->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(form->parentWidget(), &owner);
    delete form;
}

TEST_F(NoticeTest, AScreenReaderReadsTheWholeNoticeAsAnAlert) {
    QPointer<TIncomingCallForm> form =
        ShowIncomingCall(&owner, QStringLiteral("Anna Schmidt"), QStringLiteral("04711"));
    // Queried on the form itself, so role, name and description belong to the whole notice.
    QAccessibleInterface* notice = QAccessible::queryAccessibleInterface(form.data());
    ASSERT_NE(notice, nullptr);
    // It takes no focus, so it is announced as it appears.
    EXPECT_EQ(notice->role(), QAccessible::AlertMessage);
    EXPECT_EQ(notice->text(QAccessible::Name), QStringLiteral("Anruf"));
    // The description joins Label1's "Es ruft" with the caller sentence.
    EXPECT_EQ(notice->text(QAccessible::Description),
              QStringLiteral("Es ruft Anna Schmidt auf MSN 04711 an."));
    delete form;
}

// Name and number go in unchanged: no markup is rendered, and "%1" in the name is not replaced by
// the number.
TEST_F(NoticeTest, TakesNamesAsWritten) {
    QPointer<TIncomingCallForm> form =
        ShowIncomingCall(&owner, QStringLiteral("<b>%1 & %2</b>"), QStringLiteral("%1"));
    EXPECT_EQ(form->CallerLabel->text(), QStringLiteral("<b>%1 & %2</b> auf MSN %1 an."));
    delete form;
}

// Every way of closing must end in destruction, not merely hiding, which the QPointer going null
// shows.
TEST_F(NoticeTest, TimerOkAndCloseBoxCloseAndDestroyIt) {
    const char* ways[] = {"timer", "ok", "close box"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        QPointer<TIncomingCallForm> form =
            ShowIncomingCall(&owner, QStringLiteral("Anna"), QStringLiteral("04711"));
        const std::string w = way;
        if (w == "timer")
            form->Timer->start(0); // the 20 s elapse at once
        else if (w == "ok")
            form->OKBtn->click();
        else
            form->close();
        // Settles up to 20 rounds and stops as soon as the form is gone.
        for (int i = 0; i < 20 && form; ++i)
            Settle();
        EXPECT_TRUE(form.isNull());
    }
}

// Two calls give two separate windows with their own running timers. Closing one leaves the other
// open.
TEST_F(NoticeTest, EachCallHasANoticeOfItsOwn) {
    QPointer<TIncomingCallForm> first =
        ShowIncomingCall(&owner, QStringLiteral("Anna"), QStringLiteral("04711"));
    QPointer<TIncomingCallForm> second =
        ShowIncomingCall(&owner, QStringLiteral("Bernd"), QStringLiteral("04712"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.data(), second.data());
    EXPECT_TRUE(first->isVisible() && second->isVisible());
    EXPECT_TRUE(first->Timer->isActive() && second->Timer->isActive());
    // The later one does not cover the earlier one exactly.
    EXPECT_NE(first->pos(), second->pos());
    second->OKBtn->click();
    Settle();
    EXPECT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second);
    // The first notice is still alive and is deleted by hand.
    delete first;
}

TEST_F(NoticeTest, OwnerTakesItsNoticesWithIt) {
    // Heap-allocated so it can be deleted mid-test. The notice is its child and goes with it at
    // once, without any event processing.
    auto* ownerToGo = new QWidget;
    QPointer<TIncomingCallForm> form =
        ShowIncomingCall(ownerToGo, QStringLiteral("Anna"), QStringLiteral("04711"));
    delete ownerToGo;
    EXPECT_TRUE(form.isNull());
}

} // namespace
