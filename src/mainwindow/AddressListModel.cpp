/*
 * A table model over a vector of address pointers: SetColumns and SetRows each swap their state
 * inside a model reset, so attached views drop stale indexes. data() shows the last name and
 * category icon in column 0 and CellText for later columns. A drag packs only a row number under
 * the custom MIME type.
 */
#include "mainwindow/AddressListModel.h"

#include "model/Columns.h"

#include <QMimeData>

namespace vindera {

const QString TAddressListModel::AddressMimeType = QStringLiteral("application/x-vindera-address");

TAddressListModel::TAddressListModel(QObject* parent) : QAbstractTableModel(parent) {}

void TAddressListModel::SetColumns(const TLDOArray& columns) {
    beginResetModel();
    // An empty column list falls back to the name alone, so column 0 always exists.
    FColumns = columns.isEmpty() ? TLDOArray{ldoLastName} : columns;
    endResetModel();
}

void TAddressListModel::SetRows(QVector<TAddressEntry*> rows,
                                QHash<std::int32_t, int> imageOfCategory) {
    beginResetModel();
    FRows = std::move(rows);
    FImageOfCategory = std::move(imageOfCategory);
    endResetModel();
}

void TAddressListModel::Clear() {
    SetRows({}, {});
}

TAddressEntry* TAddressListModel::Entry(int row) const {
    return row >= 0 && row < FRows.size() ? FRows[row] : nullptr;
}

int TAddressListModel::RowOf(const TAddressEntry* entry) const {
    // Linear search; -1 for a null entry or one not in the rows.
    return entry ? static_cast<int>(FRows.indexOf(const_cast<TAddressEntry*>(entry))) : -1;
}

int TAddressListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TAddressListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TAddressListModel::data(const QModelIndex& index, int role) const {
    // Entry checks the range, so an invalid index (row -1) gives null and an empty variant.
    const TAddressEntry* entry = Entry(index.row());
    if (!entry || index.column() >= FColumns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        if (index.column() == 0)
            return entry->LastName.ToString();
        // Only the first column shows the name; a stray name or category entry adds an
        // empty cell.
        const TLDO column = FColumns[index.column()];
        if (column == ldoLastName || column == ldoCategory)
            return QString();
        const QString text = CellText(*entry, column);
        // An invalid variant rather than an empty string keeps an empty tooltip from showing.
        if (role == Qt::ToolTipRole && text.isEmpty())
            return {};
        return text;
    }
    case Qt::DecorationRole:
        if (index.column() == 0 && IconOf)
            return IconOf(FImageOfCategory.value(entry->CategoryId, -1));
        return {};
    default:
        return {};
    }
}

QVariant TAddressListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= FColumns.size())
        return {};
    return LDOCaption(FColumns[section]);
}

Qt::ItemFlags TAddressListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

QStringList TAddressListModel::mimeTypes() const {
    return {AddressMimeType};
}

QMimeData* TAddressListModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    // Only the first index's row goes out, as decimal text: row 42 becomes "42". The receiver must
    // read it back against the same rows.
    data->setData(AddressMimeType, QByteArray::number(indexes.first().row()));
    return data;
}

} // namespace vindera
