#pragma once
// The transport to a real engine process: NUL-terminated JSON messages over its pipe, read on a
// thread of its own and written on another (CommandWriter), so that neither sending nor the
// transport's end waits for the engine. Destroying the transport stops the reader at once; the
// writer then writes what still waits and ends the engine, in the background.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/web/devtools/CommandWriter.h"
#include "platform/web/devtools/DevToolsTransport.h"
#include "platform/web/devtools/EngineProcess.h"
#include "platform/web/devtools/MessageFramer.h"

namespace platform::devtools {

// An engine that passes one of the first two ends the connection, as if it had died.
struct PipeTransportBounds {
  std::size_t maxMessageBytes = kMaxMessageBytes;  // one message from the engine (MessageFramer)
  std::size_t maxQueuedBytes = kMaxQueuedBytes;    // waiting for the engine to read them
  std::chrono::steady_clock::duration lastWritesPatience = kLastWritesPatience;  // after the end
};

class PipeTransport : public DevToolsTransport {
 public:
  PipeTransport(std::unique_ptr<EngineProcess> process, Handlers handlers, PipeTransportBounds bounds = {});
  ~PipeTransport() override;

  // Returns at once: the message waits for the engine in the writer's queue.
  void send(const std::string& message) override;
  int processId() const override { return writer_.process().pid(); }

  // A factory that starts a new engine with `profile` for every transport it makes.
  static TransportFactory factory(std::filesystem::path profile, bool offTheRecord = false, bool pagesHeard = false);
  // Waits, at most `patience`, until the engines of every transport that went have been given
  // what waited for them and been ended; false when some have not yet.
  static bool waitForEngineEnds(std::chrono::steady_clock::duration patience) {
    return CommandWriter::waitForEndings(patience);
  }

 private:
  void readLoop();

  Handlers handlers_;
  std::size_t maxMessageBytes_;
  int wakeFd_ = -1;                    // an eventfd that wakes the reader: the transport goes, or
  std::atomic<bool> stopping_{false};  // (while this is false) the engine overran the writer's queue
  CommandWriter writer_;
  std::thread reader_;
};

}  // namespace platform::devtools
