#pragma once

#include "session/Session.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vindera {

// Masked fields where Enter moves on and OK waits until all are filled, and the choice of
// the sealed file format.
class TPasswordFieldsDlg : public QDialog {
    Q_OBJECT

public:
    QLineEdit* Field(int i) const { return FFields.at(i); }
    QPushButton* OkButton() const { return FOk; }
    // Ticked: the file's key comes from a strong derivation (version 259).
    QCheckBox* SealedChkBox() const { return FSealed; }

protected:
    TPasswordFieldsDlg(const QString& title, const QStringList& labels, int maxLength,
                       QWidget* note, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateOk();

    QList<QLineEdit*> FFields;
    QCheckBox* FSealed;
    QPushButton* FOk;
};

// "Neue Adressdatei": password and its repetition for a new book.
class TNewPasswordFileDlg : public TPasswordFieldsDlg {
    Q_OBJECT

public:
    explicit TNewPasswordFileDlg(QWidget* parent = nullptr);
    QLineEdit* PWEdit() const { return Field(0); }
    QLineEdit* PWConfirmEdit() const { return Field(1); }
};

// "Passwort ändern".
class TChangePWDlg : public TPasswordFieldsDlg {
    Q_OBJECT

public:
    explicit TChangePWDlg(QWidget* parent = nullptr);
};

// The session's dialogs as the desktop program shows them.
class TWidgetSessionUi : public TSessionUi {
public:
    explicit TWidgetSessionUi(QWidget* parent) : FParent(parent) {}
    bool AskNewFilePassword(QString& password, QString& confirmation, bool& sealed) override;
    bool AskChangePassword(QString& current, QString& newPassword, QString& confirmation,
                           bool& sealed) override;
    bool ChooseFolder(const QString& text, QString& folder) override;
    void SetBusy(bool busy) override;
    int Message(const TMessageRequest& request) override;

private:
    QWidget* FParent;
};

} // namespace vindera
