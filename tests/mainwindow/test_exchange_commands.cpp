// The import and export commands on the open book in the main window.

#include "dialogs/ExportDlg.h"
#include "dialogs/ImportDlg.h"
#include "mainwindow/ExchangeCommands.h"
#include "support/BookFixture.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace vindera {
namespace {

// Collects the URLs the program hands to the desktop.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Registering a handler for the "file" scheme makes QDesktopServices::openUrl deliver such
    // URLs to the slot named "Open" instead of the desktop. The destructor unregisters it so no
    // later openUrl call reaches a destroyed catcher.
    TUrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~TUrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> Urls;
public slots:
    // Found by name through the string given to setUrlHandler, so it has to stay a slot taking a
    // const QUrl&.
    void Open(const QUrl& url) { Urls << url; }
};

// Every test starts with one address "Alt" in category 0 and the book open. Each modelReset of the
// list model increments refills, so a test can require that an import refills the list exactly
// once.
class ExchangeCommandsTest : public BookFixture {
protected:
    ExchangeCommandsTest() {
        AddAddress(0, "Alt");
        Open();
        QObject::connect(&Model(), &QAbstractItemModel::modelReset, [this] { ++refills; });
    }
    TExchangeCommands& Exchange() { return book.Exchange(); }

    // The wizard filled in as a user would, then "Fertig stellen".
    void ScriptWizard(const QString& file, const std::vector<std::pair<TLDO, int>>& map,
                      bool header) {
        // Replaces the modal run of the import wizard. The lambda copies its arguments because it
        // is called later, when the command triggers. It fills the file name and header check box,
        // writes each column number into the second column of the row at the field's index, and
        // returns true as if the wizard were finished.
        Exchange().RunWizard = [=](TImportDlg& wizard) {
            wizard.FilenameEdit->setText(file);
            wizard.HeadChkBox->setChecked(header);
            for (const auto& [field, column] : map)
                wizard.LV->topLevelItem(field)->setText(1, QString::number(column));
            return true;
        };
    }

    QTemporaryDir dir;
    int refills = 0;
};

// All three exchange actions are enabled while a book is open and disabled once it is closed; the
// book is reopened before the test ends.
TEST_F(ExchangeCommandsTest, CommandsFollowTheOpenBook) {
    for (QAction* action : {main.Importieren1, main.TarvikImport1, main.Exportieren1})
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    book.Closed();
    for (QAction* action : {main.Importieren1, main.TarvikImport1, main.Exportieren1})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    Open();
}

TEST_F(ExchangeCommandsTest, CsvImportRefillsOnceAndShowsTheImportedCategory) {
    const QString csv = dir.filePath("KONTAKTE.CSV");
    QByteArray bytes = "Name;Vorname\r\n";
    for (int i = 0; i < 50; ++i)
        bytes += "Name" + QByteArray::number(i) + ";Vorname\r\n";
    bytes += "kurz\r\n";
    WriteAll(csv, bytes);
    ScriptWizard(csv, {{ldoLastName, 0}, {ldoFirstName, 1}}, true);
    // Cleared first so the later check proves the import itself requested the menu rebuild.
    session.SetMustRebuildMenue(false);
    TScriptedMessages messages;
    messages.AnswerOK();
    refills = 0;
    main.Importieren1->trigger();

    EXPECT_EQ(refills, 1);
    EXPECT_EQ(messages.Last().Text,
              "Fehler beim Importieren der Datei (Anzahl Felder in Zeile bestimmt zu gering), "
              "Fehlerzeile war 52, Inhalt der Zeile \"kurz\"");
    EXPECT_EQ(messages.Last().Kind, mkError);
    // 51 is the fixture's address plus the 50 imported lines; the header is skipped because the
    // header box is checked. The new category lists 50 rows, and the total spans 3 categories.
    EXPECT_EQ(project.AddressList->Count(), 51);
    ASSERT_NE(Tree().SelectedCategory(), nullptr);
    EXPECT_EQ(Tree().SelectedCategory()->CatName, "Importierte Daten");
    EXPECT_EQ(List().RowCount(), 50);
    EXPECT_EQ(Counts(), QStringLiteral("51 Einträge in 3 Kategorien"));
    EXPECT_TRUE(main.Changed);
    EXPECT_TRUE(session.MustRebuildMenue());
    EXPECT_EQ(NodeTexts().last(), "Importierte Daten");

    // A second import reuses the category.
    refills = 0;
    // Second run: no header and only column 0 mapped. All 52 lines are taken, the header and
    // "kurz" included, hence 1 + 50 + 52. They go into the existing "Importierte Daten" category
    // instead of a new one.
    ScriptWizard(csv, {{ldoLastName, 0}}, false);
    main.Importieren1->trigger();
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(CategoryNames().count("Importierte Daten"), 1);
    EXPECT_EQ(project.AddressList->Count(), 1 + 50 + 52);
}

TEST_F(ExchangeCommandsTest, CancelledWizardChangesNothing) {
    // A wizard returning false acts as Cancel: the category count and the Changed flag must stay
    // as they were.
    Exchange().RunWizard = [](TImportDlg&) { return false; };
    const int categories = project.CatList->Count();
    main.Importieren1->trigger();
    EXPECT_EQ(project.CatList->Count(), categories);
    EXPECT_FALSE(main.Changed);
}

