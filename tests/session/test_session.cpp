/*
 * Drives TSession through its user-facing flows with a fake dialog UI and scripted message boxes,
 * then checks the project state, the messages shown and the bytes on disk. The flows are opening
 * or creating a book for a user name, saving, save-as, closing, changing the password, the sealed
 * format, the sync file and the book lock. Each test gets a fresh session over a temporary data
 * folder with auto-save off. TFakeUi takes its dialog answers from a queue in order, and TearDown
 * requires every queued answer to be used and every SetBusy(true) to be matched. SealedSessionTest
 * sets default key-derivation parameters for its tests and clears them afterwards.
 */
#include "session/Session.h"
#include "storage/AddressFile.h"
#include "storage/Ansi.h"
#include "storage/BookLock.h"
#include "storage/CipherSet.h"
#include "storage/KeyDerivation.h"
#include "support/CoreApp.h"
#include "support/MessageScript.h"
#include "support/TestFiles.h"
#include "sync/SyncFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <deque>
#include <optional>

using namespace vindera;

namespace {

// Dialog answers queued by the test; a dialog nobody expected fails it.
class TFakeUi : public TSessionUi {
public:
    // Message boxes are not answered here: they go to the TMessageScript object the test created,
    // which records the request, and its queued answer becomes the result.
    int Message(const TMessageRequest& request) override {
        return TMessageScript::PresentToCurrent(request);
    }
    // Each dialog takes one entry from the front; a list holds the fields in dialog order, e.g.
    // {current, new, repetition} for a password change.
    std::deque<std::optional<QStringList>> Answers; // nullopt: cancelled
    // SetBusy(true) count minus SetBusy(false) count; TearDown expects 0, so an unmatched wait
    // cursor fails the test.
    int BusyDepth = 0;
    // Counts calls in both directions, so a test can check that the wait cursor was used at all.
    int BusyCalls = 0;
    // The sealed-format box: what the next dialog showed, and what the user leaves in it.
    std::optional<bool> SealedShown;
    // Written into the caller's sealed flag only when a password dialog is confirmed; a cancelled
    // dialog leaves the flag as it was.
    bool SealedAnswer = false;

    // Fills password and repetition from the next answer; a missing field becomes an empty string
    // through QStringList::value. Returns false on cancel or when nothing is queued.
    bool AskNewFilePassword(QString& password, QString& confirmation, bool& sealed) override {
        const auto a = Next("new-file password");
        if (!a)
            return false;
        password = a->value(0);
        confirmation = a->value(1);
        sealed = SealedAnswer;
        return true;
    }
    bool AskChangePassword(QString& current, QString& newPassword, QString& confirmation,
                           bool& sealed) override {
        const auto a = Next("change password");
        // Recorded before the cancel check, so SealedShown holds what the session offered even if
        // the dialog is then cancelled.
        SealedShown = sealed;
        if (!a)
            return false;
        current = a->value(0);
        newPassword = a->value(1);
        confirmation = a->value(2);
        sealed = SealedAnswer;
        return true;
    }
    bool ChooseFolder(const QString& text, QString& folder) override {
        // Also checks the prompt, so a change in its wording fails every save-as test.
        EXPECT_EQ(text,
                  QStringLiteral("Speichern der Adressdatei in einen anderen Ordner/Laufwerk."));
        const auto a = Next("folder");
        if (!a)
            return false;
        folder = a->value(0);
        return true;
    }
    void SetBusy(bool busy) override {
        BusyDepth += busy ? 1 : -1;
        ++BusyCalls;
    }

private:
    // An empty queue means the session opened a dialog the test did not plan for: a non-fatal
    // failure is added and the dialog counts as cancelled, so the test runs on.
    std::optional<QStringList> Next(const char* what) {
        if (Answers.empty()) {
            ADD_FAILURE() << "unexpected dialog: " << what;
            return std::nullopt;
        }
        auto a = Answers.front();
        Answers.pop_front();
        return a;
    }
};

class SessionTest : public ::testing::Test {
protected:
    // Auto-save is off so that closing asks rather than saving silently; tests that need it switch
    // it on.
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        options.DataPath = data.path();
        options.AutoSave = false;
    }
    void TearDown() override {
        EXPECT_TRUE(ui.Answers.empty()) << "dialog answers left over";
        EXPECT_EQ(ui.BusyDepth, 0) << "wait cursor left on";
    }

    // Books sit directly in the data folder as <user>.Vdx, e.g. anna gives <data>/anna.Vdx.
    QString BookPath(const QString& user) { return data.filePath(user + QStringLiteral(".Vdx")); }

