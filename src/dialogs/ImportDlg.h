#pragma once

// The import wizard: file, separator and options, then a column of the file for each field.

#include "exchange/CsvImport.h"

#include <QWizard>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vindera {

class TImportDlg : public QWizard {
    Q_OBJECT

public:
    enum TPageId { StartPage, FilePage, MappingPage, FinishPage };

    explicit TImportDlg(QWidget* parent = nullptr);

    QLineEdit* FilenameEdit = nullptr;
    QToolButton* BrowseBtn = nullptr;
    QLineEdit* SepEdit = nullptr;
    QCheckBox* HeadChkBox = nullptr;
    QCheckBox* RemQuouteChkBox = nullptr;
    // One row per field; column 1 holds the file's column number or nothing.
    QTreeWidget* LV = nullptr;

    // The fields of the file's first line: the choices for every row.
    const QStringList& Columns() const { return A; }
    QString FileName() const;
    // What a row shows for a column of the file: its number, and its heading when the first
    // line holds headings ("2 – Ort").
    QString ColumnCaption(int column) const;
    TCsvImportOptions ImportOptions() const;

    // Opens the chooser for the row and stores the choice.
    void EditRow(QTreeWidgetItem* row);

    // "Zuordnung festlegen": the chosen index, or none when cancelled. Tests replace it.
    std::function<std::optional<int>(QWidget* parent, const QStringList& choices, int current)>
        ChooseColumn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWizardPage* CreateStartPage();
    QWizardPage* CreateFilePage();
    QWizardPage* CreateMappingPage();
    QWizardPage* CreateFinishPage();
    void BrowseClick();
    bool ReadFirstLine();
    void FillRows();

    QStringList A;
    QString FFirstLine;
    QWizardPage* FMappingPage = nullptr;
};

// The chooser dialog itself: its combo box "ColumnBox" holds the choice.
std::unique_ptr<QDialog> NewColumnChooser(QWidget* parent, const QStringList& choices, int current);
// Runs it: the chosen index, or none when cancelled.
std::optional<int> ShowColumnChooser(QWidget* parent, const QStringList& choices, int current);

} // namespace vindera
