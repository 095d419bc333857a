#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vindera {

// "Suchen": asks for the search term and whether case matters. Made anew for every search.
class TFindDlg : public QDialog {
    Q_OBJECT

public:
    explicit TFindDlg(QWidget* parent = nullptr);

    QString Term() const; // as typed, not trimmed
    bool IgnoreCase() const;

    QLineEdit* FindEdit;
    QCheckBox* CasInsenChkBox;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    void FindEditChange();
};

} // namespace vindera
