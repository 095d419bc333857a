#include "model/Text.h"

#include <algorithm>

namespace vindera {

namespace {

using TData = QTypedArrayData<char16_t>;

// A block's data begins with the block's own address, so a text finds its block.
constexpr qsizetype kBlockHeadUnits = sizeof(TData*) / sizeof(char16_t);
// Before each text: two units, its distance from the block's data and its length.
constexpr qsizetype kTextHeadUnits = 2;
// Before a long text's head: its length as a 32-bit word.
constexpr qsizetype kLongHeadUnits = sizeof(std::uint32_t) / sizeof(char16_t);
// Units per shared block: small enough that a few texts kept alive hold little, large enough
// that allocations are rare.
constexpr qsizetype kBlockUnits = 8192 - 16;
// A text longer than this gets a block of its own instead of wasting the rest of one.
constexpr qsizetype kLongText = kBlockUnits / 4;
static_assert(kBlockUnits < 0xFFFF, "a text's distance from its block start takes one unit");

TData* BlockOf(const char16_t* chars) noexcept {
    TData* block;
    std::memcpy(&block, chars - chars[-2], sizeof block);
    return block;
}

// Header, characters and terminating zero.
qsizetype Footprint(qsizetype units) {
    return kTextHeadUnits + units + 1;
}

TTextArena& EditArena() {
    thread_local TTextArena arena;
    return arena;
}

} // namespace

TText::TText(QStringView text) {
    if (text.isEmpty())
        return;
    TTextArena& arena = EditArena();
    std::copy_n(text.utf16(), text.size(), arena.Reserve(text.size()));
    *this = arena.Commit(text.size());
}

TText::TText(const QString& text) : TText(QStringView(text)) {}

TText::TText(const TText& other) noexcept : FChars(other.FChars) {
    if (FChars)
        BlockOf(FChars)->ref();
}

TText& TText::operator=(const TText& other) noexcept {
    TText copy(other);
    std::swap(FChars, copy.FChars);
    return *this;
}

TText& TText::operator=(TText&& other) noexcept {
    TText taken(std::move(other));
    std::swap(FChars, taken.FChars);
    return *this;
}

void TText::Release() noexcept {
    if (!FChars)
        return;
    TData* block = BlockOf(FChars);
    FChars = nullptr;
    if (!block->deref())
        TData::deallocate(block);
}

TText::operator QString() const {
    if (!FChars)
        return QString();
    TData* block = BlockOf(FChars);
    block->ref();
    return QString(QStringPrivate(block, const_cast<char16_t*>(FChars), size()));
}

TTextArena::~TTextArena() {
    Drop(FBlock);
    Drop(FAlone);
}

void TTextArena::Drop(TData* block) noexcept {
    if (block && !block->deref())
        TData::deallocate(block);
}

char16_t* TTextArena::NewBlock(qsizetype units, TData*& block) {
    auto [made, data] = TData::allocate(units);
    if (!made)
        qBadAlloc();
    std::memcpy(data, &made, sizeof made);
    block = made;
    return data;
}

char16_t* TTextArena::Reserve(qsizetype units) {
    Drop(std::exchange(FAlone, nullptr));
    const qsizetype needed = Footprint(units);
    if (units > kLongText) {
        FAloneChars = NewBlock(kBlockHeadUnits + kLongHeadUnits + needed, FAlone) +
                      kBlockHeadUnits + kLongHeadUnits + kTextHeadUnits;
        return FAloneChars;
    }
    if (FFree < needed) {
        Drop(std::exchange(FBlock, nullptr));
        FStart = NewBlock(kBlockUnits, FBlock);
        FNext = FStart + kBlockHeadUnits;
        FFree = FBlock->allocatedCapacity() - kBlockHeadUnits;
    }
    return FNext + kTextHeadUnits;
}

TText TTextArena::Commit(qsizetype units) {
    if (TData* const alone = std::exchange(FAlone, nullptr)) {
        if (units == 0) {
            Drop(alone);
            return TText();
        }
        WriteHead(FAloneChars, kBlockHeadUnits + kLongHeadUnits + kTextHeadUnits, units);
        return TText(FAloneChars); // the block's first reference is the text's
    }
    if (units == 0)
        return TText();
    char16_t* const chars = FNext + kTextHeadUnits;
    WriteHead(chars, chars - FStart, units);
    const qsizetype used = Footprint(units);
    FNext += used;
    FFree -= used;
    FBlock->ref();
    return TText(chars);
}

void TTextArena::WriteHead(char16_t* chars, qsizetype offset, qsizetype units) noexcept {
    chars[-2] = char16_t(offset);
    if (units > kLongText) {
        // Only a text alone in its block is this long, and its block has the room.
        const auto long_units = std::uint32_t(units);
        std::memcpy(chars - kTextHeadUnits - kLongHeadUnits, &long_units, sizeof long_units);
        chars[-1] = TText::kLongMark;
    } else {
        chars[-1] = char16_t(units);
    }
    chars[units] = u'\0';
}

} // namespace vindera
