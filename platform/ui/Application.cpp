/*
 * Moves the application between its states, calling the delegate first and then posting the
 * notification at each step. Steps that do not apply to the current state return without telling
 * anyone, and the larger moves are built from the smaller ones. It also records opened URLs and
 * keeps the background tasks.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Screen.h"

namespace platform {

Application& Application::shared() {
  static Application application;
  return application;
}

void Application::post(const char* name) { NotificationCenter::defaultCenter().post(name, this); }

bool Application::launch(const Dictionary& options) {
  // The delegate finishes launching before activation, and its answer is only passed back:
  // activation follows even on false.
  bool ok = delegate_ ? delegate_->applicationDidFinishLaunchingWithOptions(*this, options) : true;
  becomeActive();
  return ok;
}

void Application::resignActive() {
  if (state_ != ApplicationState::Active) return;
  if (delegate_) delegate_->applicationWillResignActive(*this);
  post(UIApplicationWillResignActiveNotification);
  // Set last, so the delegate and observers still see the active state while being told it is
  // about to end.
  state_ = ApplicationState::Inactive;
}

void Application::becomeActive() {
  if (state_ == ApplicationState::Active) return;
  // From the background this goes through inactive first, so will-enter-foreground comes before
  // did-become-active.
  if (state_ == ApplicationState::Background) enterForeground();
  state_ = ApplicationState::Active;
  if (delegate_) delegate_->applicationDidBecomeActive(*this);
  post(UIApplicationDidBecomeActiveNotification);
}

void Application::enterBackground() {
  if (state_ == ApplicationState::Background) return;
  resignActive();
  state_ = ApplicationState::Background;
  if (delegate_) delegate_->applicationDidEnterBackground(*this);
  post(UIApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground() {
  if (state_ != ApplicationState::Background) return;
  if (delegate_) delegate_->applicationWillEnterForeground(*this);
  post(UIApplicationWillEnterForegroundNotification);
  state_ = ApplicationState::Inactive;
}

void Application::terminate() {
  if (delegate_) delegate_->applicationWillTerminate(*this);
  post(UIApplicationWillTerminateNotification);
}

bool Application::openURLFromApplication(const std::string& url, const std::string& sourceApplication,
                                         const Value& annotation) {
  return delegate_ &&
         delegate_->applicationOpenURLSourceApplicationAnnotation(*this, url, sourceApplication, annotation);
}

bool Application::openURL(const std::string& url) {
  openedURLs_.push_back(url);
  return true;
}

Rect Application::statusBarFrame() const {
  return statusBarHidden_ ? Rect() : Rect(0, 0, Screen::main().bounds().width(), 20);
}

Application::BackgroundTaskIdentifier Application::beginBackgroundTaskWithExpirationHandler(
    std::function<void()> handler) {
  // Identifiers count up from 1, which keeps them apart from kInvalidBackgroundTask, 0.
  BackgroundTaskIdentifier id = nextTask_++;
  backgroundTasks_[id] = std::move(handler);
  return id;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier task) { backgroundTasks_.erase(task); }

void Application::expireBackgroundTasks() {
  // A handler usually ends its own task; take the list first.
  auto tasks = backgroundTasks_;
  for (auto& [id, handler] : tasks) {
    // A handler may end other tasks too, so each is looked up again: if task 1's handler ends task
    // 2, the second handler is not run. A task whose handler does not end it stays in the list.
    if (handler && backgroundTasks_.count(id)) handler();
  }
}

}  // namespace platform
