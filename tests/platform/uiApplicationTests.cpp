// The application's life cycle calls and notifications, opened URLs and background tasks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"

namespace platform {
namespace {

// Follows the application through its states and checks what the delegate hears on the way.
// Recorder turns each delegate call into a word in one list, so a whole sequence can be compared
// at once. The tests share the single application of the process, so the fixture resets its state
// before each test and detaches the delegate after it.
class Recorder : public ApplicationDelegate {
 public:
  void applicationDidBecomeActive(Application&) override { calls.push_back("active"); }
  void applicationWillResignActive(Application&) override { calls.push_back("resign"); }
  void applicationDidEnterBackground(Application&) override { calls.push_back("background"); }
  void applicationWillEnterForeground(Application&) override { calls.push_back("foreground"); }
  bool applicationOpenURLSourceApplicationAnnotation(Application&, const std::string& url, const std::string& source,
                                                     const Value&) override {
    calls.push_back("open " + url + " from " + source);
    return true;
  }
  std::vector<std::string> calls;
};

// The application is one per process, and other tests of this program drive it too (a window's
// focus makes it active): each test here starts as a program does, inactive and without a
// delegate, and leaves no delegate of its own behind.
class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The delegate goes first, so that the state changes below are not reported to one left from
    // elsewhere.
    app.setDelegate(nullptr);
    app.resignActive();
    app.enterForeground();
    ASSERT_EQ(app.applicationState(), ApplicationState::Inactive);
  }
  // The Recorder is a local of the test body, so the application must not carry its pointer into
  // the next test.
  void TearDown() override { app.setDelegate(nullptr); }

  Application& app = Application::shared();
};

TEST_F(ApplicationTest, StateChangesCallTheDelegateAndPostInOrder) {
  Recorder recorder;
  app.setDelegate(&recorder);
  std::vector<std::string> posted;
  std::vector<ObserverToken> tokens;
  // The name is captured by value because the loop variable changes with each round; the list is
  // captured by reference so all four observers fill the same one.
  for (const char* n : {UIApplicationDidBecomeActiveNotification, UIApplicationWillResignActiveNotification,
                        UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification}) {
    tokens.push_back(
        NotificationCenter::defaultCenter().addObserver(n, [&posted, n](const Notification&) { posted.push_back(n); }));
  }
  app.launch();
  app.enterBackground();
  app.becomeActive();
  // Skipped states are filled in: enterBackground() on an active application resigns first, and
  // becomeActive() from the background enters the foreground first. So three calls give five
  // entries.
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"active", "resign", "background", "foreground", "active"}));
  EXPECT_EQ(posted.size(), 5u);
  EXPECT_EQ(app.applicationState(), ApplicationState::Active);
  EXPECT_TRUE(app.openURLFromApplication("vantor://a.b", "mail"));
  EXPECT_EQ(recorder.calls.back(), "open vantor://a.b from mail");
}

TEST_F(ApplicationTest, ExpiryRunsTheHandlersOfRunningTasksOnly) {
  std::vector<int> expired;
  // Declared before the call that returns it, because the handler captures it by reference and
  // needs the identifier only when it runs.
  Application::BackgroundTaskIdentifier first = 0;
  first = app.beginBackgroundTaskWithExpirationHandler([&] {
    expired.push_back(1);
    // Ends its own task while the expiry is still going through the tasks, so that pass has to
    // cope with a task disappearing under it.
    app.endBackgroundTask(first);
  });
  auto second = app.beginBackgroundTaskWithExpirationHandler([&] { expired.push_back(2); });
  auto third = app.beginBackgroundTaskWithExpirationHandler([&] { expired.push_back(3); });
  app.endBackgroundTask(third);
  app.expireBackgroundTasks();
  EXPECT_EQ(expired, (std::vector<int>{1, 2}));
  // Running a handler does not end its task: the first handler ended its own, the second did not
  // and is still counted.
  EXPECT_EQ(app.backgroundTaskCount(), 1u);
  // The application outlives this test, so the remaining task is ended here.
  app.endBackgroundTask(second);
}

}  // namespace
}  // namespace platform
