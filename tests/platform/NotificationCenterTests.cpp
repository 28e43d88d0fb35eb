/*
 * Checks that a post reaches the observers whose name and, if given, sender match, in the order
 * they were added, and that resetting a token ends deliveries at once, even midway through a post.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"

using namespace platform;

TEST(NotificationCenter, DeliversByNameAndObjectWithUserInfo) {
  NotificationCenter center;
  int sender = 0, other = 0;
  std::vector<std::string> seen;
  auto any = center.addObserver(
      "updateUI", [&](const Notification& n) { seen.push_back("any:" + n.userInfo.at("message").string()); });
  auto filtered = center.addObserver("updateUI", &sender, [&](const Notification&) { seen.push_back("filtered"); });
  auto unrelated = center.addObserver("stopLoading", [&](const Notification&) { seen.push_back("wrong"); });

  center.post("updateUI", &sender, {{"message", "a"}});
  // Sent by another object, so the observer bound to &sender adds nothing beside "any:b".
  center.post("updateUI", &other, {{"message", "b"}});
  EXPECT_EQ(seen, (std::vector<std::string>{"any:a", "filtered", "any:b"}));
}

TEST(NotificationCenter, TokenRemovesTheObserverEvenDuringAPost) {
  NotificationCenter center;
  int first = 0, second = 0;
  // Declared first because the first handler captures it by reference before the second observer
  // exists.
  ObserverToken secondToken;
  auto firstToken = center.addObserver("n", [&](const Notification&) {
    ++first;
    secondToken.reset();  // removed by an earlier handler of the same post: not called
  });
  secondToken = center.addObserver("n", [&](const Notification&) { ++second; });
  center.post("n");
  firstToken.reset();
  // Both tokens are reset by now, so first stays at 1.
  center.post("n");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}
