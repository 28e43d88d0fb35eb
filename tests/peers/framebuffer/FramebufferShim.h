#pragma once
// The framebuffer engine's rendering server for tests and the loopback peer: a small shim in
// front of a real RFB server (the LibVNCServer fixture). For each session it reads the device's
// header, opens an RFB 3.8 connection to the fixture (security None, the readers' pixel format,
// Tight, CopyRect, RichCursor and PointerPos), and frames every byte the fixture sends after
// its server init as channel-1 packets, after 8 bytes of its own that stand for the init
// message. It asks the fixture for the next update each time one is complete. The device's
// pointer and key messages become RFB ones (the pointer's +4/+17 offsets removed); its pings,
// commands and resizes are recorded and go no further. The test sends packets on the other
// channels (audio, commands, video) itself. One session at a time; its own threads.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/peers/ClientStreamDecoder.h"
#include "tests/peers/ServerScript.h"
#include "tests/peers/framebuffer/RfbFixtureClient.h"
#include "tests/peers/framebuffer/RfbFixtureServer.h"

namespace peers {

class FramebufferShim {
 public:
  // Binds `address`:`port` (port 0: any free one); throws when it cannot.
  FramebufferShim(const std::string& address, unsigned short port, RfbFixtureServer& fixture,
                  RfbEncodingOptions options = {.jpegQuality = 6, .compressionLevel = 6});
  ~FramebufferShim();
  FramebufferShim(const FramebufferShim&) = delete;
  FramebufferShim& operator=(const FramebufferShim&) = delete;

  unsigned short port() const { return port_; }

  // Played to each later session once its header is in, on a thread of its own, in real time:
  // its packets on channels 2 to 4 (the framebuffer stream is the fixture's; relay and DNS
  // packets have no place in this engine and are left out), its pauses and its close.
  void setGreeting(ServerScript greeting);

  // Called on the shim's thread with each message the device sends, sessions counted from 0.
  void setMessageObserver(std::function<void(std::size_t session, const ReceivedMessage&)> observer);

  // Sends one packet to the current session; false when there is none.
  bool sendPacket(std::uint8_t channel, std::span<const std::uint8_t> payload);
  bool sendCommand(const std::string& text);
  // Closes the current session's connection from the server's side.
  void closeSession();

  bool hasSession() const;
  std::optional<std::string> header() const;
  std::vector<std::pair<std::string, std::string>> headerLines() const;
  std::vector<ReceivedMessage> messages() const;
  // The device closed the connection.
  bool sessionClosedByDevice() const;
  // Framebuffer updates passed on to the current session.
  int updatesForwarded() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  unsigned short port_ = 0;
};

}  // namespace peers
