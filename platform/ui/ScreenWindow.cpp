#include "platform/ui/ScreenWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/DisplayConnection.h"
#include "platform/ui/DisplayThreads.h"
#include "platform/ui/KeyPressReader.h"
#include "platform/ui/KeyPressTexts.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/PictureHandOver.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenChanges.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {
Window* keyWindow() { return Application::shared().keyWindow(); }

// The format the screen's pixels are handed to the window's surface as. They are opaque A, R, G,
// B words; a window surface of the same R, G and B words (X R G B on a 24-bit display) takes
// them in its own format, so that the blit copies whole rows as they are instead of masking
// out the alpha byte of every pixel one by one, which cost several times as much for every
// picture a video shows. The byte left over is one the display does not read.
Uint32 screenPixelsFormatFor(const SDL_Surface& target) {
  const SDL_PixelFormat& format = *target.format;
  const bool sameColours = format.BytesPerPixel == 4 && format.Rmask == 0x00FF0000 && format.Gmask == 0x0000FF00 &&
                           format.Bmask == 0x000000FF;
  return sameColours ? format.format : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
}

MouseButton buttonOf(const SDL_MouseButtonEvent& event) {
  return event.button == SDL_BUTTON_RIGHT ? MouseButton::Right : MouseButton::Left;
}

bool tracked(const SDL_MouseButtonEvent& event) {
  return event.button == SDL_BUTTON_LEFT || event.button == SDL_BUTTON_RIGHT;
}

// The name a desktop key input knows a key by: the editing and moving keys, and letters held
// with Control; "" for the rest (their text comes as typed text).
std::string keyName(int key, bool control) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return "Enter";
    case SDLK_BACKSPACE: return "Backspace";
    case SDLK_DELETE: return "Delete";
    case SDLK_TAB: return "Tab";
    case SDLK_ESCAPE: return "Escape";
    case SDLK_LEFT: return "ArrowLeft";
    case SDLK_RIGHT: return "ArrowRight";
    case SDLK_UP: return "ArrowUp";
    case SDLK_DOWN: return "ArrowDown";
    case SDLK_HOME: return "Home";
    case SDLK_END: return "End";
    case SDLK_PAGEUP: return "PageUp";
    case SDLK_PAGEDOWN: return "PageDown";
    default: break;
  }
  if (control && key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>(key));
  return {};
}
}  // namespace

namespace {
// A window made and shown, with the reader of its key presses: what the opening makes by talking
// to the display, before the window is the screen's.
struct ShownWindow {
  SDL_Window* window = nullptr;
  std::unique_ptr<KeyPressReader> keyReader;
};

// The opening's steps that talk to the display server. On any thread, with no other thread using
// SDL meanwhile. `abandoned` is asked between the steps, each of which can take a good part of a
// second on a busy display: once it says so, the rest is skipped and what was made is left as it
// is (no window, `error` empty), for the display server to take away as the process ends.
ShownWindow showWindow(Size size, double scale, std::string& error, const std::function<bool()>& abandoned) {
  // Without a desktop SDL would fall back to a window nobody sees; a driver named on purpose
  // (the offscreen one in tests) is used as asked.
  auto set = [](const char* name) { return SDL_getenv(name) && *SDL_getenv(name); };
  if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    error = "no display for a window (neither X11 nor Wayland)";
    return {};
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display for a window: ") + SDL_GetError();
    return {};
  }
  if (abandoned()) return {};
  // On X11 the window's pixels go to the display as they are, through shared memory, rather
  // than through a GL texture, which without graphics hardware the processor renders at several
  // times the cost of a copy for every picture a video shows.
  if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window =
      SDL_CreateWindow("Tandor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(size.width * scale),
                       static_cast<int>(size.height * scale), SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!window) {
    error = std::string("could not open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return {};
  }
  // The screens are laid out for at least the narrower side of the screen either way.
  int narrower = static_cast<int>(std::min(size.width, size.height) * scale);
  SDL_SetWindowMinimumSize(window, narrower, narrower);
  // The window's surface is made before the window shows: making it may re-create the window
  // (for an accelerated one), which a shown window would report as hidden and shown again, i.e.
  // as a trip of the application to the background and back.
  SDL_GetWindowSurface(window);
  if (abandoned()) return {};
  SDL_ShowWindow(window);
  SDL_StartTextInput();
  if (abandoned()) return {};
  return {window, KeyPressReader::open(window)};
}
}  // namespace

