// "vCard importieren..." and "vCard exportieren..." on the open book in the main window.

#include "dialogs/VCardExportDlg.h"
#include "dialogs/VCardImportDlg.h"
#include "mainwindow/ExchangeCommands.h"
#include "support/BookFixture.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace vindera {
namespace {

// Each test starts with an open book of two addresses, an address-list model whose resets are
// counted, and a vCard file in a temporary directory. Callbacks set on the exchange commands stand
// in for the modal wizard and dialog, so a test can drive their widgets and read back what they
// showed.
class VCardCommandsTest : public BookFixture {
protected:
    VCardCommandsTest() {
        // The export tests rely on these two. Choosing Geschäftlich exports only the Büro address,
        // and its account number 987654 must stay out of the file unless bank details are
        // requested.
        AddAddress(0, "Alt", "Anna").Comment = QStringLiteral("privat");
        AddAddress(1, QStringLiteral("Büro"), "Bernd").KontoNummer = QStringLiteral("987654");
        Open();
        // This is connected after Open, so the counter only sees model resets that happen later.
        QObject::connect(&Model(), &QAbstractItemModel::modelReset, [this] { ++refills; });
        vcf = dir.filePath("kontakte.vcf");
        WriteAll(vcf, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Neu;Nina\r\nCATEGORIES:Verein\r\n"
                      "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nN:Ohne;Otto\r\nTITLE:Koch\r\n"
                      "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nN:Kaputt\r\n");
    }
    TExchangeCommands& Exchange() { return book.Exchange(); }

    // Fills in the first page, moves on to the preview and keeps its text.
    void ScriptWizard(const QString& file, const QString& category, bool finish) {
        // restart() puts the wizard back on its first page before next() runs that page's check.
        // If the check fails, the wizard stays there and preview stays empty. The callback then
        // returns false even when finish is set, so nothing is imported. Returning true is what
        // leads to the import.
        Exchange().RunVCardWizard = [=, this](TVCardImportDlg& wizard) {
            wizard.FilenameEdit->setText(file);
            wizard.CategoryCombo->setCurrentText(category);
            wizard.restart();
            wizard.next();
            preview = wizard.currentId() == TVCardImportDlg::PreviewPage
                          ? wizard.PreviewText->toPlainText()
                          : QString();
            // Records whether Finish could be pressed on the page reached, before the callback
            // returns.
            finishable = wizard.button(QWizard::FinishButton)->isEnabled();
            return finish && !preview.isEmpty();
        };
    }

    QTemporaryDir dir;
    QString vcf;
    QString preview;
    bool finishable = false;
    int refills = 0;
};

// Both commands are enabled only while a book is open. Closed() turns them off, and Open() brings
// the book back.
TEST_F(VCardCommandsTest, CommandsFollowTheOpenBook) {
    for (QAction* action : {main.VCardImport1, main.VCardExport1})
        EXPECT_TRUE(action->isEnabled());
    book.Closed();
    for (QAction* action : {main.VCardImport1, main.VCardExport1})
        EXPECT_FALSE(action->isEnabled());
    Open();
}

TEST_F(VCardCommandsTest, PreviewThenOneChangeOfTheBook) {
    // Cleared first, so the final check shows that the import itself asked for the menu to be
    // rebuilt.
    session.SetMustRebuildMenue(false);
    ScriptWizard(vcf, "Kontakte", true);
    // Zeroed right before the command, so only the import's resets count.
    refills = 0;
    main.VCardImport1->trigger();
    EXPECT_TRUE(finishable);
    EXPECT_EQ(preview, QStringLiteral("Adresskarten in der Datei: 3\n"
                                      "Davon werden Adressen: 2\n"
                                      "Übersprungen: 1\n"
                                      "  Karte ab Zeile 11: Die Adresskarte endet nicht mit "
                                      "END:VCARD.\n"
                                      "Ohne Kategorie, daher in „Kontakte“: 1\n"
                                      "Neue Kategorien: Verein, Kontakte\n"
                                      "In den Kommentar übernommen: Position (1)"));
    // There is a single reset for the whole import. 2 old + 2 new addresses make 4, and Privat,
    // Geschäftlich, Kontakte and Verein make 4 categories. The tree moves to Kontakte, where Otto
    // is the only entry.
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(project.AddressList->Count(), 4);
    EXPECT_EQ(CategoryNames(),
              QStringList({"Privat", QStringLiteral("Geschäftlich"), "Kontakte", "Verein"}));
    ASSERT_NE(Tree().SelectedCategory(), nullptr);
    EXPECT_EQ(Tree().SelectedCategory()->CatName, "Kontakte");
    EXPECT_EQ(List().RowCount(), 1);
    EXPECT_EQ(Counts(), QStringLiteral("4 Einträge in 4 Kategorien"));
    EXPECT_TRUE(main.Changed);
    EXPECT_TRUE(session.MustRebuildMenue());
}

// What the import had to guess or leave out is in the preview before anything changes.
TEST_F(VCardCommandsTest, PreviewTellsOfUnknownCharsetsAndLinesLeftOut) {
    const QString phone = dir.filePath("telefon.vcf");
    WriteAll(phone, "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=X-KLINGONISCH:Worf;\r\n"
                    "nur so eine Zeile\r\nEND:VCARD\r\n");
    ScriptWizard(phone, "Kontakte", false);
    main.VCardImport1->trigger();
    const QStringList lines = preview.split(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "Unbekannter Zeichensatz, als UTF-8 oder Windows-1252 gelesen: X-KLINGONISCH (1)")))
        << preview.toStdString();
    EXPECT_TRUE(lines.contains(
        QStringLiteral("Zeilen ohne Doppelpunkt ausgelassen: 1 (die erste ist Zeile 4)")))
        << preview.toStdString();
    EXPECT_EQ(project.AddressList->Count(), 2);
}

