#include "platform/ui/KeyPressReader.h"

// Kept apart: the X11 headers define macros (None, Status, Bool) that other code's names would
// collide with.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// Presses the main thread has not taken: SDL skips some (those an input method filters). The
// oldest go beyond this many.
constexpr std::size_t kKeptPresses = 64;

struct Press {
  unsigned long time;
  unsigned keycode;
  ReadKeyPress read;
};

// The characters of `keysym` as UTF-8; empty when it stands for none or for a control character
// (Return, Tab, Escape, Delete), which go by the key's name.
std::string charactersOf(KeySym keysym) {
  std::array<char, 8> utf8{};
  int written = xkb_keysym_to_utf8(static_cast<xkb_keysym_t>(keysym), utf8.data(), utf8.size());
  if (written <= 1) return {};
  auto first = static_cast<unsigned char>(utf8[0]);
  if (first < 0x20 || first == 0x7F) return {};
  return std::string(utf8.data(), static_cast<std::size_t>(written - 1));
}

}  // namespace

struct KeyPressReader::State {
  Display* display = nullptr;
  Window window = 0;
  int stopSignal = -1;
  // By key code: the key had no symbol when the reader started.
  std::array<bool, 256> spare{};
  // By key code: the symbols of the spare keys as last fetched, unshifted and shifted.
  std::array<std::array<KeySym, 2>, 256> spareSymbols{};
  int lowestKey = 0, highestKey = 0;
  unsigned changedMaps = 0;  // by request (MappingKeyboard...), since the last refresh
  // How many of the events next in the queue came before the last fetch of the spare keys'
  // symbols: a change of the map among them is in what was fetched.
  int eventsBeforeFetch = 0;
  std::atomic<bool> reading{true};
  std::mutex mutex;
  std::deque<Press> presses;     // guarded by mutex
  unsigned long newestTime = 0;  // of the last press read; guarded by mutex
  std::thread thread;

  ~State() {
    if (thread.joinable()) {
      std::uint64_t one = 1;
      [[maybe_unused]] ssize_t written = ::write(stopSignal, &one, sizeof one);
      thread.join();
    }
    if (stopSignal >= 0) ::close(stopSignal);
    if (display) XCloseDisplay(display);
  }

  void noteSpareKeys() {
    XDisplayKeycodes(display, &lowestKey, &highestKey);
    const int lowest = lowestKey, highest = highestKey;
    int perKey = 0;
    KeySym* symbols = XGetKeyboardMapping(display, static_cast<KeyCode>(lowest), highest - lowest + 1, &perKey);
    if (!symbols) return;
    for (int code = lowest; code <= highest && code < static_cast<int>(spare.size()); ++code) {
      bool none = true;
      for (int i = 0; i < perKey; ++i) none = none && symbols[(code - lowest) * perKey + i] == NoSymbol;
      spare[static_cast<std::size_t>(code)] = none;
    }
    XFree(symbols);
    // The keyboard's description is loaded now rather than at the first press.
    XkbKeycodeToKeysym(display, static_cast<KeyCode>(lowest), 0, 0);
  }

  std::string textOf(XKeyEvent& key) {
    unsigned consumed = 0;
    KeySym keysym = NoSymbol;
    if (!XkbLookupKeySym(display, static_cast<KeyCode>(key.keycode), key.state, &consumed, &keysym) ||
        keysym == NoSymbol) {
      return {};
    }
    // A key held with Control is a command, not typing; SDL's reading of it stands.
    if (key.state & ControlMask & ~consumed) return {};
    if (key.state & LockMask & ~consumed) {
      KeySym lower = keysym, upper = keysym;
      XConvertCase(keysym, &lower, &upper);
      keysym = upper;
    }
    return charactersOf(keysym);
  }

  // Brings this connection's copy of the keyboard map up to date where it changed since the
  // last refresh (a layout switched).
  void refreshMap() {
    for (int request : {MappingModifier, MappingKeyboard}) {
      if (!(changedMaps & (1 << request))) continue;
      XMappingEvent changed{};
      changed.type = MappingNotify;
      changed.display = display;
      changed.request = request;
      changed.first_keycode = lowestKey;
      changed.count = highestKey - lowestKey + 1;
      XRefreshKeyboardMapping(&changed);
    }
    changedMaps = 0;
  }

  // Whether a later change of the map waits among the events already received: the map as it
  // is now is past the change at hand, and fetching it can wait for the last one.
  bool laterMapChangeWaits() {
    bool found = false;
    XEvent ignored;
    XCheckIfEvent(
        display, &ignored,
        [](Display*, XEvent* event, XPointer found) {
          if (event->type == MappingNotify) *reinterpret_cast<bool*>(found) = true;
          return False;
        },
        reinterpret_cast<XPointer>(&found));
    return found;
  }

