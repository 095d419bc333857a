/*
 * Tests the address entry dialog TEntryEditDlg and the helpers it uses: trimming, comment
 * line-break conversion and link recognition. The helper tests run table-driven cases. FieldRows
 * describes each line edit once: its label, page, length limit, trimming, Enter behaviour and
 * record field. EntryEditFieldTest runs every per-field check once per row through member
 * pointers. The other fixtures cover captions, OK enabling from the trimmed last name, Enter and
 * default buttons, category selection, the birthday field and the link underline, most of them on
 * an active window because trimming and underlining react to focus.
 */
#include "controls/DateField.h"
#include "dialogs/AEntry.h"
#include "model/DateTime.h"
#include "model/EntryText.h"
#include "model/LinkRule.h"
#include "support/ScriptedMessages.h"
#include "support/TestApp.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace vindera;

namespace {

// SetUp gives the dialog this locale so the date field reads "24.12.1950" as day, month, year.
const QLocale German(QLocale::German, QLocale::Germany);

// ---- Pure rules ----------------------------------------------------------------------

TEST(TrimBlanksAndControls, RemovesBlanksAndControlCharactersAtBothEndsOnly) {
    // The cases cover C0 controls, DEL, C1 controls and the no-break space at the ends, inner runs
    // that must survive, and a text that trims to empty.
    const struct {
        const char16_t* text;
        const char16_t* expected;
    } cases[] = {
        {u"", u""},
        {u"Meier", u"Meier"},
        {u"  Meier  ", u"Meier"},
        {u"\tMeier\r\n", u"Meier"},
        {u"\u0001Meier\u0001", u"Meier"},
        {u" \u0001 \u007f Meier \u0085\u009f", u"Meier"},
        {u"\u00a0Meier\u00a0", u"Meier"},
        {u"van  der\u0001Meer", u"van  der\u0001Meer"},
        {u" \u0001\t ", u""},
        {u"Müller ", u"Müller"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimBlanksAndControls(QString::fromUtf16(c.text)), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.text).toStdString();
}

// The record form uses CRLF and the editor uses LF; CommentToEditor turns CRLF, a lone CR and a
// lone LF each into LF, so "a\rb" comes back as "a\r\nb", not as itself.
TEST(CommentLineBreaks, RecordUsesCrLfAndEditorUsesLf) {
    const struct {
        const char* stored;
        const char* editor;
        const char* storedBack; // what the editor's text gives back
    } cases[] = {
        {"", "", ""},
        {"eine Zeile", "eine Zeile", "eine Zeile"},
        {"a\r\nb", "a\nb", "a\r\nb"},
        {"a\r\n\r\nb\r\n", "a\n\nb\n", "a\r\n\r\nb\r\n"},
        {"\r\n", "\n", "\r\n"},
        // A lone CR or LF from an old file or an import is a line break as well.
        {"a\rb", "a\nb", "a\r\nb"},
        {"a\nb", "a\nb", "a\r\nb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommentToEditor(QString::fromLatin1(c.stored)), QString::fromLatin1(c.editor))
            << c.stored;
        EXPECT_EQ(CommentToRecord(QString::fromLatin1(c.editor)), QString::fromLatin1(c.storedBack))
            << c.stored;
    }
    // Unicode paragraph and line separators also become CRLF in the record.
    EXPECT_EQ(CommentToRecord(QString::fromUtf16(u"a\u2029b\u2028c")),
              QStringLiteral("a\r\nb\r\nc"));
}

TEST(LinkRule, WebFieldLooksLikeALinkOnlyWithItsPrefixesInLowerCase) {
    const struct {
        const char* text;
        bool link;
    } cases[] = {
        {"http://www.example.de", true},
        {"https://example.de", true},
        {"ftp://ftp.example.de", true},
        {"ftp.example.de", true},
        {"gopher://example.de", true},
        {"gopher", true},
        {"http://", true},
        {"", false},
        {"www.example.de", false},
        {"example.de", false},
        {"HTTP://www.example.de", false},
        {"Http://www.example.de", false},
        {"FTP.example.de", false},
        {"ftp://example.de", false},
        {"Gopher://example.de", false},
        {" http://www.example.de", false},
        {"mailto:a@b.de", false},
        {"see http://example.de", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LooksLikeWebLink(QString::fromLatin1(c.text)), c.link) << c.text;
}

// A single '@' anywhere is enough, even on its own; nothing else about the address is checked.
TEST(LinkRule, EmailFieldLooksLikeALinkAsSoonAsItHasAnAt) {
    const struct {
        const char* text;
        bool link;
    } cases[] = {
        {"anna@example.de", true},     {"@", true},     {"anna@", true},
        {"@example.de", true},         {"anna", false}, {"", false},
        {"anna(at)example.de", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LooksLikeEmailLink(QString::fromLatin1(c.text)), c.link) << c.text;
}

// ---- The dialog ----------------------------------------------------------------------

class EntryEditDlgTest : public ::testing::Test {
protected:
    // Declared before dlg so the QApplication exists before the dialog's widgets are built.
    QApplication& app = TestApp();
    TEntryEditDlg dlg{TEntryEditDlg::emChange};

    void SetUp() override { dlg.setLocale(German); }

    // Focus-driven checks need an active window, otherwise setFocus would not make a widget the
    // focus widget.
    void Show() {
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }

    // Puts the focus into a control, showing its page first.
    void Enter(QWidget* widget) {
        // A control on a hidden page cannot take focus, so its page is made current first; a
        // control outside all pages leaves the page unchanged.
        for (int i = 0; i < dlg.PageControl->count(); ++i)
            if (dlg.PageControl->widget(i)->isAncestorOf(widget))
                dlg.PageControl->setCurrentIndex(i);
        widget->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), widget);
    }
    // Takes the focus out of whatever has it, the way a click elsewhere does.
    void Leave() {
        // MouseFocusReason imitates a click elsewhere, which is what makes the dialog trim and
        // underline the field it left.
        dlg.CancelBtn->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), dlg.CancelBtn);
    }

    int PageOf(const QWidget* widget) const {
        for (int i = 0; i < dlg.PageControl->count(); ++i)
            if (dlg.PageControl->widget(i)->isAncestorOf(widget))
                return i;
        // -1 means the widget sits outside the page control, like the category combo and the
        // mandatory-field note.
        return -1;
    }
    // The buddy link is what lets the label's mnemonic move the focus to the control.
    QLabel* LabelFor(const QWidget* widget) const {
        for (QLabel* label : dlg.findChildren<QLabel*>())
            if (label->buddy() == widget)
                return label;
        return nullptr;
    }
};

// One row per line edit: where it sits and how it behaves.
struct FieldRow {
    const char* name;
    // Pointer to the dialog's member, so one row can reach its widget in any dialog instance.
    QLineEdit* TEntryEditDlg::*control;
    const char* label; // UTF-8
    int page;
    int maxLength; // 0: none
    // True when leaving the field applies the same end trimming as TrimBlanksAndControls.
    bool trimmed;
    // True when Return moves focus where Tab would; false when Return does nothing at all.
    bool enterMovesOn;
    // Record member the edit loads from and stores to; checked against all other rows to find
    // swapped bindings.
    TText TAddressEntry::*field;
};

// Lets gtest print a parameter by its name instead of dumping the struct's bytes.
void PrintTo(const FieldRow& row, std::ostream* os) {
    *os << row.name;
}

using D = TEntryEditDlg;
using A = TAddressEntry;

// Example: StreetEdit sits on page 0, stops at 254 characters, is trimmed on leaving and moves on
// with Enter.
const FieldRow FieldRows[] = {
    {"FirstNameEdit", &D::FirstNameEdit, "&Vorname:", 0, 0, false, false, &A::FirstName},
    {"LastNameEdit", &D::LastNameEdit, "&Name:*", 0, 0, true, false, &A::LastName},
    {"StreetEdit", &D::StreetEdit, "&Straße/Hausnummer:", 0, 254, true, true, &A::Street},
    {"LocationEdit", &D::LocationEdit, "PLZ/O&rt:", 0, 254, true, true, &A::Location},
    {"WWWEdit", &D::WWWEdit, "&WWW-Seite:", 0, 128, false, true, &A::WebSite},
    {"PrivateTNEdit", &D::PrivateTNEdit, "&Festnetz-Telefonnummer:", 1, 128, true, true,
     &A::TelPrivate},
    {"PrivateMNEdit", &D::PrivateMNEdit, "Mob&ilfunk-Telefonnummer:", 1, 0, true, true,
     &A::MobilPrivate},
    {"PrivateFaxEdit", &D::PrivateFaxEdit, "Fa&x:", 1, 0, true, true, &A::FaxPrivate},
    {"PrivateEmailEdit", &D::PrivateEmailEdit, "&E-Mail-Adresse:", 1, 128, false, true, &A::PEmail},
    {"BusinessTNEdit", &D::BusinessTNEdit, "&Festnetz-Telefonnummer:", 2, 128, true, true,
     &A::TelBusiness},
    {"BusinessMNEdit", &D::BusinessMNEdit, "Mob&ilfunk-Telefonnummer:", 2, 0, true, true,
     &A::MobilBusiness},
    {"BusinessFaxEdit", &D::BusinessFaxEdit, "Fa&x:", 2, 0, true, true, &A::FaxBusiness},
    {"BusinessEmailEdit", &D::BusinessEmailEdit, "&E-Mail-Adresse:", 2, 128, false, true,
     &A::BEmail},
    {"BankEdit", &D::BankEdit, "&Name der Bank:", 3, 0, false, true, &A::NameDerBank},
    {"BLZEdit", &D::BLZEdit, "Bankl&eitzahl (BLZ):", 3, 0, false, true, &A::BLZ},
    {"KtoNrEdit", &D::KtoNrEdit, "Kon&tonummer:", 3, 0, false, true, &A::KontoNummer},
    {"KontoInhaberEdit", &D::KontoInhaberEdit, "Kontoin&haber, falls vom Namen abweichend:", 3, 0,
     false, true, &A::Kontoinhaber},
    {"ICQEdit", &D::ICQEdit, "&ICQ:", 4, 0, false, false, &A::ICQ},
    {"MSNEdit", &D::MSNEdit, "M&SN:", 4, 0, false, false, &A::MSN},
    {"YahooEdit", &D::YahooEdit, "&Yahoo!:", 4, 0, false, false, &A::YAHOO},
    {"OtherEdit", &D::OtherEdit, "An&dere:", 4, 0, false, false, &A::OtherMessenger},
};

class EntryEditFieldTest : public EntryEditDlgTest, public ::testing::WithParamInterface<FieldRow> {
protected:
    QLineEdit* Edit() { return dlg.*(GetParam().control); }
};

TEST_P(EntryEditFieldTest, SitsOnItsPageBehindItsLabel) {
    const FieldRow& row = GetParam();
    QLabel* label = LabelFor(Edit());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::fromUtf8(row.label));
    EXPECT_EQ(PageOf(Edit()), row.page);
    EXPECT_EQ(PageOf(label), row.page);
}