std::unique_ptr<ScreenWindow> ScreenWindow::open(double scale, std::string& error, std::function<bool()> quitting) {
  Size size = Screen::main().bounds().size;
  ShownWindow shown = showWindow(size, scale, error, [] { return false; });
  if (!shown.window) return nullptr;
  return std::unique_ptr<ScreenWindow>(
      new ScreenWindow(shown.window, std::move(shown.keyReader), size, scale, std::move(quitting)));
}

// What the opening thread and the main thread share. The thread hands its window over under the
// mutex, unless the opening was abandoned: the main run loop it hands it to is there for as long
// as the opening is not abandoned.
struct ScreenWindow::Opening::Shared {
  std::mutex mutex;
  std::atomic<bool> abandoned{false};
  // Guarded by mutex: the window made and shown, with the reader of its key presses, or the error.
  SDL_Window* window = nullptr;
  std::unique_ptr<KeyPressReader> keyReader;
  std::string error;
};

ScreenWindow::Opening::~Opening() {
  std::lock_guard lock(shared_->mutex);
  shared_->abandoned = true;
}

std::unique_ptr<ScreenWindow::Opening> ScreenWindow::openBehindMainThread(double scale, std::function<bool()> quitting,
                                                                          Opened opened) {
  auto shared = std::make_shared<Opening::Shared>();
  Size size = Screen::main().bounds().size;
  displayThreads::started();
  // Detached: a thread held in a round trip to a busy display is not waited for by a quit.
  std::thread([shared, size, scale, quitting = std::move(quitting), opened = std::move(opened)] {
    // Counted out once all else here is done, a reader the opening made and could not hand over
    // closed too.
    struct Ended {
      ~Ended() { displayThreads::ended(); }
    } ended;
    std::string error;
    ShownWindow shown = showWindow(size, scale, error, [&] { return shared->abandoned.load(); });
    std::lock_guard lock(shared->mutex);
    if (shared->abandoned) return;
    shared->window = shown.window;
    shared->keyReader = std::move(shown.keyReader);
    shared->error = std::move(error);
    RunLoop::main().performOnMainThread([shared, size, scale, quitting, opened] {
      std::unique_lock lock(shared->mutex);
      if (shared->abandoned || quitting()) return;
      SDL_Window* window = shared->window;
      std::unique_ptr<KeyPressReader> keyReader = std::move(shared->keyReader);
      const std::string error = std::move(shared->error);
      lock.unlock();
      if (!window) return opened(nullptr, error);
      opened(std::unique_ptr<ScreenWindow>(new ScreenWindow(window, std::move(keyReader), size, scale, quitting)), {});
    });
  }).detach();
  return std::make_unique<Opening>(shared);
}

ScreenWindow::ScreenWindow(SDL_Window* window, std::unique_ptr<KeyPressReader> keyReader, Size size, double scale,
                           std::function<bool()> quitting)
    : window_(window),
      quitting_(std::move(quitting)),
      scale_(scale),
      screenScale_(Screen::main().scale()),
      renderer_(std::make_unique<ScreenRenderer>(size, scale)),
      keyTexts_(std::make_unique<KeyPressTexts>(std::move(keyReader))),
      handOver_(std::make_unique<PictureHandOver>(window, quitting_)) {
  Keyboard::shared().setHardwareKeyboardAttached(true);
  // The window is the screen: views that draw at the screen's pixels (a video view, a page)
  // draw at the window's, not at more pixels that the window would then scale down.
  Screen::main().setScale(scale);
}

