#include "model/NameOrder.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace vindera {

void TNameOrder::TCollatorClose::operator()(UCollator* collator) const {
    ucol_close(collator);
}

TNameOrder::TNameOrder(const QLocale& locale) {
    if (locale.language() == QLocale::C)
        return;
    UErrorCode status = U_ZERO_ERROR;
    FCollator.reset(ucol_open(locale.name().toLatin1().constData(), &status));
    if (U_FAILURE(status)) {
        FCollator.reset();
        return;
    }
    // Case decides after letters and accents (tertiary strength); digits compare one by
    // one; punctuation counts like any character.
    const std::pair<UColAttribute, UColAttributeValue> attributes[] = {
        {UCOL_NORMALIZATION_MODE, UCOL_ON},
        {UCOL_STRENGTH, UCOL_TERTIARY},
        {UCOL_NUMERIC_COLLATION, UCOL_OFF},
        {UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE},
    };
    for (const auto& [attribute, value] : attributes) {
        status = U_ZERO_ERROR;
        ucol_setAttribute(FCollator.get(), attribute, value, &status);
    }
}

TNameOrder::~TNameOrder() = default;

void TNameOrder::Clear() {
    FKeys.clear();
    FBytes.clear();
    FBytes.squeeze();
    FDeadBytes = 0;
}

void TNameOrder::Append(TKey& key, QStringView name) {
    const qsizetype start = FBytes.size();
    if (!FCollator) {
        // UTF-8 keeps the order of the code points under a byte comparison.
        FBytes.append(name.toUtf8());
    } else if (!name.isEmpty()) {
        const auto* chars = reinterpret_cast<const UChar*>(name.utf16());
        const auto length = static_cast<std::int32_t>(
            std::min<qsizetype>(name.size(), std::numeric_limits<std::int32_t>::max()));
        qsizetype room = 16 + name.size() * 2;
        for (;;) {
            FBytes.resize(start + room);
            const std::int32_t needed =
                ucol_getSortKey(FCollator.get(), chars, length,
                                reinterpret_cast<std::uint8_t*>(FBytes.data() + start),
                                static_cast<std::int32_t>(room));
            if (needed <= room) {
                FBytes.resize(start + needed);
                break;
            }
            room = needed;
        }
    }
    key.Offset = static_cast<std::uint32_t>(start);
    key.Size = static_cast<std::uint32_t>(FBytes.size() - start);
}

TNameOrder::TKey& TNameOrder::KeyOf(const TAddressEntry* entry) {
    auto it = FKeys.find(entry);
    if (it == FKeys.end()) {
        it = FKeys.insert(entry, TKey{entry->LastName, 0, 0});
        Append(*it, entry->LastName);
        return *it;
    }
    TKey& key = *it;
    // The kept name usually shares the record's text; then they are equal without a look.
    const bool same = (key.Name.constData() == entry->LastName.constData() &&
                       key.Name.size() == entry->LastName.size()) ||
                      key.Name == entry->LastName;
    if (!same) {
        // An edited name, or a new record at the address of a freed one.
        FDeadBytes += key.Size;
        key.Name = entry->LastName;
        Append(key, entry->LastName);
    }
    return key;
}

void TNameOrder::Compact() {
    QByteArray bytes;
    bytes.reserve(FBytes.size() - FDeadBytes);
    for (TKey& key : FKeys) {
        const qsizetype start = bytes.size();
        bytes.append(FBytes.constData() + key.Offset, key.Size);
        key.Offset = static_cast<std::uint32_t>(start);
    }
    FBytes = std::move(bytes);
    FDeadBytes = 0;
}

void TNameOrder::Sort(QVector<TAddressEntry*>& entries) {
    // Keys of freed records pile up as addresses come and go; start afresh when most
    // of the kept keys can no longer be of use.
    if (FKeys.size() > 2 * entries.size() + 1024)
        Clear();
    else if (FDeadBytes > 65536 && FDeadBytes > FBytes.size() / 2)
        Compact();

    // Offsets, not key objects: the table may move its entries while keys are added.
    struct TRow {
        std::uint32_t Offset;
        std::uint32_t Size;
        TAddressEntry* Entry;
    };
    std::vector<TRow> rows;
    rows.reserve(static_cast<std::size_t>(entries.size()));
    for (TAddressEntry* entry : entries) {
        const TKey& key = KeyOf(entry);
        rows.push_back({key.Offset, key.Size, entry});
    }
    const char* bytes = FBytes.constData();
    std::sort(rows.begin(), rows.end(), [bytes](const TRow& a, const TRow& b) {
        const int c = std::memcmp(bytes + a.Offset, bytes + b.Offset, std::min(a.Size, b.Size));
        return c != 0 ? c < 0 : a.Size < b.Size;
    });
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i] = rows[static_cast<std::size_t>(i)].Entry;
}

} // namespace vindera
