#pragma once

// The vCard import wizard: the file and the category for cards without one, then a preview
// of what the import will do. The book changes only after "Fertig stellen", and not here.

#include "exchange/VCardImport.h"

#include <QWizard>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace vindera {

class TVCardImportDlg : public QWizard {
    Q_OBJECT

public:
    enum TPageId { FilePage, PreviewPage };

    TVCardImportDlg(const TCatList& categories, QWidget* parent = nullptr);

    QLineEdit* FilenameEdit = nullptr;
    QToolButton* BrowseBtn = nullptr;
    QComboBox* CategoryCombo = nullptr; // editable: a new name makes a new category
    QPlainTextEdit* PreviewText = nullptr;

    QString FileName() const;
    QString DefaultCategory() const;
    // Read when the file page is left; valid once the preview shows.
    const TVCardImportPlan& Plan() const { return FPlan; }
    // The plan for the import, leaving none here.
    TVCardImportPlan TakePlan() { return std::move(FPlan); }

private:
    QWizardPage* CreateFilePage();
    QWizardPage* CreatePreviewPage();
    void BrowseClick();
    // Reads the file into the plan; a German message and false when it is no vCard file.
    bool ReadPlan();

    const TCatList& FCategories;
    TVCardImportPlan FPlan;
};

} // namespace vindera
