/*
 * Runs a LibVNCServer screen over a painted frame buffer on one thread. The constructor paints the
 * picture and the cursor before that thread starts; later work on the screen or the pixels is
 * posted through perform, and run takes it up between rounds of rfbProcessEvents. mutex_ guards
 * the work queue, its counters, the stop flag and the recorded input, but not the pixels, which
 * rely on staying with that thread. Clients enter through connectClient, and their pointer and key
 * messages are kept for the tests to read.
 */
#include "tests/peers/framebuffer/RfbFixtureServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <rfb/rfb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace peers {

namespace {

// 5 x 7 glyphs of the text drawn into the picture.
struct Glyph {
  char letter;
  const char* rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
};
// Each letter must have an entry in kGlyphs: glyphFor answers null for others, and paint
// dereferences its answer.
constexpr const char* kText = "TANDOR";
constexpr int kTextScale = 2;

const Glyph* glyphFor(char c) {
  for (const Glyph& g : kGlyphs) {
    if (g.letter == c) return &g;
  }
  return nullptr;
}

// A small deterministic noise source.
std::uint32_t noise(std::uint32_t x, std::uint32_t y) {
  std::uint32_t h = x * 374761393u + y * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

}  // namespace

// The library takes C function pointers, so these are static and find the server object through
// screenData. They run inside rfbProcessEvents and lock mutex_, which therefore must not be held
// around that call.
struct RfbFixtureCallbacks {
  static void pointer(int buttonMask, int x, int y, rfbClientPtr client) {
    auto* self = static_cast<RfbFixtureServer*>(client->screen->screenData);
    std::lock_guard lock(self->mutex_);
    self->pointerEvents_.push_back({buttonMask, x, y});
  }
  static void key(rfbBool down, rfbKeySym keysym, rfbClientPtr client) {
    auto* self = static_cast<RfbFixtureServer*>(client->screen->screenData);
    std::lock_guard lock(self->mutex_);
    self->keyEvents_.push_back({down != 0, keysym});
  }
};

RfbFixtureServer::RfbFixtureServer(int width, int height)
    : width_(width), height_(height), frameBuffer_(static_cast<std::size_t>(width) * height * 4, 0) {
  rfbLogEnable(0);
  int argc = 0;
  screen_ = rfbGetScreen(&argc, nullptr, width, height, 8, 3, 4);
  if (!screen_) throw std::runtime_error("RfbFixtureServer: no screen");
  // The library keeps this raw pointer, so frameBuffer_ must not be resized while the screen
  // lives.
  screen_->frameBuffer = reinterpret_cast<char*>(frameBuffer_.data());
  screen_->desktopName = "fixture";
  screen_->autoPort = FALSE;
  // With autoPort off, port 0 keeps the library from opening a listening socket.
  screen_->port = 0;
  screen_->ipv6port = 0;
  screen_->alwaysShared = TRUE;
  screen_->deferUpdateTime = 0;
  screen_->screenData = this;
  screen_->ptrAddEvent = &RfbFixtureCallbacks::pointer;
  screen_->kbdAddEvent = &RfbFixtureCallbacks::key;
  // Set before paint, which draws the area here. At 640 x 480 this is (160, 160), on plain
  // background; the gradient starts at x 320 and the photograph at y 240. moveArea leaves
  // background grey behind it, so the area should keep to such ground.
  areaX_ = width / 4;
  areaY_ = height / 3;
  paint();
  installCursor();
  rfbInitServer(screen_);
  // Started last, since the thread uses all that is set above. Until now perform would have waited
  // for ever, so the painting was done directly.
  thread_ = std::thread([this] { run(); });
}

RfbFixtureServer::~RfbFixtureServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Joined before the teardown so that the loop cannot touch a freed screen. Once stopping_ is
  // set, run returns without taking queued work, so no perform may still be waiting.
  thread_.join();
  rfbShutdownServer(screen_, TRUE);
  rfbScreenCleanup(screen_);
}

void RfbFixtureServer::run() {
  for (;;) {
    std::deque<std::function<void()>> work;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      work.swap(work_);
    }
    for (auto& w : work) w();
    if (!work.empty()) {
      std::lock_guard lock(mutex_);
      // The batch is counted as a whole: with 5 done and 3 taken, tickets 6, 7 and 8 are released
      // together.
      worksDone_ += work.size();
      done_.notify_all();
    }
    // The time-out is in microseconds, so with idle sockets posted work waits about 2 ms at most.
    rfbProcessEvents(screen_, 2000);
  }
}

