#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QListWidget;
class QPushButton;

namespace vindera {

// "Symbol für Kategorie festlegen": picks one picture of TVImageList for a category.
// Set value (the category's name, shown as every item's caption) and Id (its image index)
// before showing it. Every way of closing it except "Abbrechen" and Escape (a press on an
// item, Enter, the window's close button) leaves the picked item selected for the caller.
class TCatIconDlg : public QDialog {
    Q_OBJECT

public:
    explicit TCatIconDlg(QWidget* parent = nullptr);
    ~TCatIconDlg() override;

    QString value;
    int Id = -1;

    QListWidget* LV = nullptr;        // the pictures, one item per image index
    QPushButton* CancelBtn = nullptr; // "Abbrechen"

    // True only when "Abbrechen" or Escape closed the dialog the last time it was shown.
    bool Cancelled() const { return FCancelled; }
    // The image index of the selected item, -1 when none is selected.
    int SelectedIndex() const;
    // The image index of the item under the mouse, -1 when there is none.
    int HotIndex() const { return FHotIndex; }

    // Runs the dialog modally for the category `name` showing picture `currentIndex`;
    // returns the image index to apply, nothing when the user cancelled or nothing is selected.
    static std::optional<int> Choose(QWidget* parent, const QString& name, int currentIndex);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TItemDelegate;

    void FillList();
    void SetHotIndex(int index);
    void CancelClick();

    TItemDelegate* FDelegate = nullptr;
    bool FCancelled = false;
    int FHotIndex = -1;
};

} // namespace vindera
