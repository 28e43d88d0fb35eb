#pragma once
// Named notifications with an object and a user-info dictionary, delivered synchronously on the
// posting thread to the observers of that name (optionally filtered by object).
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

struct Notification {
  std::string name;
  const void* object = nullptr;  // identity of the poster, never dereferenced by the center
  Dictionary userInfo;
};

// Removes its observer when destroyed (or on reset()).
class ObserverToken {
 public:
  ObserverToken() = default;
  explicit ObserverToken(std::function<void()> remove) : remove_(std::move(remove)) {}
  ObserverToken(ObserverToken&& other) noexcept : remove_(std::exchange(other.remove_, nullptr)) {}
  ObserverToken& operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
      reset();
      remove_ = std::exchange(other.remove_, nullptr);
    }
    return *this;
  }
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;
  ~ObserverToken() { reset(); }
  void reset() {
    if (remove_) std::exchange(remove_, nullptr)();
  }

 private:
  std::function<void()> remove_;
};

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  // Observes `name`; with a non-null `object`, only notifications posted with that object.
  [[nodiscard]] ObserverToken addObserver(const std::string& name, const void* object, Handler handler);
  [[nodiscard]] ObserverToken addObserver(const std::string& name, Handler handler) {
    return addObserver(name, nullptr, std::move(handler));
  }

  void post(const Notification& notification);
  void post(const std::string& name, const void* object = nullptr, Dictionary userInfo = {}) {
    post(Notification{name, object, std::move(userInfo)});
  }

 private:
  struct Observer {
    std::string name;
    const void* object;
    Handler handler;
    bool removed = false;
  };
  std::mutex mutex_;
  std::vector<std::shared_ptr<Observer>> observers_;
};

}  // namespace platform
