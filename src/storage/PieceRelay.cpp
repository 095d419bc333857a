#include "storage/PieceRelay.h"

#include <string.h>

namespace vindera {

TPieceRelay::TPieceRelay(qsizetype pieceSize, int slots)
    : FPieceSize(pieceSize), FSlots(slots),
      FBytes(new char[static_cast<std::size_t>(pieceSize) * static_cast<std::size_t>(slots)]),
      FSizes(new qsizetype[static_cast<std::size_t>(slots)]()) {}

TPieceRelay::~TPieceRelay() {
    explicit_bzero(FBytes.get(), static_cast<std::size_t>(FPieceSize) * FSlots);
}

char* TPieceRelay::Fill() {
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [&] { return FStopped || FFilled - FTaken < FSlots; });
    return FStopped ? nullptr : Slot(static_cast<int>(FFilled % FSlots));
}

void TPieceRelay::Filled(qsizetype size) {
    if (size <= 0)
        return;
    {
        const std::lock_guard lock(FMutex);
        FSizes[static_cast<std::size_t>(FFilled % FSlots)] = size;
        ++FFilled;
    }
    FChanged.notify_all();
}

void TPieceRelay::Close() {
    {
        const std::lock_guard lock(FMutex);
        FClosed = true;
    }
    FChanged.notify_all();
}

std::span<char> TPieceRelay::Take() {
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [&] { return FStopped || FClosed || FTaken < FFilled; });
    if (FStopped || FTaken == FFilled)
        return {};
    const int index = static_cast<int>(FTaken % FSlots);
    return {Slot(index), static_cast<std::size_t>(FSizes[static_cast<std::size_t>(index)])};
}

void TPieceRelay::Taken() {
    {
        const std::lock_guard lock(FMutex);
        ++FTaken;
    }
    FChanged.notify_all();
}

void TPieceRelay::Stop() {
    {
        const std::lock_guard lock(FMutex);
        FStopped = true;
    }
    FChanged.notify_all();
}

bool TPieceRelay::Stopped() const {
    const std::lock_guard lock(FMutex);
    return FStopped;
}

} // namespace vindera
