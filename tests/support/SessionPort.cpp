/*
 * Sets an environment variable, replacing any earlier value; children started afterwards inherit
 * it.
 */
#include "tests/support/SessionPort.h"

#include <cstdlib>
#include <string>

namespace testsupport {

void useSessionPort(unsigned short port) { ::setenv("TANDOR_SESSION_PORT", std::to_string(port).c_str(), 1); }

}  // namespace testsupport
