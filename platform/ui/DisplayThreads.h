#pragma once
// The threads that may be in the display's library while the main thread goes on: a window's
// opening and a picture's hand-over, either of which can wait up to seconds for a busy display
// server, and which a quit does not wait for. The display's library keeps state that its teardown
// as the process exits would pull from under such a thread: the process then ends at once instead
// (ProcessEnd).
#include <memory>

namespace platform::displayThreads {

// A thread that may call into the display's library has started; `ended`, called on that thread,
// once it will not anymore: what the library keeps for the thread (its error text) is freed then,
// as the library frees it only for threads of its own making.
void started();
void ended();
// Whether such a thread has not ended yet.
bool underWay();

// Keeps `object`, which has a connection to the display of its own, as it is until the process
// ends: a quitting program does not close it, since closing waits for the display server.
void leaveToTheProcessEnd(std::shared_ptr<void> object);

}  // namespace platform::displayThreads