TEST_P(EntryEditFieldTest, LoadsFromAndStoresToItsOwnField) {
    const FieldRow& row = GetParam();
    TAddressEntry in;
    // Each field gets its own row name, so a binding to the wrong field shows up as a wrong name.
    for (const FieldRow& other : FieldRows)
        in.*(other.field) = QString::fromLatin1(other.name);
    dlg.LoadFrom(in);
    EXPECT_EQ(Edit()->text(), QString::fromLatin1(row.name));

    Edit()->setText(QStringLiteral("geändert"));
    // Starting from a copy of the input means only the edited field may differ after StoreTo.
    TAddressEntry out = in;
    dlg.StoreTo(out);
    for (const FieldRow& other : FieldRows) {
        if (other.field == row.field)
            EXPECT_EQ(out.*(other.field), QStringLiteral("geändert")) << other.name;
        else
            EXPECT_EQ(out.*(other.field), QString::fromLatin1(other.name)) << other.name;
    }
}

TEST_P(EntryEditFieldTest, TypingStopsAtItsMaximumLength) {
    const FieldRow& row = GetParam();
    Show();
    Enter(Edit());
    // A field limited to 254 gets 260 keystrokes and must keep 254; an unlimited field gets 300
    // and must keep all 300.
    const int typed = row.maxLength ? row.maxLength + 6 : 300;
    QTest::keyClicks(Edit(), QString(typed, QLatin1Char('9')));
    EXPECT_EQ(Edit()->text().size(), row.maxLength ? row.maxLength : typed);
    if (row.maxLength == 0) {
        // Nothing cuts a long text from the record either (a line edit stops at 32767).
        TAddressEntry in;
        // 40000 lies past that limit, so this expects the whole length back through LoadFrom and
        // StoreTo.
        in.*(row.field) = QString(40000, QLatin1Char('x'));
        dlg.LoadFrom(in);
        TAddressEntry out;
        dlg.StoreTo(out);
        EXPECT_EQ((out.*(row.field)).size(), 40000);
    }
}

