// tandor-peer: runs the product's web service and a rendering server on loopback, for trying
// the program against them. The web service answers "/AppsProfile" with a profile naming the
// rendering server; the rendering server greets each session with a drawing start, "pk", a few
// page commands, a relayed request and a stream of generated video and sound, and prints what
// the device sends. With --framebuffer the rendering server is the framebuffer engine's instead:
// the shim in front of the LibVNCServer fixture, whose moving area moves a few times a second,
// with the same video and sound on their channels. With --video and --sound the rendering server
// streams a recording instead of the generated video and tone.
// Runs until interrupted.
#include <csignal>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "tests/peers/DemoStream.h"
#include "tests/peers/ProductWebService.h"
#include "tests/peers/RecordedStream.h"
#include "tests/peers/RenderingServer.h"
#include "tests/peers/framebuffer/FramebufferShim.h"

namespace {

struct Options {
  std::string address = "127.0.0.1";
  unsigned short servicePort = 8085;
  unsigned short sessionPort = 80;
  double streamSeconds = 30;
  bool framebuffer = false;
  peers::Recording recording;
};

const char* usage =
    "usage: tandor-peer [--address A] [--service-port N] [--session-port N] [--stream-seconds S] [--framebuffer]\n"
    "                   [--video FILE --sound FILE]\n"
    "  --address A        loopback address of both peers (default 127.0.0.1)\n"
    "  --service-port N   port of the product's web service (default 8085)\n"
    "  --session-port N   port of the rendering server (default 80)\n"
    "  --stream-seconds S length of the video and sound streamed to each session (default 30)\n"
    "  --framebuffer      serve the framebuffer engine: an RFB fixture behind a shim\n"
    "  --video FILE       stream this H.264 byte stream (at its frame rate) instead of the generated video\n"
    "  --sound FILE       and this MP3 file instead of the tone (both or neither)\n";

bool parsePort(const std::string& text, unsigned short& port) {
  try {
    std::size_t used = 0;
    int value = std::stoi(text, &used);
    if (used != text.size() || value < 1 || value > 65535) return false;
    port = static_cast<unsigned short>(value);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool parse(const std::vector<std::string>& args, Options& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--framebuffer") {
      options.framebuffer = true;
      continue;
    }
    if (i + 1 == args.size()) return false;
    const std::string& value = args[++i];
    if (arg == "--address") {
      options.address = value;
    } else if (arg == "--service-port") {
      if (!parsePort(value, options.servicePort)) return false;
    } else if (arg == "--session-port") {
      if (!parsePort(value, options.sessionPort)) return false;
    } else if (arg == "--video") {
      options.recording.video = value;
    } else if (arg == "--sound") {
      options.recording.sound = value;
    } else if (arg == "--stream-seconds") {
      try {
        options.streamSeconds = std::stod(value);
      } catch (const std::exception&) {
        return false;
      }
      if (!(options.streamSeconds > 0 && options.streamSeconds <= 3600)) return false;
    } else {
      return false;
    }
  }
  return options.recording.video.empty() == options.recording.sound.empty();
}

void printMessage(std::size_t session, const peers::ReceivedMessage& message) {
  std::cout << "session " << session << ": " << peers::describe(message) << std::endl;
}

// What each session gets after its opening: the recording when one is given, else the demo stream.
peers::ServerScript streamed(const Options& options, std::optional<std::pair<std::string, int>> relayTarget) {
  if (options.recording.video.empty())
    return peers::demoStream({.seconds = options.streamSeconds, .relayTarget = relayTarget});
  std::string error;
  auto recorded = peers::recordedStream(options.recording, error);
  if (!recorded) throw std::runtime_error(error);
  return *recorded;
}

void serveSessions(const Options& options, peers::ProductWebService& service, const sigset_t& signals) {
  peers::RenderingServer renderer(options.address, options.sessionPort);
  renderer.setMessageObserver(printMessage);
  // Each session also relays one request to the web service, to show the relay at work.
  renderer.setGreeting(streamed(options, std::pair{options.address, int(options.servicePort)}));
  std::cout << "web service on " << service.hostAndPort() << ", rendering server on " << renderer.address() << ":"
            << renderer.port() << std::endl;
  int received = 0;
  sigwait(&signals, &received);
}

void serveFramebuffer(const Options& options, peers::ProductWebService& service, const sigset_t& signals) {
  peers::RfbFixtureServer fixture(640, 480);
  peers::FramebufferShim shim(options.address, options.sessionPort, fixture);
  shim.setMessageObserver(printMessage);
  shim.setGreeting(streamed(options, std::nullopt));
  std::cout << "web service on " << service.hostAndPort() << ", framebuffer rendering server on " << options.address
            << ":" << shim.port() << std::endl;
  // The moving area goes back and forth until a signal comes.
  const timespec step{0, 250'000'000};
  for (int tick = 0;; ++tick) {
    if (sigtimedwait(&signals, nullptr, &step) > 0) return;
    fixture.moveArea(tick % 20 < 10 ? 8 : -8, 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(std::vector<std::string>(argv + 1, argv + argc), options)) {
    std::cerr << usage;
    return 2;
  }

  // Signals are taken synchronously below, so every thread started from here must block them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    peers::ProductWebService service(options.address, options.servicePort);
    platform::Dictionary profile{{"h", options.address}, {"appid", "tandor"}, {"u", "demo"}, {"r", "0"}, {"t", "0"},
                                 {"s", "demo"},          {"nl", "0"}};
    service.setProfileReply(platform::Value(profile).toJSON());
    if (options.framebuffer) {
      serveFramebuffer(options, service, signals);
    } else {
      serveSessions(options, service, signals);
    }
  } catch (const std::exception& error) {
    std::cerr << "tandor-peer: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
