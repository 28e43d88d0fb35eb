// The profile connections alone, against a loopback web service: which replies are read and
// handed on, and that a request gone leaves no body behind.
#include "browser/ProfileConnections.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/browser/BrowserScreenFixture.h"

namespace {

TEST(ProfileConnections, OnlyASuccessfulReplyIsHandedOnAndEveryRequestLeavesNoBody) {
  browsertests::programHome();
  platform::RunLoop::main();
  peers::ProductWebService service;
  tandor::setServiceHost(service.hostAndPort());
  std::vector<platform::Dictionary> handed;
  tandor::ProfileConnections connections([&](const platform::Dictionary& profile) { handed.push_back(profile); });

  struct Case {
    const char* name;
    testsupport::TestHttpResponse answer;
    // The number of entries of the profile handed on; none when nothing is handed on.
    std::optional<std::size_t> entries;
  };
  const Case cases[] = {
      {"a JSON object", {.status = 200, .body = R"({"sc":3,"houseadurl":"http://ads.example/a.png"})"}, 2},
      {"an error page", {.status = 500, .body = R"({"sc":9})"}, std::nullopt},
      {"a connection cut", {.cut = true}, std::nullopt},
      {"a body that is no JSON object", {.status = 200, .body = "[1,2]"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    handed.clear();
    service.setProfileReply(c.answer);
    connections.sendProfileRequest();
    ASSERT_FALSE(connections.receivedData().empty());
    ASSERT_TRUE(testsupport::runUntil([&] { return connections.receivedData().empty(); }));
    ASSERT_EQ(handed.size(), c.entries ? 1u : 0u);
    if (c.entries) {
      EXPECT_EQ(handed.front().size(), *c.entries);
    }
  }
}

}  // namespace
