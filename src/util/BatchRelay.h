#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace vindera {

// Hands items made on a second thread to the calling one in batches, in order, so that making
// and using them overlap. The items live in a few batches made once: a batch the user is done
// with goes back to the maker, and its items keep the room they had (a string its capacity),
// so that a long run allocates nothing per item.
//
// Made with the number of items a batch holds and the number of batches, both at least 1.
// Run(make, use) calls make on a thread of its own and use on the calling thread, and returns
// once both have returned. A relay runs once.
// - make puts items one at a time: Put(fill) calls fill(T&) with an item that still holds what
//   it held the last time round (a default T the first time), for fill to overwrite. Put waits
//   while every batch is filled and not yet taken; once the relay is stopped it returns false
//   without calling fill. When make returns, a batch begun is handed on as it is and the relay
//   is closed.
// - use takes the batches in the order they were filled: Take waits for the next one and gives
//   its items (every batch whole but the last), an empty span once the relay is closed and
//   every batch taken, or once it is stopped. Taken hands the batch back; until then its items
//   are use's to read, change or move from. When use returns, the relay is stopped.
// - Either side may Stop: the other side's waits return at once, and batches not yet taken are
//   dropped. make is not interrupted otherwise: it should return soon once Put says false.
// - An exception from make stops the relay and is thrown on by Run once use has returned; an
//   exception from use stops it too and is thrown on once make has returned. When both throw,
//   use's exception is the one thrown.
// Put is called on make's thread only, Take and Taken on use's thread only; Stop and Stopped
// on either.
template <class T> class TBatchRelay {
public:
    TBatchRelay(std::size_t batchSize, std::size_t batches)
        : FBatchSize(batchSize), FBatches(batches) {
        for (TBatch& batch : FBatches)
            batch.Items.resize(batchSize);
    }
    TBatchRelay(const TBatchRelay&) = delete;
    TBatchRelay& operator=(const TBatchRelay&) = delete;

    template <class Make, class Use> void Run(Make&& make, Use&& use) {
        std::exception_ptr makeFailure;
        {
            const std::jthread maker([&] {
                try {
                    make();
                    Close();
                } catch (...) {
                    makeFailure = std::current_exception();
                    Stop();
                }
            });
            // Stopped on every way out, so that make never waits for a batch that does not
            // come back; the maker is joined before an exception from use goes on.
            struct TStopOnExit {
                TBatchRelay& Relay;
                ~TStopOnExit() { Relay.Stop(); }
            } stop{*this};
            use();
        }
        if (makeFailure)
            std::rethrow_exception(makeFailure);
    }

    template <class Fill> bool Put(Fill&& fill) {
        if (FStopped.load(std::memory_order_acquire))
            return false;
        if (!FPutting) {
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [&] { return Stopped() || FFilled - FTaken < FBatches.size(); });
            if (Stopped())
                return false;
            FPutting = &FBatches[FFilled % FBatches.size()];
            FPutting->Used = 0;
        }
        fill(FPutting->Items[FPutting->Used]);
        if (++FPutting->Used == FBatchSize)
            HandOn();
        return true;
    }

    std::span<T> Take() {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [&] { return Stopped() || FClosed || FTaken < FFilled; });
        if (Stopped() || FTaken == FFilled)
            return {};
        TBatch& batch = FBatches[FTaken % FBatches.size()];
        return {batch.Items.data(), batch.Used};
    }

    void Taken() {
        Change([&] { ++FTaken; });
    }

    void Stop() {
        Change([&] { FStopped.store(true, std::memory_order_release); });
    }

    bool Stopped() const { return FStopped.load(std::memory_order_acquire); }

private:
    struct TBatch {
        std::vector<T> Items;
        std::size_t Used = 0;
    };

    // Changes the state under the lock and wakes whoever waits on it.
    template <class F> void Change(F change) {
        {
            const std::lock_guard lock(FMutex);
            change();
        }
        FChanged.notify_all();
    }

    // On make's thread: the batch being filled goes to use.
    void HandOn() {
        FPutting = nullptr;
        Change([&] { ++FFilled; });
    }

    void Close() {
        if (FPutting && FPutting->Used > 0)
            HandOn();
        Change([&] { FClosed = true; });
    }

    const std::size_t FBatchSize;
    std::vector<TBatch> FBatches;
    TBatch* FPutting = nullptr; // make's alone
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::size_t FFilled = 0; // batches handed on so far
    std::size_t FTaken = 0;  // batches use is done with
    bool FClosed = false;
    std::atomic<bool> FStopped{false};
};

} // namespace vindera