    // A saved book for erika with one address, password "alt".
    void CreateErika() {
        TMessageScript messages;
        // Yes to creating the file, then OK to the note that it is written on the first save.
        messages.AnswerYes().AnswerOK();
        ui.Answers.push_back(QStringList{"alt", "alt"});
        // The login password is not used for a new book; the dialog answer above sets it.
        ASSERT_TRUE(session.OpenAddressFile("erika", "ignored"));
        // A new book reaches the disk only once it has an entry and is saved.
        project.AddressList->Add().LastName = QStringLiteral("Mustermann");
        ASSERT_TRUE(session.Speichern1Click());
    }

    QTemporaryDir data;
    TProjectOptions project;
    TOptions options;
    TCipherSet ciphers;
    TFakeUi ui;
    // Declared last so that the project, options, ciphers and UI it refers to are built before it
    // and destroyed after it.
    TSession session{project, options, ciphers, ui};
};

TEST_F(SessionTest, NewUserGetsANewBookAfterTheQuestionsAndNothingOnDisk) {
    TMessageScript messages;
    messages.AnswerYes().AnswerOK();
    ui.Answers.push_back(QStringList{"geheim", "geheim"});
    QStringList shownFiles;
    QObject::connect(&session, &TSession::fileNameChanged,
                     [&](const QString& name) { shownFiles << name; });

    ASSERT_TRUE(session.OpenAddressFile("anna", "typed in the login"));
    EXPECT_EQ(messages.Texts(),
              QStringList({"Eine Adressdatei für den Nutzer anna existiert noch nicht. Möchten Sie "
                           "die Datei anlegen?",
                           "Die neue Adressdatei wird angelegt, sobald Sie einen Eintrag zur "
                           "Adressdatei hinzufügen und diese speichern."}));
    EXPECT_EQ(messages.Requests()[0].Kind, mkConfirmation);
    EXPECT_EQ(messages.Requests()[0].Buttons, mbtYesNo);
    EXPECT_EQ(messages.Requests()[1].Kind, mkInformation);
    // Only the bare file name is announced, not the full path.
    EXPECT_EQ(shownFiles, QStringList{"anna.Vdx"});
    EXPECT_EQ(project.Password, QStringLiteral("geheim")); // the new file's, not the login's
    EXPECT_EQ(project.UserName, QStringLiteral("anna"));
    EXPECT_EQ(project.FileName, BookPath("anna"));
    // A new book starts with two categories.
    EXPECT_EQ(project.CatList->Count(), 2);
    // The unsaved new book counts as changed, although nothing is on disk yet.
    EXPECT_TRUE(session.Changed());
    EXPECT_FALSE(QFile::exists(BookPath("anna")));
}

TEST_F(SessionTest, OnlyANewBookIsAnnouncedForItsColumnWidths) {
    int created = 0;
    QObject::connect(&session, &TSession::bookCreated, [&] {
        ++created;
        // Announced with the default columns in place, so the view can size them.
        EXPECT_EQ(project.FileOptions.ListDetailsOptions.size(), 18);
        EXPECT_EQ(project.FileOptions.ListDetailsWidths, TIntegerArray(18, 50));
        // Setting every width to 77 stands in for the view sizing the columns; the reopen below
        // shows it was saved with the book.
        project.FileOptions.ListDetailsWidths.fill(77);
    });
    CreateErika();
    EXPECT_EQ(created, 1);
    session.CloseBook();
    TMessageScript none;
    ASSERT_TRUE(session.OpenAddressFile("erika", "alt"));
    // Reopening an existing book does not emit bookCreated again.
    EXPECT_EQ(created, 1);
    // The widths the view gave the new book are the book's own from then on.
    EXPECT_EQ(project.FileOptions.ListDetailsWidths, TIntegerArray(18, 77));
}

