#pragma once
// A scripted rendering server on a loopback address and port: accepts session connections,
// decodes and records each one's header and client messages, and sends what the test scripts.
// Scripts play on the latest session once its header has arrived, in order; a script given
// before any session waits for the next one. Network-test connections get no scripts: they
// are answered by the test echo. Runs on its own thread; every accessor is safe
// from the test's thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/peers/ClientStreamDecoder.h"
#include "tests/peers/ServerScript.h"

namespace peers {

// How the server answers a network-test connection (request line "GET /qmtest"): every byte
// after its header echoed, nothing echoed, or echoed with one byte changed.
enum class TestEcho { Exact, Silent, OneByteWrong };

struct SessionRecord {
  std::optional<std::string> header;
  std::vector<std::pair<std::string, std::string>> headerLines;
  std::vector<ReceivedMessage> messages;
  std::string decodeError;    // what the device sent that no layout explains
  bool closedByPeer = false;  // the device closed or reset the connection
};

class RenderingServer {
 public:
  // Binds `address`:`port` (port 0: any free one); throws when the address cannot be bound.
  RenderingServer(const std::string& address, unsigned short port);
  ~RenderingServer();
  RenderingServer(const RenderingServer&) = delete;
  RenderingServer& operator=(const RenderingServer&) = delete;

  const std::string& address() const { return address_; }
  unsigned short port() const { return port_; }

  // Played at the start of every later session, before any other script.
  void setGreeting(ServerScript greeting);
  void play(ServerScript script);
  // The answer to later network-test connections; Exact unless told.
  void setTestEcho(TestEcho echo);
  // Called on the server's thread for each decoded message (for logs).
  void setMessageObserver(std::function<void(std::size_t session, const ReceivedMessage&)> observer);

  std::vector<SessionRecord> sessions() const;
  // True when every script step given so far has been carried out.
  bool scriptsDone() const;

 private:
  struct Impl;
  struct Connection;
  std::shared_ptr<Impl> impl_;
  std::string address_;
  unsigned short port_ = 0;
};

}  // namespace peers
