#include "mainwindow/NameOrder.h"

#include <algorithm>

namespace vindera {

TNameOrder::TNameOrder(const QLocale& locale) : FCollator(locale) {
    FCollator.setCaseSensitivity(Qt::CaseSensitive);
    FCollator.setNumericMode(false);
}

const QCollatorSortKey& TNameOrder::KeyOf(const TAddressEntry* entry) {
    auto it = FKeys.find(entry);
    if (it == FKeys.end())
        return FKeys.emplace(entry, TKey{entry->LastName, FCollator.sortKey(entry->LastName)})
            .first->second.Key;
    const QString& kept = it->second.Name;
    // The kept name usually shares the record's text; then they are equal without a look.
    const bool same = (kept.constData() == entry->LastName.constData() &&
                       kept.size() == entry->LastName.size()) ||
                      kept == entry->LastName;
    if (!same)
        // An edited name, or a new record at the address of a freed one.
        it->second = TKey{entry->LastName, FCollator.sortKey(entry->LastName)};
    return it->second.Key;
}

void TNameOrder::Sort(QVector<TAddressEntry*>& entries) {
    // Keys of freed records pile up as addresses come and go; start afresh when most
    // of the kept keys can no longer be of use.
    if (FKeys.size() > static_cast<std::size_t>(2 * entries.size() + 1024))
        FKeys.clear();

    struct TRow {
        const QCollatorSortKey* Key;
        TAddressEntry* Entry;
    };
    std::vector<TRow> rows;
    rows.reserve(static_cast<std::size_t>(entries.size()));
    for (TAddressEntry* entry : entries)
        rows.push_back({&KeyOf(entry), entry});
    std::sort(rows.begin(), rows.end(),
              [](const TRow& a, const TRow& b) { return a.Key->compare(*b.Key) < 0; });
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i] = rows[static_cast<std::size_t>(i)].Entry;
}

} // namespace vindera