TEST_P(EntryEditFieldTest, LeavingTrimsOnlyTheMarkedFields) {
    const FieldRow& row = GetParam();
    Show();
    // Blank, control and blank lead and tab and blank trail the value; the double space and
    // control inside must stay.
    const QString padded = QString::fromUtf16(u" \u0001 Wert  mit\u0001Innerem\t ");
    const QString trimmed = QString::fromUtf16(u"Wert  mit\u0001Innerem");
    Enter(Edit());
    Edit()->setText(padded);
    // Setting the text alone must not trim; only leaving the field does.
    EXPECT_EQ(Edit()->text(), padded) << "trimmed before the field was left";
    Leave();
    EXPECT_EQ(Edit()->text(), row.trimmed ? trimmed : padded);

    TAddressEntry out;
    dlg.StoreTo(out);
    EXPECT_EQ(out.*(row.field), row.trimmed ? trimmed : padded);
}

TEST_P(EntryEditFieldTest, EnterMovesOnOrDoesNothing) {
    const FieldRow& row = GetParam();
    TAddressEntry in;
    // A name makes OK enabled, so a Return that fell through to OK would close the dialog here.
    in.LastName = QStringLiteral("Meier");
    dlg.LoadFrom(in);
    Show();
    Enter(Edit());
    const QString before = Edit()->text();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        Enter(Edit());
        // A real keypad Enter carries KeypadModifier, so the test sends it the same way.
        QTest::keyClick(Edit(), key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(Edit()->text(), before);
        EXPECT_TRUE(dlg.isVisible()) << "Enter closed the dialog";
        // Zero means the dialog was neither accepted nor rejected.
        EXPECT_EQ(dlg.result(), 0);
        QWidget* focus = QApplication::focusWidget();
        if (row.enterMovesOn) {
            EXPECT_NE(focus, Edit());
            // Where Tab would have gone.
            Enter(Edit());
            QTest::keyClick(Edit(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), focus);
        } else {
            EXPECT_EQ(focus, Edit());
        }
    }
}

