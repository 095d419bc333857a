#pragma once

// A list box whose lines carry a check box (or a radio button).
//
// Every line keeps its own record in the item's data roles: the check state
// (Qt::CheckStateRole), the enabled flag (Qt::ItemIsEnabled), the header flag
// and one word of user data. Moving a QListWidgetItem to another list with
// takeItem()/insertItem() therefore carries its record along.
//
// Toggling is done here and only here: the delegate never changes a check
// state itself, so one mouse press toggles exactly once.

#include <QColor>
#include <QListWidget>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vindera {

enum TCheckBoxState : std::uint8_t {
    cbUnchecked = 0,
    cbChecked = 1,
    cbGrayed = 2,
};

enum TCheckKind : std::uint8_t {
    ckCheckBoxes = 0,
    ckRadioButtons = 1,
};

class TMyCheckListBox : public QListWidget {
    Q_OBJECT

public:
    // Data roles of the per-line record besides check state and flags.
    static constexpr int HeaderRole = Qt::UserRole + 0x4C0;
    static constexpr int UserDataRole = Qt::UserRole + 0x4C1;

    explicit TMyCheckListBox(QWidget* parent = nullptr);

    // Appends a line (unchecked, enabled, no header) and returns its index.
    int AddItem(const QString& text);
    // The texts of all lines in index order.
    QStringList Items() const;

    // Per line. Reads of an index outside the list give the defaults (unchecked,
    // disabled, no header, 0); writes to such an index do nothing.
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);
    TCheckBoxState State(int index) const;
    void SetState(int index, TCheckBoxState state);
    bool ItemEnabled(int index) const;
    void SetItemEnabled(int index, bool enabled);
    // A header line shows no check box, is drawn in the header colours and is
    // left alone by toggling and by the bulk operations.
    bool Header(int index) const;
    void SetHeader(int index, bool header);
    quintptr UserData(int index) const;
    void SetUserData(int index, quintptr data);

    bool IsOneChecked() const;
    int CheckedCount() const;

    // Sets every line whose enabled and grayed state the arguments admit.
    void CheckAll(TCheckBoxState state, bool allowGrayed, bool allowDisabled);
    // Sets every line, or every enabled line.
    void ApplyState(TCheckBoxState state, bool enabledOnly);
    // Check or clear every line, disabled ones included; check-box mode only.
    void CheckAll();
    void UnCheckAll();

    TCheckKind CheckKind() const { return FCheckKind; }
    // Switching to radio buttons keeps only the first checked line checked.
    void SetCheckKind(TCheckKind kind);
    // Radio mode: the first checked line, else -1. Writing checks an enabled line.
    int CheckedIndex() const;
    void SetCheckedIndex(int index);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool allow) { FAllowGrayed = allow; }
    // Kept for the callers that set it; the toolkit draws one look.
    bool Flat() const { return FFlat; }
    void SetFlat(bool flat);
    QColor HeaderColor() const { return FHeaderColor; }
    void SetHeaderColor(const QColor& color);
    QColor HeaderBackgroundColor() const { return FHeaderBackgroundColor; }
    void SetHeaderBackgroundColor(const QColor& color);
    // The least line height; the real one also fits the text and the check box.
    int ItemHeight() const { return FStandardItemHeight; }
    void SetItemHeight(int height);
    // The height in pixels each line gets with the current font and style.
    int LineHeight() const;
    std::int32_t InternalVersion() const { return FInternalVersion; }
    bool AutoScroll() const { return hasAutoScroll(); }
    void SetAutoScroll(bool on) { setAutoScroll(on); }

signals:
    // The user toggled a line or used "+" / "-".
    void clickCheck();
    // The state of this line was written and changed.
    void stateChange(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool IsToggleable(const QListWidgetItem* item) const;
    void Toggle(int index);
    void StoreState(QListWidgetItem* item, TCheckBoxState state);
    void InitRows(int first, int last);
    void Relayout();

    const std::int32_t FInternalVersion = 100;
    TCheckKind FCheckKind = ckCheckBoxes;
    bool FNoPressToggle = false; // the second press of a double click has toggled already
    bool FAllowGrayed = false;
    bool FFlat = true;
    int FStandardItemHeight = 16;
    QColor FHeaderColor;
    QColor FHeaderBackgroundColor;
};

} // namespace vindera
