#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace vindera {

// Hands items from one thread to another, in order; the giving side waits while the queue is
// full, so that it never runs far ahead of the taking side. The taking side closes it when it
// gives up, which releases a giving side that waits.
template <class T> class TBoundedQueue {
public:
    explicit TBoundedQueue(std::size_t capacity) : FCapacity(capacity) {}

    // False, and the item dropped, once the queue is closed.
    bool Push(T item) {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [&] { return FClosed || FItems.size() < FCapacity; });
        if (FClosed)
            return false;
        FItems.push_back(std::move(item));
        lock.unlock();
        FChanged.notify_all();
        return true;
    }
    // No more items will come; either side may close.
    void Close() {
        {
            const std::lock_guard lock(FMutex);
            FClosed = true;
        }
        FChanged.notify_all();
    }
    // The next item; false once the queue is closed and empty.
    bool Pop(T& item) {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [&] { return FClosed || !FItems.empty(); });
        if (FItems.empty())
            return false;
        item = std::move(FItems.front());
        FItems.pop_front();
        lock.unlock();
        FChanged.notify_all();
        return true;
    }

private:
    const std::size_t FCapacity;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<T> FItems;
    bool FClosed = false;
};

} // namespace vindera