TEST_F(SessionTest, RefusedNewFilesOpenNoBook) {
    struct Case {
        const char* name;
        int answer;                        // to the question
        std::optional<QStringList> dialog; // not asked when the answer is No
        QStringList extraTexts;
    };
    const Case cases[] = {
        {"answer No", mrNo, std::nullopt, {}},
        {"dialog cancelled", mrYes, std::nullopt, {}},
        {"passwords differ",
         mrYes,
         QStringList{"eins", "zwei"},
         {"Die Passworte sind nicht identisch, es wird keine neue Datei angelegt!"}},
        {"passwords differ in case",
         mrYes,
         QStringList{"Pass", "pass"},
         {"Die Passworte sind nicht identisch, es wird keine neue Datei angelegt!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMessageScript messages;
        // The question's answer first, then one OK for each follow-up message the case expects.
        messages.Answer(c.answer);
        for (int i = 0; i < c.extraTexts.size(); ++i)
            messages.AnswerOK();
        // The dialog is queued only for Yes, since No never opens it and a leftover answer would
        // fail TearDown.
        if (c.answer == mrYes)
            ui.Answers.push_back(c.dialog);
        SetNewBookDefaults(project); // an open book is gone after any attempt
        EXPECT_FALSE(session.OpenAddressFile("neu", "pw"));
        EXPECT_FALSE(project.IsOpen());
        // mid(1) drops the question itself and compares only the messages after it.
        EXPECT_EQ(messages.Texts().mid(1), c.extraTexts);
        EXPECT_FALSE(QFile::exists(BookPath("neu")));
    }
}

TEST_F(SessionTest, ExistingFileOpensWithItsPasswordOnly) {
    CreateErika();
    session.CloseBook();
    {
        TMessageScript messages;
        messages.AnswerOK();
        // A wrong password gives a single error and leaves no book open.
        EXPECT_FALSE(session.OpenAddressFile("erika", "falsch"));
        EXPECT_EQ(messages.Texts(), QStringList{"Das Passwort ist nicht korrekt!"});
        EXPECT_EQ(messages.Last().Kind, mkError);
        EXPECT_FALSE(project.IsOpen());
    }
    TMessageScript none;
    // The right password opens the book without any message.
    ASSERT_TRUE(session.OpenAddressFile("erika", "alt"));
    EXPECT_EQ(project.AddressList->Count(), 1);
    EXPECT_EQ(project.Password, QStringLiteral("alt"));
    // A book just opened starts unchanged.
    EXPECT_FALSE(session.Changed());
    EXPECT_GT(ui.BusyCalls, 0);
}

TEST_F(SessionTest, UserNamesThatLeaveTheDataFolderAreRefusedBeforeAnyFileIsTouched) {
    // Parent-directory names, separators of both kinds, dot names, control characters and the
    // empty name.
    const QString names[] = {
        "../evil", "a/b", "a\\b", ".", "..", QStringLiteral("tab\there"), QStringLiteral("nl\n"),
        QString()};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        TMessageScript messages;
        messages.AnswerOK();
        EXPECT_FALSE(session.OpenAddressFile(name, "pw"));
        // Exactly one message, the error, so no create-file question comes before it.
        EXPECT_EQ(messages.Count(), 1);
        EXPECT_TRUE(messages.Last().Text.startsWith(QStringLiteral("Der Benutzername")));
        EXPECT_EQ(messages.Last().Kind, mkError);
    }
    QString message;
    // Non-ASCII letters, a space and a colon are accepted.
    EXPECT_TRUE(TSession::IsValidUserName(QStringLiteral("Müller: privat"), message));
    // None of the refused names left a file in the data folder.
    EXPECT_TRUE(QDir(data.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(SessionTest, CloseQueryAsksSavesOrStays) {
    CreateErika();
    struct Case {
        const char* name;
        bool autoSave;
        std::optional<int> answer;
        bool closes;
        bool saved;
    };
    // Auto-save saves without asking; Yes saves and closes; No closes without saving; Cancel keeps
    // the window open with the change pending.
    const Case cases[] = {
        {"auto save", true, std::nullopt, true, true},
        {"Yes", false, mrYes, true, true},
        {"No", false, mrNo, true, false},
        {"Cancel", false, mrCancel, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options.AutoSave = c.autoSave;
        // Each case adds an address, so memory and disk differ unless this case saves.
        project.AddressList->Add().LastName = QStringLiteral("Neu");
        const int count = project.AddressList->Count();
        session.SetChanged(true);
        TMessageScript messages;
        if (c.answer)
            messages.Answer(*c.answer);
        EXPECT_EQ(session.FormCloseQuery(), c.closes);
        // Changed is cleared exactly when the query lets the window close, No included.
        EXPECT_EQ(session.Changed(), !c.closes);
        if (c.answer) {
            EXPECT_EQ(messages.Last().Text,
                      QStringLiteral("Die Adressdatei wurde geändert. Möchten "
                                     "Sie die Änderungen speichern?"));
            EXPECT_EQ(messages.Last().Buttons, mbtYesNoCancel);
        }
        TProjectOptions onDisk;
        ASSERT_EQ(ReadAddressFile(BookPath("erika"), "alt", ciphers, onDisk), TOpenStatus::Opened);
        // Read apart from the session: e.g. after No the disk keeps the Yes case's count, one
        // below memory.
        EXPECT_EQ(onDisk.AddressList->Count() == count, c.saved);
    }
    session.SetChanged(false);
    TMessageScript none;
    // With nothing changed, closing is allowed without any message.
    EXPECT_TRUE(session.FormCloseQuery());
}

// A failed save never passes for a success.
TEST_F(SessionTest, FailedSaveKeepsChangedTheWindowOpenAndTheOldPassword) {
    CreateErika();
    // A file in a folder that does not exist makes every write fail.
    project.FileName = data.filePath("missing-folder/erika.Vdx");
    const QString failure =
        QStringLiteral("Kann Datei %1 nicht auf Datenträger schreiben!").arg(project.FileName);
    session.SetChanged(true);
    {
        TMessageScript messages;
        messages.AnswerOK();
        EXPECT_FALSE(session.Speichern1Click());
        EXPECT_TRUE(session.Changed());
        EXPECT_EQ(messages.Texts(), QStringList{failure});
    }
    {
        options.AutoSave = true;
        TMessageScript messages;
        messages.AnswerOK();
        // With auto-save the failed save keeps the window open instead of closing over unsaved
        // data.
        EXPECT_FALSE(session.FormCloseQuery());
        EXPECT_TRUE(session.Changed());
    }
    {
        options.AutoSave = false;
        TMessageScript messages;
        // Yes to saving, then OK to the same write error; the window still stays open.
        messages.AnswerYes().AnswerOK();
        EXPECT_FALSE(session.FormCloseQuery());
    }
    {
        TMessageScript messages;
        messages.AnswerOK();
        ui.Answers.push_back(QStringList{"alt", "neu", "neu"});
        session.Passwortndern1Click();
        // The change has to save the book under the new password; when that write fails the old
        // password stays in force.
        EXPECT_EQ(project.Password, QStringLiteral("alt"));
        EXPECT_EQ(messages.Texts(), QStringList{failure});
    }
}

TEST_F(SessionTest, PasswordChange) {
    CreateErika();
    struct Case {
        const char* name;
        std::optional<QStringList> dialog;
        QString message;
        QString passwordAfter;
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, QString(), "alt"},
        {"wrong current", QStringList{"Alt", "neu", "neu"},
         "Das derzeitige Passwort ist nicht korrekt!", "alt"},
        {"repetition differs", QStringList{"alt", "neu", "neu2"},
         "Das neue Passwort stimmt nicht mit der Passwortwiederholung überein!", "alt"},
        // "Ł" would be stored as "?": "?ódź" and "Łódź" would open the same book.
        {"not in Windows-1252", QStringList{"alt", "Łódź", "Łódź"}, NonAnsiPasswordMessage(),
         "alt"},
        {"changed", QStringList{"alt", "neu", "neu"}, "Das Passwort wurde geändert!", "neu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMessageScript messages;
        if (!c.message.isEmpty())
            messages.AnswerOK();
        // Pushed even when nullopt, so the cancelled case answers the dialog with a cancel.
        ui.Answers.push_back(c.dialog);
        // Marked changed before each attempt; the check after the loop shows the successful change
        // saved the book and cleared the flag.
        session.SetChanged(true);
        session.Passwortndern1Click();
        EXPECT_EQ(messages.Texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(project.Password, c.passwordAfter);
        TProjectOptions onDisk;
        // The file opens with the password each case should leave: the old one for every refusal,
        // the new one after success.
        EXPECT_EQ(ReadAddressFile(BookPath("erika"), c.passwordAfter, ciphers, onDisk),
                  TOpenStatus::Opened);
    }
    EXPECT_FALSE(session.Changed());
}

TEST_F(SessionTest, NewBookPasswordOutsideWindows1252IsRefused) {
    TMessageScript messages;
    messages.AnswerYes().AnswerOK();
    ui.Answers.push_back(QStringList{"Łódź", "Łódź"});
    // The non-Windows-1252 password is refused at creation just as in a change, and no book opens.
    EXPECT_FALSE(session.OpenAddressFile("anna", "x"));
    EXPECT_EQ(messages.Last().Text, NonAnsiPasswordMessage());
    EXPECT_EQ(messages.Last().Kind, mkError);
    EXPECT_FALSE(project.IsOpen());
}

class SealedSessionTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        SetDefaultKdfParams(TKdfParams{8192, 1, 1}); // never half a second per test
    }
    void TearDown() override {
        SessionTest::TearDown();
        // Clears the override set in SetUp so it does not reach other tests.
        SetDefaultKdfParams(std::nullopt);
    }
    // Bytes 4 to 7 of the book as a little-endian 32-bit number; a file shorter than 8 bytes, or
    // none, gives 0. These tests expect 258 for a book saved with the sealed box unticked and 259
    // with it ticked.
    std::uint32_t VersionOnDisk() {
        const QByteArray bytes = ReadAll(BookPath("erika"));
        return bytes.size() < 8 ? 0 : qFromLittleEndian<quint32>(bytes.constData() + 4);
    }
    // A password change with the sealed box set as given; the new password is typed twice and only
    // the confirmation message is expected.
    void ChangePassword(const QString& from, const QString& to, bool sealed) {
        TMessageScript messages;
        messages.AnswerOK();
        ui.SealedAnswer = sealed;
        ui.Answers.push_back(QStringList{from, to, to});
        session.Passwortndern1Click();
        EXPECT_EQ(messages.Texts(), QStringList{"Das Passwort wurde geändert!"});
    }
};

TEST_F(SealedSessionTest, NewBookIsSealedOnlyWhenTheBoxIsTicked) {
    CreateErika(); // box left unticked
    EXPECT_EQ(VersionOnDisk(), 258u);
    session.CloseBook();
    // Removed so the next CreateErika finds no file and creates a new book.
    QFile::remove(BookPath("erika"));

    ui.SealedAnswer = true;
    CreateErika();
    EXPECT_EQ(VersionOnDisk(), 259u);
    // The version in memory matches the one on disk.
    EXPECT_EQ(project.FileVersion, 259u);
    session.CloseBook();
    TMessageScript none;
    // The sealed book opens with the same password and keeps its address.
    ASSERT_TRUE(session.OpenAddressFile("erika", "alt"));
    EXPECT_EQ(project.AddressList->Count(), 1);
}

TEST_F(SealedSessionTest, EachBookKeepsItsVersionThroughEverySave) {
    // Once unsealed, once sealed; each pass removes the file at the end so the next CreateErika
    // starts afresh.
    for (bool sealed : {false, true}) {
        SCOPED_TRACE(sealed);
        ui.SealedAnswer = sealed;
        CreateErika();
        const std::uint32_t version = sealed ? 259 : 258;
        // Three rounds of close, reopen, add and save; a plain save never changes the version.
        for (int i = 0; i < 3; ++i) {
            session.CloseBook();
            TMessageScript none;
            ASSERT_TRUE(session.OpenAddressFile("erika", "alt"));
            project.AddressList->Add().LastName = QStringLiteral("Neu %1").arg(i);
            ASSERT_TRUE(session.Speichern1Click());
            EXPECT_EQ(VersionOnDisk(), version);
        }
        session.CloseBook();
        QFile::remove(BookPath("erika"));
    }
}

TEST_F(SealedSessionTest, PasswordChangeSwitchesTheVersion) {
    CreateErika();
    ChangePassword("alt", "neu", true); // upgrade
    // The box is offered in the book's present state: unticked for an unsealed book.
    EXPECT_EQ(ui.SealedShown, false);
    EXPECT_EQ(VersionOnDisk(), 259u);
    TProjectOptions onDisk;
    EXPECT_EQ(ReadAddressFile(BookPath("erika"), "neu", ciphers, onDisk), TOpenStatus::Opened);

    // A sealed book takes the password as UTF-8: no character is lost.
    ChangePassword("neu", "Łódź", true);
    EXPECT_EQ(ui.SealedShown, true);
    EXPECT_EQ(VersionOnDisk(), 259u);
    // The '?' form that an unsealed book would reduce this password to is refused.
    EXPECT_EQ(ReadAddressFile(BookPath("erika"), "?ódź", ciphers, onDisk),
              TOpenStatus::WrongPassword);
    EXPECT_EQ(ReadAddressFile(BookPath("erika"), "Łódź", ciphers, onDisk), TOpenStatus::Opened);

    // Back to 258 only with a password Windows-1252 can hold.
    {
        TMessageScript messages;
        messages.AnswerOK();
        ui.SealedAnswer = false;
        // Current, new and repetition are all the non-Windows-1252 password; the unticked box
        // alone makes the change invalid.
        ui.Answers.push_back(QStringList{"Łódź", "Łódź", "Łódź"});
        session.Passwortndern1Click();
        EXPECT_EQ(messages.Texts(), QStringList{NonAnsiPasswordMessage()});
        EXPECT_EQ(VersionOnDisk(), 259u);
        // The refusal leaves the file and the in-memory version on 259.
        EXPECT_EQ(project.FileVersion, 259u);
    }
    ChangePassword("Łódź", "alt", false); // downgrade
    EXPECT_EQ(VersionOnDisk(), 258u);
    EXPECT_EQ(project.FileVersion, 258u);
    EXPECT_EQ(ReadAddressFile(BookPath("erika"), "alt", ciphers, onDisk), TOpenStatus::Opened);
}

TEST_F(SealedSessionTest, FailedSwitchKeepsTheOldVersionAndPassword) {
    CreateErika();
    const QString saved = project.FileName;
    // The switching save goes to a missing folder and fails.
    project.FileName = data.filePath("missing-folder/erika.Vdx");
    {
        TMessageScript messages;
        messages.AnswerOK();
        ui.SealedAnswer = true;
        ui.Answers.push_back(QStringList{"alt", "neu", "neu"});
        session.Passwortndern1Click();
        EXPECT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.Last().Kind, mkError);
    }
    // The real path is put back before the checks; VersionOnDisk reads BookPath either way, so it
    // sees the original file.
    project.FileName = saved;
    EXPECT_EQ(project.FileVersion, 258u);
    EXPECT_EQ(project.Password, QStringLiteral("alt"));
    EXPECT_EQ(VersionOnDisk(), 258u);
}

// Reads the names of the book on disk.
QStringList NamesOnDisk(const QString& path, const QString& password, TCipherSet& ciphers) {
    TProjectOptions onDisk;
    EXPECT_EQ(ReadAddressFile(path, password, ciphers, onDisk), TOpenStatus::Opened);
    QStringList names;
    if (onDisk.IsOpen())
        for (const TAddressEntry& entry : *onDisk.AddressList)
            names << entry.LastName;
    return names;
}

TEST_F(SealedSessionTest, ASealedSaveRunsWhileTheEventLoopGoesOnAndEverythingElseWaits) {
    CoreApp(); // an event loop to go on
    ui.SealedAnswer = true;
    CreateErika();
    project.AddressList->Add().LastName = QStringLiteral("Neu");
    session.SetChanged(true);

    QObject context;
    QList<bool> states;
    bool firedDuringTheSave = false;
    // Counts file-key derivations: this save is expected to add exactly one.
    const int derivations = FileKeyDerivationCount();
    const auto watch =
        QObject::connect(&session, &TSession::savingChanged, &context, [&](bool saving) {
            states << saving;
            if (!saving)
                return;
            // Posted before the worker can end: it runs inside the save, whatever its speed.
            QTimer::singleShot(0, &context, [&] {
                firedDuringTheSave = session.Saving();
                EXPECT_EQ(ui.BusyDepth, 0) << "no wait cursor: the user works on";
                // Another save, the question before closing, a password change: all wait.
                EXPECT_FALSE(session.SaveAddressFile());
                EXPECT_FALSE(session.Speichern1Click());
                EXPECT_FALSE(session.FormCloseQuery());
                session.Passwortndern1Click(); // asks nothing: no answer is queued
                // A change that comes in now is not in the file being written.
                project.AddressList->Add().LastName = QStringLiteral("Später");
                session.SetChanged(true);
            });
        });
    TMessageScript none;
    // The timer fires while this call is still running, as the next check requires.
    ASSERT_TRUE(session.Speichern1Click());

    EXPECT_TRUE(firedDuringTheSave);
    // savingChanged fired exactly twice: on at the start, off at the end.
    EXPECT_EQ(states, (QList<bool>{true, false}));
    EXPECT_FALSE(session.Saving());
    EXPECT_EQ(FileKeyDerivationCount(), derivations + 1);
    // Only the two entries present when the save began.
    EXPECT_EQ(NamesOnDisk(BookPath("erika"), "alt", ciphers), (QStringList{"Mustermann", "Neu"}));
    EXPECT_TRUE(session.Changed()) << "the later change is still to be saved";
    // Disconnected so the second save runs without the timer adding more.
    QObject::disconnect(watch);
    ASSERT_TRUE(session.Speichern1Click());
    EXPECT_FALSE(session.Changed());
    EXPECT_EQ(NamesOnDisk(BookPath("erika"), "alt", ciphers),
              (QStringList{"Mustermann", "Neu", "Später"}));
}

TEST_F(SealedSessionTest, AFailedSealedSaveIsNeverTakenForSaved) {
    CoreApp();
    ui.SealedAnswer = true;
    CreateErika();
    // The old bytes, kept to show that the failed save leaves the file as it was.
    const QByteArray before = ReadAll(BookPath("erika"));
    project.AddressList->Add().LastName = QStringLiteral("Neu");
    session.SetChanged(true);
    QList<bool> states;
    QObject context;
    QObject::connect(&session, &TSession::savingChanged, &context,
                     [&](bool saving) { states << saving; });
    // A folder that cannot take the file: the worker fails.
    project.FileName = data.filePath("fehlt/erika.Vdx");
    TMessageScript messages;
    messages.AnswerOK();
    EXPECT_FALSE(session.Speichern1Click());
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Kind, mkError);
    // The error names the path that failed.
    EXPECT_TRUE(messages.Last().Text.contains(QStringLiteral("fehlt/erika.Vdx")));
    // Saving is still switched on and off although the write fails.
    EXPECT_EQ(states, (QList<bool>{true, false}));
    // Changed stays set after the failure.
    EXPECT_TRUE(session.Changed());
    EXPECT_FALSE(session.Saving());
    EXPECT_EQ(ReadAll(BookPath("erika")), before);
}

// The book's sync file is under its password: a password change takes it along.
TEST_F(SealedSessionTest, APasswordChangeTakesTheSyncFileAlong) {
    CreateErika();
    // The sync file's path is derived from the book's path.
    const QString syncPath = SyncFilePathOf(BookPath("erika"));
    TSyncState state;
    state.Settings.Server = QUrl(QStringLiteral("https://dav.example.org/"));
    state.Settings.Password = QStringLiteral("Server-Geheimnis");
    // Arbitrary settings and token; the whole state is compared after the change.
    state.Token = QStringLiteral("stand-7");
    {
        TSyncFileKey key;
        // Encrypted under the book's current password, so the change can open it and rewrite it.
        ASSERT_TRUE(MakeSyncFileKey(QStringLiteral("alt"), TKdfParams{8192, 1, 1}, key));
        QString error;
        ASSERT_TRUE(WriteSyncFile(syncPath, state, key, error));
    }
    ChangePassword(QStringLiteral("alt"), QStringLiteral("neu"), true);
    TSyncState read;
    TSyncFileKey key;
    // After the change the old password no longer opens the sync file, the new one does, and the
    // content is unchanged.
    EXPECT_EQ(ReadSyncFile(syncPath, QStringLiteral("alt"), read, key),
              TSyncFileStatus::WrongPassword);
    ASSERT_EQ(ReadSyncFile(syncPath, QStringLiteral("neu"), read, key), TSyncFileStatus::Opened);
    EXPECT_EQ(read, state);

    // One the book's password never opened stays as it is, and the user hears of it.
    {
        TSyncFileKey other;
        // Encrypted under a password other than the book's, so the next change cannot open it.
        ASSERT_TRUE(MakeSyncFileKey(QStringLiteral("fremd"), TKdfParams{8192, 1, 1}, other));
        QString error;
        ASSERT_TRUE(WriteSyncFile(syncPath, state, other, error));
    }
    const QByteArray foreign = ReadAll(syncPath);
    TMessageScript messages;
    // One OK for the sync-file notice, one for the confirmation.
    messages.AnswerOK().AnswerOK();
    ui.Answers.push_back(QStringList{"neu", "dritt", "dritt"});
    session.Passwortndern1Click();
    ASSERT_EQ(messages.Texts().size(), 2);
    EXPECT_TRUE(messages.Texts()[0].contains(QStringLiteral("Synchronisationsdatei")));
    EXPECT_EQ(messages.Texts()[1], QStringLiteral("Das Passwort wurde geändert!"));
    EXPECT_EQ(project.Password, QStringLiteral("dritt"));
    // The foreign sync file is unchanged byte for byte, while the book's password still changes.
    EXPECT_EQ(ReadAll(syncPath), foreign);
}

TEST_F(SealedSessionTest, ChangedFileTellsTheUserAboutTheBackup) {
    ui.SealedAnswer = true;
    CreateErika();
    session.CloseBook();
    QByteArray bytes = ReadAll(BookPath("erika"));
    // Flips the lowest bit of one byte 40 bytes before the end, so the sealed book no longer reads
    // back intact.
    bytes[bytes.size() - 40] = static_cast<char>(bytes[bytes.size() - 40] ^ 1);
    WriteAll(BookPath("erika"), bytes);
    TMessageScript messages;
    messages.AnswerOK();
    EXPECT_FALSE(session.OpenAddressFile("erika", "alt"));
    // The Damaged message is shown, and it mentions a .bak file.
    EXPECT_EQ(messages.Texts(), QStringList{OpenStatusMessage(TOpenStatus::Damaged)});
    EXPECT_TRUE(messages.Last().Text.contains(QStringLiteral(".bak")));
    EXPECT_EQ(messages.Last().Kind, mkError);
    EXPECT_FALSE(project.IsOpen());
}

// vdx must not write behind the open book: the lock beside it lives as long as the book.
TEST_F(SessionTest, OpenBookHoldsItsLockUntilClosed) {
    CreateErika();
    EXPECT_TRUE(session.HoldsBookLock());
    // A second lock on the same book path stands for another writer.
    TBookLock writer(BookPath("erika"));
    // It cannot be taken while the book is open; once the book is closed it can.
    EXPECT_FALSE(writer.Acquire());
    session.CloseBook();
    EXPECT_FALSE(session.HoldsBookLock());
    EXPECT_TRUE(writer.Acquire());
}

TEST_F(SessionTest, SaveToAnotherFolder) {
    CreateErika();
    QTemporaryDir other;
    const QString target = other.filePath("erika.Vdx");
    const QString fileName = project.FileName;
    session.SetChanged(true);

    { // cancelled, then the data folder itself (also spelled differently)
        TMessageScript messages;
        messages.AnswerOK().AnswerOK();
        // A cancelled folder dialog shows no message.
        ui.Answers.push_back(std::nullopt);
        session.Speichernunter1Click();
        ui.Answers.push_back(QStringList{data.path()});
        session.Speichernunter1Click();
        ui.Answers.push_back(QStringList{data.path() + "/./"});
        session.Speichernunter1Click();
        // Each of the two data-folder answers gives one invalid-folder message; the cancel gives
        // none.
        EXPECT_EQ(messages.Texts(), QStringList({"Der Ordner/Laufwerk ist ungültig!",
                                                 "Der Ordner/Laufwerk ist ungültig!"}));
    }
    {
        TMessageScript messages;
        messages.AnswerOK();
        ui.Answers.push_back(QStringList{other.path()});
        session.Speichernunter1Click();
        EXPECT_EQ(messages.Texts(),
                  QStringList{QStringLiteral("Die Adressdatei %1 wurde gespeichert.").arg(target)});
        EXPECT_TRUE(QFile::exists(target));
        // Save-as writes a copy: the book keeps its own file name and stays changed.
        EXPECT_EQ(project.FileName, fileName);
        EXPECT_TRUE(session.Changed());
    }
    { // an existing copy is overwritten only after Yes
        TMessageScript messages;
        // The target now exists; No leaves it unwritten, so only the question appears.
        messages.AnswerNo();
        ui.Answers.push_back(QStringList{other.path() + "/"});
        session.Speichernunter1Click();
        EXPECT_EQ(messages.Texts(),
                  QStringList{QStringLiteral("Die Datei %1 existiert bereits, soll diese "
                                             "überschrieben werden?")
                                  .arg(target)});
    }
}

TEST_F(SessionTest, DefaultDataFolderIsCreatedUnderTheUsersDataHome) {
    options.DataPath.clear();
    // An empty DataPath makes GetDataPath fall back to a Vindera folder in the generic data
    // location and create it.
    const QString path = session.GetDataPath();
    EXPECT_EQ(path, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/Vindera/"));
    EXPECT_TRUE(QDir(path).exists());
    options.DataPath = data.path();
    // A set path comes back with a trailing slash added.
    EXPECT_EQ(session.GetDataPath(), data.path() + "/");
}

} // namespace

namespace {

// A file cut short opens as far as it goes, and the login then warns once; a whole file does not.
TEST_F(SessionTest, ACutFileOpensAndWarnsOnceAfterTheLogin) {
    CreateErika();
    session.CloseBook();
    {
        TMessageScript none;
        ASSERT_TRUE(session.OpenAddressFile("erika", "alt"));
        session.WarnIfIncomplete();
        // A whole file gives no warning.
        EXPECT_TRUE(none.Texts().isEmpty());
    }
    session.CloseBook();
    QFile file(BookPath("erika"));
    ASSERT_TRUE(file.resize(file.size() - 3)); // inside the birthday of the only address
    TMessageScript messages;
    messages.AnswerOK();
    // The cut file still opens, with the one address read as far as it goes.
    ASSERT_TRUE(session.OpenAddressFile("erika", "alt"));
    ASSERT_EQ(project.AddressList->Count(), 1);
    EXPECT_EQ((*project.AddressList)[0].LastName, QStringLiteral("Mustermann"));
    EXPECT_TRUE(messages.Texts().isEmpty()) << "warned before the login was done";
    session.WarnIfIncomplete();
    // Called twice, it still shows only one message.
    session.WarnIfIncomplete();
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_EQ(messages.Last().Kind, mkWarning);
    EXPECT_EQ(messages.Last().Buttons, mbtOK);
    // The warning counts what was read: one address and two categories, the two a new book starts
    // with.
    EXPECT_TRUE(messages.Last().Text.contains(QStringLiteral("1 Adresse und 2 Kategorien")))
        << messages.Last().Text.toStdString();
}

} // namespace
