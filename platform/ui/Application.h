#pragma once
// The application object: its state (active, inactive, background) with the platform's
// notifications and the delegate's calls, the key window, opened URLs (recorded), the idle
// timer, status bar and network-activity flags, and background tasks whose expiry handlers a
// test can trigger.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/Device.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ScreenChanges.h"

namespace platform {

class Window;
class Application;

inline constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

enum class ApplicationState { Active, Inactive, Background };

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual bool applicationDidFinishLaunchingWithOptions(Application&, const Dictionary&) { return true; }
  virtual void applicationDidBecomeActive(Application&) {}
  virtual void applicationWillResignActive(Application&) {}
  virtual void applicationDidEnterBackground(Application&) {}
  virtual void applicationWillEnterForeground(Application&) {}
  virtual void applicationWillTerminate(Application&) {}
  virtual bool applicationOpenURLSourceApplicationAnnotation(Application&, const std::string&, const std::string&,
                                                             const Value&) {
    return false;
  }
};

class Application {
 public:
  using BackgroundTaskIdentifier = int;
  static constexpr BackgroundTaskIdentifier kInvalidBackgroundTask = 0;

  static Application& shared();

  ApplicationDelegate* delegate() const { return delegate_; }
  void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }
  Window* keyWindow() const { return keyWindow_; }
  void setKeyWindow(Window* window) {
    keyWindow_ = window;
    screenChanges::changed();
  }

  // The life cycle, driven by the program and by tests: each step calls the delegate and posts
  // the matching notification. Launching ends active.
  bool launch(const Dictionary& options = {});
  ApplicationState applicationState() const { return state_; }
  void resignActive();
  void becomeActive();
  void enterBackground();  // resigns first when active
  void enterForeground();  // ends inactive; becomeActive follows
  void terminate();

  // Hands a URL from another application to the delegate.
  bool openURLFromApplication(const std::string& url, const std::string& sourceApplication,
                              const Value& annotation = {});
  // Opening a URL in another application: recorded, answers YES.
  bool openURL(const std::string& url);
  const std::vector<std::string>& openedURLs() const { return openedURLs_; }

  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
  void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool hidden) {
    statusBarHidden_ = hidden;
    screenChanges::changed();
  }
  // 20 points high across the top of the main screen, or zero while hidden.
  Rect statusBarFrame() const;
  InterfaceOrientation statusBarOrientation() const { return statusBarOrientation_; }
  void setStatusBarOrientation(InterfaceOrientation orientation) { statusBarOrientation_ = orientation; }
  bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
  void setNetworkActivityIndicatorVisible(bool visible) {
    networkActivity_ = visible;
    screenChanges::changed();
  }

  BackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
  void endBackgroundTask(BackgroundTaskIdentifier task);
  std::size_t backgroundTaskCount() const { return backgroundTasks_.size(); }
  // The system's time is up: runs every running task's expiry handler.
  void expireBackgroundTasks();

 private:
  Application() = default;
  void post(const char* name);

  ApplicationDelegate* delegate_ = nullptr;
  Window* keyWindow_ = nullptr;
  ApplicationState state_ = ApplicationState::Inactive;
  std::vector<std::string> openedURLs_;
  bool idleTimerDisabled_ = false;
  bool statusBarHidden_ = false;
  bool networkActivity_ = false;
  InterfaceOrientation statusBarOrientation_ = InterfaceOrientation::Portrait;
  BackgroundTaskIdentifier nextTask_ = 1;
  std::map<BackgroundTaskIdentifier, std::function<void()>> backgroundTasks_;
};

}  // namespace platform
