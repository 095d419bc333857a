#pragma once

#include <functional>

namespace vindera {

// What the caller's event loop takes in while it waits for the work.
enum class TWaitInput {
    Excluded, // windows repaint and timers run, but no command starts in between
    Accepted, // the user works on: the caller keeps whatever must wait from starting
};

// Runs work to its end on a thread of its own. On the application's main thread the event
// loop keeps running meanwhile, with or without user input, so windows repaint and the cursor
// shows; the call returns when the work is done, even if the application quits meanwhile.
// Elsewhere (no application, another thread) the work simply runs in place.
void RunOnWorkerThread(const std::function<void()>& work, TWaitInput input = TWaitInput::Excluded);

} // namespace vindera
