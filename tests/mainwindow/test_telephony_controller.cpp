// Calls and short messages in the main window: the monitor follows the login, a call is
// named from the open book, "SMS schreiben..." offers the selected address's numbers.

#include "dialogs/IncomingCallForm.h"
#include "dialogs/Login.h"
#include "dialogs/LoginDlg.h"
#include "mainwindow/SessionController.h"
#include "mainwindow/TelephonyController.h"
#include "session/Session.h"
#include "support/BookFixture.h"
#include "support/FakeCapi.h"
#include "support/ScriptedMessages.h"
#include "telephony/CAPIMonitor.h"
#include "telephony/CapiDriver.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

using namespace vindera;

namespace {

// Returns the caller text of every visible incoming-call form that is a child of owner, so a test
// can read which notices a ring produced.
QStringList Notices(const QWidget& owner) {
    QStringList texts;
    for (const TIncomingCallForm* form : owner.findChildren<TIncomingCallForm*>())
        if (form->isVisible())
            texts << form->CallerLabel->text();
    return texts;
}

// Deletes each notice form so that none stays a child of the window into the next test. It runs
// from the fixture destructor and from TearDown.
void CloseNotices(QWidget& owner) {
    for (TIncomingCallForm* form : owner.findChildren<TIncomingCallForm*>())
        delete form;
}

class TelephonyControllerTest : public BookFixture {
protected:
    // The destructor body runs before the fixture's members are destroyed, so the forms are
    // deleted while their parent window still exists.
    ~TelephonyControllerTest() override { CloseNotices(main); }

    // The numbers the SMS dialog offered, or nothing when it was not shown.
    std::optional<QStringList> TriggerSMS(QAction* item) {
        // Stays empty unless the Prepare hook runs, so a dialog that was never prepared shows up
        // as std::nullopt rather than as an empty list.
        std::optional<QStringList> offered;
        // The hook copies the recipient box's entries and checks that the dialog's parent is the
        // main window. The lambda holds offered by reference and stays installed after this call
        // returns.
        telephony.SMS().Prepare = [&](TSMSSendDlg& dialog) {
            QStringList numbers;
            for (int i = 0; i < dialog.SMSRecipientCB->count(); ++i)
                numbers << dialog.SMSRecipientCB->itemText(i);
            offered = numbers;
            EXPECT_EQ(dialog.parentWidget(), &main);
            // The reject is queued rather than called here, so it takes effect only once events
            // are processed and the dialog then closes without input.
            QTimer::singleShot(0, &dialog, &QDialog::reject);
        };
        item->trigger();
        return offered;
    }

