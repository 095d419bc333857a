#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;

namespace vindera {

// "Vindera - Anmeldung": user list, name and password, auto-login choice.
class TLoginDlg : public QDialog {
    Q_OBJECT

public:
    explicit TLoginDlg(QWidget* parent = nullptr);

    static QString NewUserCaption() { return QStringLiteral("<NEUER NUTZER>"); }

    bool ExitProgram = false; // the user chose "Programm beenden"
    bool CanAutoLogin = true; // press "Anmelden" by itself once shown
    QString LastUserName;     // preselected when not logging in automatically

    // Lists "<NEUER NUTZER>" and one entry per address file of dataPath.
    void FillUserList(const QString& dataPath);

    // Without a credential store the choice is off, with a hint that says why.
    void SetAutoLoginAvailable(bool available);

    QLineEdit* UserNameEdit() const { return FUserNameEdit; }
    QLineEdit* PasswordEdit() const { return FPasswordEdit; }
    QCheckBox* AutoLoginChkBox() const { return FAutoLoginChkBox; }
    QPushButton* LoginButton() const { return FLoginButton; }
    QPushButton* ConfigButton() const { return FConfigButton; }
    QPushButton* ExitButton() const { return FExitButton; }
    QListWidget* UserList() const { return FUserList; }

signals:
    // "Konfiguration..." was pressed; the user list is refilled afterwards.
    void configureRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateButtons();
    void SelectUser(const QString& name);
    void UserItemClicked(QListWidgetItem* item);
    void UserItemSelected();
    void AutoLoginToggled(bool checked);

    QListWidget* FUserList;
    QLineEdit* FUserNameEdit;
    QLineEdit* FPasswordEdit;
    QCheckBox* FAutoLoginChkBox;
    QLabel* FAutoLoginHint;
    QPushButton* FLoginButton;
    QPushButton* FConfigButton;
    QPushButton* FExitButton;
    QTimer* FAutoLoginTimer;
    QString FDataPath;
    bool FAutoLoginAvailable = true;
};

} // namespace vindera
