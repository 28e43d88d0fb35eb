#pragma once
// How long ago this process was started, so that a running time given on the command line
// counts from the start and not from the end of the loading and setting up before main's timer.

namespace tandor {

// Seconds since the process was made (0 when the system does not tell).
double secondsSinceProcessStart();

}  // namespace tandor
