/*
 * Declares the two-page file encryption dialog. Its widgets are public members, and each is also
 * given an object name in the constructor.
 */
#pragma once

// "Dateien ver-/entschlüsseln": encrypts or decrypts any file in place with a password.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace vindera {

class TCipherSet;

class TEncryptCryptFileDlg : public QDialog {
    Q_OBJECT

public:
    TEncryptCryptFileDlg(TCipherSet& ciphers, QWidget* parent = nullptr);

    QTabWidget* Pages = nullptr;
    // "Verschlüsseln"
    QLineEdit* SourceFile = nullptr;
    QToolButton* SourceFileBtn = nullptr;
    QCheckBox* CreateBAKChkBox = nullptr;
    QLineEdit* PWEdit = nullptr;
    QLineEdit* PWREdit = nullptr;
    QComboBox* CryptCB = nullptr;
    QPushButton* DoButton1 = nullptr;
    // "Entschlüsseln"
    QLineEdit* SrcFile = nullptr;
    QToolButton* SrcFileBtn = nullptr;
    QLineEdit* PWEdit1 = nullptr;
    QPushButton* DoButton2 = nullptr;
    QPushButton* CloseBtn = nullptr;

    // Connected to the run buttons' clicks. Called directly, they run with whatever the fields
    // hold, whether or not the button is enabled.
    void DoButton1Click();
    void DoButton2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateButtons();
    void Browse(QLineEdit* target, bool encrypting);

    // Held by reference: the cipher set passed in must outlive the dialog, because every run
    // passes it on.
    TCipherSet& FCiphers;
};

} // namespace vindera
