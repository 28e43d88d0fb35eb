#pragma once
// The file descriptor of the display connection that a desktop window's events arrive on, so
// that the main run loop can wait for them instead of polling.
struct SDL_Window;

namespace platform {

// The X11 connection's descriptor of `window`, or -1 where events do not come on one (another
// video driver): the caller then has to poll.
int displayConnectionDescriptor(SDL_Window* window);

}  // namespace platform
