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
class TPieceRelay {
public:
    explicit TPieceRelay(qsizetype pieceSize, int slots = 4);
    ~TPieceRelay();
    TPieceRelay(const TPieceRelay&) = delete;
    TPieceRelay& operator=(const TPieceRelay&) = delete;

    qsizetype PieceSize() const { return FPieceSize; }

    // The next free buffer; nullptr once stopped.
    char* Fill();
    // Hands on the buffer's first size bytes; an empty piece is not handed on.
    void Filled(qsizetype size);
    void Close();

    // The next filled piece, to be changed in place if wanted; empty at the end or once
    // stopped.
    std::span<char> Take();
    void Taken();

    void Stop();
    bool Stopped() const;

private:
    char* Slot(int index) { return FBytes.get() + static_cast<std::size_t>(index) * FPieceSize; }

    const qsizetype FPieceSize;
    const int FSlots;
    std::unique_ptr<char[]> FBytes;
    std::unique_ptr<qsizetype[]> FSizes;
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    long long FFilled = 0; // pieces handed on so far
    long long FTaken = 0;  // pieces given back so far
    bool FClosed = false;
    bool FStopped = false;
};

} // namespace vindera
