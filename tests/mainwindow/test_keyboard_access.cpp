// Every window and dialog as someone meets it who works with the keyboard alone or with a
// screen reader: each focusable control has a name, each label and button a key of its own,
// Tab reaches every control, Return presses a focused button and Escape closes.

#include "desktop/FileDialogs.h"
#include "desktop/MessageBox.h"
#include "dialogs/AEntry.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/BirthdayDlg.h"
#include "dialogs/CatIconDlg.h"
#include "dialogs/CfgDlg.h"
#include "dialogs/EncryptCryptFileDlg.h"
#include "dialogs/ExportDlg.h"
#include "dialogs/FindDlg.h"
#include "dialogs/ImportDlg.h"
#include "dialogs/IncomingCallForm.h"
#include "dialogs/LoginDlg.h"
#include "dialogs/NewCategoryDlg.h"
#include "dialogs/PasswordDlgs.h"
#include "dialogs/SMSSendDlg.h"
#include "dialogs/ShowColsDlg.h"
#include "dialogs/UnlockDlg.h"
#include "dialogs/VCardExportDlg.h"
#include "dialogs/VCardImportDlg.h"
#include "mainwindow/InfoWindow.h"
#include "mainwindow/MainUnit.h"
#include "mainwindow/TrayMenu.h"
#include "shell/Options.h"
#include "storage/CipherSet.h"
#include "support/TestApp.h"
#include "support/TestFiles.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWizard>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace vindera;

