#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/web/devtools/PipeTransport.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

namespace platform::devtools {
namespace {

// An engine that answers with one message it never ends: the program must not keep all of it.
// The bound is small here, so that the engine's writing before the end does not grow with the
// machine's load.
TEST(PipeTransport, AnEngineThatNeverEndsItsMessageIsTreatedAsGone) {
  testsupport::TempHome home;
  const auto engine = home.path() / "endless-engine";
  std::ofstream(engine) << "#!/bin/sh\nexec yes >&4\n";
  std::filesystem::permissions(engine, std::filesystem::perms::owner_all);
  setenv("TANDOR_WEB_ENGINE", engine.c_str(), 1);

  std::atomic<int> messages{0};
  std::atomic<bool> closed{false};
  DevToolsTransport::Handlers handlers;
  handlers.onMessage = [&](std::string) { ++messages; };
  handlers.onClosed = [&] { closed = true; };
  auto transport = std::make_unique<PipeTransport>(EngineProcess::start(home.path() / "profile"),
                                                   std::move(handlers), std::size_t{1} << 20);
  unsetenv("TANDOR_WEB_ENGINE");

  EXPECT_TRUE(RunLoop::main().runUntil([&] { return closed.load(); }, testsupport::kPatience));
  EXPECT_EQ(messages, 0);
  transport.reset();  // ends the engine, which would write on for ever
}

}  // namespace
}  // namespace platform::devtools
