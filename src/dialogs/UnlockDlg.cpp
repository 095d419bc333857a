/*
 * Asks for the password that lifts the lock and allows three outcomes: OK accepts, Abbrechen
 * rejects and the quit button ends the dialog with QuitCode. Ask maps the exec result to
 * TUnlockAnswer and hands out the typed password only on OK. The edit is cleared on every path and
 * again in the destructor.
 */
#include "dialogs/UnlockDlg.h"

#include "desktop/Keyboard.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vindera {

TUnlockDlg::TUnlockDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UnlockDlg"));
    setWindowTitle(QStringLiteral("Zugriff gesperrt"));

    auto* text =
        new QLabel(QStringLiteral("Geben Sie das Passwort ein, um den Zugriff zu ermöglichen."));
    text->setWordWrap(true);

    PWEdit = new QLineEdit;
    PWEdit->setObjectName(QStringLiteral("PWEdit"));
    PWEdit->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Passwort:"), PWEdit);

    OkButton = new QPushButton(QStringLiteral("&OK"));
    CancelButton = new QPushButton(QStringLiteral("&Abbrechen"));
    QuitButton = new QPushButton(QStringLiteral("Programm b&eenden"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(QuitButton);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Ask tells this outcome apart by comparing the result with QuitCode after the Accepted check.
    connect(QuitButton, &QPushButton::clicked, this, [this] { done(QuitCode); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    PressButtonsOnReturn(this);
}

TUnlockDlg::~TUnlockDlg() {
    PWEdit->clear();
}

void TUnlockDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Asked for from the tray or a second start: the dialog must not open behind others.
    raise();
    activateWindow();
    // Focus goes to the password on every show, not only the first.
    PWEdit->setFocus();
}

TUnlockAnswer TUnlockDlg::Ask(QWidget* parent, QString& password) {
    TUnlockDlg dlg(parent);
    const int result = dlg.exec();
    if (result == QDialog::Accepted) {
        // The password is copied out first, then cleared from the edit, so the text does not stay
        // in the widget.
        password = dlg.PWEdit->text();
        dlg.PWEdit->clear();
        return TUnlockAnswer::Ok;
    }
    dlg.PWEdit->clear();
    // Any other result, including Escape or the close box, becomes Cancel.
    return result == QuitCode ? TUnlockAnswer::Quit : TUnlockAnswer::Cancel;
}

} // namespace vindera
