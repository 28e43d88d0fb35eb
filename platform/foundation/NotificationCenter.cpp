/*
 * Delivers in two stages: post collects the matching observers under the lock, then calls their
 * handlers without it, so that a handler may itself post, add or remove observers. An observer
 * added during a post is not called by that post.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never deleted, so that tokens destroyed at program exit can still reach it.
  static NotificationCenter* center = new NotificationCenter();
  return *center;
}

ObserverToken NotificationCenter::addObserver(const std::string& name, const void* object, Handler handler) {
  auto observer = std::make_shared<Observer>(Observer{name, object, std::move(handler)});
  {
    std::lock_guard lock(mutex_);
    observers_.push_back(observer);
  }
  std::weak_ptr<Observer> weak = observer;
  return ObserverToken([this, weak] {
    auto o = weak.lock();
    if (!o) return;
    std::lock_guard lock(mutex_);
    // Erasing alone would not stop a post that has already collected this observer; the flag
    // reaches it through the shared pointer.
    o->removed = true;
    observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
  });
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<std::shared_ptr<Observer>> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& o : observers_) {
      if (o->name == notification.name && (!o->object || o->object == notification.object)) {
        matching.push_back(o);
      }
    }
  }
  for (const auto& o : matching) {
    // An observer removed by an earlier handler of this same post is not called.
    bool removed;
    {
      std::lock_guard lock(mutex_);
      removed = o->removed;
    }
    if (!removed) o->handler(notification);
  }
}

}  // namespace platform
