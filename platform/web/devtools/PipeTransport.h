#pragma once
// The transport to a real engine process: NUL-terminated JSON messages over its pipe, read on a
// thread of its own. Destroying the transport stops the reader and then the engine.
#include <memory>
#include <mutex>
#include <thread>

#include "platform/web/devtools/DevToolsTransport.h"
#include "platform/web/devtools/EngineProcess.h"
#include "platform/web/devtools/MessageFramer.h"

namespace platform::devtools {

class PipeTransport : public DevToolsTransport {
 public:
  // A message from the engine longer than `maxMessageBytes` ends the connection (MessageFramer).
  PipeTransport(std::unique_ptr<EngineProcess> process, Handlers handlers,
                std::size_t maxMessageBytes = kMaxMessageBytes);
  ~PipeTransport() override;

  void send(const std::string& message) override;
  int processId() const override { return process_->pid(); }

  // A factory that starts a new engine with `profile` for every transport it makes.
  static TransportFactory factory(std::filesystem::path profile, bool offTheRecord = false);

 private:
  void readLoop();

  std::unique_ptr<EngineProcess> process_;
  Handlers handlers_;
  std::size_t maxMessageBytes_;
  int stopFd_ = -1;  // an eventfd that wakes the reader when the transport goes
  std::mutex writeMutex_;
  bool writeFailed_ = false;
  std::thread reader_;
};

}  // namespace platform::devtools
