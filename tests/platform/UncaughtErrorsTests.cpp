#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/foundation/UncaughtErrors.h"

namespace {

[[noreturn]] void fail() { throw std::runtime_error("the disk went away"); }

// Nothing catches the error: on another thread, or where no error may pass (as at the top of a
// run loop's handler).
void failUncaught(bool otherThread) noexcept {
  platform::reportUncaughtErrors();
  if (otherThread) std::thread(fail).join();
  fail();
}

TEST(UncaughtErrors, AnErrorNothingCaughtEndsTheProgramAfterOneLineNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (bool otherThread : {false, true}) {
    EXPECT_DEATH(failUncaught(otherThread), "^tandor: stopped by an unexpected error: the disk went away\n$")
        << (otherThread ? "on another thread" : "on the main thread");
  }
}

}  // namespace
