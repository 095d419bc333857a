#pragma once

#include "session/AccessLock.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace vindera {

// "Zugriff gesperrt": the password of the open book before anything of it shows again.
class TUnlockDlg : public QDialog {
    Q_OBJECT

public:
    // done() code of "Programm beenden".
    static constexpr int QuitCode = 2;

    explicit TUnlockDlg(QWidget* parent = nullptr);
    ~TUnlockDlg() override;

    QLineEdit* PWEdit = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* QuitButton = nullptr;

    // Shows the dialog modally; password holds what was entered on Ok.
    static TUnlockAnswer Ask(QWidget* parent, QString& password);

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace vindera