  // Fetches the spare keys' symbols in `first`..`last` from the server, past Xlib's copy of the
  // map, which Xlib may refetch at a lookup once it has received a later change.
  void fetchSpareSymbols(int first, int last) {
    first = std::max(first, lowestKey);
    last = std::min({last, highestKey, static_cast<int>(spare.size()) - 1});
    if (first > last) return;
    int perKey = 0;
    KeySym* symbols = XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &perKey);
    eventsBeforeFetch = XEventsQueued(display, QueuedAlready);
    if (!symbols) return;
    for (int code = first; code <= last; ++code) {
      if (!spare[static_cast<std::size_t>(code)]) continue;
      for (int level = 0; level < 2; ++level) {
        spareSymbols[static_cast<std::size_t>(code)][static_cast<std::size_t>(level)] =
            level < perKey ? symbols[(code - first) * perKey + level] : NoSymbol;
      }
    }
    XFree(symbols);
  }

  std::string spareTextOf(const XKeyEvent& key) const {
    if (key.state & ControlMask) return {};
    const std::array<KeySym, 2>& symbols = spareSymbols[key.keycode];
    KeySym keysym = (key.state & ShiftMask) && symbols[1] != NoSymbol ? symbols[1] : symbols[0];
    return keysym == NoSymbol ? std::string() : charactersOf(keysym);
  }

  void handle(XEvent& event) {
    bool fetchedSince = eventsBeforeFetch == 0;
    if (!fetchedSince) --eventsBeforeFetch;
    if (event.type == MappingNotify) {
      changedMaps |= 1 << event.xmapping.request;
      // A tool that bound a spare key for one character unbinds it right after pressing it: its
      // symbol is fetched as soon as it changed, unless the map has changed again already, or
      // was fetched since.
      if (event.xmapping.request == MappingKeyboard && fetchedSince && !laterMapChangeWaits()) {
        fetchSpareSymbols(event.xmapping.first_keycode, event.xmapping.first_keycode + event.xmapping.count - 1);
      }
      return;
    }
    if (event.type != KeyPress) return;
    bool spareKey = event.xkey.keycode < spare.size() && spare[event.xkey.keycode];
    std::string text;
    if (spareKey) {
      text = spareTextOf(event.xkey);
    } else {
      if (changedMaps) refreshMap();
      text = textOf(event.xkey);
    }
    Press press{event.xkey.time, event.xkey.keycode, {std::move(text), spareKey}};
    std::lock_guard lock(mutex);
    newestTime = event.xkey.time;
    presses.push_back(std::move(press));
    if (presses.size() > kKeptPresses) presses.pop_front();
  }

  void run() {
    readUntilStopped();
    reading = false;
  }

  void readUntilStopped() {
    while (true) {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        handle(event);
      }
      std::array<pollfd, 2> waits{{{ConnectionNumber(display), POLLIN, 0}, {stopSignal, POLLIN, 0}}};
      if (::poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR) return;
      if (waits[1].revents) return;
      if (waits[0].revents & (POLLERR | POLLHUP)) return;
    }
  }
};

std::unique_ptr<KeyPressReader> KeyPressReader::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return nullptr;
  auto state = std::make_unique<State>();
  state->display = XOpenDisplay(DisplayString(info.info.x11.display));
  if (!state->display) return nullptr;
  state->window = info.info.x11.window;
  state->stopSignal = ::eventfd(0, EFD_CLOEXEC);
  if (state->stopSignal < 0) return nullptr;
  state->noteSpareKeys();
  // Any number of clients may take a window's key presses; a map change is told to every client.
  XSelectInput(state->display, state->window, KeyPressMask);
  XSync(state->display, False);
  state->thread = std::thread([raw = state.get()] { raw->run(); });
  return std::unique_ptr<KeyPressReader>(new KeyPressReader(std::move(state)));
}

KeyPressReader::KeyPressReader(std::unique_ptr<State> state) : state_(std::move(state)) {}

KeyPressReader::~KeyPressReader() = default;

std::optional<KeyPressId> KeyPressReader::pressOf(const SDL_SysWMmsg& message) {
  if (message.subsystem != SDL_SYSWM_X11 || message.msg.x11.event.type != KeyPress) return std::nullopt;
  const XKeyEvent& key = message.msg.x11.event.xkey;
  return KeyPressId{key.time, key.keycode};
}

std::optional<ReadKeyPress> KeyPressReader::take(KeyPressId press, bool& later) {
  std::lock_guard lock(state_->mutex);
  std::deque<Press>& presses = state_->presses;
  for (auto at = presses.begin(); at != presses.end(); ++at) {
    if (at->time != press.time || at->keycode != press.keycode) continue;
    ReadKeyPress read = std::move(at->read);
    // Presses before it were SDL's to report earlier: it filtered them, or reported them before
    // the reader had read them.
    presses.erase(presses.begin(), at + 1);
    later = false;
    return read;
  }
  // An input method's own press (key code 0) never comes from the server; X times wrap around.
  later = state_->reading && press.keycode != 0 && static_cast<std::int32_t>(press.time - state_->newestTime) >= 0;
  return std::nullopt;
}

}  // namespace platform
