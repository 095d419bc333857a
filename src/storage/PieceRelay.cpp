/*
 * Keeps the pieces in one ring of FSlots equal buffers, piece n in slot n % FSlots, and tracks
 * them with counters that only grow under FMutex. Each change goes through Change, which wakes
 * every waiter, so Fill, Take and Returned just check their conditions again. A slot is reused
 * once its piece was taken, or on a round trip once it was finished.
 */
#include "storage/PieceRelay.h"

#include <string.h>

namespace vindera {

TPieceRelay::TPieceRelay(qsizetype pieceSize, int slots, TRoute route)
    : FPieceSize(pieceSize), FSlots(slots), FRoute(route),
      FBytes(new char[static_cast<std::size_t>(pieceSize) * static_cast<std::size_t>(slots)]),
      FSizes(new qsizetype[static_cast<std::size_t>(slots)]()) {}

TPieceRelay::~TPieceRelay() {
    explicit_bzero(FBytes.get(), static_cast<std::size_t>(FPieceSize) * FSlots);
}

bool TPieceRelay::IsFree() const {
    // Slots in use are pieces filled but not yet released. With 4 slots, FFilled 6 and FTaken 2 on
    // a one-way relay, all 4 are busy and Fill waits; on a round trip FFinished releases instead.
    return FFilled - (FRoute == TRoute::RoundTrip ? FFinished : FTaken) < FSlots;
}

std::span<char> TPieceRelay::Piece(long long index) {
    const auto slot = static_cast<std::size_t>(index % FSlots);
    return {Slot(static_cast<int>(slot)), static_cast<std::size_t>(FSizes[slot])};
}

char* TPieceRelay::Fill(bool wait) {
    std::unique_lock lock(FMutex);
    if (wait)
        FChanged.wait(lock, [&] { return FStopped || IsFree(); });
    return FStopped || !IsFree() ? nullptr : Slot(static_cast<int>(FFilled % FSlots));
}

void TPieceRelay::Filled(qsizetype size) {
    if (size <= 0)
        return;
    Change([&] {
        FSizes[static_cast<std::size_t>(FFilled % FSlots)] = size;
        ++FFilled;
    });
}

void TPieceRelay::Close() {
    Change([&] { FClosed = true; });
}

std::span<char> TPieceRelay::Take() {
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [&] { return FStopped || FClosed || FTaken < FFilled; });
    // Once the relay is closed and every piece is taken, the end of the stream reads as an empty
    // span.
    if (FStopped || FTaken == FFilled)
        return {};
    return Piece(FTaken);
}

void TPieceRelay::Taken() {
    Change([&] { ++FTaken; });
}

std::span<char> TPieceRelay::Returned(bool wait) {
    std::unique_lock lock(FMutex);
    if (wait)
        FChanged.wait(lock, [&] {
            return FStopped || FFinished < FTaken || (FClosed && FFinished == FFilled);
        });
    if (FStopped || FFinished == FTaken)
        return {};
    return Piece(FFinished);
}

void TPieceRelay::Finished() {
    Change([&] { ++FFinished; });
}

void TPieceRelay::Stop() {
    Change([&] { FStopped = true; });
}

bool TPieceRelay::Stopped() const {
    const std::lock_guard lock(FMutex);
    return FStopped;
}

} // namespace vindera