ScreenWindow::~ScreenWindow() {
  handOver_.reset();
  screenChanges::setListener({});
  if (connection_) {
    connection_->cancel();
    connection_->release();  // SDL closes the connection
  }
  Screen::main().setScale(screenScale_);
  Keyboard::shared().setHardwareKeyboardAttached(false);
  // A quitting program leaves its window to the display server, which closes it with the
  // connection as the process ends: destroying it waits for the server to take it off the
  // screen, up to a second on a busy display, and a picture's hand-over may still be under way.
  // The key press reader's own connection is left the same way.
  if (quitting_()) {
    displayThreads::leaveToTheProcessEnd(std::move(keyTexts_));
    return;
  }
  keyTexts_.reset();
  SDL_StopTextInput();
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void ScreenWindow::start() {
  int descriptor = displayConnectionDescriptor(window_);
  if (descriptor < 0) {
    timer_.start(1.0 / kFramesPerSecond, true, [this] { step(); });
    return;
  }
  connection_ = std::make_unique<boost::asio::posix::stream_descriptor>(RunLoop::main().context(), descriptor);
  screenChanges::setListener([this] { scheduleStep(); });
  scheduleStep();
}

void ScreenWindow::scheduleStep() {
  if (timer_.isActive()) return;
  // A step already due is set for its frame's time, which has passed, not for now: a change
  // made in a timer's callback (a video's next picture) is then drawn in the same pass of the
  // run loop as that timer, which fires every timer due by its own time, instead of in a pass
  // of its own.
  const Duration frame = seconds(1.0 / kFramesPerSecond);
  timer_.start(lastStep_ + frame - Clock::now(), false, [this] { step(); });
}

void ScreenWindow::waitForEvents() {
  if (!connection_ || waiting_) return;
  waiting_ = true;
  connection_->async_wait(boost::asio::posix::stream_descriptor::wait_read,
                          [this](const boost::system::error_code& error) {
                            if (error == boost::asio::error::operation_aborted) return;
                            waiting_ = false;
                            if (error || quitting_()) return;
                            // The display's events are read as they come, not at the next step: a key press becomes
                            // its character by the keyboard map of its moment, which a layout switch, or a tool typing
                            // characters outside the map, may change again within milliseconds.
                            SDL_PumpEvents();
                            scheduleStep();
                            waitForEvents();
                          });
}

void ScreenWindow::step() {
  // The run loop stops at the end of the work it is doing: a quitting program's window handles
  // and draws nothing more, the first picture of a busy display taking up to a second.
  if (quitting_()) return;
  lastStep_ = Clock::now();
  SDL_Event event;
  KeyPressTexts::Typed typed;
  // A session's keyboard goes as soon as a screen covers it, before the next event: the keys
  // typed after a click that opened a screen do not reach it, nor does it stay when a later
  // event of the same step leaves that screen again.
  while (!quitting_() && keyTexts_->next(event, typed)) {
    if (!typed.before.empty()) input_.type(typed.before);
    handle(event, typed.after);
    input_.dropUnseenKeyboard();
  }
  // A key press the reader has yet to read holds the events back for a moment.
  if (keyTexts_->waiting()) scheduleStep();
  // What a timer or a reply changed since the last step.
  input_.dropUnseenKeyboard();
  present(false);
  // A quit may have left a picture's hand-over under way: nothing more goes to the display.
  if (!connection_ || quitting_()) return;
  // Drawing talks to the display, which may queue events meanwhile: the connection will not
  // wake the loop for those, so they get a step of their own.
  SDL_PumpEvents();
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) scheduleStep();
  waitForEvents();
}

Point ScreenWindow::toPoints(int x, int y) const { return {x / scale_, y / scale_}; }

