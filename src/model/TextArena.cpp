#include "model/TextArena.h"

#include <algorithm>

namespace vindera {

namespace {

// Units per block: small enough that a few texts kept alive hold little, large enough that
// allocations are rare.
constexpr qsizetype kBlockUnits = 8192 - 16;

} // namespace

TTextArena::~TTextArena() {
    Release();
}

void TTextArena::Release() {
    // The arena's own reference; the texts in the block hold one each.
    if (FBlock && !FBlock->deref())
        TData::deallocate(FBlock);
    FBlock = nullptr;
    FNext = nullptr;
    FFree = 0;
}

char16_t* TTextArena::Reserve(qsizetype units) {
    const qsizetype needed = units + 1; // with its terminating zero
    if (FFree < needed) {
        Release();
        auto [block, data] = TData::allocate(std::max(kBlockUnits, needed));
        if (!block)
            qBadAlloc();
        FBlock = block;
        FNext = data;
        FFree = block->allocatedCapacity();
    }
    return FNext;
}

QString TTextArena::Commit(qsizetype units) {
    char16_t* const text = FNext;
    text[units] = u'\0';
    FNext += units + 1;
    FFree -= units + 1;
    FBlock->ref();
    return QString(QStringPrivate(FBlock, text, units));
}

} // namespace vindera
