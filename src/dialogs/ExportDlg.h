#pragma once

// Export of the whole book as a text file or an HTML page; the dialog stays open for more.

#include "model/TypeDef.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace vindera {

class TExportDlg : public QDialog {
    Q_OBJECT

public:
    TExportDlg(const TProjectOptions& project, QWidget* parent = nullptr);

    QRadioButton* TextRadio = nullptr; // "Export als Textdatei", index 0
    QRadioButton* HtmlRadio = nullptr; // "Export als HTML-Datei", index 1
    QCheckBox* CatHChkBox = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // Asks for the file and writes it; the dialog stays open.
    void OKBtnClick();

private:
    const TProjectOptions& FProject;
};

} // namespace vindera
