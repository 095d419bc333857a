/*
 * Checks the file-dialog functions in two ways. While a TScriptedFileDialogs object is alive, each
 * call takes its next queued answer and records the request it was given. With no such object, the
 * program's own QFileDialog opens, and a zero-delay timer answers it from inside its modal loop.
 */
#include "desktop/FileDialogs.h"
#include "support/ScriptedFileDialogs.h"
#include "support/TestApp.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

TEST(FileDialogs, ScriptedAnswersReachTheCallerWithTheRequestRecorded) {
    TScriptedFileDialogs dialogs;
    // Answers are used in call order: a file, then a cancel, then a folder. The cancel comes back
    // to the caller as an empty string.
    dialogs.Choose(QStringLiteral("/tmp/kontakte.csv")).Cancel().Choose(QStringLiteral("/tmp"));

    EXPECT_EQ(GetOpenFileName(nullptr, QStringLiteral("Öffnen"), QStringLiteral("/tmp"),
                              QStringLiteral("CSV (*.csv);;Alle Dateien (*)")),
              QStringLiteral("/tmp/kontakte.csv"));
    EXPECT_EQ(GetSaveFileName(nullptr, QStringLiteral("Speichern"), QString(),
                              QStringLiteral("HTML (*.htm)"), QStringLiteral("htm")),
              QString());
    EXPECT_EQ(GetExistingDirectory(nullptr, QStringLiteral("Ordner"), QString()),
              QStringLiteral("/tmp"));

    // Each request keeps its kind and the arguments that go with it, such as the filter for Open
    // and the default suffix for Save.
    ASSERT_EQ(dialogs.Count(), 3);
    EXPECT_EQ(dialogs.Requests()[0].Kind, TFileDialogKind::Open);
    EXPECT_EQ(dialogs.Requests()[0].Filter, QStringLiteral("CSV (*.csv);;Alle Dateien (*)"));
    EXPECT_EQ(dialogs.Requests()[1].Kind, TFileDialogKind::Save);
    EXPECT_EQ(dialogs.Requests()[1].DefaultSuffix, QStringLiteral("htm"));
    EXPECT_EQ(dialogs.Requests()[2].Kind, TFileDialogKind::Folder);
    EXPECT_EQ(dialogs.Last().Caption, QStringLiteral("Ordner"));
}

TEST(FileDialogs, WithoutAScriptTheProgramsOwnDialogIsShown) {
    TestApp();
    // Answers the real dialog once it is up, so the call returns.
    QString title;
    // A zero timer fires only once an event loop runs, and here that loop is the dialog's modal
    // one, so the dialog is already up. A failing ASSERT_NE leaves only the lambda, not the test.
    QTimer::singleShot(0, [&title] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        dialog->reject();
    });
    // Rejecting the dialog makes the call return an empty string.
    EXPECT_EQ(
        GetExistingDirectory(nullptr, QStringLiteral("Wählen Sie einen Ordner"), QDir::tempPath()),
        QString());
    EXPECT_EQ(title, QStringLiteral("Wählen Sie einen Ordner"));
}

} // namespace
