#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/foundation/UncaughtErrors.h"

namespace {

[[noreturn]] void throwFrom(bool otherThread) {
  platform::reportUncaughtErrors();
  if (otherThread) {
    std::thread([] { throw std::runtime_error("the disk went away"); }).join();
  }
  throw std::runtime_error("the disk went away");
}

TEST(UncaughtErrors, AnErrorNothingCaughtEndsTheProgramAfterOneLineNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (bool otherThread : {false, true}) {
    EXPECT_DEATH(throwFrom(otherThread), "^tandor: stopped by an unexpected error: the disk went away\n$")
        << (otherThread ? "on another thread" : "on the main thread");
  }
}

}  // namespace
