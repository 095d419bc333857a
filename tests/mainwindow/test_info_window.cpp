/*
 * Tests the address info window. TInfoWindowController creates or reuses one TInsertPasswordWnd,
 * which shows a TAddressEntryPanel card for a copy of an address. Six toolbar actions sit under
 * the card: mail, web, copy, label copy, SMS and close. The tests cover window flags and size, Tab
 * order and keys, which buttons are enabled for which fields, and the place restored from and
 * stored to a settings file. They also check which main window commands and book changes close the
 * window. Closing leaves deletion to the event loop, so tests flush deferred deletes before
 * checking that a window is gone.
 */
#include "desktop/ImageList.h"
#include "desktop/ReposApp.h"
#include "desktop/UrlOpener.h"
#include "dialogs/AEntry.h"
#include "mainwindow/AddressEntryPanel.h"
#include "mainwindow/CardText.h"
#include "mainwindow/InfoWindow.h"
#include "mainwindow/InfoWindowController.h"
#include "shell/RegIni.h"
#include "support/BookFixture.h"
#include "support/ScriptedMessages.h"
#include "support/UrlCatcher.h"

#include <QAction>
#include <QClipboard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using namespace vindera;

namespace {

// Erika has both mail addresses, a web site and a private mobile number padded with spaces. Hans
// has only a private phone, so his card enables neither mail, web nor SMS.
class InfoWindowTest : public BookFixture {
protected:
    InfoWindowTest() {
        erika = &AddAddress(0, QStringLiteral("Mustermann"), QStringLiteral("Erika"));
        erika->Street = QStringLiteral("Heidestraße 17");
        erika->Location = QStringLiteral("51147 Köln");
        erika->PEmail = QStringLiteral("erika@privat.de");
        erika->BEmail = QStringLiteral("erika@firma.de");
        erika->WebSite = QStringLiteral("www.mustermann.de");
        erika->MobilPrivate = QStringLiteral(" 0172 1 ");
        hans = &AddAddress(0, QStringLiteral("Meier"), QStringLiteral("Hans"));
        hans->TelPrivate = QStringLiteral("0221 2");
    }
    // Closes any open info window and runs its deferred deletion, so no window is carried into the
    // next test.
    ~InfoWindowTest() override {
        Info().CloseInfoWindow();
        Flush();
    }

    TInfoWindowController& Info() { return book.Info(); }
    TInsertPasswordWnd* Window() { return Info().Window(); }
    // Returns null while no window exists, so callers can test the card without checking the
    // window first.
    TAddressEntryPanel* Card() { return Window() ? Window()->Card() : nullptr; }
    // Runs the deletions that closing leaves for the event loop.
    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    QString Clipboard() const { return QGuiApplication::clipboard()->text(); }

