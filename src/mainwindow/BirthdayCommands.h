#pragma once

// Birthdays in the running program: the reminder at the tray icon, "Geburtstage..." in the
// "Bearbeiten" and the tray menu, and "Geburtstage als Kalender exportieren..." in "Datei".
// A card opens the way the tray menu's addresses open it, so the lock asks first.

#include "model/TypeDef.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace vindera {

class TAccessLock;
class TBirthdayDlg;
class TBirthdayReminder;
class TMain;
class TTheRegIniFile;
class TTrayIcon;
class TWindowLifecycle;

class TBirthdayCommands : public QObject {
    Q_OBJECT

public:
    TBirthdayCommands(TMain& main, TProjectOptions& book, TTheRegIniFile& settings, TTrayIcon& tray,
                      TAccessLock& lock, TWindowLifecycle& lifecycle, QObject* parent = nullptr);
    ~TBirthdayCommands() override;

    // After each login: the commands on, the reminder looks.
    void Opened();
    // Before the book's records go: commands off, the list closed, the reminder quiet.
    void Closed();

    // "Geburtstage...": unlocked first, then the list; a chosen row opens its card.
    void Geburtstage1Click();
    // "Geburtstage als Kalender exportieren...".
    void GeburtstageExportieren1Click();

    TBirthdayReminder& Reminder() { return *FReminder; }
    // The open list, or nullptr.
    TBirthdayDlg* Dialog() const;

    // Shows the list modally. Tests replace it.
    std::function<void(TBirthdayDlg& dialog)> RunDialog;

private:
    void OpenCard(const TAddressEntry* entry);
    void SetEnabled(bool open);

    TMain& FMain;
    TProjectOptions& FBook;
    TAccessLock& FLock;
    TWindowLifecycle& FLifecycle;
    std::unique_ptr<TBirthdayReminder> FReminder;
    QPointer<TBirthdayDlg> FDialog;
};

} // namespace vindera
