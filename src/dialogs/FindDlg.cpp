/*
 * Builds the search dialog: a line edit for the term, a case checkbox that starts checked, and OK
 * and Abbrechen buttons. OK starts disabled, and FindEditChange enables it whenever the edit holds
 * text. Callers read Term and IgnoreCase once exec has returned.
 */
#include "dialogs/FindDlg.h"

#include "desktop/Keyboard.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vindera {

TFindDlg::TFindDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Suchen"));

    FindEdit = new QLineEdit;
    auto* label = new QLabel(QStringLiteral("&Suche nach:"));
    label->setBuddy(FindEdit);
    CasInsenChkBox = new QCheckBox(QStringLiteral(" &Gross-/Kleinschreibung ignorieren"));
    CasInsenChkBox->setChecked(true);

    OKBtn = new QPushButton(QStringLiteral("&OK"));
    OKBtn->setDefault(true);
    // The edit starts empty, so OK does too; FindEditChange keeps it in step from then on.
    OKBtn->setEnabled(false);
    CancelBtn = new QPushButton(QStringLiteral("&Abbrechen"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(FindEdit);
    layout->addSpacing(4);
    layout->addWidget(CasInsenChkBox);
    layout->addSpacing(8);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(320);
    resize(320, sizeHint().height());

    // QDialog already rejects on Escape; Enter reaches the default button only while it is enabled.
    connect(FindEdit, &QLineEdit::textChanged, this, &TFindDlg::FindEditChange);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    PressButtonsOnReturn(this);
    FindEdit->setFocus();
}

QString TFindDlg::Term() const {
    return FindEdit->text();
}

bool TFindDlg::IgnoreCase() const {
    return CasInsenChkBox->isChecked();
}

void TFindDlg::FindEditChange() {
    // Only emptiness counts here: a term of spaces enables OK, and Term hands it back untrimmed.
    OKBtn->setEnabled(!FindEdit->text().isEmpty());
}

} // namespace vindera