// Names each instance after its row, so a failure names the field.
INSTANTIATE_TEST_SUITE_P(Fields, EntryEditFieldTest, ::testing::ValuesIn(FieldRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EntryEditDlgTest, CaptionFollowsTheMode) {
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Adresse ändern"));
    EXPECT_EQ(dlg.Mode(), TEntryEditDlg::emChange);
    TEntryEditDlg fresh(TEntryEditDlg::emNew);
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("Neue Adresse"));
    EXPECT_EQ(fresh.Mode(), TEntryEditDlg::emNew);
}

TEST_F(EntryEditDlgTest, PagesNoteButtonsAndTheOtherLabels) {
    const QStringList pages = {QStringLiteral("A&llgemein"),    QStringLiteral("&Privat"),
                               QStringLiteral("&Geschäftlich"), QStringLiteral("&Bankverbindung"),
                               QStringLiteral("&Messenger"),    QStringLiteral("&Kommentar")};
    ASSERT_EQ(dlg.PageControl->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_EQ(dlg.PageControl->tabText(i), pages[i]);

    ASSERT_NE(LabelFor(dlg.CatCB), nullptr);
    EXPECT_EQ(LabelFor(dlg.CatCB)->text(), QStringLiteral("&Zuordnung zur Kategorie*:"));
    // The category combo lies outside the pages, visible on all of them.
    EXPECT_EQ(PageOf(dlg.CatCB), -1);
    ASSERT_NE(LabelFor(dlg.BirthdayDateEdit), nullptr);
    EXPECT_EQ(LabelFor(dlg.BirthdayDateEdit)->text(), QStringLiteral("Geburts&tag:"));
    EXPECT_EQ(PageOf(dlg.BirthdayDateEdit), 0);
    EXPECT_EQ(PageOf(dlg.CommentEdit), 5);
    EXPECT_EQ(dlg.CommentEdit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(dlg.CatCB->isEditable());

    // Exactly one such note, outside the pages.
    int notes = 0;
    for (QLabel* label : dlg.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("* Pflichtangaben")) {
            ++notes;
            EXPECT_EQ(PageOf(label), -1) << "the note belongs below the pages";
        }
    EXPECT_EQ(notes, 1);

    EXPECT_EQ(dlg.OKBtn->text(), QStringLiteral("&OK"));
    EXPECT_EQ(dlg.CancelBtn->text(), QStringLiteral("&Abbrechen"));
}

TEST_F(EntryEditDlgTest, OkFollowsTheTrimmedName) {
    const struct {
        const char16_t* typed;
        bool enabled;
        const char16_t* afterLeaving;
    } cases[] = {
        {u"", false, u""},
        {u"   ", false, u""},
        {u" \u0001\t", false, u""},
        {u"Meier", true, u"Meier"},
        {u"  Meier  ", true, u"Meier"},
        {u"\u0001Meier\u0001", true, u"Meier"},
    };
    Show();
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        Enter(dlg.LastNameEdit);
        // Resetting to a valid name first means each case starts with OK enabled, so a disabled
        // result comes from the typed text.
        dlg.LastNameEdit->setText(QStringLiteral("vorher"));
        ASSERT_TRUE(dlg.OKBtn->isEnabled());
        dlg.LastNameEdit->setText(typed);
        EXPECT_EQ(dlg.OKBtn->isEnabled(), c.enabled) << typed.toStdString();
        Leave();
        EXPECT_EQ(dlg.LastNameEdit->text(), QString::fromUtf16(c.afterLeaving));
        // After leaving, the trimmed text must agree with the enabled state decided while typing.
        EXPECT_EQ(dlg.OKBtn->isEnabled(), c.enabled) << typed.toStdString();
    }
}

TEST_F(EntryEditDlgTest, OkFollowsEveryKeystroke) {
    Show();
    EXPECT_FALSE(dlg.OKBtn->isEnabled());
    Enter(dlg.LastNameEdit);
    // Space alone trims to empty; adding a letter enables OK; Backspace returns to a lone space
    // and disables it again.
    QTest::keyClick(dlg.LastNameEdit, Qt::Key_Space);
    EXPECT_FALSE(dlg.OKBtn->isEnabled());
    QTest::keyClick(dlg.LastNameEdit, Qt::Key_M);
    EXPECT_TRUE(dlg.OKBtn->isEnabled());
    QTest::keyClick(dlg.LastNameEdit, Qt::Key_Backspace);
    EXPECT_FALSE(dlg.OKBtn->isEnabled());
}

TEST_F(EntryEditDlgTest, OkReflectsALoadedName) {
    TAddressEntry entry;
    entry.LastName = QStringLiteral("Meier");
    dlg.LoadFrom(entry);
    Show();
    EXPECT_TRUE(dlg.OKBtn->isEnabled());

    TEntryEditDlg blank(TEntryEditDlg::emChange);
    entry.LastName = QStringLiteral("   ");
    // A loaded blank name keeps OK disabled before any edit.
    blank.LoadFrom(entry);
    blank.show();
    EXPECT_FALSE(blank.OKBtn->isEnabled());
}

TEST_F(EntryEditDlgTest, OkIsNoDefaultButtonAndEnterInAFieldNeverCloses) {
    // Neither button may be default or auto-default, otherwise QDialog would press the default
    // button on Return in a line edit.
    EXPECT_FALSE(dlg.OKBtn->isDefault());
    EXPECT_FALSE(dlg.OKBtn->autoDefault());
    EXPECT_FALSE(dlg.CancelBtn->isDefault());
    EXPECT_FALSE(dlg.CancelBtn->autoDefault());

    TAddressEntry entry;
    entry.LastName = QStringLiteral("Meier");
    dlg.LoadFrom(entry);
    Show();
    // QDialog makes an auto-default button the default when shown, so this is checked again after
    // Show.
    EXPECT_FALSE(dlg.OKBtn->isDefault()) << "showing made OK the default button";
    for (QWidget* widget : {static_cast<QWidget*>(dlg.LastNameEdit),
                            static_cast<QWidget*>(dlg.BirthdayDateEdit->lineEdit())}) {
        Enter(widget);
        QTest::keyClick(widget, Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), 0);
    }
}

