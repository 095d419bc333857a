#include "util/ParallelParts.h"

#include <QThreadPool>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

namespace vindera {

namespace {

// Shared with the helper, which may start only after the caller has returned: it then finds
// no part left and touches nothing of the caller's.
struct TParts {
    explicit TParts(int count) : Count(count), Ended(new std::atomic<bool>[count]) {
        for (int i = 0; i < count; ++i)
            Ended[i].store(false, std::memory_order_relaxed);
    }

    const int Count;
    std::atomic<int> Next{0};
    std::unique_ptr<std::atomic<bool>[]> Ended;
    const std::function<void(int)>* Work = nullptr; // valid while a part is taken
    std::mutex FailureLock;
    std::exception_ptr Failure;

    void TakeParts() {
        for (int part; (part = Next.fetch_add(1, std::memory_order_relaxed)) < Count;) {
            try {
                (*Work)(part);
            } catch (...) {
                const std::lock_guard lock(FailureLock);
                if (!Failure)
                    Failure = std::current_exception();
            }
            Ended[part].store(true, std::memory_order_release);
            Ended[part].notify_one();
        }
    }
};

thread_local bool PartsOnThisThread = false;

} // namespace

TPartsOnThisThread::TPartsOnThisThread() : FBefore(PartsOnThisThread) {
    PartsOnThisThread = true;
}

TPartsOnThisThread::~TPartsOnThisThread() {
    PartsOnThisThread = FBefore;
}

void RunParts(int parts, const std::function<void(int)>& work) {
    if (parts <= 0)
        return;
    if (parts == 1) {
        work(0);
        return;
    }
    const auto shared = std::make_shared<TParts>(parts);
    shared->Work = &work;
    // No pool while the program ends.
    if (QThreadPool* pool = QThreadPool::globalInstance(); pool && !PartsOnThisThread)
        pool->tryStart([shared] { shared->TakeParts(); });
    shared->TakeParts();
    // Parts the helper took may still be running.
    for (int part = 0; part < parts; ++part)
        shared->Ended[part].wait(false, std::memory_order_acquire);
    if (shared->Failure)
        std::rethrow_exception(shared->Failure);
}

} // namespace vindera
