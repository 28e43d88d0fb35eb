/*
 * Turns the exception behind a terminate into one line on standard error, then aborts.
 */
#include "platform/foundation/UncaughtErrors.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace platform {

std::string uncaughtErrorText() {
  std::string what = "one that names nothing";
  // Null when terminate came without an exception; the first text then stays, as for a type
  // outside std::exception.
  if (auto error = std::current_exception()) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
  }
  return what;
}

void printUncaughtError(const std::string& what) {
  std::fprintf(stderr, "tandor: stopped by an unexpected error: %s\n", what.c_str());
}

void reportUncaughtErrors() {
  std::set_terminate([] {
    printUncaughtError(uncaughtErrorText());
    std::abort();
  });
}

}  // namespace platform
