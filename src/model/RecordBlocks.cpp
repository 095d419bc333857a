/*
 * Hands out fixed-size slots cut from malloc'd blocks: Take reuses the most recently returned
 * slot, else bumps FNext through the current block, adding a larger block when it is used up.
 * Absorb merges another pool's blocks, and the destructor frees every block at once.
 */
#include "model/RecordBlocks.h"

#include "util/LargeMemory.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace vindera {

namespace {

// Blocks double up to this size; larger ones would save no allocation worth having.
constexpr std::size_t kMaxBlockBytes = std::size_t{4} << 20;

} // namespace

// Slot size is rounded up to the alignment, e.g. 20 bytes at alignment 8 gives 24.
TRecordBlocks::TRecordBlocks(std::size_t slotSize, std::size_t alignment)
    : FSlotSize((slotSize + alignment - 1) / alignment * alignment), FAlignment(alignment) {}

TRecordBlocks::~TRecordBlocks() {
    for (void* block : FBlocks)
        std::free(block);
}

void TRecordBlocks::AddBlock(std::size_t slots) {
    const std::size_t bytes = slots * FSlotSize;
    // malloc's blocks are aligned for any of our records; a record wanting more is not one.
    void* block = FAlignment <= alignof(std::max_align_t) ? std::malloc(bytes) : nullptr;
    if (!block)
        throw std::bad_alloc();
    AdviseHugePages(block, bytes);
    FBlocks.push_back(block);
    FNext = static_cast<char*>(block);
    FLeft = slots;
}

void* TRecordBlocks::Take() {
    if (!FFree.empty()) {
        void* slot = FFree.back();
        FFree.pop_back();
        return slot;
    }
    if (FLeft == 0) {
        AddBlock(FNextSlots);
        // Blocks go 16, 32, 64 slots and so on, capped at 4 MiB of slots (174762 slots of 24
        // bytes); max keeps one slot when a slot exceeds 4 MiB.
        FNextSlots = std::min(FNextSlots * 2, std::max<std::size_t>(1, kMaxBlockBytes / FSlotSize));
    }
    void* slot = FNext;
    FNext += FSlotSize;
    --FLeft;
    return slot;
}

void TRecordBlocks::Give(void* slot) {
    FFree.push_back(slot);
}

void TRecordBlocks::Absorb(TRecordBlocks& other) {
    assert(other.FSlotSize == FSlotSize);
    FBlocks.insert(FBlocks.end(), other.FBlocks.begin(), other.FBlocks.end());
    FFree.insert(FFree.end(), other.FFree.begin(), other.FFree.end());
    // Only one bump region can be kept, so other's untouched slots become free slots here.
    for (; other.FLeft > 0; --other.FLeft, other.FNext += other.FSlotSize)
        FFree.push_back(other.FNext);
    // Emptied so that other's destructor frees none of the blocks now owned here.
    other.FBlocks.clear();
    other.FFree.clear();
    other.FNext = nullptr;
}

} // namespace vindera