TEST_F(EntryEditDlgTest, EnterOnAFocusedButtonPressesIt) {
    const struct {
        const char* name;
        QPushButton* TEntryEditDlg::*button;
        Qt::Key key;
        int result;
    } cases[] = {
        {"OK, Return", &TEntryEditDlg::OKBtn, Qt::Key_Return, QDialog::Accepted},
        {"OK, Enter", &TEntryEditDlg::OKBtn, Qt::Key_Enter, QDialog::Accepted},
        {"Abbrechen, Return", &TEntryEditDlg::CancelBtn, Qt::Key_Return, QDialog::Rejected},
    };
    TAddressEntry entry;
    entry.LastName = QStringLiteral("Meier");
    dlg.LoadFrom(entry);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting to -1 keeps a result left by the previous case from satisfying this one.
        dlg.setResult(-1);
        Show();
        QPushButton* button = dlg.*c.button;
        // Reached with Tab from the comment, as the keyboard gets there.
        Enter(dlg.CommentEdit);
        // At most three Tabs from the comment reach the button; the assert stops the case if the
        // tab order differs.
        for (int i = 0; i < 3 && QApplication::focusWidget() != button; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), button);
        QTest::keyClick(button, c.key,
                        c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), c.result);
    }
    // A disabled OK (no name) cannot be pressed.
    dlg.LastNameEdit->clear();
    dlg.setResult(-1);
    Show();
    dlg.OKBtn->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dlg.OKBtn, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), -1);
}

