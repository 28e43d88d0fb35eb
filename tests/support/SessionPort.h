#pragma once
// Sessions of the program under test, in this process or in a child it starts, connect to the
// port set here (through TANDOR_SESSION_PORT) instead of the fixed one `QuilmPortValue` names:
// each test server listens on a free port of its own, so that test runs at once never meet.
namespace testsupport {

void useSessionPort(unsigned short port);

}  // namespace testsupport
