#pragma once
// The application's window: it offers every event to its intercept delegate before dispatching
// it; when the delegate answers YES the event is not dispatched.
#include "platform/ui/Window.h"

namespace platform {

class EventInterceptDelegate {
 public:
  virtual ~EventInterceptDelegate() = default;
  virtual bool interceptEvent(const Event& event) = 0;
};

class EventInterceptWindow : public Window {
 public:
  using Window::Window;

  EventInterceptDelegate* eventInterceptDelegate() const { return interceptDelegate_; }
  void setEventInterceptDelegate(EventInterceptDelegate* delegate) { interceptDelegate_ = delegate; }

  void sendEvent(const Event& event) override {
    if (interceptDelegate_ && interceptDelegate_->interceptEvent(event)) return;
    Window::sendEvent(event);
  }

 private:
  EventInterceptDelegate* interceptDelegate_ = nullptr;
};

}  // namespace platform