TEST_F(EntryEditDlgTest, OkAcceptsAndEscapeCancels) {
    TAddressEntry entry;
    entry.LastName = QStringLiteral("Meier");
    dlg.LoadFrom(entry);
    Show();
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    Show();
    Enter(dlg.FirstNameEdit);
    QTest::keyClick(dlg.FirstNameEdit, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(EntryEditDlgTest, OkTrimsTheFieldThatStillHasTheFocus) {
    Show();
    Enter(dlg.LastNameEdit);
    dlg.LastNameEdit->setText(QStringLiteral("  Meier "));
    // click() moves no focus and so sends no focus-out; OK itself must trim the field that still
    // has the focus.
    dlg.OKBtn->click(); // a click that leaves the focus where it was
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    TAddressEntry out;
    dlg.StoreTo(out);
    EXPECT_EQ(out.LastName, QStringLiteral("Meier"));
}

TEST_F(EntryEditDlgTest, KeyboardOrderOnTheFirstPage) {
    Show();
    Enter(dlg.StreetEdit);
    // Tab goes from the address fields through WWW to the name fields and ends in the birthday's
    // line edit.
    const QList<QWidget*> order = {dlg.LocationEdit, dlg.WWWEdit, dlg.FirstNameEdit,
                                   dlg.LastNameEdit, dlg.BirthdayDateEdit->lineEdit()};
    for (QWidget* expected : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << QApplication::focusWidget()->metaObject()->className();
    }
}

TEST_F(EntryEditDlgTest, EnterInTheCategoryMovesOn) {
    std::vector<TCatEntry> cats(2);
    cats[0].CatName = QStringLiteral("Privat");
    cats[1].CatName = QStringLiteral("Geschäftlich");
    // FillCategories receives pointers to the entries; the combo lists their names in this order.
    dlg.FillCategories({&cats[0], &cats[1]});
    Show();
    Enter(dlg.CatCB);
    QTest::keyClick(dlg.CatCB, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), dlg.CatCB);
    // Return moves the focus on but keeps the first entry selected and the dialog open.
    EXPECT_EQ(dlg.CatCB->currentIndex(), 0);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(EntryEditDlgTest, EnterInTheCommentMovesOnButShiftOrCtrlEnterBreaksTheLine) {
    Show();
    Enter(dlg.CommentEdit);
    QTest::keyClicks(dlg.CommentEdit, QStringLiteral("eins"));
    // Shift+Return and Ctrl+Return insert a line break; only plain Return below moves the focus
    // on.
    QTest::keyClick(dlg.CommentEdit, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(dlg.CommentEdit, QStringLiteral("zwei"));
    QTest::keyClick(dlg.CommentEdit, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(dlg.CommentEdit, QStringLiteral("drei"));
    EXPECT_EQ(QApplication::focusWidget(), dlg.CommentEdit);

    QTest::keyClick(dlg.CommentEdit, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), dlg.CommentEdit);
    EXPECT_TRUE(dlg.isVisible());

    TAddressEntry out;
    dlg.StoreTo(out);
    // The two editor breaks come back as CRLF in the record.
    EXPECT_EQ(out.Comment, QStringLiteral("eins\r\nzwei\r\ndrei"));
}

TEST_F(EntryEditDlgTest, RoundTripOfEveryField) {
    TAddressEntry in;
    // No categories are filled in this test, so this id can match nothing.
    in.CategoryId = 7;
    for (const FieldRow& row : FieldRows)
        in.*(row.field) = QStringLiteral("Inhalt von ") + QString::fromLatin1(row.name);
    in.Comment = QStringLiteral("Zeile 1\r\nZeile 2\r\n\r\nZeile 4 mit Ümlaut\r\n");
    in.Birthday = QDateToDateTime(QDate(1972, 5, 17));
    in.LastChanged = 45000.5;
    in.Reserved[0] = 0xab;

    dlg.LoadFrom(in);
    EXPECT_EQ(dlg.BirthdayDateEdit->date(), QDate(1972, 5, 17));
    // Four CRLF breaks, one of them trailing, give five blocks: the two lines, the empty line, the
    // fourth line and an empty last block.
    EXPECT_EQ(dlg.CommentEdit->document()->blockCount(), 5);

    TAddressEntry out;
    out.CategoryId = 3;
    out.LastChanged = 123.25;
    out.Reserved[1] = 0xcd;
    dlg.StoreTo(out);
    for (const FieldRow& row : FieldRows)
        EXPECT_EQ(out.*(row.field), in.*(row.field)) << row.name;
    EXPECT_EQ(out.Comment, in.Comment);
    EXPECT_EQ(out.Birthday, in.Birthday);
    // No category chosen: the id stays; LastChanged and Reserved are never the dialog's.
    EXPECT_EQ(out.CategoryId, 3);
    EXPECT_EQ(out.LastChanged, 123.25);
    // out was default-built and the dialog never copies Reserved, so in's 0xab does not arrive.
    EXPECT_EQ(out.Reserved[0], 0);
    EXPECT_EQ(out.Reserved[1], 0xcd);
}

TEST_F(EntryEditDlgTest, BirthdayZeroIsAnEmptyField) {
    TAddressEntry in;
    in.Birthday = QDateToDateTime(QDate(1990, 1, 1));
    dlg.LoadFrom(in);
    ASSERT_FALSE(dlg.BirthdayDateEdit->isEmpty());

    // Zero stands for no birthday and must clear the date field completely.
    in.Birthday = 0;
    dlg.LoadFrom(in);
    EXPECT_TRUE(dlg.BirthdayDateEdit->isEmpty());
    EXPECT_TRUE(dlg.BirthdayDateEdit->lineEdit()->text().isEmpty());

    TAddressEntry out;
    out.Birthday = 12345;
    dlg.StoreTo(out);
    // An empty field stores 0, overwriting the 12345 already in the record.
    EXPECT_EQ(out.Birthday, 0);

    // Text typed into the inner line edit is read in the German day.month.year order set in SetUp.
    dlg.BirthdayDateEdit->lineEdit()->setText(QStringLiteral("24.12.1950"));
    dlg.StoreTo(out);
    EXPECT_EQ(out.Birthday, QDateToDateTime(QDate(1950, 12, 24)));
}

TEST_F(EntryEditDlgTest, UnreadableBirthdayHoldsTheDialogOpen) {
    TAddressEntry in;
    in.LastName = QStringLiteral("Meier");
    dlg.LoadFrom(in);
    Show();
    Enter(dlg.BirthdayDateEdit->lineEdit());
    // Not a real date, so the field cannot read it.
    QTest::keyClicks(dlg.BirthdayDateEdit->lineEdit(), QStringLiteral("31.02.1990"));
    // Leaving page 4 current lets the test see the dialog return to the birthday's page 0.
    dlg.PageControl->setCurrentIndex(4);
    {
        TScriptedMessages messages;
        messages.AnswerOK();
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        // Exactly one error box with only an OK button.
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.Last().Kind, mkError);
        EXPECT_EQ(messages.Last().Buttons, mbtOK);
        EXPECT_TRUE(messages.Last().Text.contains(QStringLiteral("Geburtstag")));
    }
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(dlg.PageControl->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), dlg.BirthdayDateEdit->lineEdit());
    // The whole unreadable text is selected, ready to be typed over.
    EXPECT_EQ(dlg.BirthdayDateEdit->lineEdit()->selectedText(), QStringLiteral("31.02.1990"));

    // A cleared field counts as no birthday, so OK now accepts.
    dlg.BirthdayDateEdit->clear();
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

class EntryEditCategoryTest : public EntryEditDlgTest {
protected:
    std::vector<TCatEntry> cats = std::vector<TCatEntry>(3);
    void SetUp() override {
        EntryEditDlgTest::SetUp();
        // The id 7 appears twice, to check that the first matching entry wins.
        const int ids[] = {5, 7, 7};
        const char* names[] = {"Privat", "Verein", "Geschäftlich"};
        for (std::size_t i = 0; i < cats.size(); ++i) {
            cats[i].CatId = ids[i];
            cats[i].CatName = QString::fromUtf8(names[i]);
        }
        dlg.FillCategories({&cats[0], &cats[1], &cats[2]});
    }
};

TEST_F(EntryEditCategoryTest, ListsTheCategoriesInTheGivenOrder) {
    ASSERT_EQ(dlg.CatCB->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dlg.CatCB->itemText(i), cats[static_cast<std::size_t>(i)].CatName);
    // Nothing is selected before a SelectCategoryId call or showing.
    EXPECT_EQ(dlg.SelectedCategory(), nullptr);
}

TEST_F(EntryEditCategoryTest, SelectsTheFirstMatchingId) {
    dlg.SelectCategoryId(7);
    EXPECT_EQ(dlg.SelectedCategory(), &cats[1]);
    Show();
    // Showing keeps an explicit selection.
    EXPECT_EQ(dlg.SelectedCategory(), &cats[1]);
    TAddressEntry out;
    dlg.StoreTo(out);
    EXPECT_EQ(out.CategoryId, 7);
}

TEST_F(EntryEditCategoryTest, WithoutAMatchTheFirstIsSelectedWhenShown) {
    // Selecting 5 first proves that an id without a match clears the earlier selection instead of
    // keeping it.
    for (int id : {99, -1}) {
        dlg.SelectCategoryId(5);
        dlg.SelectCategoryId(id);
        EXPECT_EQ(dlg.SelectedCategory(), nullptr) << id;
        Show();
        // Showing with no selection picks the first entry, and StoreTo then writes its id 5 over
        // the record's id.
        EXPECT_EQ(dlg.SelectedCategory(), &cats[0]) << id;
        TAddressEntry out;
        out.CategoryId = id;
        dlg.StoreTo(out);
        EXPECT_EQ(out.CategoryId, 5);
        dlg.hide();
    }
}

TEST_F(EntryEditCategoryTest, TheChosenCategoryIsStored) {
    dlg.SelectCategoryId(5);
    Show();
    // Index 2 has the same id 7 as index 1; the selection follows the entry itself, not the id.
    dlg.CatCB->setCurrentIndex(2);
    TAddressEntry out;
    dlg.StoreTo(out);
    EXPECT_EQ(out.CategoryId, 7);
    EXPECT_EQ(dlg.SelectedCategory(), &cats[2]);
}

TEST_F(EntryEditDlgTest, OpensOnTheFirstPageEveryTime) {
    Show();
    EXPECT_EQ(dlg.PageControl->currentIndex(), 0);
    // Page 3 is left current on purpose; showing again must return to page 0.
    dlg.PageControl->setCurrentIndex(3);
    dlg.hide();
    Show();
    EXPECT_EQ(dlg.PageControl->currentIndex(), 0);
}

// ---- Link hint -----------------------------------------------------------------------

TEST_F(EntryEditDlgTest, LinkFieldsAreUnderlinedWhenShownAndWhenLeft) {
    TAddressEntry in;
    in.WebSite = QStringLiteral("http://www.example.de");
    in.PEmail = QStringLiteral("anna@example.de");
    // No '@' here, so this one stays plain.
    in.BEmail = QStringLiteral("anna bei example.de");
    dlg.LoadFrom(in);
    Show();
    EXPECT_TRUE(dlg.WWWEdit->font().underline());
    EXPECT_TRUE(dlg.PrivateEmailEdit->font().underline());
    EXPECT_FALSE(dlg.BusinessEmailEdit->font().underline());
    EXPECT_FALSE(dlg.FirstNameEdit->font().underline());

    const struct {
        QLineEdit* TEntryEditDlg::*edit;
        const char* text;
        bool underlined;
    } steps[] = {
        {&D::WWWEdit, "www.example.de", false},    {&D::WWWEdit, "ftp.example.de", true},
        {&D::WWWEdit, "HTTP://example.de", false}, {&D::WWWEdit, "", false},
        {&D::WWWEdit, "https://example.de", true}, {&D::BusinessEmailEdit, "anna@example.de", true},
        {&D::BusinessEmailEdit, "", false},        {&D::PrivateEmailEdit, "anna", false},
        {&D::PrivateEmailEdit, "anna@", true},
    };
    for (const auto& step : steps) {
        QLineEdit* edit = dlg.*(step.edit);
        Enter(edit);
        // Entering removes the underline and typing does not bring it back; only leaving the field
        // checks the text again.
        EXPECT_FALSE(edit->font().underline()) << "entered: " << step.text;
        edit->setText(QString::fromLatin1(step.text));
        EXPECT_FALSE(edit->font().underline()) << "typing: " << step.text;
        Leave();
        EXPECT_EQ(edit->font().underline(), step.underlined) << step.text;
        // The underline changes only the font, never the text.
        EXPECT_EQ(edit->text(), QString::fromLatin1(step.text));
    }
}

TEST_F(EntryEditDlgTest, AContextMenuDoesNotCountAsLeaving) {
    Show();
    Enter(dlg.StreetEdit);
    dlg.StreetEdit->setText(QStringLiteral(" Hauptstraße 1 "));
    // A context menu takes the focus with PopupFocusReason; the dialog must not trim on that, only
    // on a real leave.
    QFocusEvent popupOut(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(dlg.StreetEdit, &popupOut);
    EXPECT_EQ(dlg.StreetEdit->text(), QStringLiteral(" Hauptstraße 1 "));
    Leave();
    EXPECT_EQ(dlg.StreetEdit->text(), QStringLiteral("Hauptstraße 1"));
}

} // namespace