// One lock covers both the queue and the ticket, so their orders agree. Because it waits, `work`
// may refer to the caller's locals; called on the server's own thread, it would wait for itself.
void RfbFixtureServer::perform(std::function<void()> work) {
  std::unique_lock lock(mutex_);
  work_.push_back(std::move(work));
  const std::uint64_t ticket = ++worksPosted_;
  done_.wait(lock, [&] { return worksDone_ >= ticket; });
}

int RfbFixtureServer::connectClient() {
  // A connected loopback pair, made through a listener that lives only for this call.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The zeroed address asks for port 0, any free one; getsockname writes the chosen port back for
  // the connect below.
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) ::close(listener);
    throw std::runtime_error("RfbFixtureServer: no loopback listener");
  }
  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  // This completes before accept is called, because the listener's backlog takes the connection;
  // one thread can so make both ends.
  if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(listener);
    if (client >= 0) ::close(client);
    throw std::runtime_error("RfbFixtureServer: cannot connect");
  }
  int server = ::accept(listener, nullptr, nullptr);
  ::close(listener);
  if (server < 0) {
    ::close(client);
    throw std::runtime_error("RfbFixtureServer: cannot accept");
  }
  perform([this, server] { rfbNewClient(screen_, server); });
  return client;
}

void RfbFixtureServer::setPixel(int x, int y, int red, int green, int blue) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* p = frameBuffer_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
  p[0] = static_cast<std::uint8_t>(red);
  p[1] = static_cast<std::uint8_t>(green);
  p[2] = static_cast<std::uint8_t>(blue);
  p[3] = 0;
}

void RfbFixtureServer::paint() {
  const int w = width_, h = height_;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) setPixel(x, y, 200, 200, 200);
  }
  // Solid areas.
  const int blockW = w / 8, blockH = h / 6;
  const int colours[4][3] = {{220, 40, 40}, {40, 200, 60}, {30, 60, 230}, {240, 220, 30}};
  for (int b = 0; b < 4; ++b) {
    for (int y = 0; y < blockH; ++y) {
      for (int x = 0; x < blockW; ++x) setPixel(4 + b * blockW + x, 4 + y, colours[b][0], colours[b][1], colours[b][2]);
    }
  }
  // A gradient.
  for (int y = 0; y < h / 3; ++y) {
    // Drawn over the blocks: at width 640 the fourth block covers x 244 to 323 and loses its last
    // 4 columns. Red runs from 0 at x 320 to 254 at x 639.
    for (int x = w / 2; x < w; ++x) setPixel(x, y, (x - w / 2) * 255 / (w / 2), y * 255 / (h / 3), 128);
  }
  // A photograph-like area: smooth shapes with a little grain.
  for (int y = h / 2; y < h; ++y) {
    for (int x = 0; x < w / 2; ++x) {
      double s = std::sin(x / 9.0) * std::cos(y / 13.0);
      int grain = static_cast<int>(noise(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) % 9) - 4;
      setPixel(x, y, std::clamp(static_cast<int>(128 + 90 * s) + grain, 0, 255),
               std::clamp(static_cast<int>(100 + 60 * std::cos(x / 17.0)) + grain, 0, 255),
               std::clamp(static_cast<int>(90 + 80 * std::sin((x + y) / 23.0)) + grain, 0, 255));
    }
  }
  // Text, black on white.
  const int textX = w / 2 + 4, textY = h / 2 + 4;
  // A letter takes 6 columns, 5 of glyph and 1 of gap: 6 letters at scale 2 make 72, and margins
  // of 2 bring it to 76 by 18.
  const int textW = static_cast<int>(std::strlen(kText)) * 6 * kTextScale + 4, textH = 7 * kTextScale + 4;
  for (int y = 0; y < textH; ++y) {
    for (int x = 0; x < textW; ++x) setPixel(textX + x, textY + y, 255, 255, 255);
  }
  for (int i = 0; kText[i]; ++i) {
    const Glyph* g = glyphFor(kText[i]);
    for (int row = 0; row < 7; ++row) {
      for (int col = 0; col < 5; ++col) {
        if (g->rows[row][col] != '#') continue;
        for (int sy = 0; sy < kTextScale; ++sy) {
          for (int sx = 0; sx < kTextScale; ++sx) {
            setPixel(textX + 2 + (i * 6 + col) * kTextScale + sx, textY + 2 + row * kTextScale + sy, 0, 0, 0);
          }
        }
      }
    }
  }
  paintArea(0);
}

void RfbFixtureServer::paintArea(int seed) {
  for (int y = 0; y < kAreaSize; ++y) {
    for (int x = 0; x < kAreaSize; ++x) {
      // A checkerboard of 4-pixel cells, whose colours an odd seed swaps. The blue of lit cells is
      // 10 + (seed * 10) % 200: seed 3 gives 40, and seed 20 draws the same as seed 0.
      bool on = ((x / 4 + y / 4 + seed) % 2) == 0;
      setPixel(areaX_ + x, areaY_ + y, on ? 250 : 20, on ? 120 : 20, on ? 10 + seed * 10 % 200 : 90);
    }
  }
}

