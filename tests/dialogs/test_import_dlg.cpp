// The import wizard under the offscreen platform.

#include "dialogs/ImportDlg.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/TestApp.h"
#include "support/TestFiles.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

// Every test gets a temporary folder holding a small CSV file and a wizard already shown on its
// start page.
class ImportDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        csv = dir.filePath("kontakte.csv");
        // The file has a quoted header row of three columns and one data row with CRLF endings;
        // the mapping tests rely on exactly three columns.
        WriteAll(csv, "\"Name\";\"Vorname\";\"Ort\"\r\nMuster;Erika;Köln\r\n");
        wizard.show();
    }
    // The buttons are looked up on every call, since QWizard shows, hides and enables them page by
    // page.
    QAbstractButton* Next() { return wizard.button(QWizard::NextButton); }
    QAbstractButton* Back() { return wizard.button(QWizard::BackButton); }

    // Moves from the start page to the file page, enters the prepared file with the default
    // separator and both boxes unchecked, and goes on. An ASSERT inside this void helper returns
    // only from the helper, not from the calling test.
    void ToMapping() {
        wizard.next();
        wizard.FilenameEdit->setText(csv);
        wizard.next();
        ASSERT_EQ(wizard.currentId(), TImportDlg::MappingPage);
    }

    QApplication& app = TestApp(); // before any widget
    // QTemporaryDir removes the folder and the CSV file when the fixture is destroyed.
    QTemporaryDir dir;
    QString csv;
    TImportDlg wizard;
};

TEST_F(ImportDlgTest, PagesButtonsAndTexts) {
    EXPECT_EQ(wizard.windowTitle(), "Importieren");
    EXPECT_EQ(wizard.currentPage()->title(), "Start");
    EXPECT_EQ(Next()->text(), "&Weiter >");
    EXPECT_EQ(Back()->text(), "< &Zurück");
    EXPECT_EQ(wizard.button(QWizard::CancelButton)->text(), "&Abbrechen");
    EXPECT_TRUE(Next()->isEnabled());
    EXPECT_FALSE(Back()->isEnabled());

    wizard.next();
    EXPECT_EQ(wizard.currentPage()->title(), "Datei wählen");
    EXPECT_EQ(wizard.SepEdit->text(), ";");
    EXPECT_FALSE(wizard.HeadChkBox->isChecked());
    EXPECT_FALSE(wizard.RemQuouteChkBox->isChecked());
    EXPECT_EQ(wizard.HeadChkBox->text(), " In der ersten Zeile befindet sich eine &Kopfzeile");
    EXPECT_EQ(wizard.RemQuouteChkBox->text(), " Etwaige Anführungszeichen &löschen");
    EXPECT_TRUE(Back()->isEnabled());
    // "Weiter" needs an existing file and a separator.
    EXPECT_FALSE(Next()->isEnabled());
    // A missing file and then a folder path both keep Weiter disabled; only the existing file
    // together with a non-empty separator enables it.
    wizard.FilenameEdit->setText(dir.filePath("fehlt.csv"));
    EXPECT_FALSE(Next()->isEnabled());
    wizard.FilenameEdit->setText(dir.path());
    EXPECT_FALSE(Next()->isEnabled());
    wizard.FilenameEdit->setText(csv);
    EXPECT_TRUE(Next()->isEnabled());
    wizard.SepEdit->clear();
    EXPECT_FALSE(Next()->isEnabled());
    wizard.SepEdit->setText(";");

    wizard.next();
    EXPECT_EQ(wizard.currentPage()->title(), "Zuordnung");
    // There is one row per field, and the field constants index their rows directly, as with
    // ldoLocation below.
    ASSERT_EQ(wizard.LV->topLevelItemCount(), 25);
    EXPECT_EQ(wizard.LV->topLevelItem(0)->text(0), "Kategorie");
    EXPECT_EQ(wizard.LV->topLevelItem(24)->text(0), "Änderung");
    EXPECT_EQ(wizard.LV->headerItem()->text(0), "Vdx-Feld");
    EXPECT_EQ(wizard.LV->headerItem()->text(1), "Zu importierende Spalte");
    // Quotes stay unless removed.
    EXPECT_EQ(wizard.Columns(), (QStringList{"\"Name\"", "\"Vorname\"", "\"Ort\""}));
    // With no field mapped yet, Weiter is disabled; mapping one field below enables it.
    EXPECT_FALSE(Next()->isEnabled());
    // ChooseColumn stands in for the column chooser: it gets the parent, the column choices and
    // the index to preselect, and returns the chosen index or nullopt for cancel. An unmapped row
    // preselects 0.
    wizard.ChooseColumn = [](QWidget*, const QStringList&, int current) {
        EXPECT_EQ(current, 0);
        return std::optional<int>(2);
    };
    wizard.EditRow(wizard.LV->topLevelItem(ldoLocation));
    // Without a header line the row shows only the chosen index as text.
    EXPECT_EQ(wizard.LV->topLevelItem(ldoLocation)->text(1), "2");
    EXPECT_TRUE(Next()->isEnabled());

    wizard.next();
    EXPECT_EQ(wizard.currentPage()->title(), "Fertig");
    EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isVisible());
    EXPECT_EQ(wizard.button(QWizard::FinishButton)->text(), "&Fertig stellen");
    EXPECT_FALSE(Next()->isVisible());
    // Unmapped fields come back as -1 in Columns, mapped ones as their column index.
    const TCsvImportOptions options = wizard.ImportOptions();
    EXPECT_EQ(options.Columns[ldoLocation], 2);
    EXPECT_EQ(options.Columns[ldoLastName], -1);
    EXPECT_EQ(wizard.FileName(), csv);
}

