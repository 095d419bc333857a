/*
 * Builds a two-tab dialog whose encrypt and decrypt pages each collect a file name and password
 * and hand them, with the shared cipher set, to EncryptFileInPlace or DecryptFileInPlace. Any text
 * change in an edit re-runs UpdateButtons, so a run button is enabled only while its page's
 * required fields are filled. Return and Enter on the input fields move focus instead of running
 * anything. Each run shows the result's own message as information or error, and the dialog stays
 * open for further files.
 */
#include "dialogs/EncryptCryptFileDlg.h"

#include "desktop/FileDialogs.h"
#include "desktop/Keyboard.h"
#include "desktop/MessageBox.h"
#include "desktop/WaitCursor.h"
#include "storage/BlockCipher.h"
#include "storage/FileCrypt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace vindera {

namespace {

// Builds a masked single-line field that can be found by its object name.
QLineEdit* PasswordEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setEchoMode(QLineEdit::Password);
    // QLineEdit stops at 32767 characters unless told otherwise.
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

// Packs an edit and its "..." button into one borderless row for a form. The button's object name
// is the edit's name plus "Btn", so "SourceFile" gives "SourceFileBtn".
QWidget* FileRow(QWidget* parent, QLineEdit*& edit, QToolButton*& button, const char* name) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    edit = new QLineEdit(row);
    edit->setObjectName(QLatin1String(name));
    button = new QToolButton(row);
    button->setObjectName(QLatin1String(name) + QStringLiteral("Btn"));
    button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("Datei auswählen"));
    button->setAccessibleName(button->toolTip());
    // The row's label names and reaches the edit.
    edit->setAccessibleName(QStringLiteral("Quell-Datei"));
    // A plain QWidget takes no focus, so the row forwards focus to the edit and copies its policy.
    // The form label's mnemonic then lands in the edit instead of on the row.
    row->setFocusProxy(edit);
    row->setFocusPolicy(edit->focusPolicy());
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    return row;
}