    // Point at the entries returned by AddAddress. Tests change them after showing a card to prove
    // the card keeps its own copy.
    TAddressEntry* erika = nullptr;
    TAddressEntry* hans = nullptr;
};

TEST_F(InfoWindowTest, IsASmallToolWindowOnTopWithItsButtons) {
    Info().ShowAddressInfo(*erika);
    TInsertPasswordWnd* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Adressinformation"));
    EXPECT_EQ(window->parentWidget(), nullptr);
    const Qt::WindowFlags flags = window->windowFlags();
    // A parentless tool window that stays on top and offers only a close button, with neither
    // minimize nor maximize.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // Closing deletes the window. With WA_QuitOnClose off, closing it as the last visible window
    // does not emit lastWindowClosed, which a later test checks.
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(window->testAttribute(Qt::WA_QuitOnClose));
    // As large as the card needs (see below), never smaller than its minimum.
    EXPECT_EQ(window->size(), window->ContentSize());
    EXPECT_EQ(window->minimumSize(), QSize(280, 165));
    EXPECT_EQ(window->ScrollBox->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(window->isVisible());

    const struct {
        QAction* action;
        int image;
        const char* hint;
    } buttons[] = {
        {window->MailBtn, ImageIndex::Mail, "Sendet eine E-Mail"},
        {window->WWWBtn, ImageIndex::Web,
         "Öffnet den WWW-Browser und verbindet mit der WWW - Seite"},
        {window->CopyBtn, ImageIndex::Copy, "Kopiert alle Daten in die Zwischenablage"},
        {window->CopyEtikettBtn, ImageIndex::Label,
         "Kopiert nur Name und Adresse für Etiketten in Zwischenablage"},
        {window->SMSSendBtn, ImageIndex::Sms, "SMS versenden"},
        {window->CloseBtn, ImageIndex::Close, "Schließen"},
    };
    // The toolbar must hold exactly these six actions in this order. For each index, the action,
    // its tool tip and its 16-pixel icon are compared with the table row and the image list entry.
    const QList<QAction*> order = window->ToolBar1->actions();
    ASSERT_EQ(order.size(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(buttons[i].hint);
        EXPECT_EQ(order[i], buttons[i].action);
        EXPECT_EQ(buttons[i].action->toolTip(), QString::fromUtf8(buttons[i].hint));
        EXPECT_EQ(buttons[i].action->icon().pixmap(16).toImage(),
                  TVImageList().Pixmap(buttons[i].image).toImage());
    }
    EXPECT_EQ(window->ToolBar1->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // Bottom right.
    const QRect bar = window->ToolBar1->geometry();
    EXPECT_EQ(bar.bottom(), window->height() - 1);
    EXPECT_EQ(bar.right(), window->width() - 1);
}

TEST_F(InfoWindowTest, OpensAtTheSizeItsCardNeedsUpToTheScreen) {
    TAddressEntry tiny;
    tiny.LastName = QStringLiteral("X");
    TAddressEntry huge = *erika;
    // A web site of over 300 characters plus five filled phone fields make this card wider than
    // the screen.
    huge.WebSite = QStringLiteral("www.") + QString(300, QLatin1Char('w')) + QStringLiteral(".de");
    for (TText* field : {&huge.TelBusiness, &huge.MobilBusiness, &huge.FaxBusiness,
                         &huge.TelPrivate, &huge.FaxPrivate})
        *field = QStringLiteral("0221 123456");
    const struct {
        const char* name;
        const TAddressEntry* entry;
        bool fits;
    } cases[] = {
        {"Erika", erika, true},
        {"one name", &tiny, true},
        {"wider than the screen", &huge, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing and flushing first makes ShowAddressInfo build a new window sized for this entry
        // instead of reusing the last one.
        Info().CloseInfoWindow();
        Flush();
        Info().ShowAddressInfo(*c.entry);
        TInsertPasswordWnd* window = Window();
        ASSERT_NE(window, nullptr);
        // Lets layout and scroll bar visibility settle before sizes are measured.
        QCoreApplication::processEvents();
        const QRect screen = window->screen()->availableGeometry();
        EXPECT_LE(window->width(), screen.width());
        EXPECT_LE(window->height(), screen.height());
        EXPECT_GE(window->width(), window->minimumWidth());
        EXPECT_GE(window->height(), window->minimumHeight());
        const QRect card = Card()->geometry();
        const QSize room = window->ScrollBox->viewport()->size();
        if (c.fits) {
            // The whole card shows: no scroll bar, nothing cut off at the right or bottom.
            EXPECT_FALSE(window->ScrollBox->horizontalScrollBar()->isVisible());
            EXPECT_FALSE(window->ScrollBox->verticalScrollBar()->isVisible());
            // right() + 1 is the card's exclusive right edge, so the whole card lies inside the
            // viewport.
            EXPECT_LE(card.right() + 1, room.width());
            EXPECT_LE(card.bottom() + 1, room.height());
        } else {
            // A card wider than the screen caps the window at the screen width and shows the
            // horizontal scroll bar.
            EXPECT_EQ(window->width(), screen.width());
            EXPECT_TRUE(window->ScrollBox->horizontalScrollBar()->isVisible());
        }
    }
}

TEST_F(InfoWindowTest, WorksFromTheKeyboardAlone) {
    // A do-nothing SMS opener enables the SMS button; without one it is disabled and could not
    // take part in the Tab chain below.
    Info().SetSmsOpener([](QWidget*, const QString&, const QString&) {});
    Info().ShowAddressInfo(*erika);
    TInsertPasswordWnd* window = Window();
    window->activateWindow();
    // Keyboard focus and key events need an active window, so the test waits for activation before
    // pressing keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_EQ(QApplication::focusWidget(), Card());
    const auto tool = [window](QAction* action) {
        return window->ToolBar1->widgetForAction(action);
    };

    // Tab walks from the card through the six buttons and back.
    const QList<QWidget*> order = {tool(window->MailBtn),
                                   tool(window->WWWBtn),
                                   tool(window->CopyBtn),
                                   tool(window->CopyEtikettBtn),
                                   tool(window->SMSSendBtn),
                                   tool(window->CloseBtn),
                                   Card()};
    // Each Tab goes to the widget that has focus now; after the close button, focus wraps back to
    // the card.
    for (QWidget* expected : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }

    // The expected clipboard texts come from the same copy functions, applied to a card built from
    // the record.
    const QString full = FullCopyText(TCardFields::FromRecord(*erika));
    const QString label = LabelCopyText(TCardFields::FromRecord(*erika));
    const struct {
        const char* name;
        QWidget* focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString copied;
    } presses[] = {
        {"Return on the copy button", tool(window->CopyBtn), Qt::Key_Return, {}, full},
        {"Space on the label button", tool(window->CopyEtikettBtn), Qt::Key_Space, {}, label},
        {"Return on the label button", tool(window->CopyEtikettBtn), Qt::Key_Return, {}, label},
        {"Ctrl+C on the card", Card(), Qt::Key_C, Qt::ControlModifier, full},
        {"Ctrl+C on a button", tool(window->MailBtn), Qt::Key_C, Qt::ControlModifier, full},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.name);
        // Resetting the clipboard to "vorher" first makes a press that copies nothing show up as a
        // mismatch.
        QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
        p.focus->setFocus(Qt::TabFocusReason);
        QTest::keyClick(p.focus, p.key, p.modifiers);
        EXPECT_EQ(Clipboard(), p.copied);
    }

    // A button pressed from the keyboard still acts on the card: the web page opens.
    TUrlCatcher catcher;
    tool(window->WWWBtn)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tool(window->WWWBtn), Qt::Key_Return);
    EXPECT_EQ(catcher.Opened, QList<QUrl>{QUrl(QStringLiteral("http://www.mustermann.de"))});

    QSignalSpy closed(&Info(), &TInfoWindowController::infoWindowClosed);
    // Escape from whichever widget has focus closes the window and emits infoWindowClosed once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(Info().InfoWindowExists());
}

TEST_F(InfoWindowTest, ShowsACopyOfTheAddressOnACardThatHasTheFocus) {
    Info().ShowAddressInfo(*erika);
    TAddressEntryPanel* card = Card();
    ASSERT_NE(card, nullptr);
    // The card starts at (2, 2) and computes its height from its layout. Its width is the layout
    // width, but never less than 100.
    EXPECT_EQ(card->Fields(), TCardFields::FromRecord(*erika));
    EXPECT_EQ(card->pos(), QPoint(2, 2));
    EXPECT_TRUE(card->AutoCalcHeight());
    EXPECT_FALSE(card->AutoCalcWidth());
    EXPECT_EQ(card->width(), std::max(card->Layout().Size.width(), 100));
    EXPECT_EQ(card->height(), card->Layout().Size.height());
    EXPECT_EQ(Window()->focusWidget(), card);

    // Later changes of the record do not reach the open card.
    erika->LastName = QStringLiteral("Geändert");
    EXPECT_EQ(card->EntryLastName(), QStringLiteral("Mustermann"));
    EXPECT_EQ(Window()->AddressEntry().LastName, QStringLiteral("Mustermann"));

    // A small card is still 100 wide.
    TAddressEntry tiny;
    tiny.LastName = QStringLiteral("X");
    Info().ShowAddressInfo(tiny);
    // A single-letter name needs less than 100 pixels, so the width falls to the floor of 100.
    EXPECT_EQ(Card()->width(), 100);
}

TEST_F(InfoWindowTest, ButtonsFollowTheCardsFields) {
    const struct {
        const char* name;
        // Pointer to a member field. Each case sets just that field to "x" and uses the case name
        // as last name, so only one button-relevant field is filled.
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
    // Without an opener the SMS button stays disabled even for mobile numbers. With one, it
    // follows the mobile fields. Copy, label copy and close are enabled in every case.
    for (bool smsOpener : {false, true}) {
        // A default-constructed TSmsOpener stands for no opener.
        Info().SetSmsOpener(smsOpener ? TSmsOpener([](QWidget*, const QString&, const QString&) {})
                                      : TSmsOpener());
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", SMS opener " << smsOpener);
            TAddressEntry entry;
            entry.LastName = QString::fromUtf8(c.name);
            entry.*c.field = QStringLiteral("x");
            Info().ShowAddressInfo(entry);
            EXPECT_EQ(Window()->MailBtn->isEnabled(), c.mail);
            EXPECT_EQ(Window()->WWWBtn->isEnabled(), c.web);
            EXPECT_EQ(Window()->SMSSendBtn->isEnabled(), c.sms && smsOpener);
            EXPECT_TRUE(Window()->CopyBtn->isEnabled());
            EXPECT_TRUE(Window()->CopyEtikettBtn->isEnabled());
            EXPECT_TRUE(Window()->CloseBtn->isEnabled());
        }
    }
}

// Showing a second address reuses the window at its place. It replaces the card, so the QPointer
// to the first card becomes null, and focuses the new card. No closed signal is emitted.
TEST_F(InfoWindowTest, ASecondAddressGetsANewFocusedCardInTheSameWindowAndPlace) {
    Info().ShowAddressInfo(*erika);
    TInsertPasswordWnd* window = Window();
    window->move(140, 90);
    const QPoint place = window->pos();
    QPointer<TAddressEntryPanel> first = Card();
    QSignalSpy closed(&Info(), &TInfoWindowController::infoWindowClosed);

    Info().ShowAddressInfo(*hans);
    EXPECT_EQ(Window(), window);
    EXPECT_EQ(window->pos(), place);
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(Card(), nullptr);
    EXPECT_EQ(Card()->EntryLastName(), QStringLiteral("Meier"));
    EXPECT_EQ(window->focusWidget(), Card());
    EXPECT_EQ(closed.count(), 0);
    // The buttons follow the new card: Hans has neither mail nor web site.
    EXPECT_FALSE(window->MailBtn->isEnabled());
    EXPECT_FALSE(window->WWWBtn->isEnabled());
    TScriptedMessages none;
    window->CopyBtn->trigger();
    // The copy text holds one "label: \tvalue\r\n" line per filled field of the card, here only
    // Hans's three.
    EXPECT_EQ(Clipboard(),
              QStringLiteral("Vorname: \tHans\r\nName: \tMeier\r\nTel. privat: \t0221 2\r\n"));
}

TEST_F(InfoWindowTest, ButtonsActOnTheFocusedCardOnly) {
    TAddressEntry two;
    two.FirstName = QStringLiteral("Erika");
    two.MobilPrivate = QStringLiteral("0172 99");
    two.Street = QStringLiteral("Heidestraße 17");
    Info().ShowAddressInfo(two);
    TInsertPasswordWnd* window = Window();

    window->CopyBtn->trigger();
    // Fields left empty in the entry produce no line; the label copy keeps only name and address
    // lines, without the mobile number.
    EXPECT_EQ(Clipboard(), QStringLiteral("Vorname: \tErika\r\nStraße: \tHeidestraße 17\r\n"
                                          "Tel. Privat Mobil: \t0172 99\r\n"));
    window->CopyEtikettBtn->trigger();
    EXPECT_EQ(Clipboard(), QStringLiteral("Erika\r\nHeidestraße 17\r\n\r\n"));

    // Without the focus on the card the buttons do nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    // With the focus cleared, the window has no focus widget. Every button must then leave
    // clipboard, URLs and SMS opener untouched.
    Card()->clearFocus();
    ASSERT_EQ(window->focusWidget(), nullptr);
    TUrlCatcher catcher;
    bool smsOpened = false;
    Info().SetSmsOpener([&](QWidget*, const QString&, const QString&) { smsOpened = true; });
    for (QAction* button : {window->CopyBtn, window->CopyEtikettBtn, window->MailBtn,
                            window->WWWBtn, window->SMSSendBtn})
        button->trigger();
    EXPECT_EQ(Clipboard(), QStringLiteral("vorher"));
    EXPECT_TRUE(catcher.Opened.isEmpty());
    EXPECT_FALSE(smsOpened);
}

TEST_F(InfoWindowTest, MailWebAndSmsButtonsUseTheCardsFieldsAndOwnTheirMessages) {
    QWidget* smsOwner = nullptr;
    QStringList numbers;
    Info().SetSmsOpener(
        [&](QWidget* owner, const QString& mobilPrivate, const QString& mobilBusiness) {
            smsOwner = owner;
            numbers = {mobilPrivate, mobilBusiness};
        });
    Info().ShowAddressInfo(*erika);
    TInsertPasswordWnd* window = Window();
    TUrlCatcher catcher;
    TScriptedMessages messages;
    // No to the question whether to use the private address picks the business one. The question's
    // owner must be the info window, not the main window.
    messages.AnswerNo();

    window->MailBtn->trigger();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Owner, window);
    window->WWWBtn->trigger();
    ASSERT_EQ(catcher.Opened.size(), 2);
    EXPECT_EQ(catcher.Opened[0], MailtoUrl(QStringLiteral("erika@firma.de")));
    EXPECT_EQ(catcher.Opened[1], QUrl(QStringLiteral("http://www.mustermann.de")));

    window->SMSSendBtn->trigger();
    EXPECT_EQ(smsOwner, window);
    // The opener gets the info window as owner and the mobile numbers trimmed, so " 0172 1 "
    // arrives as "0172 1"; the empty business mobile arrives as "".
    EXPECT_EQ(numbers, (QStringList{"0172 1", ""}));
}

TEST_F(InfoWindowTest, ClosingReportsOnceAndNeverEndsTheProgram) {
    QSignalSpy lastWindow(&app, &QGuiApplication::lastWindowClosed);
    QSignalSpy closed(&Info(), &TInfoWindowController::infoWindowClosed);
    // The hidden main window leaves the card as the only visible window, so closing it must still
    // not emit lastWindowClosed.
    main.hide(); // the main window in the tray: the card is the only window
    Info().ShowAddressInfo(*erika);
    EXPECT_TRUE(Info().InfoWindowExists());
    EXPECT_TRUE(Info().InfoWindowVisible());
    QPointer<TInsertPasswordWnd> window = Window();

    window->CloseBtn->trigger();
    EXPECT_EQ(closed.count(), 1);
    // Existence is reported as false right after the close, before the deferred deletion runs.
    EXPECT_FALSE(Info().InfoWindowExists());
    EXPECT_FALSE(Info().InfoWindowVisible());
    // A second close after the window is gone emits no further infoWindowClosed.
    Info().CloseInfoWindow();
    Flush();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(lastWindow.count(), 0);

    // The next opening makes a new window.
    Info().ShowAddressInfo(*hans);
    ASSERT_NE(Window(), nullptr);
    // Hiding keeps the window alive, so existence and visibility are reported separately.
    Window()->hide();
    EXPECT_TRUE(Info().InfoWindowExists());
    EXPECT_FALSE(Info().InfoWindowVisible());
}

TEST_F(InfoWindowTest, PlaceIsRestoredAtCreationAndStoredOnClose) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TTheRegIniFile settings(dir.filePath(QStringLiteral("Vindera.conf")));
    TRePosApp place(settings, QStringLiteral("QuickAccessWindowPosition"));
    // Stores left 120, top 80, width 330 and height 210 under "QuickAccessWindowPosition" in a
    // temporary settings file; a new window must open with exactly that geometry.
    place.WriteStored({120, 80, 330, 210, 0, 0}, false);
    Info().SetPositionStore(&settings);