TEST_F(ImportDlgTest, BackResetsTheMappingAndQuoteOptionShapesTheChoices) {
    ToMapping();
    wizard.ChooseColumn = [](QWidget*, const QStringList&, int) { return std::optional<int>(1); };
    wizard.EditRow(wizard.LV->topLevelItem(ldoFirstName));
    // Going back to the file page and forward again rebuilds the mapping, so the first-name row
    // loses its column and Weiter is disabled again.
    wizard.back();
    EXPECT_EQ(wizard.currentId(), TImportDlg::FilePage);
    wizard.RemQuouteChkBox->setChecked(true);
    wizard.next();
    EXPECT_EQ(wizard.LV->topLevelItem(ldoFirstName)->text(1), "");
    EXPECT_FALSE(Next()->isEnabled());
    // With quote removal on, the column names lose their quotes.
    EXPECT_EQ(wizard.Columns(), (QStringList{"Name", "Vorname", "Ort"}));
}

// With a header line, the row shows the index, an en dash and that column's header text, quotes
// kept unless removal is on; ImportOptions still holds only the index.
TEST_F(ImportDlgTest, WithAHeaderLineTheRowsNameTheirColumn) {
    const struct {
        const char* name;
        bool header;
        bool removeQuotes;
        int column;
        const char* shown;
    } cases[] = {
        {"no header line", false, false, 2, "2"},
        {"header line", true, true, 2, "2 – Ort"},
        {"header line, first column", true, true, 0, "0 – Name"},
        {"header line with its quotes", true, false, 1, "1 – \"Vorname\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // restart returns to the start page, so each case begins with fresh box settings and an
        // empty mapping.
        wizard.restart();
        wizard.next();
        wizard.FilenameEdit->setText(csv);
        wizard.HeadChkBox->setChecked(c.header);
        wizard.RemQuouteChkBox->setChecked(c.removeQuotes);
        wizard.next();
        ASSERT_EQ(wizard.currentId(), TImportDlg::MappingPage);
        // Capturing c by reference is sound because this chooser is called and replaced within the
        // same loop round.
        wizard.ChooseColumn = [&c](QWidget*, const QStringList&, int) {
            return std::optional<int>(c.column);
        };
        wizard.EditRow(wizard.LV->topLevelItem(ldoLocation));
        EXPECT_EQ(wizard.LV->topLevelItem(ldoLocation)->text(1), QString::fromUtf8(c.shown));
        // The import takes the number, whatever the row shows.
        EXPECT_EQ(wizard.ImportOptions().Columns[ldoLocation], c.column);
        // Opened again, the chooser starts at that column.
        int offered = -1;
        // Returning nullopt cancels, so the row keeps its mapping; the chooser only records which
        // index was preselected, which must be read back from the row, even from its "2 – Ort"
        // form.
        wizard.ChooseColumn = [&offered](QWidget*, const QStringList&, int current) {
            offered = current;
            return std::nullopt;
        };
        wizard.EditRow(wizard.LV->topLevelItem(ldoLocation));
        EXPECT_EQ(offered, c.column);
        wizard.back();
    }
}

TEST_F(ImportDlgTest, ChooserOpensByKeysAndPreselectsTheCurrentColumn) {
    ToMapping();
    QList<int> offered;
    // The chooser is opened twice by keys: Space maps column 1, then F2 opens it with 1
    // preselected, and the second call cancels.
    wizard.ChooseColumn = [&](QWidget*, const QStringList& choices, int current) {
        EXPECT_EQ(choices.size(), 3);
        offered << current;
        return offered.size() == 2 ? std::nullopt : std::optional<int>(1);
    };
    wizard.LV->setFocus();
    wizard.LV->setCurrentItem(wizard.LV->topLevelItem(ldoStreet));
    QTest::keyClick(wizard.LV, Qt::Key_Space);
    EXPECT_EQ(wizard.LV->topLevelItem(ldoStreet)->text(1), "1");
    QTest::keyClick(wizard.LV, Qt::Key_F2); // cancelled: the mapping stays
    EXPECT_EQ(wizard.LV->topLevelItem(ldoStreet)->text(1), "1");
    EXPECT_EQ(offered, (QList<int>{0, 1}));

    // A number the file lacks preselects the first entry.
    wizard.LV->topLevelItem(ldoStreet)->setText(1, "7");
    wizard.ChooseColumn = [](QWidget*, const QStringList&, int current) {
        EXPECT_EQ(current, 0);
        return std::optional<int>(2);
    };
    wizard.EditRow(wizard.LV->topLevelItem(ldoStreet));
    EXPECT_EQ(wizard.LV->topLevelItem(ldoStreet)->text(1), "2");
}

TEST_F(ImportDlgTest, PressOnAnUnmappedRowOpensTheChooserAMappedOneNeedsADoubleClick) {
    ToMapping();
    int opened = 0;
    wizard.ChooseColumn = [&](QWidget*, const QStringList&, int) {
        ++opened;
        return std::optional<int>(1);
    };
    // Clicks are aimed at the centre of the field's row in viewport coordinates, which is where
    // mouse events on the viewport are delivered.
    const auto centre = [this](TLDO field) {
        return wizard.LV->visualItemRect(wizard.LV->topLevelItem(field)).center();
    };
    // A single press on an unmapped row opens the chooser; once the row is mapped, a press does
    // nothing and only a double click opens it again.
    QTest::mouseClick(wizard.LV->viewport(), Qt::LeftButton, {}, centre(ldoLastName));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(wizard.LV->topLevelItem(ldoLastName)->text(1), "1");
    QTest::mouseClick(wizard.LV->viewport(), Qt::LeftButton, {}, centre(ldoLastName));
    EXPECT_EQ(opened, 1);
    QTest::mouseDClick(wizard.LV->viewport(), Qt::LeftButton, {}, centre(ldoLastName));
    EXPECT_EQ(opened, 2);
}

TEST_F(ImportDlgTest, RealChooserDialog) {
    const QStringList choices{"Spalte A", QString(120, QLatin1Char('L')), "Spalte C"};
    // ShowColumnChooser runs a modal dialog and blocks, so the checks are queued with a zero timer
    // and run from inside its event loop.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Zuordnung festlegen");
        auto* box = dialog->findChild<QComboBox*>("ColumnBox");
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isEditable());
        // The passed index 2 is preselected, and the 120-character entry checks that the dialog
        // still stays under 700 pixels wide.
        EXPECT_EQ(box->currentIndex(), 2);
        EXPECT_LT(dialog->width(), 700);
        box->setCurrentIndex(1);
        QTest::keyClick(dialog, Qt::Key_Return); // OK is the default
    });
    EXPECT_EQ(ShowColumnChooser(nullptr, choices, 2), std::optional<int>(1));
    QTimer::singleShot(0,
                       [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    // Escape cancels, so the result is nullopt even with an out-of-range index of 9.
    EXPECT_EQ(ShowColumnChooser(nullptr, choices, 9), std::nullopt);
}

TEST_F(ImportDlgTest, EmptyFileKeepsTheUserOnTheFilePage) {
    const QString empty = dir.filePath("leer.csv");
    WriteAll(empty, "");
    wizard.next();
    wizard.FilenameEdit->setText(empty);
    // The error raised by the empty file is answered with OK and recorded for the checks below.
    TScriptedMessages messages;
    messages.AnswerOK();
    wizard.next();
    EXPECT_EQ(wizard.currentId(), TImportDlg::FilePage);
    EXPECT_EQ(messages.Last().Text, "Die Datei " + empty + " enthält keine Zeile.");
    EXPECT_EQ(messages.Last().Kind, mkError);
}

TEST_F(ImportDlgTest, BrowseOffersCsvAndTextFiles) {
    wizard.next();
    TScriptedFileDialogs dialogs;
    // The first Browse click gets the file name back, the second is cancelled.
    dialogs.Choose(csv).Cancel();
    wizard.BrowseBtn->click();
    EXPECT_EQ(wizard.FilenameEdit->text(), csv);
    EXPECT_EQ(dialogs.Last().Kind, TFileDialogKind::Open);
    EXPECT_EQ(dialogs.Last().Filter, "CSV-Dateien (*.csv *.CSV);;Text-Dateien (*.txt *.TXT)");
    wizard.BrowseBtn->click(); // cancelled: the name stays
    EXPECT_EQ(wizard.FilenameEdit->text(), csv);
}

TEST_F(ImportDlgTest, EscapeCancels) {
    // Escape on the start page rejects the whole wizard.
    QTest::keyClick(&wizard, Qt::Key_Escape);
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
}

} // namespace
