#pragma once

#include <QString>

#include <cstdint>

namespace vindera {

// Hands out texts that share one allocation per block of a few hundred texts, so a book
// read from a file costs one allocation per block instead of one per text. Each text is an
// ordinary QString: Qt frees a block when the last text in it goes, and changing a text
// copies it out first, as it does with any shared text. Texts outlive the arena.
class TTextArena {
public:
    TTextArena() = default;
    ~TTextArena();
    TTextArena(const TTextArena&) = delete;
    TTextArena& operator=(const TTextArena&) = delete;

    // Room for up to units UTF-16 units of the next text; valid until the next call.
    char16_t* Reserve(qsizetype units);
    // The first units units written to the last Reserve() as a text of its own.
    QString Commit(qsizetype units);

private:
    using TData = QTypedArrayData<char16_t>;
    void Release();

    TData* FBlock = nullptr;
    char16_t* FNext = nullptr; // where the next text begins
    qsizetype FFree = 0;       // units left in the block
};

} // namespace vindera
