#include <gtest/gtest.h>

#include <fstream>
#include <latch>
#include <thread>
#include <vector>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TempHome.h"

using namespace platform;

class UserDefaultsTest : public ::testing::Test {
 protected:
  testsupport::TempHome home;
  std::filesystem::path file() const { return AppFolders::preferences() / "defaults.plist"; }
};

TEST_F(UserDefaultsTest, ValuesSurviveAReloadOfTheFile) {
  UserDefaults defaults(file());
  defaults.setString("QuilmBWProf", "a:2:1");
  defaults.setInteger("QuilmInactive", 900);
  defaults.setBool("QuilmKinetic", true);
  ASSERT_TRUE(defaults.synchronize());

  UserDefaults reread(file());
  EXPECT_EQ(reread.stringForKey("QuilmBWProf"), "a:2:1");
  EXPECT_EQ(reread.integerForKey("QuilmInactive"), 900);
  EXPECT_TRUE(reread.boolForKey("QuilmKinetic"));
  EXPECT_FALSE(reread.objectForKey("missing"));
}

TEST_F(UserDefaultsTest, UnsavedChangesAreNotWrittenAndRemovalSticks) {
  UserDefaults defaults(file());
  defaults.setInteger("kept", 1);
  defaults.setInteger("gone", 2);
  defaults.synchronize();
  defaults.removeObjectForKey("gone");
  defaults.synchronize();
  defaults.setInteger("unsaved", 3);
  defaults.reload();
  EXPECT_EQ(defaults.integerForKey("kept"), 1);
  EXPECT_FALSE(defaults.objectForKey("gone"));
  EXPECT_FALSE(defaults.objectForKey("unsaved"));
}

TEST_F(UserDefaultsTest, NumbersAndTextsCoerceBothWays) {
  UserDefaults defaults(file());
  defaults.setInteger("asNumber", 4);
  defaults.setString("asText", "7");
  defaults.setString("junk", "fast");
  EXPECT_EQ(defaults.stringForKey("asNumber"), "4");
  EXPECT_EQ(defaults.integerForKey("asText"), 7);
  EXPECT_EQ(defaults.integerForKey("junk"), 0);
  EXPECT_EQ(defaults.integerForKey("absent"), 0);
}

TEST_F(UserDefaultsTest, ArgumentDomainOverridesWithoutBeingSavedAndRegistrationIsTheFallback) {
  UserDefaults defaults(file());
  defaults.registerDefaults({{"QuilmPortValue", 80}, {"QuilmKinetic", true}});
  defaults.setInteger("QuilmPortValue", 443);
  std::vector<std::string> args{"http://a.example", "-QuilmPortValue", "8081", "other"};
  defaults.setArgumentDomain(UserDefaults::takeArgumentPairs(args));
  EXPECT_EQ(args, (std::vector<std::string>{"http://a.example", "other"}));

  EXPECT_EQ(defaults.integerForKey("QuilmPortValue"), 8081);
  EXPECT_TRUE(defaults.boolForKey("QuilmKinetic"));
  defaults.synchronize();
  UserDefaults reread(file());
  EXPECT_EQ(reread.integerForKey("QuilmPortValue"), 443);
  EXPECT_FALSE(reread.objectForKey("QuilmKinetic"));
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
  UserDefaults defaults(file());
  // Rounds of writers that change and save at the same moment: each saved after its own last
  // change, so the file must hold every change at once. An older snapshot written last would
  // lose some for good (no final synchronize here to hide it).
  constexpr int writerCount = 4;
  for (int round = 0; round < 25; ++round) {
    std::latch start(writerCount);
    std::vector<std::thread> writers;
    for (int t = 0; t < writerCount; ++t) {
      writers.emplace_back([&, t] {
        start.arrive_and_wait();
        for (int i = 0; i < 2; ++i) {
          defaults.setInteger("k" + std::to_string(round) + "-" + std::to_string(t) + "-" + std::to_string(i), i);
          EXPECT_TRUE(defaults.synchronize());
        }
      });
    }
    for (auto& w : writers) w.join();
    UserDefaults reread(file());
    for (int t = 0; t < writerCount; ++t) {
      for (int i = 0; i < 2; ++i) {
        auto key = "k" + std::to_string(round) + "-" + std::to_string(t) + "-" + std::to_string(i);
        ASSERT_EQ(reread.integerForKey(key), i) << key;
      }
    }
  }
}

TEST_F(UserDefaultsTest, CorruptFileReadsAsEmpty) {
  std::ofstream(file()) << "not a property list";
  UserDefaults defaults(file());
  EXPECT_FALSE(defaults.objectForKey("anything"));
  defaults.setInteger("fresh", 1);
  EXPECT_TRUE(defaults.synchronize());
  EXPECT_EQ(UserDefaults(file()).integerForKey("fresh"), 1);
}
