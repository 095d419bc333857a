/*
 * Opens, creates and saves the user's address book, keeping the changed mark and the book lock in
 * step. OpenAddressFile reads the user's file from the data folder or, when none exists, asks for
 * a password and prepares an empty book that is written on the first save. Every save goes through
 * SaveAddressFile: a sealed book is written on a worker thread while FSaving holds, and edits made
 * meanwhile are noted so SetSaved keeps the mark for them. Saving a copy swaps FileName for one
 * save; changing the password restores the old one when the save fails.
 */
#include "session/Session.h"

#include "shell/Message.h"
#include "storage/AddressFile.h"
#include "storage/AddressPayload.h"
#include "storage/Ansi.h"
#include "storage/BookLock.h"
#include "storage/CipherSet.h"
#include "storage/SealedFile.h"
#include "util/WorkerThread.h"
#include "sync/SyncFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <utility>

namespace vindera {

namespace {

// Wait cursor for the length of a file operation, also when it fails.
class TBusy {
public:
    // Wait cursor on for the object's lifetime; the destructor turns it off on every return path.
    explicit TBusy(TSessionUi& ui) : FUi(ui) { FUi.SetBusy(true); }
    ~TBusy() { FUi.SetBusy(false); }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    TSessionUi& FUi;
};

QString WithTrailingSlash(QString path) {
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace

int TSession::Say(const QString& text, const QString& caption, TMessageKind kind,
                  TMessageButtons buttons) {
    return FUi.Message(MessageRequest(text, caption, kind, buttons));
}

TSession::TSession(TProjectOptions& project, TOptions& options, TCipherSet& ciphers, TSessionUi& ui,
                   QObject* parent)
    : QObject(parent), FProject(project), FOptions(options), FCiphers(ciphers), FUi(ui) {}

TSession::~TSession() = default;

// An empty DataPath falls back to the generic data folder with "/Vindera" appended.
QString TSession::GetDataPath() const {
    QString path = FOptions.DataPath;
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QStringLiteral("/Vindera");
    QDir().mkpath(path); // a failure shows later, when the file is written
    return WithTrailingSlash(path);
}

bool TSession::IsValidUserName(const QString& user, QString& message) {
    // Empty, ".", ".." and any name with '/', '\\' or a control character are refused, so user +
    // ".Vdx" stays a file inside the data folder.
    bool valid = !user.isEmpty() && user != QLatin1String(".") && user != QLatin1String("..");
    for (QChar c : user) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            valid = false;
    }
    message = valid ? QString()
                    : QStringLiteral("Der Benutzername „%1“ ist ungültig. Ein Benutzername darf "
                                     "weder „/“ noch „\\“ oder Steuerzeichen enthalten und nicht "
                                     "„.“ oder „..“ lauten.")
                          .arg(QString(user).replace(QRegularExpression(QStringLiteral("\\p{Cc}")),
                                                     QStringLiteral("?")));
    return valid;
}

void TSession::SetChanged(bool changed) {
    // While a save runs, a new change is noted separately because the file being written does not
    // hold it; SetSaved reads that note afterwards.
    if (changed && FSaving)
        FChangedWhileSaving = true; // not in the file being written
    if (FChanged == changed)
        return;
    FChanged = changed;
    emit changedChanged(changed);
}

bool TSession::OpenAddressFile(const QString& user, const QString& password) {
    QString problem;
    if (!IsValidUserName(user, problem)) {
        Say(problem, QString(), mkError, mbtOK);
        return false;
    }
    const QString path = GetDataPath() + user + QStringLiteral(".Vdx");
    // The previous lists are freed before anything is asked, so each failing return below leaves
    // the book empty.
    FreeAddressList(FProject.AddressList);
    FreeCategoryList(FProject.CatList);

    QString effectivePassword = password;
    bool sealed = false;
    const bool exists = QFileInfo::exists(path);
    if (!exists) {
        if (Say(QStringLiteral("Eine Adressdatei für den Nutzer ") + user +
                    QStringLiteral(" existiert noch nicht. Möchten Sie die Datei "
                                   "anlegen?"),
                QString(), mkConfirmation, mbtYesNo) != mrYes)
            return false;
        QString newPassword, confirmation;
        if (!FUi.AskNewFilePassword(newPassword, confirmation, sealed))
            return false;
        if (newPassword != confirmation) {
            Say(QStringLiteral("Die Passworte sind nicht identisch, es wird keine neue "
                               "Datei angelegt!"),
                QString(), mkError, mbtOK);
            return false;
        }
        if (!PasswordFitsVersion(newPassword, sealed))
            return false;
        Say(QStringLiteral("Die neue Adressdatei wird angelegt, sobald Sie einen "
                           "Eintrag zur Adressdatei hinzufügen und diese speichern."),
            QString(), mkInformation, mbtOK);
        effectivePassword = newPassword;
    }

    emit fileNameChanged(user + QStringLiteral(".Vdx"));

    if (!exists) {
        // A new book exists only in memory: marking it changed makes the close query or AutoSave
        // write it. bookCreated comes after the defaults are set.
        FProject.FileName = path;
        SetNewBookDefaults(FProject);
        emit bookCreated();
        FProject.UserName = user;
        FProject.Password = effectivePassword;
        FProject.FileVersion = sealed ? kSealedFileVersion : kFileVersion;
        SetChanged(true);
        HoldBookLock(path);
        return true;
    }

    TBusy busy(FUi);
    FProject.FileName = path;
    TPayloadDamage damage;
    const TOpenStatus status =
        ReadAddressFile(path, effectivePassword, FCiphers, FProject, nullptr, &damage);
    if (status != TOpenStatus::Opened) {
        const QString message = OpenStatusMessage(status);
        // An empty status message means nothing is shown.
        if (!message.isEmpty())
            Say(message, QString(), mkError, mbtOK);
        return false;
    }
    FProject.UserName = user;
    FProject.Password = effectivePassword;
    FMustRebuildMenue = true;
    // The warning waits for WarnIfIncomplete after the login instead of showing in the middle of
    // opening.
    FIncompleteWarning = damage.Incomplete ? IncompleteFileMessage(damage) : QString();
    HoldBookLock(path);
    return true;
}

void TSession::WarnIfIncomplete() {
    // exchange empties the stored warning, so it shows at most once per opening.
    const QString warning = std::exchange(FIncompleteWarning, QString());
    if (!warning.isEmpty())
        Say(warning, QString(), mkWarning, mbtOK);
}

void TSession::HoldBookLock(const QString& path) {
    // vdx refuses to write a book while this is held: our next save would drop its change.
    // A lock vdx holds for a moment does not keep the user out.
    FLock = std::make_unique<TBookLock>(path);
    // Acquire's result is not checked here; HoldsBookLock reports later whether the lock is held.
    FLock->Acquire(1000);
}

QString TSession::BookPath() const {
    return FProject.FileName.isEmpty() ? GetDataPath() + FProject.UserName + QStringLiteral(".Vdx")
                                       : FProject.FileName;
}

bool TSession::SaveAddressFile() {
    if (FSaving)
        return false;
    // Cleared before each save, so SetSaved counts only changes made while this save runs.
    FChangedWhileSaving = false;
    emit aboutToSave();
    const QString path = BookPath();
    TSaveOptions options;
    options.Cipher = FOptions.DefaultCrypt;
    options.CreateBAKFiles = FOptions.CreateBAKFiles;
    options.Version = FProject.FileVersion;
    QString error;
    bool written;
    // Only the plain format shows the wait cursor; during a sealed save the user keeps working.
    if (options.Version == kSealedFileVersion) {
        written = WriteSealed(path, options, error);
    } else {
        TBusy busy(FUi);
        written = WriteAddressFile(path, FProject, FProject.Password, options, FCiphers, error);
    }
    if (written)
        return true;
    Say(error, QString(), mkError, mbtOK);
    return false;
}

bool TSession::WriteSealed(const QString& path, const TSaveOptions& options, QString& error) {
    // The book is read here, at once; what takes long needs it no more.
    TSealedSave save(path, FProject, FProject.Password, options);
    // FSaving is set after save has read the book, so changes made while the worker runs belong to
    // the next save.
    FSaving = true;
    emit savingChanged(true);
    bool written = false;
    // With TWaitInput::Accepted, input keeps being handled until the worker is done; written and
    // error are read only after that.
    RunOnWorkerThread(
        [&] {
            try {
                written = save.Write(error);
            } catch (...) { // no memory for the derivation or the file: not written
                written = false;
            }
        },
        TWaitInput::Accepted);
    FSaving = false;
    emit savingChanged(false);
    // A failure without a message, such as a caught exception, still gets one naming the path.
    if (!written && error.isEmpty())
        error = QStringLiteral("Kann Datei %1 nicht auf Datenträger schreiben!").arg(path);
    return written;
}

void TSession::SetSaved() {
    // Example: an edit during a sealed save set FChangedWhileSaving, so Changed stays true;
    // without one it goes false.
    SetChanged(std::exchange(FChangedWhileSaving, false));
}

bool TSession::Speichern1Click() {
    // A failed save keeps the mark, so the changes are not taken for saved.
    if (!SaveAddressFile())
        return false;
    SetSaved();
    return true;
}

void TSession::Speichernunter1Click() {
    if (FSaving)
        return;
    QString folder;
    if (!FUi.ChooseFolder(QStringLiteral("Speichern der Adressdatei in einen anderen "
                                         "Ordner/Laufwerk."),
                          folder))
        return;
    // Linux paths are case-sensitive: the data folder is recognised by its real path.
    const auto sameFolder = [](const QString& a, const QString& b) {
        const QString ca = QFileInfo(a).canonicalFilePath();
        return QDir::cleanPath(a) == QDir::cleanPath(b) ||
               (!ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath());
    };
    // A blank folder or the data folder itself is refused, since the copy would replace the book's
    // own file. "/a/data/" and "/a/data" match after cleanPath.
    if (folder.trimmed().isEmpty() || sameFolder(folder, GetDataPath())) {
        Say(QStringLiteral("Der Ordner/Laufwerk ist ungültig!"), QString(), mkError, mbtOK);
        return;
    }
    folder = WithTrailingSlash(folder);
    const QString target = folder + FProject.UserName + QStringLiteral(".Vdx");
    if (QFileInfo::exists(target) &&
        Say(QStringLiteral("Die Datei ") + target +
                QStringLiteral(" existiert bereits, soll diese überschrieben werden?"),
            QString(), mkConfirmation, mbtYesNo) != mrYes)
        return;

    const QString fileName = FProject.FileName;
    // FileName points at the copy for this save only and is restored whatever the result. The
    // changed mark is left as it is, since the book's own file was not written.
    FProject.FileName = target;
    const bool saved = SaveAddressFile();
    FProject.FileName = fileName;
    if (saved)
        Say(QStringLiteral("Die Adressdatei ") + target + QStringLiteral(" wurde gespeichert."),
            QString(), mkInformation, mbtOK);
}

void TSession::Passwortndern1Click() {
    if (FSaving)
        return;
    QString current, newPassword, confirmation;
    bool sealed = FProject.FileVersion == kSealedFileVersion;
    if (!FUi.AskChangePassword(current, newPassword, confirmation, sealed))
        return;
    if (current != FProject.Password) {
        Say(QStringLiteral("Das derzeitige Passwort ist nicht korrekt!"), QString(), mkError,
            mbtOK);
        return;
    }
    if (newPassword != confirmation) {
        Say(QStringLiteral("Das neue Passwort stimmt nicht mit der "
                           "Passwortwiederholung überein!"),
            QString(), mkError, mbtOK);
        return;
    }
    if (!PasswordFitsVersion(newPassword, sealed))
        return;
    // The new password and format count only once the file has been written with them; the
    // change is the moment a book moves to or from the sealed format.
    const QString old = FProject.Password;
    const std::uint32_t oldVersion = FProject.FileVersion;
    FProject.Password = newPassword;
    FProject.FileVersion = sealed ? kSealedFileVersion : kFileVersion;
    // A failed save restores the old password and version, so memory matches the file on disk.
    if (!SaveAddressFile()) {
        FProject.Password = old;
        FProject.FileVersion = oldVersion;
        return;
    }
    SetSaved();
    // The sync file is under the book's password: it goes along, at least as strong as a
    // sealed book.
    QString syncProblem;
    // The sync file is re-keyed from the old to the new password only after the book is saved. Its
    // failure is only a warning; the change stands.
    if (!RekeySyncFile(BookPath(), old, newPassword, DefaultKdfParams(), syncProblem))
        Say(syncProblem, QString(), mkWarning, mbtOK);
    Say(QStringLiteral("Das Passwort wurde geändert!"), QString(), mkInformation, mbtOK);
}

bool TSession::PasswordFitsVersion(const QString& password, bool sealed) {
    // A sealed file takes the password as UTF-8, where every character counts.
    if (sealed || IsAnsiRepresentable(password))
        return true;
    Say(NonAnsiPasswordMessage(), QString(), mkError, mbtOK);
    return false;
}

bool TSession::FormCloseQuery() {
    // Order: a running save refuses, an unchanged book closes, AutoSave saves without asking.
    // Otherwise Yes saves, No drops the mark and Cancel keeps the window.
    if (FSaving)
        return false;
    if (!FChanged)
        return true;
    if (FOptions.AutoSave)
        return Speichern1Click();
    switch (Say(QStringLiteral("Die Adressdatei wurde geändert. Möchten Sie die "
                               "Änderungen speichern?"),
                QString(), mkConfirmation, mbtYesNoCancel)) {
    case mrYes:
        return Speichern1Click();
    case mrNo:
        SetChanged(false);
        return true;
    default:
        return false;
    }
}

void TSession::CloseBook() {
    // Releases the lock and drops any unshown warning, so the next opening starts with neither.
    FLock.reset();
    FIncompleteWarning.clear();
    FMustRebuildMenue = true;
    ResetProjectOptions(FProject);
    SetChanged(false);
}

bool TSession::HoldsBookLock() const {
    return FLock && FLock->IsHeld();
}

} // namespace vindera
