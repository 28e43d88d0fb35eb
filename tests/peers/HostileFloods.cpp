#include "tests/peers/HostileFloods.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "tests/peers/ServerScript.h"
#include "tests/session/fixture/VideoFixture.h"
#include "tests/support/OneConnectionPeer.h"
#include "tests/support/WireBytes.h"

namespace peers {

namespace {

using testsupport::be32;

std::string be16(std::uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

// A rectangle in the Tight encoding filled with one colour.
std::string fill(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height) {
  return be16(x) + be16(y) + be16(width) + be16(height) + be32(7) + "\x80" + "rgb";
}

// Two frames of a size far beyond any screen, made once for every case that sends them.
const std::vector<std::uint8_t>& hugeFrames(int width, int height) {
  static std::map<std::pair<int, int>, std::vector<std::uint8_t>> made;
  static std::mutex lock;
  std::lock_guard guard(lock);
  auto& frames = made[{width, height}];
  if (frames.empty()) frames = videofixture::encodeSolidColours({{200, 30, 30}, {30, 30, 200}}, width, height, 25);
  return frames;
}

// A thousand 16x16 frames that declare a thousand frames a second: each picture's access unit
// is a few dozen bytes.
std::vector<std::uint8_t> tinyFrames() {
  std::vector<videofixture::Rgb> colours;
  for (int i = 0; i < 1000; ++i)
    colours.push_back(videofixture::kDistinctColours[i % videofixture::kDistinctColours.size()]);
  return videofixture::encodeSolidColours(colours, 16, 16, 1000);
}

// A loopback port that takes a few connections into its queue and never accepts them: relays to
// it stay connecting or connected without a reader.
class Blackhole {
 public:
  Blackhole() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(socket_, 1);
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Blackhole() { ::close(socket_); }
  int port() const { return port_; }

 private:
  int socket_;
  int port_ = 0;
};

std::string relayTarget(int port) { return "127.0.0.1;" + std::to_string(port); }

std::string remoteTabReports() {
  std::string unit;
  for (int id = 1; id <= 5000; ++id) {
    unit += sessionCommand("gohttp://127.0.0.1:9/page" + std::to_string(id) + ";Page;" + std::to_string(id));
  }
  return unit;
}

}  // namespace

std::string sessionPacket(std::uint8_t channel, const std::string& payload) {
  return interleavedPacket(channel, payload);
}

std::string sessionCommand(const std::string& text) { return sessionPacket(3, text); }

std::string videoPackets(const std::vector<std::uint8_t>& stream) {
  std::string out;
  for (std::size_t at = 0; at < stream.size(); at += 65535) {
    std::size_t length = std::min<std::size_t>(65535, stream.size() - at);
    out += sessionPacket(4, std::string(reinterpret_cast<const char*>(stream.data()) + at, length));
  }
  return out;
}

std::string cookieCommands(int count, int first) {
  std::string out;
  const std::string value(100, 'v');
  for (int i = first; i < first + count; ++i) {
    out += sessionCommand("ckd" + std::to_string(i % 97) + ".test;/;n" + std::to_string(i) + ";" + value +
                          ";false;false;false;4102444800");
  }
  return out;
}

const std::vector<HostileFlood>& hostileFloods() {
  static const std::vector<HostileFlood> floods = {
      {"RelayRequests", "127.0.11.10",
       [] {
         // New relays and the same relay again and again, to a port where nobody listens.
         const std::string target = relayTarget(testsupport::closedLoopbackPort());
         std::string unit;
         for (int i = 0; i < 2000; ++i) unit += sessionCommand("xr" + std::to_string(i % 2 ? i : 1) + ";" + target);
         return FloodServer::Plan{.unit = unit};
       }},
      {"RelayedBytesForTargetsThatNeverRead", "127.0.11.11",
       [] {
         // 300 relays to a port that never accepts, then 60 KB for each in turn, and now and then
         // one of them replaced by a new relay of the same id.
         static Blackhole blackhole;
         std::string opening, unit;
         for (int id = 1; id <= 300; ++id) {
           opening += sessionCommand("xr" + std::to_string(id) + ";" + relayTarget(blackhole.port()));
         }
         const std::string bytes(60000, 'r');
         for (std::uint32_t id = 1; id <= 300; ++id) {
           unit += sessionPacket(6, be32(id) + bytes);
           if (id % 50 == 0) unit += sessionCommand("xr7;" + relayTarget(blackhole.port()));
         }
         return FloodServer::Plan{.opening = opening, .unit = unit};
       }},
      {"DrawingStarts", "127.0.11.12",
       [] {
         // Each drawing start has the device send its cookies and "pk".
         std::string unit;
         for (int i = 0; i < 1000; ++i) unit += sessionPacket(1, "");
         return FloodServer::Plan{.unit = unit, .answer = "pk"};
       }},
      // Page reports for thousands of remote tabs.
      {"RemoteTabs", "127.0.11.13", [] { return FloodServer::Plan{.unit = remoteTabReports()}; }},
      {"ServerMessages", "127.0.11.14",
       [] { return FloodServer::Plan{.unit = sessionCommand("mg" + std::string(60000, 'm'))}; }},
      {"VideoDeclaringAThousandFramesASecond", "127.0.11.15",
       [] {
         // A 1280x720 stream whose frames come 1000 a second.
         auto stream = videofixture::encodeSolidColours(videofixture::kDistinctColours, 1280, 720, 1000);
         return FloodServer::Plan{.unit = videoPackets(stream)};
       }},
      {"OlderEngineVideoOfTwentyFiveFramesASecondAtWireSpeed", "127.0.11.16",
       [] {
         // A valid 1280x720 stream sent as fast as the device takes it.
         auto stream = videofixture::encodeSolidColours(videofixture::kDistinctColours, 1280, 720, 25);
         return FloodServer::Plan{.unit = videoPackets(stream)};
       },
       true},
      {"OlderEngineVideoDeclaringAThousandFramesASecond", "127.0.11.17",
       [] {
         auto stream = videofixture::encodeSolidColours(videofixture::kDistinctColours, 1280, 720, 1000);
         return FloodServer::Plan{.unit = videoPackets(stream)};
       },
       true},
      {"OlderEngineFramebufferUpdates", "127.0.11.18",
       [] {
         // The server init, then updates of a thousand one-colour rectangles each, from a
         // pixel to the whole frame buffer.
         std::string unit;
         for (std::uint16_t side : {1, 64, 1100}) {
           std::string update = std::string(2, '\0') + be16(1000);
           for (int i = 0; i < 1000; ++i) update += fill(i % 1000, i % 700, side, side);
           unit += sessionPacket(1, update);
         }
         return FloodServer::Plan{.opening = sessionPacket(1, std::string(8, '\0')), .unit = unit};
       },
       true},
      {"OlderEngineRemoteTabs", "127.0.11.19", [] { return FloodServer::Plan{.unit = remoteTabReports()}; }, true},
      {"CookieCommands", "127.0.11.40", [] { return FloodServer::Plan{.unit = cookieCommands(2000)}; }},
      {"OlderEngineCookieCommands", "127.0.11.41", [] { return FloodServer::Plan{.unit = cookieCommands(2000)}; },
       true},
      {"PicturesOf8192By8192", "127.0.11.42",
       [] { return FloodServer::Plan{.unit = videoPackets(hugeFrames(8192, 8192))}; }, false,
       "are larger than the screen shows"},
      {"OlderEnginePicturesOf8192By8192", "127.0.11.43",
       [] { return FloodServer::Plan{.unit = videoPackets(hugeFrames(8192, 8192))}; }, true,
       "are larger than the screen shows"},
      {"PicturesOf7680By4320", "127.0.11.44",
       [] { return FloodServer::Plan{.unit = videoPackets(hugeFrames(7680, 4320))}; }, false,
       "are larger than the screen shows"},
      {"OlderEnginePicturesOf7680By4320", "127.0.11.45",
       [] { return FloodServer::Plan{.unit = videoPackets(hugeFrames(7680, 4320))}; }, true,
       "are larger than the screen shows"},
      {"TinyPicturesAtWireSpeed", "127.0.11.46", [] { return FloodServer::Plan{.unit = videoPackets(tinyFrames())}; }},
      {"OlderEngineTinyPicturesAtWireSpeed", "127.0.11.47",
       [] { return FloodServer::Plan{.unit = videoPackets(tinyFrames())}; }, true},
  };
  return floods;
}

}  // namespace peers