    Info().ShowAddressInfo(*erika);
    EXPECT_EQ(Window()->geometry(), QRect(120, 80, 330, 210));
    Window()->setGeometry(200, 150, 310, 200);
    // A reused window keeps its current geometry; the stored place applies only when a window is
    // created.
    Info().ShowAddressInfo(*hans); // reused: stays where it is
    EXPECT_EQ(Window()->geometry(), QRect(200, 150, 310, 200));

    // Closing writes the current geometry and ShowCmd 0 back to the store.
    Window()->CloseBtn->trigger();
    const TStoredPosition stored = place.ReadStored();
    EXPECT_EQ(QRect(stored.Left, stored.Top, stored.Width, stored.Height),
              QRect(200, 150, 310, 200));
    EXPECT_EQ(stored.ShowCmd, 0);

    Info().ShowAddressInfo(*erika);
    EXPECT_EQ(Window()->geometry(), QRect(200, 150, 310, 200));
    Info().CloseInfoWindow();
    // Detaches the store before the local settings object goes away at the end of the test.
    Info().SetPositionStore(nullptr);
}

TEST_F(InfoWindowTest, ARememberedSizeTooSmallForTheCardGrowsAndStaysOnTheScreen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TTheRegIniFile settings(dir.filePath(QStringLiteral("Vindera.conf")));
    TRePosApp place(settings, QStringLiteral("QuickAccessWindowPosition"));
    Info().SetPositionStore(&settings);
    Info().ShowAddressInfo(*erika);
    // The size the card needs, measured from a window opened with no stored place, is used below
    // as the expected minimum.
    const QSize needed = Window()->ContentSize();
    Info().CloseInfoWindow();
    Flush();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The first case only shows growth if the card needs more than the 280-pixel minimum width.
    ASSERT_GT(needed.width(), 280);

    const struct {
        const char* name;
        QRect stored;
        QRect expected;
    } cases[] = {
        {"smaller than the card", QRect(40, 30, 280, 165), QRect(QPoint(40, 30), needed)},
        {"larger than the card", QRect(40, 30, needed.width() + 50, needed.height() + 40),
         QRect(40, 30, needed.width() + 50, needed.height() + 40)},
        {"small, in the corner", QRect(screen.right() - 280, screen.bottom() - 165, 280, 165),
         QRect(screen.right() + 1 - needed.width(), screen.bottom() + 1 - needed.height(),
               needed.width(), needed.height())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        place.WriteStored(
            {c.stored.left(), c.stored.top(), c.stored.width(), c.stored.height(), 0, 0}, false);
        Info().ShowAddressInfo(*erika);
        EXPECT_EQ(Window()->geometry(), c.expected);
        Info().CloseInfoWindow();
        Flush();
    }
    Info().SetPositionStore(nullptr);
}

TEST_F(InfoWindowTest, MainWindowCommandsWorkOnTheSelectedAddress) {
    main.show();
    Open();
    // Selecting Erika enables the command that opens her info card. Mail asks with the main window
    // as owner; Yes picks the private address.
    List().SelectEntry(erika);
    ASSERT_TRUE(main.Eintragausfhren1->isEnabled());
    main.Eintragausfhren1->trigger();
    ASSERT_NE(Card(), nullptr);
    EXPECT_EQ(Card()->EntryLastName(), QStringLiteral("Mustermann"));

    TUrlCatcher catcher;
    TScriptedMessages messages;
    messages.AnswerYes();
    main.EMailschreiben1->trigger();
    EXPECT_EQ(messages.Last().Owner, &main);
    main.Webseiteaufrufen1->trigger();
    ASSERT_EQ(catcher.Opened.size(), 2);
    EXPECT_EQ(catcher.Opened[0], MailtoUrl(QStringLiteral("erika@privat.de")));
    EXPECT_EQ(catcher.Opened[1], QUrl(QStringLiteral("http://www.mustermann.de")));

    // Nothing selected: the commands do nothing.
    main.LV->SelectRow(-1);
    catcher.Opened.clear();
    Info().CloseInfoWindow();
    book.Info(); // still there
    for (QAction* command : {main.Eintragausfhren1, main.EMailschreiben1, main.Webseiteaufrufen1})
        command->trigger();
    EXPECT_TRUE(catcher.Opened.isEmpty());
    EXPECT_FALSE(Info().InfoWindowExists());
}

TEST_F(InfoWindowTest, MenuEnablingSplitsInformationMailAndWebFromSms) {
    main.show();
    Open();
    // Without SMS support in the list, the SMS command and popup item stay disabled although Erika
    // has a mobile number. Information, mail and web stay enabled.
    ASSERT_FALSE(List().SMSCommandAvailable);
    List().SelectEntry(erika);
    EXPECT_TRUE(main.Eintragausfhren1->isEnabled());
    EXPECT_TRUE(main.EMailschreiben1->isEnabled());
    EXPECT_TRUE(main.Webseiteaufrufen1->isEnabled());
    EXPECT_FALSE(main.mnuSendSMS->isEnabled()); // a mobile number, but no SMS yet
    List().LVPopupMenuPopup();
    EXPECT_TRUE(main.pmEintragausfhren->isEnabled());
    EXPECT_TRUE(main.pmEMailschreiben->isEnabled());
    EXPECT_TRUE(main.pmWebseiteaufrufen->isEnabled());
    EXPECT_FALSE(main.pmSendSMS->isEnabled());
}

TEST_F(InfoWindowTest, ChangingDeletingAndClosingTheBookCloseTheCard) {
    main.show();
    Open();
    QSignalSpy closed(&Info(), &TInfoWindowController::infoWindowClosed);

    // Change: closed as the dialog opens.
    Info().ShowAddressInfo(*erika);
    List().SelectEntry(erika);
    bool openDuringDialog = true;
    // Replaces the edit dialog and records whether the card still exists while it runs. Editing
    // closes the card before the dialog opens, even when the dialog is rejected.
    Commands().RunEditDialog = [&](TEntryEditDlg&) {
        openDuringDialog = Info().InfoWindowExists();
        return int(QDialog::Rejected);
    };
    main.EditEntry->trigger();
    EXPECT_FALSE(openDuringDialog);
    EXPECT_EQ(closed.count(), 1);

    // Delete: only after Yes.
    Info().ShowAddressInfo(*erika);
    List().SelectEntry(erika);
    {
        TScriptedMessages messages;
        messages.AnswerNo();
        // Answering No to the delete question keeps the card; only Yes deletes the entry and
        // closes it.
        main.DelEntry->trigger();
    }
    EXPECT_TRUE(Info().InfoWindowExists());
    {
        TScriptedMessages messages;
        messages.AnswerYes();
        main.DelEntry->trigger();
    }
    EXPECT_FALSE(Info().InfoWindowExists());
    EXPECT_EQ(closed.count(), 2);

    // Deleting a whole category leaves the card alone.
    Info().ShowAddressInfo(*hans);
    {
        TScriptedMessages messages;
        messages.AnswerYes();
        // Deleting every entry of a category after Yes still leaves the open card in place.
        main.DelAllEntriesInCat->trigger();
    }
    EXPECT_TRUE(Info().InfoWindowExists());

    // Closing the book ("Abmelden/Neu...") closes it.
    book.Closed();
    EXPECT_FALSE(Info().InfoWindowExists());
    EXPECT_EQ(closed.count(), 3);
}

// Without the book fixture: destroying the controller at the end of the block emits
// infoWindowClosed once and deletes the window, so the QPointer becomes null.
TEST(InfoWindowController, ProgramEndClosesAndDeletesTheWindow) {
    BookTestApp();
    QPointer<TInsertPasswordWnd> window;
    int closed = 0;
    {
        TInfoWindowController info;
        QObject::connect(&info, &TInfoWindowController::infoWindowClosed, [&] { ++closed; });
        TAddressEntry entry;
        entry.LastName = QStringLiteral("Ende");
        info.ShowAddressInfo(entry);
        window = info.Window();
        ASSERT_FALSE(window.isNull());
    }
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(window.isNull());
}

} // namespace

#include "support/moc_UrlCatcher.cpp"
