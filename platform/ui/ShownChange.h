#pragma once
// How an item that a bar shows (not a view itself) tells the bar that what it shows changed,
// so that the bar lays itself out and draws again.
#include <functional>
#include <utility>

namespace platform {

class ShownChange {
 public:
  void setHandler(std::function<void()> handler) { handler_ = std::move(handler); }
  // Sets a property that shows and tells the handler, when the value differs from the one shown:
  // a value set again as it was draws nothing.
  template <class T, class U>
  void assign(T& property, U&& value) {
    T next(std::forward<U>(value));
    if (next == property) return;
    property = std::move(next);
    if (handler_) handler_();
  }

 private:
  std::function<void()> handler_;
};

}  // namespace platform
