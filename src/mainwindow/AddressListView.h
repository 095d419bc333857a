#pragma once

#include "model/TypeDef.h"

#include <QStackedWidget>

class QAbstractItemDelegate;
class QAbstractItemView;
class QHeaderView;
class QItemSelectionModel;
class QListView;
class QTreeView;

namespace vindera {

class TAddressListModel;

// The address list: one model shown either as details (a table with a header) or as
// small icons or a list. Both views share the model and the selection, so switching
// the style keeps the header with its widths for the next return to details.
class TAddressListView : public QStackedWidget {
    Q_OBJECT

public:
    explicit TAddressListView(QWidget* parent = nullptr);

    TAddressListModel* Model() const { return FModel; }
    QTreeView* DetailsView() const { return FDetails; }
    QListView* IconView() const { return FIcons; }
    QAbstractItemView* CurrentView() const;
    QHeaderView* Header() const;
    QItemSelectionModel* SelectionModel() const;

    void SetStyle(TLViewStyle style);
    TLViewStyle Style() const { return FStyle; }

    // Painting off while the rows are replaced.
    void SetUpdatesSuspended(bool suspended);

    // The one selected row, -1 when none.
    int SelectedRow() const;
    // Selects the row, gives it the focus and scrolls it into view; -1 clears.
    void SelectRow(int row, bool focus = true);

    // Width of the client area less a vertical scroll bar: what the columns share.
    int ColumnRoom() const;
    // "Kleine Symbole" and "Liste": every item as wide as the widest name shown.
    void FitItems();

signals:
    // A right click; the item under the pointer is selected first (or none).
    void contextMenuRequested(const QPoint& globalPos);
    void rowDoubleClicked(int row);
    // Any change of the rows or of the selection.
    void selectionChangedOrReset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpView(QAbstractItemView* view);
    // Items of FWidestItem's size, no wider than the view.
    void ApplyItemSize();

    TAddressListModel* FModel = nullptr;
    QTreeView* FDetails = nullptr;
    QListView* FIcons = nullptr;
    TLViewStyle FStyle = lvsReport;
    QList<int> FSavedWidths;
    QAbstractItemDelegate* FItemDelegate = nullptr; // of the icon view
    QSize FWidestItem;                              // invalid before the first fit
};

} // namespace vindera
