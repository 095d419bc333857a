#pragma once

#include <functional>

namespace vindera {

// Runs work to its end on a thread of its own. On the application's main thread the event
// loop keeps running meanwhile, without user input, so windows repaint and the wait cursor
// shows but no command starts in between. Elsewhere (no application, another thread) the work
// simply runs in place.
void RunOnWorkerThread(const std::function<void()>& work);

} // namespace vindera
