#pragma once
// Writes the messages for the engine into its command pipe on a thread of its own, in the order
// they were given, so that whoever sends never waits for the engine to read. What waits unread
// is bounded: an engine that lets more than the bound wait has stopped reading, and is reported
// through `onOverrun` (once) to be taken for gone.
//
// The writer holds the engine's process and brings about its end: when the writer goes, the
// messages still waiting go out on its thread while the engine reads them, for at most the
// given patience, and then the process is ended there (killed, and reaped in the background).
// Nobody who drops the writer waits for any of it.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/web/devtools/EngineProcess.h"

namespace platform::devtools {

// The most bytes left waiting for an engine that does not read. The largest messages sent are
// bodies handed back to pages as base64: a body read back out of the engine is at most 32 MiB
// (43 MiB as base64) and a cached answer may be larger, with several in flight for one page.
// A reading engine takes hundreds of MB a second, so a queue this long means it stopped reading
// long ago; the bound keeps memory in check and matches the bound on the engine's own messages.
inline constexpr std::size_t kMaxQueuedBytes = std::size_t{256} << 20;
// How long the messages still waiting when the writer goes are written while the engine reads
// them: as long as the quit waits for the engine's last cookies.
inline constexpr std::chrono::milliseconds kLastWritesPatience{500};

class CommandWriter {
 public:
  CommandWriter(std::unique_ptr<EngineProcess> process, std::function<void()> onOverrun,
                std::size_t maxQueuedBytes = kMaxQueuedBytes,
                std::chrono::steady_clock::duration lastWritesPatience = kLastWritesPatience);
  ~CommandWriter();
  CommandWriter(const CommandWriter&) = delete;
  CommandWriter& operator=(const CommandWriter&) = delete;

  // Queues `message` with its NUL terminator and returns at once. Once the engine is gone (its
  // pipe refused a write) or overran the bound, messages are dropped.
  void send(std::string_view message);
  const EngineProcess& process() const;

  // Waits, at most `patience`, until every writer that went has written what was waiting (or
  // given up) and ended its engine; false when some have not yet.
  static bool waitForEndings(std::chrono::steady_clock::duration patience);

 private:
  struct Shared;
  static void run(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
  std::function<void()> onOverrun_;
  std::thread thread_;
};

}  // namespace platform::devtools
