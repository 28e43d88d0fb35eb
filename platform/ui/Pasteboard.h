/*
 * Keeps one text for the whole program behind a mutex, so threads can read and replace it.
 */
#pragma once
// The general pasteboard: one text, or none.
#include <mutex>
#include <optional>
#include <string>

namespace platform {

class Pasteboard {
 public:
  static Pasteboard& general();

  std::optional<std::string> string() const {
    std::lock_guard lock(mutex_);
    // Copied under the lock, so the caller's text is unaffected by a later setString.
    return text_;
  }
  void setString(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
  }

 private:
  Pasteboard() = default;
  mutable std::mutex mutex_;
  std::optional<std::string> text_;
};

inline Pasteboard& Pasteboard::general() {
  static Pasteboard pasteboard;
  return pasteboard;
}

}  // namespace platform
