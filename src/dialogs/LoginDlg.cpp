/*
 * Builds the login dialog: a list of the data folder's .Vdx files next to name and password
 * fields, an auto-login checkbox, and Anmelden, Konfiguration and Programm beenden buttons.
 * UpdateButtons enables Anmelden only when both fields hold text, and allows the checkbox only
 * then and only when auto-login is available. Picking a list entry copies its name into the name
 * field, and leaving the name field selects the matching entry. While shown, a repeating timer
 * presses Anmelden as long as CanAutoLogin is set and the button is enabled.
 */
#include "dialogs/LoginDlg.h"

#include "desktop/Keyboard.h"
#include "desktop/MessageBox.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace vindera {

TLoginDlg::TLoginDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Vindera - Anmeldung"));

    auto* heading = new QLabel(QStringLiteral("Vindera (Vdx)"));
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    heading->setFont(bold);
    auto* hint = new QLabel(QStringLiteral("Geben Sie Benutzername und Passwort ein und klicken "
                                           "Sie auf \"Anmelden\"."));
    hint->setWordWrap(true);

    FUserList = new QListWidget;
    FUserList->setViewMode(QListView::ListMode);
    FUserList->setSelectionMode(QAbstractItemView::SingleSelection);
    FUserList->setMinimumWidth(170);
    FUserList->setAccessibleName(QStringLiteral("Benutzer"));

    FUserNameEdit = new QLineEdit;
    FUserNameEdit->setMaxLength(64);
    // These characters cannot be part of a user name.
    FUserNameEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[^\"'*/<>?\\\\|]*")), FUserNameEdit));
    FPasswordEdit = new QLineEdit;
    FPasswordEdit->setEchoMode(QLineEdit::Password);
    FPasswordEdit->setMaxLength(128);
    FAutoLoginChkBox =
        new QCheckBox(QStringLiteral(" Zukünftig &automatisch mit diesen Daten anmelden."));
    // UpdateButtons decides later whether the box may be used.
    FAutoLoginChkBox->setEnabled(false);
    FAutoLoginHint = new QLabel;
    FAutoLoginHint->setWordWrap(true);
    FAutoLoginHint->setVisible(false);
    QFont small = FAutoLoginHint->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    FAutoLoginHint->setFont(small);

    FLoginButton = new QPushButton(QStringLiteral("A&nmelden"));
    FLoginButton->setDefault(true);
    FLoginButton->setEnabled(false);
    FConfigButton = new QPushButton(QStringLiteral("&Konfiguration..."));
    FExitButton = new QPushButton(QStringLiteral("Programm b&eenden"));
    FAutoLoginTimer = new QTimer(this);
    // Not single-shot: it fires every 10 ms while shown, until hideEvent stops it.
    FAutoLoginTimer->setInterval(10);

    auto* fields = new QGridLayout;
    auto* userLabel = new QLabel(QStringLiteral("&Benutzername:"));
    userLabel->setBuddy(FUserNameEdit);
    auto* passwordLabel = new QLabel(QStringLiteral("&Passwort:"));
    passwordLabel->setBuddy(FPasswordEdit);
    fields->addWidget(userLabel, 0, 0);
    fields->addWidget(FUserNameEdit, 0, 1);
    fields->addWidget(passwordLabel, 1, 0);
    fields->addWidget(FPasswordEdit, 1, 1);
    fields->addWidget(FAutoLoginChkBox, 2, 0, 1, 2);
    fields->addWidget(FAutoLoginHint, 3, 0, 1, 2);

    auto* right = new QVBoxLayout;
    right->addWidget(heading);
    right->addWidget(hint);
    right->addSpacing(8);
    right->addLayout(fields);
    right->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(FUserList);
    top->addLayout(right, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FConfigButton);
    buttons->addStretch();
    buttons->addWidget(FLoginButton);
    buttons->addWidget(FExitButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(520, 280);

    connect(FUserNameEdit, &QLineEdit::textChanged, this, &TLoginDlg::UpdateButtons);
    connect(FPasswordEdit, &QLineEdit::textChanged, this, &TLoginDlg::UpdateButtons);
    connect(FUserList, &QListWidget::itemClicked, this, &TLoginDlg::UserItemClicked);
    connect(FUserList, &QListWidget::itemSelectionChanged, this, &TLoginDlg::UserItemSelected);
    connect(FAutoLoginChkBox, &QCheckBox::toggled, this, &TLoginDlg::AutoLoginToggled);
    connect(FLoginButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(FExitButton, &QPushButton::clicked, this, [this] {
        // Set before reject, so the caller can tell Programm beenden from a plain rejection such
        // as Escape.
        ExitProgram = true;
        reject();
    });
    connect(FConfigButton, &QPushButton::clicked, this, [this] {
        emit configureRequested();
        // Refills with the stored path after the signal's handlers have run, and they may have
        // refilled the list with a new path.
        FillUserList(FDataPath);
    });
    connect(FAutoLoginTimer, &QTimer::timeout, this, [this] {
        // When the click accepts, the dialog hides and the timer stops. When auto-login is off or
        // a field is empty, each tick does nothing.
        if (CanAutoLogin && FLoginButton->isEnabled())
            FLoginButton->click();
    });
    setTabOrder(FUserNameEdit, FPasswordEdit);
    setTabOrder(FPasswordEdit, FAutoLoginChkBox);
    setTabOrder(FAutoLoginChkBox, FLoginButton);
    setTabOrder(FLoginButton, FExitButton);
    setTabOrder(FExitButton, FConfigButton);
    setTabOrder(FConfigButton, FUserList);
    for (QWidget* w : {static_cast<QWidget*>(FUserNameEdit), static_cast<QWidget*>(FPasswordEdit),
                       static_cast<QWidget*>(FAutoLoginChkBox)})
        w->installEventFilter(this);
    PressButtonsOnReturn(this);
}

void TLoginDlg::FillUserList(const QString& dataPath) {
    FDataPath = dataPath;
    // Blocked so that clearing and refilling do not run UserItemSelected.
    const QSignalBlocker blocker(FUserList);
    FUserList->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    FUserList->addItem(new QListWidgetItem(style()->standardIcon(QStyle::SP_FileDialogNewFolder),
                                           NewUserCaption()));
    const QDir dir(dataPath);
    for (const QString& file : dir.entryList({QStringLiteral("*.Vdx")}, QDir::Files, QDir::Name))
        FUserList->addItem(new QListWidgetItem(icon, file.chopped(4)));
}

void TLoginDlg::SetAutoLoginAvailable(bool available) {
    FAutoLoginAvailable = available;
    // The hint is visible only when auto-login is unavailable, and its text doubles as the
    // checkbox tooltip.
    FAutoLoginHint->setVisible(!available);
    if (!available) {
        FAutoLoginHint->setText(QStringLiteral(
            "Die automatische Anmeldung ist nicht verfügbar: Es ist kein Schlüsselbund "
            "(Secret Service) erreichbar, in dem die Anmeldedaten sicher abgelegt werden können."));
        FAutoLoginChkBox->setToolTip(FAutoLoginHint->text());
    } else {
        FAutoLoginChkBox->setToolTip(QString());
    }
    UpdateButtons();
}

void TLoginDlg::UpdateButtons() {
    const bool ready = !FUserNameEdit->text().isEmpty() && !FPasswordEdit->text().isEmpty();
    FLoginButton->setEnabled(ready);
    const bool choice = ready && FAutoLoginAvailable;
    if (!choice && FAutoLoginChkBox->isChecked()) {
        // Cleared with toggled blocked, so AutoLoginToggled does not run for this unchecking.
        const QSignalBlocker blocker(FAutoLoginChkBox);
        FAutoLoginChkBox->setChecked(false);
    }
    FAutoLoginChkBox->setEnabled(choice);
}

void TLoginDlg::SelectUser(const QString& name) {
    for (int i = 1; i < FUserList->count(); ++i) {
        // Compares without regard to case. With no match the selection is cleared, so the list
        // never points at another user.
        if (FUserList->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            FUserList->setCurrentRow(i);
            return;
        }
    }
    FUserList->clearSelection();
}

void TLoginDlg::UserItemSelected() {
    const QList<QListWidgetItem*> selected = FUserList->selectedItems();
    // Picking the new-user entry, or having nothing selected, leaves the fields as they are.
    if (selected.isEmpty() || selected.first()->text() == NewUserCaption())
        return;
    if (FUserNameEdit->text() != selected.first()->text())
        FUserNameEdit->setText(selected.first()->text());
    FPasswordEdit->setFocus();
}

void TLoginDlg::UserItemClicked(QListWidgetItem* item) {
    if (item && FUserNameEdit->text() == item->text())
        FPasswordEdit->setFocus();
    else
        FUserNameEdit->setFocus();
}

void TLoginDlg::AutoLoginToggled(bool checked) {
    // Warns only while visible, so the setChecked calls made before showing, as during the
    // auto-login preload, stay silent.
    if (checked && isVisible())
        ShowMessageBox(QStringLiteral("Das Aktivieren dieser Einstellung stellt eine "
                                      "Sicherheitslücke dar, da jeder der Vindera startet Zugriff "
                                      "auf Ihre Adressen erhält!"),
                       QString(), mkWarning, mbtOK);
}

void TLoginDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    UpdateButtons();
    FUserNameEdit->setFocus();
    // Preselects the last user only when no auto-login is pending. Unlike SelectUser this match is
    // case-sensitive. The selection then fills the name field and moves focus to the password
    // field.
    if (!CanAutoLogin && !LastUserName.isEmpty()) {
        for (int i = 1; i < FUserList->count(); ++i) {
            if (FUserList->item(i)->text() == LastUserName) {
                FUserList->setCurrentRow(i);
                break;
            }
        }
    }
    FAutoLoginTimer->start();
}

void TLoginDlg::hideEvent(QHideEvent* event) {
    FAutoLoginTimer->stop();
    QDialog::hideEvent(event);
}

bool TLoginDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return or Enter in a field moves on to the next one and is consumed, so it does not
        // reach the default Anmelden button.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == FUserNameEdit) {
        // Selects the list entry matching the typed name, or clears the selection if there is
        // none.
        SelectUser(FUserNameEdit->text());
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vindera
