#pragma once

#include "model/TypeDef.h"

#include <QByteArray>
#include <QHash>
#include <QLocale>
#include <QVector>

#include <memory>

struct UCollator;

namespace vindera {

// Sorts addresses by LastName with the user's locale collation, case-sensitive.
// Sort keys are kept per record and made again only when the name changed, so refilling
// the list costs a sort of ready keys. The keys of a whole book lie in one buffer: a key
// object per record cost three small allocations, more than the record itself.
class TNameOrder {
public:
    explicit TNameOrder(const QLocale& locale = QLocale());
    ~TNameOrder();
    TNameOrder(const TNameOrder&) = delete;
    TNameOrder& operator=(const TNameOrder&) = delete;

    void Sort(QVector<TAddressEntry*>& entries);
    // Drops every kept key, e.g. when a book is closed.
    void Clear();

private:
    struct TKey {
        TText Name; // shares the record's text, so an unchanged name is seen at a glance
        std::uint32_t Offset = 0;
        std::uint32_t Size = 0;
    };
    struct TCollatorClose {
        void operator()(UCollator* collator) const;
    };

    TKey& KeyOf(const TAddressEntry* entry);
    void Append(TKey& key, QStringView name);
    void Compact();

    // Null for the C locale, whose order is that of the code points.
    std::unique_ptr<UCollator, TCollatorClose> FCollator;
    QHash<const TAddressEntry*, TKey> FKeys;
    QByteArray FBytes;
    qsizetype FDeadBytes = 0; // keys of changed names, still in FBytes
};

} // namespace vindera
