/*
 * Drops messages below an atomic threshold and prints the others under a lock, so that lines from
 * several threads do not mix.
 */
#include "platform/foundation/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform {
namespace {
std::atomic<LogLevel> currentLevel{LogLevel::Info};
std::mutex outputMutex;
constexpr const char* levelNames[] = {"debug", "info", "warning", "error"};
}  // namespace

void setLogLevel(LogLevel level) { currentLevel = level; }

void log(LogLevel level, std::string_view message) {
  // Off is refused as a message's level because levelNames has no entry for it.
  if (level < currentLevel || level == LogLevel::Off) return;
  std::lock_guard lock(outputMutex);
  std::fprintf(stderr, "tandor %s: %.*s\n", levelNames[static_cast<int>(level)], static_cast<int>(message.size()),
               message.data());
}

}  // namespace platform