void RfbFixtureServer::installCursor() {
  constexpr int kCursorSize = 16;
  std::string shape(kCursorSize * kCursorSize, ' ');
  std::string mask(kCursorSize * kCursorSize, ' ');
  for (int y = 0; y < kCursorSize; ++y) {
    for (int x = 0; x <= y && x < 10; ++x) {
      mask[static_cast<std::size_t>(y * kCursorSize + x)] = 'x';
      shape[static_cast<std::size_t>(y * kCursorSize + x)] = (x == 0 || x == y) ? 'x' : ' ';
    }
  }
  rfbCursorPtr cursor = rfbMakeXCursor(kCursorSize, kCursorSize, shape.data(), mask.data());
  // cleanupRichSource makes the library release this with free, so it has to come from malloc or
  // calloc.
  cursor->richSource = static_cast<unsigned char*>(std::calloc(kCursorSize * kCursorSize, 4));
  for (int i = 0; i < kCursorSize * kCursorSize; ++i) {
    unsigned char* p = cursor->richSource + i * 4;
    // Red grows along a row and blue falls from row to row: i = 37 is column 5 of row 2, giving 80
    // and 223.
    p[0] = static_cast<unsigned char>(i % kCursorSize * 16);
    p[1] = 40;
    p[2] = static_cast<unsigned char>(255 - i / kCursorSize * 16);
  }
  cursor->cleanupRichSource = TRUE;
  cursor->xhot = 0;
  cursor->yhot = 0;
  rfbSetCursor(screen_, cursor);
}

void RfbFixtureServer::moveArea(int dx, int dy) {
  perform([this, dx, dy] {
    const int oldX = areaX_, oldY = areaY_;
    areaX_ += dx;
    areaY_ += dy;
    // The rectangle is the destination, and the source lies (dx, dy) before it, so the copy must
    // come before the old place is repainted. The area has to stay inside the picture.
    rfbDoCopyRect(screen_, areaX_, areaY_, areaX_ + kAreaSize, areaY_ + kAreaSize, dx, dy);
    // The part of the old place that the area no longer covers goes back to the background.
    for (int y = oldY; y < oldY + kAreaSize; ++y) {
      for (int x = oldX; x < oldX + kAreaSize; ++x) {
        bool covered = x >= areaX_ && x < areaX_ + kAreaSize && y >= areaY_ && y < areaY_ + kAreaSize;
        if (!covered) setPixel(x, y, 200, 200, 200);
      }
    }
    // Only the uncovered strips change beyond the copy.
    auto strip = [](int oldStart, int newStart) {
      // With an old start of 160, a new start of 168 uncovers 160 to 168, and 152 uncovers 176 to
      // 184; a move past 24 uncovers the whole old span.
      return newStart > oldStart ? std::pair{oldStart, std::min(newStart, oldStart + kAreaSize)}
                                 : std::pair{std::max(oldStart, newStart + kAreaSize), oldStart + kAreaSize};
    };
    if (dy != 0) {
      auto [top, bottom] = strip(oldY, areaY_);
      // Marking the copied pixels too would have them sent as ordinary rectangles instead of
      // CopyRect.
      if (bottom > top) rfbMarkRectAsModified(screen_, oldX, top, oldX + kAreaSize, bottom);
    }
    if (dx != 0) {
      auto [left, right] = strip(oldX, areaX_);
      if (right > left) rfbMarkRectAsModified(screen_, left, oldY, right, oldY + kAreaSize);
    }
  });
}

void RfbFixtureServer::repaintArea(int seed) {
  perform([this, seed] {
    paintArea(seed);
    rfbMarkRectAsModified(screen_, areaX_, areaY_, areaX_ + kAreaSize, areaY_ + kAreaSize);
  });
}

std::vector<std::uint8_t> RfbFixtureServer::snapshotRGB() {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width_) * height_ * 3);
  perform([&] {
    for (std::size_t i = 0; i < static_cast<std::size_t>(width_) * height_; ++i) {
      std::memcpy(rgb.data() + i * 3, frameBuffer_.data() + i * 4, 3);
    }
  });
  return rgb;
}

std::vector<RfbPointerEvent> RfbFixtureServer::pointerEvents() const {
  // Input is recorded when the server's thread reads it, so an event just sent may not be in the
  // copy yet.
  std::lock_guard lock(mutex_);
  return pointerEvents_;
}

std::vector<RfbKeyEvent> RfbFixtureServer::keyEvents() const {
  std::lock_guard lock(mutex_);
  return keyEvents_;
}

}  // namespace peers
