/*
 * Checks that an engine process never outlives its owner, whether the owning object is destroyed
 * or the owning program is killed, and that a missing executable is reported by an exception.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/web/devtools/EngineProcess.h"
#include "tests/platform/web/devtools/FakeEngine.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

namespace platform::devtools {
namespace {

using fakes::hasEnded;

// The object's end does not wait for the engine to go, but the engine goes, and is reaped.
TEST(EngineProcess, EndsWhenItsObjectGoesAndLeavesNoZombie) {
  testsupport::TempHome home;
  auto process = EngineProcess::start(home.path() / "profile");
  // Taken now, because the object that knows the pid is gone after reset().
  pid_t pid = process->pid();
  EXPECT_FALSE(hasEnded(pid));
  process.reset();
  EXPECT_TRUE(testsupport::waitUntil([&] { return fakes::isReaped(pid); }));
}

TEST(EngineProcess, EndsWhenTheProgramThatStartedItIsKilled) {
  testsupport::TempHome home;
  // `report` carries the engine's pid from the child to the test; `go` carries one byte back,
  // which holds the child alive until the test has seen the engine running.
  int report[2], go[2];
  ASSERT_EQ(pipe(report), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    auto process = EngineProcess::start(home.path() / "orphan");
    pid_t pid = process->pid();
    [[maybe_unused]] auto written = write(report[1], &pid, sizeof pid);
    char byte;
    [[maybe_unused]] auto got = read(go[0], &byte, 1);
    raise(SIGKILL);  // no destructor runs: only the kernel can end the engine now
  }
  // With the test's own write end closed, the read below can meet the end of the pipe instead of
  // blocking if the child dies early.
  close(report[1]);
  pid_t engine = 0;
  ASSERT_EQ(read(report[0], &engine, sizeof engine), static_cast<ssize_t>(sizeof engine));
  close(report[0]);
  EXPECT_FALSE(hasEnded(engine));
  ASSERT_EQ(write(go[1], "x", 1), 1);
  close(go[0]);
  close(go[1]);
  int status = 0;
  waitpid(program, &status, 0);
  // A zombie is enough here: the engine was not started by this process, which therefore cannot
  // reap it.
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return hasEnded(engine); }, testsupport::kPatience));
}

TEST(EngineProcess, AMissingExecutableIsAClearError) {
  testsupport::TempHome home;
  setenv("TANDOR_WEB_ENGINE", "/nonexistent/engine", 1);
  EXPECT_THROW(EngineProcess::start(home.path() / "profile"), std::runtime_error);
  unsetenv("TANDOR_WEB_ENGINE");
}

}  // namespace
}  // namespace platform::devtools