TEST_F(ExchangeCommandsTest, PhoneBookImport) {
    const QString file = dir.filePath("TV-TBook.dat");
    // A zero-filled file three times 2564 bytes long; importing it is expected to add three rows.
    WriteAll(file, QByteArray(2564 * 3, '\0'));
    session.SetMustRebuildMenue(false);
    {
        TScriptedFileDialogs dialogs;
        dialogs.Choose(file);
        refills = 0;
        main.TarvikImport1->trigger();
        // The open dialog must start at the file name "TV-TBook.dat" and filter on exactly that
        // name.
        EXPECT_EQ(dialogs.Last().Start, "TV-TBook.dat");
        EXPECT_EQ(dialogs.Last().Filter, "TV-TBook.dat (TV-TBook.dat)");
        EXPECT_EQ(dialogs.Last().Kind, TFileDialogKind::Open);
    }
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(Tree().SelectedCategory()->CatName, "Import aus Tarvik 2.x");
    EXPECT_EQ(List().RowCount(), 3);
    EXPECT_TRUE(session.MustRebuildMenue());
    EXPECT_TRUE(main.Changed);

    // Unreadable: an error naming it, nothing added, the category stays.
    TScriptedFileDialogs dialogs;
    dialogs.Choose(dir.filePath("fehlt.dat"));
    TScriptedMessages messages;
    messages.AnswerOK();
    main.TarvikImport1->trigger();
    EXPECT_EQ(messages.Last().Text,
              "Die Datei " + dir.filePath("fehlt.dat") + " kann nicht gelesen werden.");
    // Still 4: the fixture's address plus the three from the first import. The missing file adds
    // nothing and only shows the error.
    EXPECT_EQ(project.AddressList->Count(), 4);

    // Cancelled: nothing at all.
    dialogs.Cancel();
    main.TarvikImport1->trigger();
    EXPECT_EQ(project.AddressList->Count(), 4);
}

TEST_F(ExchangeCommandsTest, HtmlExportOpensThePageAndStaysOpen) {
    TUrlCatcher urls;
    const QString page = dir.filePath("adressen.htm");
    // Replaces the modal run of the export dialog. Inside, the defaults are checked (text output
    // and the category check box on), HTML is selected, and OK is clicked twice.
    Exchange().RunExportDialog = [&](QDialog& dialog) {
        auto& exportDlg = static_cast<TExportDlg&>(dialog);
        EXPECT_TRUE(exportDlg.TextRadio->isChecked());
        EXPECT_TRUE(exportDlg.CatHChkBox->isChecked());
        exportDlg.HtmlRadio->setChecked(true);
        TScriptedFileDialogs dialogs;
        // The first OK click saves to the page; the empty string answers the second save dialog as
        // a cancel.
        dialogs.Choose(page).Choose(QString());
        TScriptedMessages messages;
        messages.AnswerOK();
        exportDlg.OKBtn->click();
        EXPECT_EQ(dialogs.Last().Kind, TFileDialogKind::Save);
        EXPECT_EQ(dialogs.Last().Filter, "HTML-Dateien (*.htm *.html);;Alle Dateien (*)");
        EXPECT_EQ(dialogs.Last().DefaultSuffix, "htm");
        EXPECT_EQ(messages.Last().Text, "Export erfolgreich abgeschlossen!");
        EXPECT_EQ(messages.Last().Kind, mkInformation);
        // Cancelling the save dialog ends silently.
        exportDlg.OKBtn->click();
        // Still one message: a cancelled save dialog shows nothing.
        EXPECT_EQ(messages.Count(), 1);
    };
    main.Exportieren1->trigger();
    // After the dialog ends, the written page is handed to the desktop once as a local file URL.
    EXPECT_EQ(urls.Urls, QList<QUrl>{QUrl::fromLocalFile(page)});
    EXPECT_TRUE(ReadAll(page).contains("<title>erikas Adressen</title>"));
    // Exporting does not mark the book as changed.
    EXPECT_FALSE(main.Changed);
}

TEST_F(ExchangeCommandsTest, FailedTextExportOpensNothingAndSaysSo) {
    TUrlCatcher urls;
    // The folders in this path do not exist, so writing the text export fails.
    const QString target = dir.filePath("kein/Ordner/adressen.txt");
    Exchange().RunExportDialog = [&](QDialog& dialog) {
        auto& exportDlg = static_cast<TExportDlg&>(dialog);
        TScriptedFileDialogs dialogs;
        dialogs.Choose(target);
        TScriptedMessages messages;
        messages.AnswerOK();
        exportDlg.OKBtn->click();
        EXPECT_EQ(dialogs.Last().Filter, "Textdateien (*.txt);;Alle Dateien (*)");
        EXPECT_EQ(dialogs.Last().DefaultSuffix, "txt");
        EXPECT_EQ(messages.Last().Text, "Fehler beim Speichern der Datei " + target + "!");
        EXPECT_EQ(messages.Last().Kind, mkError);
        // After the failed save, the dialog either stays open or ends rejected; an accepted dialog
        // would fail this check.
        EXPECT_TRUE(dialog.isVisible() || !dialog.result());
    };
    main.Exportieren1->trigger();
    // A failed export hands no file to the desktop.
    EXPECT_TRUE(urls.Urls.isEmpty());
}

} // namespace
} // namespace vindera

#include "test_exchange_commands.moc"
