/*
 * Tests TEncryptCryptFileDlg: its default texts, the enabling rules of both action buttons, its
 * key handling, the browse buttons' refusal of address files and a full encrypt and decrypt cycle
 * on a real file. The fixture writes a small file whose name contains quotes, then shows the
 * dialog and makes it active so key events reach it. TScriptedFileDialogs and TScriptedMessages
 * queue answers for the file pickers and message boxes the dialog opens, and record what was
 * shown.
 */
#include "dialogs/EncryptCryptFileDlg.h"
#include "storage/Ansi.h"
#include "storage/CipherSet.h"
#include "storage/FileCrypt.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/TestApp.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

class EncryptDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Quotes in the name check that the path is passed on unchanged, never quoted or split.
        file = dir.filePath("brief \"1\".txt");
        WriteAll(file, "vertraulich");
        dialog.show();
        QApplication::setActiveWindow(&dialog);
    }
    // Declared first so it is built first: the QApplication must exist before the dialog member
    // below creates widgets.
    QApplication& app = TestApp(); // before any widget
    QTemporaryDir dir;
    QString file;
    TCipherSet ciphers;
    // Built after ciphers because members initialize in declaration order and the dialog takes the
    // cipher set at construction.
    TEncryptCryptFileDlg dialog{ciphers};
};

TEST_F(EncryptDlgTest, DefaultsAndEnablingRules) {
    EXPECT_EQ(dialog.windowTitle(), "Dateien ver-/entschlüsseln");
    EXPECT_EQ(dialog.Pages->currentIndex(), 0);
    EXPECT_EQ(dialog.Pages->tabText(0), "&Verschlüsseln");
    EXPECT_EQ(dialog.Pages->tabText(1), "&Entschlüsseln");
    EXPECT_TRUE(dialog.CreateBAKChkBox->isChecked());
    EXPECT_EQ(dialog.CreateBAKChkBox->text(), " Sicherung der &bestehenden Datei anlegen");
    ASSERT_EQ(dialog.CryptCB->count(), 6);
    EXPECT_EQ(dialog.CryptCB->currentIndex(), 0);
    EXPECT_EQ(dialog.CryptCB->itemText(0), "BlowFish");
    EXPECT_EQ(dialog.PWEdit->echoMode(), QLineEdit::Password);
    // QLineEdit's default limit is 32767, so a greater value shows the dialog lifted it.
    EXPECT_GT(dialog.PWEdit->maxLength(), 32767);
    EXPECT_GT(dialog.PWEdit1->maxLength(), 32767);
    EXPECT_EQ(dialog.CloseBtn->text(), "&Schließen");

    EXPECT_FALSE(dialog.DoButton1->isEnabled());
    dialog.SourceFile->setText(file);
    dialog.PWEdit->setText("a");
    // One password alone is not enough; the repeat field "b" then enables the button although it
    // differs, so only presence is checked here.
    EXPECT_FALSE(dialog.DoButton1->isEnabled());
    dialog.PWREdit->setText("b");
    EXPECT_TRUE(dialog.DoButton1->isEnabled());
    dialog.SourceFile->clear();
    EXPECT_FALSE(dialog.DoButton1->isEnabled());

    EXPECT_FALSE(dialog.DoButton2->isEnabled());
    dialog.SrcFile->setText(file);
    // Decrypting needs both the file and PWEdit1; there is no repeat field on that page.
    EXPECT_FALSE(dialog.DoButton2->isEnabled());
    dialog.PWEdit1->setText("x");
    EXPECT_TRUE(dialog.DoButton2->isEnabled());
}

