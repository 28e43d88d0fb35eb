#pragma once
// A real RFB server for the framebuffer engine's tests, made with LibVNCServer: its frame
// buffer holds known content (solid areas, a gradient, a photograph-like area, text, a moving
// area) and a rich cursor. It listens on no port: each client gets one end of a connected
// socket pair. Its event loop runs on its own thread; changes to the picture run there too,
// between event rounds, so an update never sees half a change.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct _rfbScreenInfo;

namespace peers {

struct RfbFixtureCallbacks;

struct RfbPointerEvent {
  int buttonMask = 0;
  int x = 0;
  int y = 0;
  bool operator==(const RfbPointerEvent&) const = default;
};

struct RfbKeyEvent {
  bool down = false;
  std::uint32_t keysym = 0;
  bool operator==(const RfbKeyEvent&) const = default;
};

class RfbFixtureServer {
 public:
  RfbFixtureServer(int width, int height);
  ~RfbFixtureServer();
  RfbFixtureServer(const RfbFixtureServer&) = delete;
  RfbFixtureServer& operator=(const RfbFixtureServer&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }

  // A new client: answers the client's end of a connected socket pair (the caller closes it).
  int connectClient();
  // Moves the moving area by (dx, dy): a copy within the frame buffer (sent as CopyRect to
  // clients that take it), then the uncovered strip is painted again.
  void moveArea(int dx, int dy);
  // Paints a new pattern into the moving area's place (sent as ordinary rectangles).
  void repaintArea(int seed);
  // The picture as rows of red, green, blue bytes.
  std::vector<std::uint8_t> snapshotRGB();

  std::vector<RfbPointerEvent> pointerEvents() const;
  std::vector<RfbKeyEvent> keyEvents() const;

 private:
  void run();
  // Runs `work` on the server's thread and waits for it.
  void perform(std::function<void()> work);
  void paint();
  void paintArea(int seed);
  void setPixel(int x, int y, int red, int green, int blue);
  void installCursor();
  friend struct RfbFixtureCallbacks;

  int width_;
  int height_;
  std::vector<std::uint8_t> frameBuffer_;
  _rfbScreenInfo* screen_ = nullptr;
  int areaX_ = 0, areaY_ = 0;
  static constexpr int kAreaSize = 24;

  mutable std::mutex mutex_;
  std::condition_variable done_;
  std::deque<std::function<void()>> work_;
  std::uint64_t worksDone_ = 0;
  std::uint64_t worksPosted_ = 0;
  std::vector<int> clientSockets_;
  std::vector<RfbPointerEvent> pointerEvents_;
  std::vector<RfbKeyEvent> keyEvents_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace peers
