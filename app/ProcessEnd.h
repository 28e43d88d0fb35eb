#pragma once
// The end of the process, once the program has saved what it keeps and said its last line.

namespace tandor {

// `status`, for main to return, when the process can end the ordinary way. A window's opening or
// a picture's hand-over that a quit did not wait for may still be in the display's library, whose
// teardown as the process exits would pull its state from under it: the process then ends here at
// once, without tearing the libraries down (a build with a leak checker runs the check first; one
// with a race checker waits for those threads instead, so that its verdict stands).
int processEndStatus(int status);

}  // namespace tandor
