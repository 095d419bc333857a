#pragma once

// Export of the whole book, one category or the selected addresses as a vCard file.

#include "exchange/VCardWriter.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace vindera {

class TVCardExportDlg : public QDialog {
    Q_OBJECT

public:
    // selected: the addresses selected in the list, possibly none; category: the category
    // selected in the tree, -1 for none.
    TVCardExportDlg(const TProjectOptions& project, QVector<const TAddressEntry*> selected,
                    std::int32_t category, QWidget* parent = nullptr);

    QRadioButton* AllRadio = nullptr;
    QRadioButton* CategoryRadio = nullptr;
    QComboBox* CategoryCombo = nullptr;
    QRadioButton* SelectedRadio = nullptr;
    QComboBox* VersionCombo = nullptr; // 4.0, 3.0
    QCheckBox* BankChkBox = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    QVector<const TAddressEntry*> Addresses() const;
    TVCardExportOptions Options() const;

    // Asks for the file and writes it; closes the dialog when it was written.
    void OKBtnClick();

private:
    const TProjectOptions& FProject;
    QVector<const TAddressEntry*> FSelected;
};

} // namespace vindera