    // As a member of the derived fixture, it is built after the BookFixture parts it takes
    // (window, project, options, list) and destroyed before them.
    TTelephonyController telephony{main, project, options, book.List()};
};

// Calls CAPIMonitorRing directly, with no driver loaded. The window is kept hidden to show that
// notices appear without it.
TEST_F(TelephonyControllerTest, NamesTheCallerFromTheOpenBookWhileTheWindowIsHidden) {
    TAddressEntry& anna = AddAddress(0, QStringLiteral("Schmidt"), QStringLiteral("Anna"));
    anna.TelPrivate = QStringLiteral("0221 / 98 76-54");
    AddAddress(0, QStringLiteral("Bauer")).MobilBusiness = QStringLiteral("0221987654");
    Open();
    ASSERT_FALSE(main.isVisible());

    // Two addresses hold the same digits, one as "0221 / 98 76-54" and one as "0221987654". The
    // first notice is expected to name the first added address, so spaces, slash and dash in a
    // stored number do not stop the match.
    telephony.CAPIMonitorRing(QStringLiteral("0221987654"), QStringLiteral("04711"));
    // A number found in no address and the monitor's unknown text ("Unbekannt") are both expected
    // to appear in the notice unchanged.
    telephony.CAPIMonitorRing(QStringLiteral("0899"), QStringLiteral("04712"));
    telephony.CAPIMonitorRing(QStringLiteral("Unbekannt"), QStringLiteral("04711"));
    EXPECT_EQ(Notices(main),
              (QStringList{"Anna Schmidt auf MSN 04711 an.", "0899 auf MSN 04712 an.",
                           "Unbekannt auf MSN 04711 an."}));
}

// The address with both mobile numbers is expected to offer " 0171 555 " trimmed to "0171 555",
// then the business mobile number. The other address has only a landline, so its menu item is
// disabled and no dialog appears.
TEST_F(TelephonyControllerTest, SMSOffersTheSelectedAddresssMobileNumbers) {
    TAddressEntry& both = AddAddress(0, QStringLiteral("Beide"));
    both.MobilPrivate = QStringLiteral(" 0171 555 ");
    both.MobilBusiness = QStringLiteral("0160 777");
    TAddressEntry& none = AddAddress(0, QStringLiteral("Keine"));
    none.TelPrivate = QStringLiteral("0221 1");
    main.show();
    Open();

    List().SelectEntry(&both);
    EXPECT_TRUE(main.mnuSendSMS->isEnabled());
    EXPECT_EQ(TriggerSMS(main.mnuSendSMS), (QStringList{"0171 555", "0160 777"}));
    // Opening the list's popup sets pmSendSMS's enabled state for the current selection, so the
    // popup item is checked only after this call.
    List().LVPopupMenuPopup();
    EXPECT_TRUE(main.pmSendSMS->isEnabled());
    EXPECT_EQ(TriggerSMS(main.pmSendSMS), (QStringList{"0171 555", "0160 777"}));

    List().SelectEntry(&none);
    EXPECT_FALSE(main.mnuSendSMS->isEnabled());
    EXPECT_EQ(TriggerSMS(main.mnuSendSMS), std::nullopt);

    // Only for the visible window.
    List().SelectEntry(&both);
    // The selection still has mobile numbers, yet a hidden window gets no dialog.
    main.hide();
    EXPECT_EQ(TriggerSMS(main.mnuSendSMS), std::nullopt);
}

// ---------------------------------------------------------------------------
// Through a real login, with the stand-in driver library.

class MonitorSessionTest : public ::testing::Test {
protected:
    // Clears the fake's recorded state, points the driver's library variable at the fake library
    // and loads it. The result is kept in bound and checked at the start of each test.
    static bool BindFake() {
        Fake().Reset();
        qputenv(CapiLibraryVariable, FAKE_CAPI_LIBRARY);
        return LoadCAPIDriver();
    }
    // The controller's config file lives in a temporary directory. The data path points at another
    // one, autosave is off, and the monitor is turned on in the options.
    void SetUp() override {
        ASSERT_TRUE(Fake().Ok());
        ASSERT_TRUE(data.isValid() && config.isValid());
        controller = std::make_unique<TSessionController>(main, config.filePath("Vindera.conf"));
        controller->Options().DataPath = data.path();
        controller->Options().AutoSave = false;
        controller->Options().CAPIMon = true;
        // Stands in for the login dialog. It records whether the monitor was active when the
        // dialog came up. If login is false it sets ExitProgram and rejects. Otherwise it enters
        // the credentials that match the saved book.
        controller->Login().RunDialog = [this](TLoginDlg& dlg) {
            monitorDuringLogin = controller->Telephony().Monitor().Active();
            if (!login) {
                dlg.ExitProgram = true;
                return int(QDialog::Rejected);
            }
            dlg.UserNameEdit()->setText(QStringLiteral("erika"));
            dlg.PasswordEdit()->setText(QStringLiteral("pw"));
            return int(QDialog::Accepted);
        };
        // Writes a one-address book for that user into the data directory so that a later login
        // can open it. Its business number "0221 987654" is the one the ring in the first test
        // must match.
        TProjectOptions& book = controller->ProjectOptions();
        SetNewBookDefaults(book);
        book.UserName = QStringLiteral("erika");
        book.Password = QStringLiteral("pw");
        book.FileName = data.filePath("erika.Vdx");
        TAddressEntry& anna = book.AddressList->Add();
        anna.FirstName = QStringLiteral("Anna");
        anna.LastName = QStringLiteral("Schmidt");
        anna.TelBusiness = QStringLiteral("0221 987654");
        TScriptedMessages none;
        ASSERT_TRUE(controller->Session().SaveAddressFile());
        ResetProjectOptions(book);
    }
    // Notices go first. The controller is destroyed before the driver is unloaded, and the library
    // variable is cleared last so that the next test binds again.
    void TearDown() override {
        CloseNotices(main);
        controller.reset();
        UnloadCAPIDriver();
        qunsetenv(CapiLibraryVariable);
    }

    // Members initialize in declaration order: the application exists first, then the driver is
    // bound, then the directories are made and TMain is built.
    QApplication& app = TestApp();
    bool bound = BindFake(); // before the main window's monitor asks the driver
    QTemporaryDir data;
    QTemporaryDir config;
    TMain main;
    std::unique_ptr<TSessionController> controller;
    bool login = true;
    bool monitorDuringLogin = true;
};

// The monitor stays off until login completes. The login hook then records it as still inactive
// while the dialog is up.
TEST_F(MonitorSessionTest, OnAfterLoginOffAtLogoutAndACallIsNamed) {
    ASSERT_TRUE(bound);
    TCAPIMonitor& monitor = controller->Telephony().Monitor();
    EXPECT_FALSE(monitor.Active());
    ASSERT_TRUE(controller->Login().Login(false));
    EXPECT_FALSE(monitorDuringLogin);
    EXPECT_TRUE(monitor.Active());
    EXPECT_EQ(monitor.UnknownText(), QStringLiteral("Unbekannt"));

    // The called number 4711 is expected to read 04711 in the notice. The calling number lacks the
    // leading zero, yet it is expected to name the saved address. The notice arrives through the
    // event loop, so WaitUntil polls for it.
    Fake().Send(ConnectInd(1, Called("4711"), Calling("221987654")));
    ASSERT_TRUE(WaitUntil([&] { return !Notices(main).isEmpty(); }));
    EXPECT_EQ(Notices(main), QStringList{"Anna Schmidt auf MSN 04711 an."});

    // At logout it goes off before the login dialog shows.
    monitorDuringLogin = true;
    login = false;
    main.Logout->trigger();
    EXPECT_FALSE(monitorDuringLogin);
    EXPECT_FALSE(monitor.Active());
    EXPECT_FALSE(Fake().ReleasedWhileWaiting());
}

// With CAPIMon off, the driver is still installed after login, but the monitor is not listening.
TEST_F(MonitorSessionTest, StaysOffWhenTheSettingsSayNo) {
    ASSERT_TRUE(bound);
    controller->Options().CAPIMon = false;
    ASSERT_TRUE(controller->Login().Login(false));
    EXPECT_FALSE(controller->Telephony().Monitor().Active());
    EXPECT_TRUE(controller->Telephony().Monitor().Installed());
}

} // namespace
