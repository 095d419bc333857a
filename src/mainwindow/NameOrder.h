#pragma once

#include "model/TypeDef.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QVector>

#include <unordered_map>

namespace vindera {

// Sorts addresses by LastName with the user's locale collation, case-sensitive.
// Sort keys are kept per record and made again only when the name changed, so refilling
// the list costs a sort of ready keys.
class TNameOrder {
public:
    explicit TNameOrder(const QLocale& locale = QLocale());

    void Sort(QVector<TAddressEntry*>& entries);
    // Drops every kept key, e.g. when a book is closed.
    void Clear() { FKeys.clear(); }

private:
    struct TKey {
        QString Name;
        QCollatorSortKey Key;
    };
    const QCollatorSortKey& KeyOf(const TAddressEntry* entry);

    QCollator FCollator;
    // Node-based: a key stays where it is while others are added, so the sort can work on
    // plain pointers to them.
    std::unordered_map<const TAddressEntry*, TKey> FKeys;
};

} // namespace vindera
