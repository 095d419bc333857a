#pragma once

#include <cstddef>
#include <vector>

namespace vindera {

// Room for records of one size in blocks of many: a book of a hundred thousand addresses
// costs a few dozen allocations instead of one per record, and its large blocks are
// backed by huge pages where the system offers them, which spares the page faults that
// otherwise cost more than reading the file. A slot handed back is handed out again.
class TRecordBlocks {
public:
    TRecordBlocks(std::size_t slotSize, std::size_t alignment);
    // The records must have been destroyed; their memory goes with the blocks.
    ~TRecordBlocks();
    TRecordBlocks(const TRecordBlocks&) = delete;
    TRecordBlocks& operator=(const TRecordBlocks&) = delete;

    // Uninitialised room for one record.
    void* Take();
    void Give(void* slot);
    // Takes over the blocks of other, which holds records of the same size, and the room
    // left in them; other holds nothing afterwards.
    void Absorb(TRecordBlocks& other);

private:
    void AddBlock(std::size_t slots);

    std::size_t FSlotSize;
    std::size_t FAlignment;
    std::vector<void*> FBlocks;
    std::vector<void*> FFree;
    char* FNext = nullptr;
    std::size_t FLeft = 0;       // slots left behind FNext
    std::size_t FNextSlots = 16; // slots of the next block: small books stay small
};

} // namespace vindera
