#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace vindera {

// "Neue Kategorie": the name of a new category, taken as typed (blanks included).
class TNewCategoryDlg : public QDialog {
    Q_OBJECT

public:
    explicit TNewCategoryDlg(QWidget* parent = nullptr);

    QLineEdit* NameEdit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // Runs the dialog; false when it was cancelled.
    static bool Ask(QWidget* parent, QString& name);
};

} // namespace vindera
