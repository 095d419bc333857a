// A server's card on arbitrary bytes: read as the sync reads it, and written back by the
// patcher. A card written back unchanged reads as before; one with fields changed reads as
// those fields, whatever else the card held.

#include "sync/CardFields.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace vindera;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_sync_card: %s\n", what);
    std::abort();
}

const QString kDefault = QStringLiteral("Synchronisiert");

TSyncValues ReadBack(const QString& text) {
    TServerCard card;
    QString problem;
    if (!ReadServerCard(text, kDefault, card, problem))
        Fail("a card the patcher wrote does not read");
    return card.Values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QDateTime now(QDate(2024, 5, 17), QTime(10, 30), QTimeZone::utc());
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TServerCard card;
    QString problem;
    if (!ReadServerCard(text, kDefault, card, problem)) {
        if (problem.isEmpty())
            Fail("refused without a reason");
        return 0;
    }
    QString patched;
    if (!PatchCard(text, card.Uid, card.Values, kDefault, now, patched, problem))
        return 0; // a field's line not found again: the upload is skipped with a warning
    if (ReadBack(patched) != card.Values)
        Fail("a card written back unchanged reads differently");

    // Every field changed at once.
    TSyncValues wanted = card.Values;
    for (int i = 0; i < kSyncFieldCount; ++i)
        wanted.Fields[i] = QStringLiteral("Neu %1, mit; Zeichen\\").arg(i);
    wanted[TSyncField::Birthday] = QStringLiteral("1980-12-24");
    wanted[TSyncField::Location] = QStringLiteral("50667 Köln");
    wanted[TSyncField::OtherMessenger] = QStringLiteral("Skype: neu");
    if (!PatchCard(text, card.Uid, wanted, kDefault, now, patched, problem))
        return 0;
    if (ReadBack(patched) != wanted)
        Fail("a card with every field changed does not read as those fields");
    return 0;
}
