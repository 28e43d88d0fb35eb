#pragma once
// The end of the process, once the program has saved what it keeps and said its last line.

namespace tandor {

// Ends the process with `status` at once: everything is saved by now, and nothing runs after the
// last line. Tearing the program and its libraries down would only hold the end, up to seconds on
// a busy machine (a long history's memory given back, threads joined), and could pull state from
// under a thread that a quit did not wait for: a window's opening or a picture's hand-over still
// in the display's library, a key press reader left on its connection. A build with a leak checker
// runs the check first. One with a race checker returns `status` for main to return, so that the
// teardown is checked as well, unless a thread is still in the display's library.
int processEndStatus(int status);

}  // namespace tandor
