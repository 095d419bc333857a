#pragma once

#include "model/TypeDef.h"
#include "shell/Message.h"
#include "shell/Options.h"

#include <QObject>
#include <QString>

#include <memory>

namespace vindera {

class TBookLock;
class TCipherSet;
struct TSaveOptions;

// The dialogs the session needs, behind a seam so its flows run in tests
// without widgets.
class TSessionUi {
public:
    virtual ~TSessionUi() = default;
    // "Neue Adressdatei": false when cancelled. sealed: whether the owner asked for a key
    // from a strong derivation (a version-259 file).
    virtual bool AskNewFilePassword(QString& password, QString& confirmation, bool& sealed) = 0;
    // "Passwort ändern": false when cancelled. sealed comes in as the book's current choice.
    virtual bool AskChangePassword(QString& current, QString& newPassword, QString& confirmation,
                                   bool& sealed) = 0;
    // Folder browser; false when cancelled.
    virtual bool ChooseFolder(const QString& text, QString& folder) = 0;
    // Wait cursor on or off around file work.
    virtual void SetBusy(bool busy) = 0;
    // Shows one of the session's messages and returns the pressed button (TMessageResult).
    virtual int Message(const TMessageRequest& request) = 0;
};

// The open address book's life: opening or creating the user's file, saving,
// saving a copy elsewhere, changing the password, and the question about
// unsaved changes when the window closes or the user logs out.
class TSession : public QObject {
    Q_OBJECT

public:
    TSession(TProjectOptions& project, TOptions& options, TCipherSet& ciphers, TSessionUi& ui,
             QObject* parent = nullptr);
    ~TSession() override;

    // The data folder, created when missing, with a trailing slash.
    QString GetDataPath() const;

    // A name that cannot leave the data folder: no path separator, not "." or
    // "..", no control character. Otherwise false with a German message.
    static bool IsValidUserName(const QString& user, QString& message);

    // Opens the user's file into the book, or prepares a new book after asking.
    bool OpenAddressFile(const QString& user, const QString& password);
    // After the login: warns once when the file just opened was cut short, so the user
    // checks the book before a save replaces the file.
    void WarnIfIncomplete();
    // Writes the book to FileName (or the user's file in the data folder).
    // False, after telling the user, when nothing or not all was written; false without a
    // word while another save runs.
    // A sealed book's key derivation takes seconds: the book is read first, the rest runs on
    // a worker thread while the event loop goes on with the user's input. Meanwhile Saving()
    // holds, and whatever would change the book or start another save must wait for its end
    // (savingChanged).
    bool SaveAddressFile();
    bool Saving() const { return FSaving; }

    // The commands.
    bool Speichern1Click();
    void Speichernunter1Click();
    void Passwortndern1Click();
    // Whether the window may close (or the user log out); may save or ask first. Never while
    // a save runs: ask again when it is done.
    bool FormCloseQuery();
    // Drops the open book: lists freed, everything reset, Changed cleared.
    void CloseBook();

    bool Changed() const { return FChanged; }
    void SetChanged(bool changed);
    bool MustRebuildMenue() const { return FMustRebuildMenue; }
    void SetMustRebuildMenue(bool value) { FMustRebuildMenue = value; }
    // Whether the open book's lock beside its file is ours.
    bool HoldsBookLock() const;

signals:
    void changedChanged(bool changed);
    // A save that lets the user work on began (true) or ended (false).
    void savingChanged(bool saving);
    // Panel 0 of the status bar: the file name of the open book.
    void fileNameChanged(const QString& fileName);
    // Before a save: lets the view copy its column widths into the book.
    void aboutToSave();
    // A new book was made in memory with the default columns, 50 pixels each: the view may
    // give them widths that suit its font before it shows them.
    void bookCreated();

private:
    // Where the book is written: FileName, or the user's file in the data folder.
    QString BookPath() const;
    int Say(const QString& text, const QString& caption, TMessageKind kind,
            TMessageButtons buttons);
    void HoldBookLock(const QString& path);
    // False, after telling the user, when the format would merge the password with another.
    bool PasswordFitsVersion(const QString& password, bool sealed);
    bool WriteSealed(const QString& path, const TSaveOptions& options, QString& error);
    // After a save: changed only by what came in while it ran.
    void SetSaved();

    TProjectOptions& FProject;
    TOptions& FOptions;
    TCipherSet& FCiphers;
    TSessionUi& FUi;
    bool FChanged = false;
    bool FSaving = false;
    bool FChangedWhileSaving = false;
    bool FMustRebuildMenue = true;
    QString FIncompleteWarning; // from the last opening, until shown
    std::unique_ptr<TBookLock> FLock;
};

} // namespace vindera