QPushButton* RunButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(QStringLiteral("&Ausführen"), parent);
    button->setObjectName(QLatin1String(name));
    // Enter moves on between the fields; it never runs the tool by itself.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TEncryptCryptFileDlg::TEncryptCryptFileDlg(TCipherSet& ciphers, QWidget* parent)
    : QDialog(parent), FCiphers(ciphers) {
    setObjectName(QStringLiteral("EncryptCryptFileDlg"));
    setWindowTitle(QStringLiteral("Dateien ver-/entschlüsseln"));
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);

    auto* encrypt = new QWidget(Pages);
    auto* form = new QFormLayout(encrypt);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->addRow(QStringLiteral("&Quell-Datei:"),
                 FileRow(encrypt, SourceFile, SourceFileBtn, "SourceFile"));
    CreateBAKChkBox =
        new QCheckBox(QStringLiteral(" Sicherung der &bestehenden Datei anlegen"), encrypt);
    CreateBAKChkBox->setObjectName(QStringLiteral("CreateBAKChkBox"));
    CreateBAKChkBox->setChecked(true);
    form->addRow(CreateBAKChkBox);
    PWEdit = PasswordEdit(encrypt, "PWEdit");
    form->addRow(QStringLiteral("&Passwort:"), PWEdit);
    PWREdit = PasswordEdit(encrypt, "PWREdit");
    form->addRow(QStringLiteral("Passwort&wiederholung:"), PWREdit);
    CryptCB = new QComboBox(encrypt);
    CryptCB->setObjectName(QStringLiteral("CryptCB"));
    // Items are added in TCryptTypes order from 0, so the combo index equals the method value that
    // DoButton1Click passes on unchanged.
    for (int i = 0; i < kCryptTypeCount; ++i)
        CryptCB->addItem(CryptTypeDisplayName(static_cast<TCryptTypes>(i)));
    CryptCB->setCurrentIndex(0);
    form->addRow(QStringLiteral("&Methode:"), CryptCB);
    DoButton1 = RunButton(encrypt, "DoButton1");
    form->addRow(DoButton1);
    Pages->addTab(encrypt, QStringLiteral("&Verschlüsseln"));

    auto* decrypt = new QWidget(Pages);
    auto* form2 = new QFormLayout(decrypt);
    form2->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form2->addRow(QStringLiteral("&Quell-Datei:"),
                  FileRow(decrypt, SrcFile, SrcFileBtn, "SrcFile"));
    PWEdit1 = PasswordEdit(decrypt, "PWEdit1");
    form2->addRow(QStringLiteral("&Passwort:"), PWEdit1);
    DoButton2 = RunButton(decrypt, "DoButton2");
    form2->addRow(DoButton2);
    Pages->addTab(decrypt, QStringLiteral("&Entschlüsseln"));
    Pages->setAccessibleName(QStringLiteral("Verschlüsseln oder entschlüsseln"));
    Pages->setCurrentIndex(0);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    CloseBtn = new QPushButton(QStringLiteral("&Schließen"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setAutoDefault(false);
    bottom->addWidget(CloseBtn);
    layout->addLayout(bottom);

    // Every edit that a run button depends on re-runs UpdateButtons on each change.
    for (QLineEdit* edit : {SourceFile, PWEdit, PWREdit, SrcFile, PWEdit1})
        connect(edit, &QLineEdit::textChanged, this, &TEncryptCryptFileDlg::UpdateButtons);
    // Only these input fields are filtered; the browse, run and close buttons keep their normal
    // Return handling.
    for (QWidget* field : std::initializer_list<QWidget*>{SourceFile, CreateBAKChkBox, PWEdit,
                                                          PWREdit, CryptCB, SrcFile, PWEdit1})
        field->installEventFilter(this);
    connect(SourceFileBtn, &QToolButton::clicked, this, [this] { Browse(SourceFile, true); });
    connect(SrcFileBtn, &QToolButton::clicked, this, [this] { Browse(SrcFile, false); });
    connect(DoButton1, &QPushButton::clicked, this, &TEncryptCryptFileDlg::DoButton1Click);
    connect(DoButton2, &QPushButton::clicked, this, &TEncryptCryptFileDlg::DoButton2Click);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    PressButtonsOnReturn(this);
    // All fields start empty, so this first call leaves both run buttons disabled.
    UpdateButtons();
    resize(420, sizeHint().height());
}

// Encrypting needs a source file and both password fields non-empty. Whether the two passwords
// match is not checked here; both go to EncryptFileInPlace. Decrypting needs only a file and one
// password.
void TEncryptCryptFileDlg::UpdateButtons() {
    DoButton1->setEnabled(!SourceFile->text().isEmpty() && !PWEdit->text().isEmpty() &&
                          !PWREdit->text().isEmpty());
    DoButton2->setEnabled(!SrcFile->text().isEmpty() && !PWEdit1->text().isEmpty());
}

bool TEncryptCryptFileDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both Return and the keypad's Enter move focus to the next child. Returning true consumes
        // the key, so no button sees it; all other events go to the base filter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// encrypting only picks the wording of the refusal message, and the current edit text seeds the
// dialog's starting name.
void TEncryptCryptFileDlg::Browse(QLineEdit* target, bool encrypting) {
    // The name stays as chosen: '"' is legal in a file name here.
    const QString chosen = GetOpenFileName(this, QStringLiteral("Datei öffnen"), target->text(),
                                           QStringLiteral("Alle Dateien (*)"));
    // An empty result means the dialog was cancelled; the edit keeps its old text.
    if (chosen.isEmpty())
        return;
    if (IsAddressFileExtension(chosen)) {
        ShowMessageBox(encrypting
                           ? QStringLiteral("Diese Dateitypen können nicht verschlüsselt werden!")
                           : QStringLiteral("Diese Dateitypen können nicht entschlüsselt werden!"),
                       QString(), mkError, mbtOK);
        // Address files are refused, and the edit is emptied so an earlier choice does not stay
        // behind the message.
        target->clear();
        return;
    }
    target->setText(chosen);
}

void TEncryptCryptFileDlg::DoButton1Click() {
    TFileCryptResult result;
    {
        // The inner scope ends the wait cursor before the message box opens, so the normal cursor
        // is back while the result is read. Ok only picks information or error styling for the
        // result's own text.
        TWaitCursor busy;
        result = EncryptFileInPlace(SourceFile->text(), CryptCB->currentIndex(), PWEdit->text(),
                                    PWREdit->text(), CreateBAKChkBox->isChecked(), FCiphers);
    }
    ShowMessageBox(result.Message, QString(), result.Ok ? mkInformation : mkError, mbtOK);
}

void TEncryptCryptFileDlg::DoButton2Click() {
    TFileCryptResult result;
    {
        TWaitCursor busy;
        // Decryption gets no method index, only the file, the password and the cipher set.
        result = DecryptFileInPlace(SrcFile->text(), PWEdit1->text(), FCiphers);
    }
    ShowMessageBox(result.Message, QString(), result.Ok ? mkInformation : mkError, mbtOK);
}

} // namespace vindera
