#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>

namespace vindera {

// Hands pieces of bytes from one thread to another through a few buffers of a fixed size, in
// order, so that making the bytes and using them overlap. The buffers hold plaintext: they
// are burnt when the relay goes.
//
// The maker calls Fill, writes up to PieceSize bytes and calls Filled; Close marks the end.
// The user calls Take, works on the bytes in place and calls Taken. Either side may Stop,
// after which the other's waits return at once (Fill with nullptr, Take with an empty view).
//
// On a round trip the pieces come back to the maker once the user is done with them
// (Returned, then Finished), and only then is their buffer free again: the maker can, say,
// write out what the user encrypted while the user goes on with the next piece.
class TPieceRelay {
public:
    enum class TRoute { OneWay, RoundTrip };

    explicit TPieceRelay(qsizetype pieceSize, int slots = 4, TRoute route = TRoute::OneWay);
    ~TPieceRelay();
    TPieceRelay(const TPieceRelay&) = delete;
    TPieceRelay& operator=(const TPieceRelay&) = delete;

    qsizetype PieceSize() const { return FPieceSize; }

    // The next free buffer; nullptr once stopped, and without wait also when none is free.
    char* Fill(bool wait = true);
    // Hands on the buffer's first size bytes; an empty piece is not handed on.
    void Filled(qsizetype size);
    void Close();

    // The next filled piece, to be changed in place if wanted; empty at the end or once
    // stopped.
    std::span<char> Take();
    void Taken();

    // Round trip: the next piece the user is done with. Empty once stopped; without wait also
    // when none is back yet, with wait once all pieces came back after Close.
    std::span<char> Returned(bool wait);
    void Finished();

    void Stop();
    bool Stopped() const;

private:
    char* Slot(int index) { return FBytes.get() + static_cast<std::size_t>(index) * FPieceSize; }

    // Changes the state under the lock and wakes whoever waits on it.
    template <class F> void Change(F change) {
        {
            const std::lock_guard lock(FMutex);
            change();
        }
        FChanged.notify_all();
    }
    bool IsFree() const; // with the lock held
    std::span<char> Piece(long long index);

    const qsizetype FPieceSize;
    const int FSlots;
    const TRoute FRoute;
    std::unique_ptr<char[]> FBytes;
    std::unique_ptr<qsizetype[]> FSizes;
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    long long FFilled = 0;   // pieces handed on so far
    long long FTaken = 0;    // pieces the user is done with
    long long FFinished = 0; // round trip: pieces the maker is done with again
    bool FClosed = false;
    bool FStopped = false;
};

} // namespace vindera
