/*
 * Installs a terminate handler that prints one line about the uncaught error and aborts.
 */
#include "app/UncaughtErrors.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace tandor {
namespace {
[[noreturn]] void reportAndAbort() {
  // Stays as it is when terminate was called without an exception, or with one not derived from
  // std::exception.
  std::string what = "one that names nothing";
  if (auto error = std::current_exception()) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
  }
  std::fprintf(stderr, "tandor: stopped by an unexpected error: %s\n", what.c_str());
  std::abort();
}
}  // namespace

void reportUncaughtErrors() { std::set_terminate(reportAndAbort); }

}  // namespace tandor