TEST_F(EncryptDlgTest, EnterMovesOnAndEscapeCloses) {
    dialog.SourceFile->setFocus();
    dialog.SourceFile->setText(file);
    dialog.PWEdit->setText("pw");
    dialog.PWREdit->setText("pw");
    QTest::keyClick(dialog.SourceFile, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), dialog.SourceFile);
    dialog.PWREdit->setFocus();
    // Return in the last field must not start encryption; the unchanged file content proves
    // nothing ran.
    QTest::keyClick(dialog.PWREdit, Qt::Key_Return); // never runs the tool
    EXPECT_EQ(ReadAll(file), "vertraulich");
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(EncryptDlgTest, BrowseRefusesAddressFilesOnlyAndKeepsQuotes) {
    TScriptedFileDialogs dialogs;
    TScriptedMessages messages;
    dialogs.Choose(file);
    dialog.SourceFileBtn->click();
    EXPECT_EQ(dialog.SourceFile->text(), file); // the quotes are part of the name
    EXPECT_EQ(dialogs.Last().Caption, "Datei öffnen");
    EXPECT_EQ(dialogs.Last().Filter, "Alle Dateien (*)");

    messages.AnswerOK().AnswerOK();
    // One extension is upper case and one lower case; both browse picks are refused, each with its
    // own message, and the field stays empty.
    dialogs.Choose(dir.filePath("erika.VDX")).Choose(dir.filePath("alt.vdxe"));
    dialog.SourceFileBtn->click();
    EXPECT_EQ(dialog.SourceFile->text(), "");
    dialog.SrcFileBtn->click();
    EXPECT_EQ(dialog.SrcFile->text(), "");
    EXPECT_EQ(messages.Texts(),
              (QStringList{"Diese Dateitypen können nicht verschlüsselt werden!",
                           "Diese Dateitypen können nicht entschlüsselt werden!"}));
    // Typed in, the same name is accepted.
    dialog.SrcFile->setText(dir.filePath("erika.Vdx"));
    EXPECT_EQ(dialog.SrcFile->text(), dir.filePath("erika.Vdx"));
}

TEST_F(EncryptDlgTest, EncryptThenDecryptWithMessages) {
    TScriptedMessages messages;
    // Four answers for the four boxes below: encrypt success, wrong password, decrypt success and
    // the refused password.
    messages.AnswerOK().AnswerOK().AnswerOK().AnswerOK();
    dialog.SourceFile->setText(file);
    dialog.PWEdit->setText("Jörg €");
    dialog.PWREdit->setText("Jörg €");
    // Choosing index 4 is checked against the file: the first byte of the output equals the combo
    // index.
    dialog.CryptCB->setCurrentIndex(4);
    dialog.DoButton1->click();
    EXPECT_EQ(messages.Last().Text, "Die Datei wurde erfolgreich verschlüsselt!");
    EXPECT_EQ(messages.Last().Kind, mkInformation);
    const QByteArray encrypted = ReadAll(file);
    EXPECT_EQ(encrypted.at(0), 4);
    // The backup holds the plain text because CreateBAKChkBox starts checked.
    EXPECT_EQ(ReadAll(file + ".bak"), "vertraulich");

    dialog.Pages->setCurrentIndex(1);
    dialog.SrcFile->setText(file);
    dialog.PWEdit1->setText("falsch");
    dialog.DoButton2->click();
    EXPECT_EQ(messages.Last().Text,
              "Das Passwort ist nicht korrekt! Entschlüsselung fehlgeschlagen!");
    EXPECT_EQ(messages.Last().Kind, mkError);
    // A wrong password leaves the encrypted file byte for byte as it was.
    EXPECT_EQ(ReadAll(file), encrypted);

    dialog.PWEdit1->setText("Jörg €");
    dialog.DoButton2->click();
    EXPECT_EQ(messages.Last().Text, "Die Datei " + file + " wurde erfolgreich entschlüsselt!");
    EXPECT_EQ(ReadAll(file), "vertraulich");

    dialog.Pages->setCurrentIndex(0);
    // Unlike ö and € above, Ł and ź are refused with NonAnsiPasswordMessage before the file is
    // touched.
    dialog.PWEdit->setText("Łódź");
    dialog.PWREdit->setText("Łódź");
    dialog.DoButton1->click();
    EXPECT_EQ(messages.Last().Text, NonAnsiPasswordMessage());
    EXPECT_EQ(messages.Last().Kind, mkError);
    EXPECT_EQ(ReadAll(file), "vertraulich");
}

} // namespace
