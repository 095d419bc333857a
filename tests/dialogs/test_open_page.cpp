// The export dialog hands the written page to the desktop. Runs for real only under
// open_page.sh (X display, recording xdg-open); elsewhere it is skipped.

#include "dialogs/ExportDlg.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/TestApp.h"
#include "support/TestFiles.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

TEST(OpenPage, HtmlExportGoesToXdgOpen) {
    const QString log = qEnvironmentVariable("VINDERA_XDG_OPEN_LOG");
    if (log.isEmpty() || qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb"))
        GTEST_SKIP() << "needs open_page.sh: an X display and a recording xdg-open";
    TestApp();
    TProjectOptions book;
    SetNewBookDefaults(book);
    book.UserName = QStringLiteral("erika");
    book.AddressList->Add().LastName = QStringLiteral("Müller");

    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("Adressen von Erika.htm"));
    TExportDlg dialog(book);
    dialog.show();
    dialog.HtmlRadio->setChecked(true);
    TScriptedFileDialogs dialogs;
    dialogs.Choose(page);
    TScriptedMessages messages;
    messages.AnswerOK();
    dialog.OKBtn->click();
    EXPECT_EQ(messages.Last().Text, "Export erfolgreich abgeschlossen!");
    EXPECT_TRUE(ReadAll(page).startsWith("<html>"));
    // xdg-open runs detached; give it time to write down what it was asked.
    QByteArray asked;
    for (int i = 0; i < 100 && asked.isEmpty(); ++i) {
        QTest::qWait(100);
        asked = ReadAll(log);
    }
    const QUrl url(QString::fromUtf8(asked).trimmed());
    EXPECT_EQ(url.scheme().toStdString(), "file");
    EXPECT_EQ(url.toLocalFile().toStdString(), page.toStdString());
}

} // namespace
