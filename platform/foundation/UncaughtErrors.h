#pragma once
// For the program's terminate handlers: an error that nothing caught ends the program after one
// line on standard error naming it, never silently.
#include <string>

namespace platform {

// The message of the exception that is ending the program (its what()), or a text saying that
// it names nothing.
std::string uncaughtErrorText();
// Writes "tandor: stopped by an unexpected error: <what>" on standard error.
void printUncaughtError(const std::string& what);
// Installs a terminate handler that prints that line, then aborts.
void reportUncaughtErrors();

}  // namespace platform
