#pragma once

#include "model/TypeDef.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QVector>

#include <functional>

namespace vindera {

// The rows of the address list: borrowed pointers to the book's records, never copies.
// Column 0 is always the name; every further entry of the column list adds one column.
class TAddressListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Marks the drag of an address from the list; the tree takes the selected address.
    static const QString AddressMimeType;

    explicit TAddressListModel(QObject* parent = nullptr);

    // Icon of an image index of the shared image list; a null icon for -1.
    std::function<QIcon(int imageIndex)> IconOf;

    void SetColumns(const TLDOArray& columns);
    const TLDOArray& Columns() const { return FColumns; }

    // Replaces all rows; imageOfCategory gives each row's picture.
    void SetRows(QVector<TAddressEntry*> rows, QHash<std::int32_t, int> imageOfCategory);
    void Clear();

    TAddressEntry* Entry(int row) const;
    int RowOf(const TAddressEntry* entry) const;
    const QVector<TAddressEntry*>& Rows() const { return FRows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

private:
    TLDOArray FColumns{ldoLastName};
    QVector<TAddressEntry*> FRows;
    QHash<std::int32_t, int> FImageOfCategory;
};

} // namespace vindera
