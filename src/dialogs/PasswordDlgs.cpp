/*
 * Builds the session's password dialogs from one base class. The base holds a form of masked
 * fields, a checkbox for the strong key derivation, an optional note, and OK and Abbrechen. Every
 * text change re-checks the fields and enables OK only while all of them hold text. Return or
 * Enter in a field or on the checkbox moves focus on instead of closing the dialog.
 * TWidgetSessionUi answers the session's requests with these dialogs, a folder chooser, message
 * boxes and the wait cursor.
 */
#include "dialogs/PasswordDlgs.h"

#include "desktop/FileDialogs.h"
#include "desktop/Keyboard.h"
#include "desktop/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vindera {

TPasswordFieldsDlg::TPasswordFieldsDlg(const QString& title, const QStringList& labels,
                                       int maxLength, QWidget* note, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    auto* form = new QFormLayout;
    for (const QString& label : labels) {
        auto* edit = new QLineEdit;
        edit->setEchoMode(QLineEdit::Password);
        // A limit of 0 or less keeps QLineEdit's own default. The new-file dialog passes 128, and
        // the change dialog passes 0.
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        // The dialog filters each field's keys so that Return and Enter are caught before they can
        // trigger the default button.
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, &TPasswordFieldsDlg::UpdateOk);
        form->addRow(label, edit);
        FFields.append(edit);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    FOk = box->button(QDialogButtonBox::Ok);
    FOk->setText(QStringLiteral("&OK"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Abbrechen"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Unticked by default: a new book stays readable wherever books were readable before.
    FSealed = new QCheckBox(
        QStringLiteral("Datei mit einer &starken Schlüsselableitung schützen (frühere\n"
                       "Versionen von Vindera können sie dann nicht mehr öffnen)"));
    // The checkbox is filtered as well, so Enter on it moves on rather than accepting.
    FSealed->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(FSealed);
    // The note is created without a parent; adding it to the layout places it in this dialog.
    if (note)
        layout->addWidget(note);
    layout->addWidget(box);
    setMinimumWidth(380);
    PressButtonsOnReturn(this);
    // The fields start empty, so OK starts disabled. With an empty label list, all stays true and
    // OK would be enabled.
    UpdateOk();
}

void TPasswordFieldsDlg::UpdateOk() {
    bool all = true;
    for (QLineEdit* edit : FFields)
        all = all && !edit->text().isEmpty();
    FOk->setEnabled(all);
}

bool TPasswordFieldsDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Consuming the key (returning true) keeps it from reaching the dialog, so the default
            // button is not pressed from a field.
            focusNextChild();
            return true;
        }
    }
    // Every other event goes on to QDialog unchanged.
    return QDialog::eventFilter(watched, event);
}

namespace {

QWidget* NewFileNote() {
    auto* note = new QWidget;
    auto* layout = new QVBoxLayout(note);
    layout->setContentsMargins(0, 8, 0, 0);
    auto* title = new QLabel(QStringLiteral("Hinweis:"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* text = new QLabel(QStringLiteral(
        "Merken Sie sich Ihr Passwort gut, es gibt keine Möglichkeit ohne das Passwort die\n"
        "gespeicherten Daten wiederherzustellen (auch nicht durch den Autor der Software)!"));
    layout->addWidget(title);
    layout->addWidget(text);
    return note;
}

} // namespace

TNewPasswordFileDlg::TNewPasswordFileDlg(QWidget* parent)
    : TPasswordFieldsDlg(QStringLiteral("Neue Adressdatei"),
                         {QStringLiteral("&Passwort:"), QStringLiteral("Passwort&wiederholung:")},
                         128, NewFileNote(), parent) {}

TChangePWDlg::TChangePWDlg(QWidget* parent)
    : TPasswordFieldsDlg(QStringLiteral("Passwort ändern"),
                         {QStringLiteral("&Derzeitiges Passwort:"),
                          QStringLiteral("&Neues Passwort:"),
                          QStringLiteral("Passwort&wiederholung:")},
                         0, nullptr, parent) {}

bool TWidgetSessionUi::AskNewFilePassword(QString& password, QString& confirmation, bool& sealed) {
    TNewPasswordFileDlg dlg(FParent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The two entries are handed back as typed; this method does not compare them.
    password = dlg.PWEdit()->text();
    confirmation = dlg.PWConfirmEdit()->text();
    sealed = dlg.SealedChkBox()->isChecked();
    return true;
}

bool TWidgetSessionUi::AskChangePassword(QString& current, QString& newPassword,
                                         QString& confirmation, bool& sealed) {
    TChangePWDlg dlg(FParent);
    // sealed is both input and output: it preselects the box and receives the user's final choice.
    dlg.SealedChkBox()->setChecked(sealed);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Field indexes follow the label order: 0 is the current password, 1 the new one, 2 its
    // repetition.
    current = dlg.Field(0)->text();
    newPassword = dlg.Field(1)->text();
    confirmation = dlg.Field(2)->text();
    sealed = dlg.SealedChkBox()->isChecked();
    return true;
}

bool TWidgetSessionUi::ChooseFolder(const QString& text, QString& folder) {
    folder = GetExistingDirectory(FParent, text, QString());
    // An empty folder is taken as a cancelled choice.
    return !folder.isEmpty();
}

int TWidgetSessionUi::Message(const TMessageRequest& request) {
    return MessageBoxes().Present(request);
}

void TWidgetSessionUi::SetBusy(bool busy) {
    // Qt stacks override cursors, so each SetBusy(true) must be matched by one SetBusy(false).
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace vindera
