#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace vindera {

// The notice of an incoming call: stays on top, takes no focus from other programs, closes
// itself after CloseAfter seconds and is destroyed when it closes.
class TIncomingCallForm : public QDialog {
    Q_OBJECT

public:
    explicit TIncomingCallForm(QWidget* owner = nullptr);

    bool TimerEnabled = false;
    int CloseAfter = 30;

    QLabel* Image = nullptr;
    QLabel* Label1 = nullptr;      // "Es ruft"
    QLabel* CallerLabel = nullptr; // "<name> auf MSN <msn> an."
    QPushButton* OKBtn = nullptr;
    QTimer* Timer = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void TimerTimer();
};

// Opens a notice for one call, owned by owner, and returns it (shown, not modal).
TIncomingCallForm* ShowIncomingCall(QWidget* owner, const QString& name, const QString& msn);

} // namespace vindera