void ScreenWindow::handle(const SDL_Event& event, const std::string& typedAfter) {
  switch (event.type) {
    case SDL_QUIT:
      if (onClose) onClose();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE && onClose) onClose();
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resized(event.window.data1, event.window.data2);
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) present(true);
      followWindowState(event.window.event);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (tracked(event.button)) {
        input_.press(
            toPoints(event.button.x, event.button.y), buttonOf(event.button),
            {static_cast<bool>(SDL_GetModState() & KMOD_CTRL), static_cast<bool>(SDL_GetModState() & KMOD_SHIFT)},
            std::max<int>(1, event.button.clicks));
      }
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.state & SDL_BUTTON_LMASK) input_.drag(toPoints(event.motion.x, event.motion.y));
      if (event.motion.state == 0) input_.hover(toPoints(event.motion.x, event.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (tracked(event.button)) input_.release(toPoints(event.button.x, event.button.y), buttonOf(event.button));
      break;
    case SDL_MOUSEWHEEL: {
      double dx = event.wheel.preciseX, dy = event.wheel.preciseY;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
      input_.wheel(toPoints(event.wheel.mouseX, event.wheel.mouseY), dx, dy);
      break;
    }
    case SDL_KEYDOWN:
      keyDown(event.key.keysym.sym, event.key.keysym.mod);
      if (!typedAfter.empty()) input_.type(typedAfter);
      break;
    case SDL_KEYUP:
      if (std::string name = keyName(event.key.keysym.sym, event.key.keysym.mod & KMOD_CTRL); !name.empty()) {
        input_.keyUp(name);
      }
      break;
    default: break;
  }
}

void ScreenWindow::keyDown(int key, int modifiers) {
  bool control = modifiers & KMOD_CTRL;
  // The desktop's clipboard: Ctrl+V pastes as if typed, Ctrl+C copies the selection.
  if (control && key == SDLK_v) {
    if (char* text = SDL_GetClipboardText()) {
      if (*text) input_.type(text);
      SDL_free(text);
    }
    return;
  }
  if (control && key == SDLK_c) {
    if (std::string selected = input_.selectedText(); !selected.empty()) SDL_SetClipboardText(selected.c_str());
    return;
  }
  std::string name = keyName(key, control);
  if (!name.empty()) input_.keyDown(name, {control, static_cast<bool>(modifiers & KMOD_SHIFT)});
}

void ScreenWindow::resized(int width, int height) {
  Size size{width / scale_, height / scale_};
  if (size.width < 1 || size.height < 1) return;
  if (std::lround(size.width * scale_) == renderer_->pixelWidth() &&
      std::lround(size.height * scale_) == renderer_->pixelHeight()) {
    return;
  }
  renderer_ = std::make_unique<ScreenRenderer>(size, scale_);
  input_.resize(size);
}

void ScreenWindow::followWindowState(int windowEvent) {
  Application& application = Application::shared();
  switch (windowEvent) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      hadFocus_ = true;
      application.becomeActive();
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Without a window manager the window may never be given the focus: only a focus it had
      // can be lost.
      if (hadFocus_) application.resignActive();
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: application.enterBackground(); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      if (application.applicationState() == ApplicationState::Background) application.becomeActive();
      break;
    default: break;
  }
}

void ScreenWindow::present(bool everything) {
  if (quitting_()) return;
  bool drawn = renderer_->update(keyWindow());
  if ((!drawn && !everything) || quitting_()) return;
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target) return;
  // What the update drew is read where it lies, which may be a video's picture itself.
  std::vector<ScreenRenderer::DrawnPart> parts;
  if (everything) {
    parts.push_back({Rect(0, 0, renderer_->pixelWidth(), renderer_->pixelHeight()), renderer_->wholeScreen()});
  } else {
    parts = renderer_->drawnParts();
  }
  std::vector<SDL_Rect> rects;
  const Uint32 format = screenPixelsFormatFor(*target);
  for (const ScreenRenderer::DrawnPart& part : parts) {
    const ScreenRenderer::Pixels& source = part.pixels;
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(source.data), source.width,
                                                              source.height, 32, source.stride, format);
    if (!picture) continue;
    SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
    const Rect& r = part.rect;
    SDL_Rect to{static_cast<int>(r.minX()), static_cast<int>(r.minY()), static_cast<int>(r.width()),
                static_cast<int>(r.height())};
    SDL_Rect from{to.x - static_cast<int>(source.origin.x), to.y - static_cast<int>(source.origin.y), to.w, to.h};
    rects.push_back(to);
    SDL_BlitSurface(picture, &from, target, &to);
    SDL_FreeSurface(picture);
  }
  if (quitting_()) return;
  handOver_->handOver(std::move(rects));
}

}  // namespace platform