TEST_F(VCardCommandsTest, CancelAfterThePreviewChangesNothing) {
    // With finish false the preview is built, but the book, its two categories and the changed
    // flag stay untouched.
    ScriptWizard(vcf, "Kontakte", false);
    main.VCardImport1->trigger();
    EXPECT_FALSE(preview.isEmpty());
    EXPECT_EQ(project.AddressList->Count(), 2);
    EXPECT_EQ(project.CatList->Count(), 2);
    EXPECT_FALSE(main.Changed);
}

TEST_F(VCardCommandsTest, NotAVCardKeepsTheUserOnTheFilePage) {
    const QString csv = dir.filePath("liste.csv");
    WriteAll(csv, "Name;Vorname\r\n");
    // A file that is not a vCard fails the first page's check. An error message is answered with
    // OK, the preview is never reached, and even with finish set nothing is imported.
    ScriptWizard(csv, "Kontakte", true);
    TScriptedMessages messages;
    messages.AnswerOK();
    main.VCardImport1->trigger();
    EXPECT_TRUE(preview.isEmpty());
    EXPECT_EQ(messages.Last().Kind, mkError);
    EXPECT_TRUE(messages.Last().Text.startsWith("Die Datei " + csv + " ist keine vCard-Datei."));
    EXPECT_EQ(project.AddressList->Count(), 2);
    EXPECT_FALSE(main.Changed);
}

TEST_F(VCardCommandsTest, ExportOfOneCategoryWithoutBankDetailsByDefault) {
    const QString out = dir.filePath("export.vcf");
    // The dialog is checked in its defaults: the whole book of 2 addresses and no bank details. It
    // is then switched to one category. The scripted file choice and message answer live inside
    // the callback, so they exist while OK is clicked.
    Exchange().RunVCardExportDialog = [&](QDialog& shown) {
        auto& dialog = static_cast<TVCardExportDlg&>(shown);
        EXPECT_TRUE(dialog.AllRadio->isChecked());
        EXPECT_FALSE(dialog.BankChkBox->isChecked());
        EXPECT_EQ(dialog.AllRadio->text(), "Das &ganze Adressbuch (2 Adressen)");
        dialog.CategoryRadio->setChecked(true);
        dialog.CategoryCombo->setCurrentText(QStringLiteral("Geschäftlich"));
        TScriptedFileDialogs dialogs;
        dialogs.Choose(out);
        TScriptedMessages messages;
        messages.AnswerOK();
        dialog.OKBtn->click();
        EXPECT_EQ(dialogs.Last().Kind, TFileDialogKind::Save);
        EXPECT_EQ(dialogs.Last().DefaultSuffix, "vcf");
        EXPECT_EQ(messages.Last().Text, "1 Adresse exportiert.");
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    };
    main.VCardExport1->trigger();
    const QByteArray bytes = ReadAll(out);
    EXPECT_EQ(bytes.count("BEGIN:VCARD"), 1);
    // Bernd's card carries the surname in UTF-8. With bank details off, his account number is
    // absent.
    EXPECT_TRUE(bytes.contains("N:B\xC3\xBCro;Bernd;;;\r\n"));
    EXPECT_FALSE(bytes.contains("987654"));
    // The written file must not be readable by group or others.
    EXPECT_EQ(QFile::permissions(out) & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_FALSE(main.Changed);
}

TEST_F(VCardCommandsTest, ExportOfTheSelectedAddressWithBankDetailsAsVersion3) {
    // Selecting Anna is what enables SelectedRadio for the dialog below.
    List().SelectEntry(&(*project.AddressList)[0]);
    const QString out = dir.filePath("eine.vcf");
    Exchange().RunVCardExportDialog = [&](QDialog& shown) {
        auto& dialog = static_cast<TVCardExportDlg&>(shown);
        ASSERT_TRUE(dialog.SelectedRadio->isEnabled());
        dialog.SelectedRadio->setChecked(true);
        // Index 1 of the version list produces VERSION:3.0, as the check on the written file
        // shows.
        dialog.VersionCombo->setCurrentIndex(1);
        dialog.BankChkBox->setChecked(true);
        TScriptedFileDialogs dialogs;
        dialogs.Choose(out);
        TScriptedMessages messages;
        messages.AnswerOK();
        dialog.OKBtn->click();
    };
    main.VCardExport1->trigger();
    const QByteArray bytes = ReadAll(out);
    EXPECT_EQ(bytes.count("BEGIN:VCARD"), 1);
    EXPECT_TRUE(bytes.contains("VERSION:3.0\r\n"));
    EXPECT_TRUE(bytes.contains("N:Alt;Anna;;;\r\n"));
}

} // namespace
} // namespace vindera
