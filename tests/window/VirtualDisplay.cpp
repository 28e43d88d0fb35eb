#include "tests/window/VirtualDisplay.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace windowtests {
namespace {

constexpr const char* kServer = "/usr/bin/Xvfb";
constexpr double kServerStartSeconds = 30;

bool displayNumberFree(int number) {
  std::string n = std::to_string(number);
  return !std::filesystem::exists("/tmp/.X11-unix/X" + n) && !std::filesystem::exists("/tmp/.X" + n + "-lock");
}

// Whether the display's lock file names `server`: the X server that wins a number writes its
// process id there before it takes connections, so a display that answers is ours only then.
bool displayHeldBy(int number, pid_t server) {
  std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
  long pid = 0;
  return lock >> pid && pid == server;
}

// The first window below `parent` titled `title` that is shown, or 0.
Window findWindow(Display* display, Window parent, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(display, parent, &name) && name) {
    bool same = title == name;
    XFree(name);
    XWindowAttributes attributes{};
    if (same && XGetWindowAttributes(display, parent, &attributes) && attributes.map_state == IsViewable) return parent;
  }
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) found = findWindow(display, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

// Windows come and go while they are looked at (a program makes short-lived ones): a request
// about one that is gone fails, and is answered as nothing found instead of ending the test.
int ignoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

VirtualDisplay::VirtualDisplay() {
  // Numbers spread by process, so that test programs running side by side rarely meet; a
  // number taken in the meantime makes the server fail, and the next one is tried.
  XSetErrorHandler(ignoreError);
  int first = 200 + static_cast<int>(::getpid() % 500);
  for (int attempt = 0; attempt < 40 && !display_; ++attempt) {
    int number = first + attempt;
    if (!displayNumberFree(number)) continue;
    std::string name = ":" + std::to_string(number);
    server_ = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{kServer, name, "-screen", "0", "2560x1440x24", "-nolisten", "tcp", "-noreset"},
        std::map<std::string, std::string>{}, folder_.path() / ("server" + std::to_string(number) + ".log"));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kServerStartSeconds);
    while (server_->running() && std::chrono::steady_clock::now() < deadline) {
      if ((display_ = XOpenDisplay(name.c_str()))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A server of another test that took the number first answers too; ours then ends.
    if (display_ && !displayHeldBy(number, server_->pid())) {
      XCloseDisplay(display_);
      display_ = nullptr;
    }
    if (display_) {
      name_ = name;
    } else {
      server_.reset();
    }
  }
  if (!display_) error_ = "no virtual display could be started with " + std::string(kServer);
}

VirtualDisplay::~VirtualDisplay() {
  resume();
  if (display_) XCloseDisplay(display_);
  server_.reset();
}

void VirtualDisplay::sync() { XSync(display_, False); }

bool VirtualDisplay::waitForWindow(const std::string& title, double seconds) {
  if (!display_) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Window found = findWindow(display_, DefaultRootWindow(display_), title)) {
      title_ = title;
      window_ = found;
      XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
      sync();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

void VirtualDisplay::moveTo(int x, int y) {
  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display_, -1, rootX, rootY, CurrentTime);
}

void VirtualDisplay::pressButton(unsigned button) {
  XTestFakeButtonEvent(display_, button, True, CurrentTime);
  XTestFakeButtonEvent(display_, button, False, CurrentTime);
}

void VirtualDisplay::movePointer(int x, int y) {
  moveTo(x, y);
  sync();
}

void VirtualDisplay::click(int x, int y, int clicks) {
  moveTo(x, y);
  for (int i = 0; i < clicks; ++i) pressButton(1);
  sync();
}

void VirtualDisplay::rightClick(int x, int y) {
  moveTo(x, y);
  pressButton(3);
  sync();
}

void VirtualDisplay::wheel(int x, int y, int notches) {
  moveTo(x, y);
  // X reports the wheel as buttons 4 (away from the user) and 5 (towards).
  for (int i = 0; i < std::abs(notches); ++i) pressButton(notches > 0 ? 4 : 5);
  sync();
}

void VirtualDisplay::resize(int width, int height) {
  // At the display's top left corner, so that the whole window stays on the display.
  XMoveResizeWindow(display_, window_, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  sync();
}

void VirtualDisplay::type(const std::string& text) {
  KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
  for (char c : text) {
    // Printable ASCII characters are their own key symbols.
    auto symbol = static_cast<KeySym>(static_cast<unsigned char>(c));
    KeyCode code = XKeysymToKeycode(display_, symbol);
    if (!code) continue;
    bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != symbol;
    if (shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
  }
  sync();
}

bool VirtualDisplay::typeOutsideTheMap(const std::string& text) {
  testsupport::ChildProcess typer({"/usr/bin/xdotool", "type", "--", text}, {{"DISPLAY", name_}},
                                  folder_.path() / "xdotool.txt");
  // The tool gives the spare keys back unbound: this connection's copy of the map stays true.
  return typer.waitForExit(120) == 0;
}

void VirtualDisplay::key(const std::string& name, bool control) {
  KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name.c_str()));
  KeyCode ctrl = XKeysymToKeycode(display_, XK_Control_L);
  if (control) XTestFakeKeyEvent(display_, ctrl, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  if (control) XTestFakeKeyEvent(display_, ctrl, False, CurrentTime);
  sync();
}

bool VirtualDisplay::setKeyboardLayout(const std::string& layout) {
  testsupport::ChildProcess setter({"/usr/bin/setxkbmap", "-display", name_, layout}, {},
                                   folder_.path() / "setxkbmap.txt");
  if (setter.waitForExit(30) != 0) return false;
  // This connection's own copy of the key map is the old one until told otherwise.
  XMappingEvent changed{};
  changed.type = MappingNotify;
  changed.display = display_;
  changed.request = MappingKeyboard;
  int lowest = 0, highest = 0;
  XDisplayKeycodes(display_, &lowest, &highest);
  changed.first_keycode = lowest;
  changed.count = highest - lowest + 1;
  XRefreshKeyboardMapping(&changed);
  return true;
}

void VirtualDisplay::pause() {
  if (server_) server_->signal(SIGSTOP);
}

void VirtualDisplay::resume() {
  if (server_) server_->signal(SIGCONT);
}

void VirtualDisplay::closeWindow() {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window_;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window_, False, NoEventMask, &event);
  sync();
}

WindowPicture VirtualDisplay::picture() {
  WindowPicture picture;
  if (!display_ || !window_) return picture;
  // The program may have put a new window in place of the first one of the same title.
  if (Window found = findWindow(display_, DefaultRootWindow(display_), title_)) window_ = found;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, window_, &attributes)) return picture;
  XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return picture;
  picture.width = attributes.width;
  picture.height = attributes.height;
  picture.pixels.reserve(static_cast<std::size_t>(picture.width * picture.height));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      picture.pixels.push_back(
          {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF)});
    }
  }
  XDestroyImage(image);
  return picture;
}

}  // namespace windowtests
