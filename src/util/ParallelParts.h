#pragma once

#include <functional>

namespace vindera {

// Calls work(part) once for every part from 0 to parts - 1 and returns when all are done.
// The calling thread works through the parts in order, and a free thread of the global pool
// joins in: each takes the next part not yet taken, so a helper that is slow to start takes
// fewer parts or none. With no thread free, everything runs on the calling thread. work must
// be safe to run on two threads at once for different parts. An exception from a part is
// thrown on to the caller once every part taken has ended.
void RunParts(int parts, const std::function<void(int)>& work);

// While one lives, RunParts called on this thread runs every part on it, in order, and still
// throws on a failure only after the last part: a test compares the split work with the same
// work on one thread.
class TPartsOnThisThread {
public:
    TPartsOnThisThread();
    ~TPartsOnThisThread();
    TPartsOnThisThread(const TPartsOnThisThread&) = delete;
    TPartsOnThisThread& operator=(const TPartsOnThisThread&) = delete;

private:
    bool FBefore;
};

} // namespace vindera
