/*
 * Wires the birthday features of the main window: the list dialog, the reminder shown at the tray
 * icon, and the calendar export. The constructor connects the reminder's hooks to the access lock
 * and the tray, so the reminder checks the lock and the tray before notifying, and retries when
 * the tray becomes available or the lock lifts. Opened and Closed bracket each open book: they
 * switch the three actions, start or stop the reminder, and Closed rejects an open list before the
 * records go. A chosen row and a clicked tray message both end in OpenCard, which passes on the
 * record only if it is still in the book.
 */
#include "mainwindow/BirthdayCommands.h"

#include "desktop/FileDialogs.h"
#include "desktop/MessageBox.h"
#include "desktop/TrayIcon.h"
#include "desktop/WaitCursor.h"
#include "dialogs/BirthdayDlg.h"
#include "exchange/BirthdayCalendar.h"
#include "mainwindow/MainUnit.h"
#include "mainwindow/WindowLifecycle.h"
#include "model/DateTime.h"
#include "session/AccessLock.h"
#include "session/BirthdayReminder.h"

#include <QAction>
#include <QTimer>

namespace vindera {

TBirthdayCommands::TBirthdayCommands(TMain& main, TProjectOptions& book, TTheRegIniFile& settings,
                                     TTrayIcon& tray, TAccessLock& lock,
                                     TWindowLifecycle& lifecycle, QObject* parent)
    : QObject(parent), FMain(main), FBook(book), FLock(lock), FLifecycle(lifecycle),
      FReminder(std::make_unique<TBirthdayReminder>(book, settings)) {
    // By default the list is shown with exec, which returns only when the dialog closes;
    // Geburtstage1Click relies on this because the dialog lives on its stack.
    RunDialog = [](TBirthdayDlg& dialog) { dialog.exec(); };

    TBirthdayReminder::THooks& hooks = FReminder->Hooks;
    hooks.Locked = [this] { return FLock.Locked(); };
    hooks.CanNotify = [&tray] { return tray.CanShowMessage(); };
    hooks.Notify = [&tray](const QString& title, const QString& text) {
        tray.ShowMessage(title, text);
    };
    // A click on the tray message opens the card of the first person the reminder named; OpenCard
    // drops it if that record has since gone.
    connect(&tray, &TTrayIcon::messageClicked, this, [this] { OpenCard(FReminder->FirstNamed()); });
    connect(&tray, &TTrayIcon::availabilityChanged, this, [this](bool available) {
        if (available)
            FReminder->Retry();
    });
    // Unlocking retries a reminder that was held back while locked. Locking rejects the open list,
    // which ends RunDialog, and the Locked check there then opens no card.
    connect(&FLock, &TAccessLock::lockedChanged, this, [this](bool locked) {
        if (!locked)
            FReminder->Retry();
        else if (FDialog)
            FDialog->reject(); // names are not for a locked program
    });

    connect(FMain.Geburtstage1, &QAction::triggered, this, &TBirthdayCommands::Geburtstage1Click);
    connect(FLifecycle.TrayMenu().TrayBirthdays, &QAction::triggered, this,
            &TBirthdayCommands::Geburtstage1Click);
    connect(FMain.GeburtstageExportieren1, &QAction::triggered, this,
            &TBirthdayCommands::GeburtstageExportieren1Click);
    // The commands stay off until Opened, so none of them runs before a book is open.
    SetEnabled(false);
}

TBirthdayCommands::~TBirthdayCommands() = default;

TBirthdayDlg* TBirthdayCommands::Dialog() const {
    return FDialog;
}

// The two menu actions and the tray menu entry are always switched together.
void TBirthdayCommands::SetEnabled(bool open) {
    for (QAction* action :
         {FMain.Geburtstage1, FMain.GeburtstageExportieren1, FLifecycle.TrayMenu().TrayBirthdays})
        action->setEnabled(open);
}

void TBirthdayCommands::Opened() {
    SetEnabled(true);
    FReminder->Start();
}

void TBirthdayCommands::Closed() {
    FReminder->Stop();
    if (FDialog)
        FDialog->reject();
    SetEnabled(false);
}

void TBirthdayCommands::Geburtstage1Click() {
    // Only one list at a time: a second trigger while FDialog is set does nothing.
    if (!FBook.IsOpen() || FDialog)
        return;
    // A locked program must be unlocked first; if unlocking fails or is declined, no list opens.
    if (FLock.Locked() && !FLock.UnlockAccess())
        return;
    // Opened from the tray the list stands alone; the hidden window would only hide it.
    TBirthdayDlg dialog(
        UpcomingBirthdays(*FBook.AddressList, TClock::Now().date(), TBirthdayDlg::Days),
        FReminder->Enabled(), FLifecycle.MainVisible() ? &FMain : nullptr);
    connect(&dialog, &TBirthdayDlg::remindChanged, FReminder.get(), &TBirthdayReminder::SetEnabled);
    // Reading the list counts as activity, as an open tray menu does; a lock on command or
    // before the machine sleeps still closes it.
    QTimer activity;
    // While the list is open the lock is told every second that a menu is open, so reading counts
    // as activity.
    activity.setInterval(1000);
    connect(&activity, &QTimer::timeout, &FLock, &TAccessLock::MenuOpened);
    activity.start();
    // FDialog is set only while RunDialog runs, so that Closed and a lock can reject this dialog;
    // it is cleared before the dialog leaves scope.
    FDialog = &dialog;
    if (RunDialog)
        RunDialog(dialog);
    FDialog = nullptr;
    activity.stop();
    // One more call after the timer stops counts the end of reading as activity too.
    FLock.MenuOpened();
    // If the lock came on while the list was open, the chosen row is dropped and no card is shown.
    if (!FLock.Locked())
        OpenCard(dialog.Chosen());
}

void TBirthdayCommands::OpenCard(const TAddressEntry* entry) {
    // Nothing happens for no entry, for a closed book, or when the tray menu has no Chosen hook.
    if (!entry || !FBook.IsOpen() || !FLifecycle.TrayMenu().Chosen)
        return;
    // Only a record still in the book: the list or the reminder may be older than a change.
    for (TAddressEntry& record : *FBook.AddressList) {
        // Matching is by address, not by content: a record edited in place still matches, while
        // one that was deleted or replaced does not.
        if (&record == entry) {
            FLifecycle.TrayMenu().Chosen(record);
            return;
        }
    }
}

void TBirthdayCommands::GeburtstageExportieren1Click() {
    if (!FBook.IsOpen())
        return;
    // A book without birthdays gets a note instead of a file dialog and an empty calendar.
    if (CalendarBirthdayCount(*FBook.AddressList) == 0) {
        ShowMessageBox(QStringLiteral("Im Adressbuch ist kein Geburtstag eingetragen."), QString(),
                       mkInformation, mbtOK);
        return;
    }
    const QString fileName = GetSaveFileName(
        &FMain, QStringLiteral("Geburtstage als Kalender exportieren"),
        QStringLiteral("Geburtstage.ics"),
        QStringLiteral("iCalendar-Dateien (*.ics);;Alle Dateien (*)"), QStringLiteral("ics"));
    // An empty name means the save dialog was cancelled.
    if (fileName.isEmpty())
        return;
    bool written;
    {
        // The wait cursor lives in its own block, only for the write, so it is gone before any
        // message box shows.
        TWaitCursor busy;
        // The current time is passed along with the records; the result says whether the file was
        // written.
        written = WriteBirthdayCalendar(fileName, *FBook.AddressList, TClock::Now());
    }
    if (!written) {
        ShowMessageBox(QStringLiteral("Fehler beim Speichern der Datei ") + fileName +
                           QStringLiteral("!"),
                       QString(), mkError, mbtOK);
        return;
    }
    ShowMessageBox(QStringLiteral("Export erfolgreich abgeschlossen!"), QString(), mkInformation,
                   mbtOK);
}

} // namespace vindera
