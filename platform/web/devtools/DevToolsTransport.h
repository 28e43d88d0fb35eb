#pragma once
// The way messages travel to and from the engine. The client gets its transport from a factory,
// so that a test can hand in a scripted transport instead of a real engine.
#include <functional>
#include <memory>
#include <string>

namespace platform::devtools {

class DevToolsTransport {
 public:
  // Called on any thread (a real transport reads on a thread of its own): each message without
  // its NUL terminator, in the order received; onClosed once, after the last message.
  struct Handlers {
    std::function<void(std::string)> onMessage;
    std::function<void()> onClosed;
  };

  virtual ~DevToolsTransport() = default;
  // Sends one message (the NUL terminator is the transport's business). Sending on a closed
  // transport does nothing; the closing is reported through onClosed.
  virtual void send(const std::string& message) = 0;
  // The engine's process id, or 0 when there is no process of its own.
  virtual int processId() const { return 0; }
};

using TransportFactory = std::function<std::unique_ptr<DevToolsTransport>(DevToolsTransport::Handlers)>;

}  // namespace platform::devtools