namespace {

// Says no to every question and cancels every file dialog, so that a pressed button runs to
// its end without anyone to answer.
class TDeclineAll final : public TMessagePresenter, public TFileDialogPresenter {
public:
    // The constructor installs this object as both presenters and keeps what each setter returns;
    // the destructor passes those kept values back to the setters. A KeyboardAccess fixture owns
    // one, so it is in place for every window a test opens and is undone when the fixture goes
    // away.
    TDeclineAll() : FMessages(SetMessagePresenter(this)), FFiles(SetFileDialogPresenter(this)) {}
    ~TDeclineAll() override {
        SetMessagePresenter(FMessages);
        SetFileDialogPresenter(FFiles);
    }
    // Picks the negative answer for each button set. OK alone can only be confirmed, Yes/No gets
    // No, Abort/Retry/Ignore gets Abort, and any other set gets Cancel.
    int Present(const TMessageRequest& request) override {
        switch (request.Buttons) {
        case mbtOK:
            return mrOK;
        case mbtYesNo:
            return mrNo;
        case mbtAbortRetryIgnore:
            return mrAbort;
        default:
            return mrCancel;
        }
    }
    // Every file request gets an empty QString back, whatever it asks for.
    QString Present(const TFileDialogRequest&) override { return {}; }

private:
    // What the two setters returned on construction, handed back to them in the destructor.
    TMessagePresenter* FMessages;
    TFileDialogPresenter* FFiles;
};

// What the windows show: a book with one full address, a CSV and a vCard file to import.
struct TFixtures {
    // Builds a new book with its defaults, adds one entry in the first category and writes two
    // small import files into the temporary directory. erika points at the entry as the address
    // list holds it, and every window case reads these members through Fixtures().
    TFixtures() {
        SetNewBookDefaults(project);
        project.UserName = QStringLiteral("erika");
        TAddressEntry& entry = project.AddressList->Add();
        entry.CategoryId = project.CatList->operator[](0).CatId;
        entry.FirstName = QStringLiteral("Erika");
        entry.LastName = QStringLiteral("Mustermann");
        entry.Street = QStringLiteral("Heidestraße 17");
        entry.Location = QStringLiteral("51147 Köln");
        entry.PEmail = QStringLiteral("erika@privat.de");
        entry.WebSite = QStringLiteral("www.mustermann.de");
        entry.MobilPrivate = QStringLiteral("0172 1");
        erika = &entry;
        // The CSV has a header row and one data row, with fields split by ';' and lines ended by
        // CRLF; ImportPage ticks HeadChkBox for it.
        csv = dir.filePath(QStringLiteral("kontakte.csv"));
        WriteAll(csv, "Name;Vorname;Ort\r\nMuster;Erika;Köln\r\n");
        vcf = dir.filePath(QStringLiteral("kontakte.vcf"));
        WriteAll(vcf, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Neu;Nina\r\nEND:VCARD\r\n");
        zirpel.Username = QStringLiteral("erika");
    }
    // Pointers to every category of the book, in list order, in the form the entry dialog's
    // FillCategories takes.
    QVector<TCatEntry*> Categories() {
        QVector<TCatEntry*> categories;
        for (TCatEntry& category : *project.CatList)
            categories << &category;
        return categories;
    }

    QTemporaryDir dir;
    TProjectOptions project;
    TAddressEntry* erika = nullptr;
    TOptions options;
    TZirpelSettings zirpel;
    TCipherSet ciphers;
    QString csv;
    QString vcf;
    QWidget owner; // of the caller notice, hidden as the main window in the tray
};

// A function-local static, so the lambda runs on the first call only and calls TestApp() before
// the fixtures are built. The object is made with new and never deleted, so the same book, files
// and temporary directory serve every test case until the process ends.
TFixtures& Fixtures() {
    static TFixtures* fixtures = [] {
        TestApp();
        return new TFixtures;
    }();
    return *fixtures;
}

// One window as the program makes it, and the states (pages) in which to look at it.
struct TWindowCase {
    // Used by the instantiations' name generator. gtest accepts only letters, digits and
    // underscores there, so names such as PasswortAendern spell umlauts out.
    std::string name;
    // Returns a new window that is not yet shown; the test owns it and deletes it through
    // KeyboardAccess::window.
    std::function<QWidget*()> make;
    // Brings the window to its view-th state; without it the pages of its tab widget.
    std::function<void(QWidget*, int view)> goTo;
    int views = 0; // with goTo; otherwise the tab widget's page count, or 1
    // False only for the main window, which DialogCases leaves out and which need not have a
    // focusable button.
    bool dialog = true;
};

// Lets gtest print a parameter as its name rather than as raw bytes.
void PrintTo(const TWindowCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs prepare on the window when one is given and returns the same pointer, so each make lambda
// can create and fill its window in one return expression.
template <typename T> T* Made(T* window, const std::function<void(T&)>& prepare = {}) {
    if (prepare)
        prepare(*window);
    return window;
}

// The CSV wizard on its start, file and mapping pages.
void ImportPage(QWidget* window, int view) {
    // view counts next() steps from the start page. For view 2 it calls next() twice, filling in
    // the CSV path and checking the header box whenever it stands on FilePage. The assert then
    // needs the landing page's id to equal 2, so page ids must count pages from 0 in order.
    auto* wizard = static_cast<TImportDlg*>(window);
    // restart() brings back the first page, so each view starts from the same point whatever an
    // earlier GoTo left.
    wizard->restart();
    for (int i = 0; i < view; ++i) {
        if (wizard->currentId() == TImportDlg::FilePage) {
            wizard->FilenameEdit->setText(Fixtures().csv);
            wizard->HeadChkBox->setChecked(true);
        }
        wizard->next();
    }
    ASSERT_EQ(wizard->currentId(), view);
}

void VCardImportPage(QWidget* window, int view) {
    // Two states: view 0 is the first page after restart(); view 1 fills in the vCard file and
    // moves one page on, which must be PreviewPage.
    auto* wizard = static_cast<TVCardImportDlg*>(window);
    wizard->restart();
    if (view == 1) {
        wizard->FilenameEdit->setText(Fixtures().vcf);
        wizard->next();
        ASSERT_EQ(wizard->currentId(), TVCardImportDlg::PreviewPage);
    }
}

std::vector<TWindowCase> WindowCases() {
    using D = TEntryEditDlg;
    // The cases in the order gtest runs them. Each make lambda builds a fresh window, and cases
    // without goTo take their views from a tab widget.
    return {
        {"Anmeldung",
         [] {
             // The user list comes from the fixtures' temporary directory, both fields are filled,
             // and auto-login is offered while CanAutoLogin stays false.
             return Made<TLoginDlg>(new TLoginDlg, [](TLoginDlg& dlg) {
                 dlg.FillUserList(Fixtures().dir.path());
                 dlg.SetAutoLoginAvailable(true);
                 dlg.CanAutoLogin = false;
                 dlg.UserNameEdit()->setText(QStringLiteral("erika"));
                 dlg.PasswordEdit()->setText(QStringLiteral("geheim"));
             });
         }},
        {"Einstellungen",
         [] {
             return Made<TCfgDlg>(new TCfgDlg, [](TCfgDlg& dlg) {
                 dlg.Fill(Fixtures().options, true, false, true, true);
             });
         }},
        {"NeueAdresse",
         [] {
             return Made<D>(new D(D::emNew), [](D& dlg) {
                 dlg.FillCategories(Fixtures().Categories());
                 dlg.LoadFrom(*Fixtures().erika);
             });
         }},
        {"Suchen",
         [] {
             return Made<TFindDlg>(new TFindDlg, [](TFindDlg& dlg) {
                 dlg.FindEdit->setText(QStringLiteral("Köln"));
             });
         }},
        {"SpaltenAnzeigen",
         [] {
             return Made<TShowColsDlg>(new TShowColsDlg, [](TShowColsDlg& dlg) {
                 dlg.Fill(Fixtures().project.FileOptions.ListDetailsOptions);
             });
         }},
        {"ZugriffGesperrt", [] { return new TUnlockDlg; }},
        {"NeueAdressdatei",
         [] {
             return Made<TNewPasswordFileDlg>(new TNewPasswordFileDlg, [](auto& dlg) {
                 dlg.PWEdit()->setText(QStringLiteral("a"));
                 dlg.PWConfirmEdit()->setText(QStringLiteral("a"));
             });
         }},
        {"PasswortAendern",
         [] {
             return Made<TChangePWDlg>(new TChangePWDlg, [](TChangePWDlg& dlg) {
                 for (int i = 0; i < 3; ++i)
                     dlg.Field(i)->setText(QStringLiteral("a"));
             });
         }},
        {"DateienVerEntschluesseln", [] { return new TEncryptCryptFileDlg(Fixtures().ciphers); }},
        {"Importieren", [] { return new TImportDlg; }, ImportPage, 3},
        {"ZuordnungFestlegen",
         [] {
             // NewColumnChooser returns an owning pointer; release() hands the window to the test,
             // which deletes it in TearDown.
             return NewColumnChooser(nullptr, {QStringLiteral("Name"), QStringLiteral("Ort")}, 1)
                 .release();
         }},
        {"VCardImportieren", [] { return new TVCardImportDlg(*Fixtures().project.CatList); },
         VCardImportPage, 2},
        {"VCardExportieren",
         [] {
             return new TVCardExportDlg(Fixtures().project, {Fixtures().erika},
                                        Fixtures().erika->CategoryId);
         }},
        {"Exportieren", [] { return new TExportDlg(Fixtures().project); }},
        {"SymbolFuerKategorie",
         [] {
             return Made<TCatIconDlg>(new TCatIconDlg, [](TCatIconDlg& dlg) {
                 dlg.value = QStringLiteral("Privat");
                 dlg.Id = 3;
             });
         }},
        {"Geburtstage",
         [] {
             return new TBirthdayDlg({{Fixtures().erika, QDate(2026, 12, 15), 2, 46}}, true);
         }},
        {"Info", [] { return new TAboutDlg; }},
        {"NeueSMS",
         [] {
             return Made<TSMSSendDlg>(
                 new TSMSSendDlg(Fixtures().zirpel, TProxySettings()),
                 [](TSMSSendDlg& dlg) { dlg.SMSRecipientCB->addItem(QStringLiteral("0172 1")); });
         }},
        {"Anruf",
         [] {
             // The hidden owner widget from the fixtures is passed in; the returned notice window
             // is what gets tested.
             return ShowIncomingCall(&Fixtures().owner, QStringLiteral("Anna Schmidt"),
                                     QStringLiteral("04711"));
         }},
        {"NeueKategorie", [] { return new TNewCategoryDlg; }},
        {"Adressinformation",
         [] {
             auto* window = new TInsertPasswordWnd;
             // The SMS opener is a lambda that does nothing, so a press that reaches it runs no
             // further code.
             window->SetSmsOpener([](QWidget*, const QString&, const QString&) {});
             window->setAddressEntry(*Fixtures().erika);
             return window;
         }},
        {"Hauptfenster", [] { return new TMain; }, {}, 0, false},
    };
}

// True when the text holds at least one letter or digit. "&OK" passes while "..." fails, so a name
// made only of punctuation counts as no name.
bool HasLetters(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// The class name, a space and the object name, for failure messages; the object name may be empty.
QString Describe(const QWidget* widget) {
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
           widget->objectName();
}

// The name a screen reader announces. A combo box on this platform reports its value as its
// name and takes its real name from the label that points at it.
QString AccessibleName(QAccessibleInterface* control) {
    // Every other role gives its own Name text. A combo box gives the Name of the first related
    // label that holds a letter or digit, or an empty string when none does, which the name test
    // then reports.
    if (control->role() != QAccessible::ComboBox)
        return control->text(QAccessible::Name);
    for (const auto& [label, relation] : control->relations(QAccessible::Label))
        if (HasLetters(label->text(QAccessible::Name)))
            return label->text(QAccessible::Name);
    return {};
}

// Depth-first, parent before children, so found starts with the window's own interface. A null
// interface is skipped together with everything below it.
void Walk(QAccessibleInterface* node, std::vector<QAccessibleInterface*>& found) {
    if (!node)
        return;
    found.push_back(node);
    for (int i = 0; i < node->childCount(); ++i)
        Walk(node->child(i), found);
}

// A label's buddy that the label's key can take the focus to (not a value shown beside it).
bool TakesFocus(const QWidget* buddy) {
    // TabFocus is a bit of the policy, so StrongFocus and WheelFocus qualify, while NoFocus and
    // ClickFocus do not; a null buddy gives false.
    return buddy && (buddy->focusPolicy() & Qt::TabFocus);
}

// Visible, enabled and reached by Tab: what the keyboard must get to.
bool TabStop(const QWidget* widget) {
    // Widgets with a focus proxy are left out because the focus lands on the proxy, which is
    // checked in its own right.
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
           !widget->focusProxy();
}

// window is a QPointer, so it turns null when a window deletes itself. decline answers every
// question and file dialog that a pressed button raises, for the whole life of the test.
class KeyboardAccess : public ::testing::TestWithParam<TWindowCase> {
protected:
    // Builds the shared fixtures before any case's make lambda runs.
    void SetUp() override { Fixtures(); }
    // Deleting through data() does nothing when the window is already gone. Sending DeferredDelete
    // then runs every deleteLater queued in the meantime, so no object scheduled during the test
    // outlives it.
    void TearDown() override {
        delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Replaces any window that is already open, then waits until the new one is active, so the
    // focus widget can belong to it before keys are sent. A failed ASSERT here ends only Open, not
    // the test.
    void Open() {
        delete window.data();
        window = GetParam().make();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // For example, "Importieren" gives 3 from its case. A window without goTo gives its tab
    // widget's page count, or 1 when it has no tab widget.
    int Views() {
        if (GetParam().goTo)
            return GetParam().views;
        auto* pages = window->findChild<QTabWidget*>();
        return pages ? pages->count() : 1;
    }
    // After switching, pending events run. If the focused widget already lies in this window it
    // keeps the focus. Otherwise the first tab stop of this window along the focus chain, starting
    // after the window, gets it with TabFocusReason; the walk ends on coming back round to the
    // window.
    void GoTo(int view) {
        if (GetParam().goTo)
            GetParam().goTo(window, view);
        else if (auto* pages = window->findChild<QTabWidget*>())
            pages->setCurrentIndex(view);
        QCoreApplication::processEvents();
        if (Focus() && Focus()->window() == window)
            return;
        for (QWidget* next = window->nextInFocusChain(); next != window;
             next = next->nextInFocusChain())
            if (TabStop(next) && next->window() == window) {
                next->setFocus(Qt::TabFocusReason);
                break;
            }
    }
    QWidget* Focus() const { return QApplication::focusWidget(); }

    QPointer<QWidget> window;
    TDeclineAll decline;
};

// For each view, walks the accessibility tree from the window. Every visible, focusable node
// backed by a widget must announce a name with a letter or digit. Each view must also hold at
// least one such control, so an empty page fails.
TEST_P(KeyboardAccess, EveryFocusableControlHasAName) {
    Open();
    for (int view = 0; view < Views(); ++view) {
        GoTo(view);
        SCOPED_TRACE(testing::Message() << "view " << view);
        std::vector<QAccessibleInterface*> nodes;
        Walk(QAccessible::queryAccessibleInterface(window.data()), nodes);
        int controls = 0;
        for (QAccessibleInterface* node : nodes) {
            auto* widget = qobject_cast<QWidget*>(node->object());
            if (!widget || !widget->isVisible() || !node->state().focusable)
                continue;
            ++controls;
            EXPECT_TRUE(HasLetters(AccessibleName(node)))
                << Describe(widget).toStdString() << " is named \""
                << node->text(QAccessible::Name).toStdString() << "\"";
        }
        EXPECT_GT(controls, 0);
    }
}

// Duplicates are looked for per view and among visible texts only, so two pages of a tab widget
// may reuse a key. Keys are compared as strings: "&Name" and "&Nummer" both give Alt+N, and the
// second is reported against the first.
TEST_P(KeyboardAccess, EveryLabelAndButtonHasAKeyOfItsOwnThatReachesItsControl) {
    Open();
    for (int view = 0; view < Views(); ++view) {
        GoTo(view);
        SCOPED_TRACE(testing::Message() << "view " << view);
        // Text shown with a key, and who shows it.
        std::vector<std::pair<QString, QString>> keyed;
        const auto need = [&](const QString& text, const QString& who) {
            // Gives Alt plus the character after a single '&', or an empty sequence when the text
            // has none.
            const QKeySequence key = QKeySequence::mnemonic(text);
            EXPECT_FALSE(key.isEmpty())
                << who.toStdString() << " \"" << text.toStdString() << "\" has no key";
            if (!key.isEmpty())
                keyed.emplace_back(key.toString(), who + QStringLiteral(" \"") + text + u'"');
        };
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            // Tool buttons show a picture or "...", and the bars' ones stand for menu items.
            if (!button->isVisible() || qobject_cast<QToolButton*>(button) ||
                !HasLetters(button->text()))
                continue;
            need(button->text(), Describe(button));
        }
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->isVisible() && TakesFocus(label->buddy()))
                need(label->text(), Describe(label));
        for (QTabBar* tabs : window->findChildren<QTabBar*>())
            if (tabs->isVisible())
                for (int i = 0; i < tabs->count(); ++i)
                    need(tabs->tabText(i), Describe(tabs));
        // A group box counts only when its title already has a key, so a plain heading is not
        // required to have one.
        for (QGroupBox* group : window->findChildren<QGroupBox*>())
            if (group->isVisible() && !QKeySequence::mnemonic(group->title()).isEmpty())
                need(group->title(), Describe(group));

        std::map<QString, QString> owners;
        for (const auto& [key, who] : keyed) {
            const auto [place, fresh] = owners.emplace(key, who);
            EXPECT_TRUE(fresh) << key.toStdString() << " for " << who.toStdString() << " and for "
                               << place->second.toStdString();
        }

        // A label's key takes the focus to its control.
        for (QLabel* label : window->findChildren<QLabel*>()) {
            QWidget* control = label->buddy();
            if (!label->isVisible() || !TakesFocus(control) || !control->isEnabled())
                continue;
            while (control->focusProxy())
                control = control->focusProxy();
            const QKeySequence key = QKeySequence::mnemonic(label->text());
            if (key.isEmpty())
                continue;
            // key[0].key() drops the modifier and Alt is added back. The key goes to whatever
            // holds the focus. The focus must then end on the buddy after following its focus
            // proxies, because that is where the focus really goes.
            QTest::keyClick(Focus(), key[0].key(), Qt::AltModifier);
            EXPECT_EQ(Focus(), control) << label->text().toStdString();
        }
    }
}

TEST_P(KeyboardAccess, TabReachesEveryControlOnceAndFormsInTheirOrder) {
    Open();
    for (int view = 0; view < Views(); ++view) {
        GoTo(view);
        SCOPED_TRACE(testing::Message() << "view " << view);
        QWidget* start = Focus();
        ASSERT_NE(start, nullptr);
        std::vector<QWidget*> chain{start};
        // Up to 200 presses, stopping when the focus is lost or returns to start. A window with
        // more tab stops than that cannot close the round, and the assert below fails.
        for (int i = 0; i < 200; ++i) {
            QTest::keyClick(Focus(), Qt::Key_Tab);
            if (!Focus() || Focus() == start)
                break;
            chain.push_back(Focus());
        }
        ASSERT_EQ(Focus(), start) << "Tab does not come back round: " << [&chain] {
            QStringList names;
            for (const QWidget* widget : chain)
                names << Describe(widget);
            return names.join(QStringLiteral(", ")).toStdString();
        }();
        // The widget's position in the round, or chain.size() when Tab never reached it.
        const auto at = [&chain](const QWidget* widget) {
            return std::find(chain.begin(), chain.end(), widget) - chain.begin();
        };
        // Every tab stop of this window, but not of a child window, must appear somewhere in the
        // round.
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (!TabStop(widget) || widget->window() != window)
                continue;
            // Tab stops once in a group of radio buttons, at the checked one.
            if (auto* radio = qobject_cast<QRadioButton*>(widget);
                radio && radio->autoExclusive() && !radio->isChecked())
                continue;
            EXPECT_LT(at(widget), qsizetype(chain.size()))
                << Describe(widget).toStdString() << " is never reached";
        }
        // The fields of a form in the order of its rows (the walk may start anywhere).
        for (QFormLayout* form : window->findChildren<QFormLayout*>()) {
            std::vector<qsizetype> places;
            // For each row, the field widget, followed through its focus proxies, gives its place
            // in the round. Rows whose field is not a tab stop are skipped.
            for (int row = 0; row < form->rowCount(); ++row) {
                QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole);
                QWidget* field = item ? item->widget() : nullptr;
                while (field && field->focusProxy())
                    field = field->focusProxy();
                if (field && TabStop(field))
                    places.push_back(at(field));
            }
            // turns counts the steps that go backwards, including the wrap from last to first, so
            // fields met in order from any starting point give at most 1. Places 3, 4, 5 give 0
            // inside plus 1 for the wrap; 5, 6, 1 give 1 inside and none for the wrap; 3, 5, 4
            // give 2 and fail. An unreached field sits at chain.size().
            int turns = 0;
            for (size_t i = 1; i < places.size(); ++i)
                turns += places[i] < places[i - 1];
            if (!places.empty())
                turns += places.front() < places.back();
            EXPECT_LE(turns, 1) << "a form's fields out of order";
        }
    }
}

TEST_P(KeyboardAccess, ReturnPressesTheFocusedButton) {
    Open();
    // A button is recorded by view and index because a press may close or change the window. Each
    // pair is replayed in a fresh window, which relies on findChildren listing the buttons in the
    // same order every time.
    std::vector<std::pair<int, int>> buttons; // view, index among the window's buttons
    for (int view = 0; view < Views(); ++view) {
        GoTo(view);
        const QList<QAbstractButton*> all = window->findChildren<QAbstractButton*>();
        for (int i = 0; i < all.size(); ++i)
            if ((qobject_cast<QPushButton*>(all[i]) || qobject_cast<QToolButton*>(all[i])) &&
                TabStop(all[i]))
                buttons.emplace_back(view, i);
    }
    // Dialogs need at least one such button; the main window may have none.
    if (GetParam().dialog)
        EXPECT_FALSE(buttons.empty());
    // A fresh window for each: a press may close it.
    for (const auto& [view, index] : buttons) {
        Open();
        GoTo(view);
        // value(index) gives null when the fresh window has fewer buttons, and the next assert
        // reports it.
        QAbstractButton* button = window->findChildren<QAbstractButton*>().value(index);
        ASSERT_NE(button, nullptr);
        SCOPED_TRACE(Describe(button).toStdString() + " \"" + button->text().toStdString() + '"');
        button->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(Focus(), button);
        // Counts clicked, so Return must press the button exactly once.
        QSignalSpy pressed(button, &QAbstractButton::clicked);
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(pressed.count(), 1);
    }
}

// The dialogs and the card; the main window hides only through its menu and the window manager.
class DialogKeys : public KeyboardAccess {};

TEST_P(DialogKeys, EscapeCloses) {
    // This first Open only lets Views() see a tab widget. Each view then gets its own fresh
    // window, because Escape may close or delete it. The window counts as closed when the QPointer
    // is null or the window is hidden.
    Open();
    const int views = Views();
    for (int view = 0; view < views; ++view) {
        Open();
        GoTo(view);
        SCOPED_TRACE(testing::Message() << "view " << view);
        ASSERT_NE(Focus(), nullptr);
        QTest::keyClick(Focus(), Qt::Key_Escape);
        EXPECT_TRUE(window.isNull() || !window->isVisible());
    }
}

std::vector<TWindowCase> DialogCases() {
    std::vector<TWindowCase> dialogs = WindowCases();
    // Removes the main window, the only case with dialog false.
    std::erase_if(dialogs, [](const TWindowCase& c) { return !c.dialog; });
    return dialogs;
}

INSTANTIATE_TEST_SUITE_P(Windows, KeyboardAccess, ::testing::ValuesIn(WindowCases()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Windows, DialogKeys, ::testing::ValuesIn(DialogCases()),
                         [](const auto& info) { return info.param.name; });

// ---- Menus ---------------------------------------------------------------------------

struct TMenuCase {
    const char* name;
    // Picks the widget whose actions are checked, from the main window or the tray menu.
    std::function<QWidget*(TMain&, TTrayMenu&)> menu;
};

// Each menu's non-separator actions need a key that is unique within that menu only, so the same
// letter may appear in two menus. In the menu bar the actions are the menu titles. Every menu
// needs at least one item.
TEST(MenuKeys, EveryItemHasAKeyOfItsOwnInItsMenu) {
    TestApp();
    TMain main;
    TTrayMenu tray;
    const TMenuCase menus[] = {
        {"menu bar", [](TMain& m, TTrayMenu&) -> QWidget* { return m.menuBar(); }},
        {"Datei", [](TMain& m, TTrayMenu&) -> QWidget* { return m.Datei1; }},
        {"Bearbeiten", [](TMain& m, TTrayMenu&) -> QWidget* { return m.Bearbeiten1; }},
        {"Ansicht", [](TMain& m, TTrayMenu&) -> QWidget* { return m.Ansicht1; }},
        {"Extras", [](TMain& m, TTrayMenu&) -> QWidget* { return m.Extras1; }},
        {"?", [](TMain& m, TTrayMenu&) -> QWidget* { return m.Hilfe1; }},
        {"list", [](TMain& m, TTrayMenu&) -> QWidget* { return m.LVPopupMenu; }},
        {"tree", [](TMain& m, TTrayMenu&) -> QWidget* { return m.CatPopupMenu; }},
        {"tray", [](TMain&, TTrayMenu& t) -> QWidget* { return t.Menu(); }},
    };
    for (const TMenuCase& c : menus) {
        SCOPED_TRACE(c.name);
        QWidget* menu = c.menu(main, tray);
        ASSERT_NE(menu, nullptr);
        std::map<QString, QString> owners;
        int items = 0;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            ++items;
            const QKeySequence key = QKeySequence::mnemonic(action->text());
            EXPECT_FALSE(key.isEmpty()) << action->text().toStdString() << " has no key";
            if (key.isEmpty())
                continue;
            // Keys are compared in string form; a repeated key is reported together with the text
            // that took it first.
            const auto [place, fresh] = owners.emplace(key.toString(), action->text());
            EXPECT_TRUE(fresh) << key.toString().toStdString() << " for "
                               << action->text().toStdString() << " and for "
                               << place->second.toStdString();
        }
        EXPECT_GT(items, 0);
    }
}

} // namespace
