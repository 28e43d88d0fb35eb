#pragma once
// The application delegate: at launch it hides the status bar, sets the analytics up and puts
// the root screen in the window; while the application is away from the foreground it ends the
// remote session 30 seconds after it left (keeping a background task for that); it tells the
// social network's client when the application becomes active (and publishes the installation)
// and when it terminates; and it opens the
// addresses other applications hand over: the social network's sign-in callback goes to its
// active session, the Dropbox link callback goes to the Dropbox session,
// files go to the file manager, addresses under the product's schemes load in the browser's
// active tab (the "flash" schemes in a remote session).
#include <memory>
#include <string>

#include "app/root/RemoteSessionSwitch.h"
#include "app/root/tandorViewController.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/ui/Application.h"
#include "platform/ui/EventInterceptWindow.h"

namespace tandor {

inline constexpr const char* kWebAnalyticsTrackingId = "UA-51902736-4";
inline constexpr double kWebAnalyticsDispatchSeconds = 20.0;
inline constexpr const char* kTabletAnalyticsKey = "H7RWQ2LTX9MDK5VBY3PE";
inline constexpr const char* kPhoneAnalyticsKey = "R2TNW8JHM4YZL7PDS6GA";
inline constexpr double kSessionEndSeconds = 30.0;
inline constexpr const char* kHandedOverTitle = "Loading...";

class tandorAppDelegate : public platform::ApplicationDelegate {
 public:
  // `sessions` is not owned and outlives the delegate.
  tandorAppDelegate(std::shared_ptr<platform::EventInterceptWindow> window,
                    std::shared_ptr<tandorViewController> viewController, RemoteSessionSwitch& sessions);
  ~tandorAppDelegate() override;

  const std::shared_ptr<platform::EventInterceptWindow>& window() const { return window_; }
  const std::shared_ptr<tandorViewController>& viewController() const { return viewController_; }
  const platform::TimerHandle& terminateTimer() const { return terminateTimer_; }

  bool applicationDidFinishLaunchingWithOptions(platform::Application& application,
                                                const platform::Dictionary& options) override;
  void applicationWillResignActive(platform::Application& application) override;
  void applicationDidEnterBackground(platform::Application& application) override;
  void applicationDidBecomeActive(platform::Application& application) override;
  void applicationWillEnterForeground(platform::Application& application) override;
  void applicationWillTerminate(platform::Application& application) override;
  bool applicationOpenURLSourceApplicationAnnotation(platform::Application& application, const std::string& url,
                                                     const std::string& sourceApplication,
                                                     const platform::Value& annotation) override;

  // Loads an address handed over in the browser's active tab and records it there with
  // "Loading...".
  void openWebAddress(const std::string& address);
  // The session-ending timer's action.
  void terminateFlash();

 private:
  void armTerminateTimer();
  void endBackgroundTask();
  // The Dropbox session takes the callback address of its link flow; the Documents list is
  // refreshed once the account is linked.
  bool handOverToDropbox(const std::string& url);
  void openFile(const std::string& url);
  void openSchemeAddress(const std::string& url);

  std::shared_ptr<platform::EventInterceptWindow> window_;
  std::shared_ptr<tandorViewController> viewController_;
  RemoteSessionSwitch& sessions_;
  platform::TimerHandle terminateTimer_;
  platform::Application::BackgroundTaskIdentifier backgroundTask_ = platform::Application::kInvalidBackgroundTask;
};

}  // namespace tandor
