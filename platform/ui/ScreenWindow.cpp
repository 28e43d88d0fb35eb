#include "platform/ui/ScreenWindow.h"

#include <SDL2/SDL.h>
#include <cairo.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {
constexpr int kFinger = 0;
constexpr int kSecondFinger = 1;

// The modal panel on top, as the user's click reaches it: the button under `p`, or -1.
struct Modal {
  std::shared_ptr<AlertView> alert;
  std::shared_ptr<ActionSheet> sheet;
  explicit operator bool() const { return alert || sheet; }
  int buttonAt(Point p, Rect screen) const {
    return alert ? alert->buttonIndexAtPoint(p, screen) : sheet ? sheet->buttonIndexAtPoint(p, screen) : -1;
  }
  void answer(int index) const {
    if (alert) alert->answer(index);
    if (sheet) sheet->answer(index);
  }
};

Modal topModal() {
  Modal modal;
  // The renderer draws sheets above alerts, the latest of each on top.
  for (const auto& sheet : ActionSheet::shownSheets()) {
    if (sheet->isVisible()) modal.sheet = sheet;
  }
  if (!modal.sheet) {
    auto alerts = AlertView::visibleAlerts();
    if (!alerts.empty()) modal.alert = alerts.back();
  }
  return modal;
}

Window* keyWindow() { return Application::shared().keyWindow(); }

// The keys of an alert on top: Return is its first button other than Cancel, Escape is Cancel,
// Backspace edits its text field; it takes every key, as it takes every click.
void alertKey(AlertView& alert, const std::string& name) {
  int ok = alert.firstOtherButtonIndex() >= 0 ? alert.firstOtherButtonIndex() : alert.cancelButtonIndex();
  int cancel = alert.cancelButtonIndex() >= 0 ? alert.cancelButtonIndex() : ok;
  if (name == "Enter") alert.answer(ok);
  if (name == "Escape") alert.answer(cancel);
  if (name == "Backspace" && alert.textFieldAtIndex(0)) alert.textFieldAtIndex(0)->deleteBackward();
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

std::unique_ptr<ScreenWindow> ScreenWindow::open(double scale, std::string& error) {
  // Without a desktop SDL would fall back to a window nobody sees; a driver named on purpose
  // (the offscreen one in tests) is used as asked.
  auto set = [](const char* name) { return SDL_getenv(name) && *SDL_getenv(name); };
  if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    error = "no display for a window (neither X11 nor Wayland)";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display for a window: ") + SDL_GetError();
    return nullptr;
  }
  Size size = Screen::main().bounds().size;
  SDL_Window* window = SDL_CreateWindow("Tandor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        static_cast<int>(size.width * scale), static_cast<int>(size.height * scale), 0);
  if (!window) {
    error = std::string("could not open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_StartTextInput();
  return std::unique_ptr<ScreenWindow>(new ScreenWindow(window, size, scale));
}

ScreenWindow::ScreenWindow(SDL_Window* window, Size size, double scale)
    : window_(window), scale_(scale), renderer_(size, scale) {}

ScreenWindow::~ScreenWindow() {
  if (timer_) timer_->invalidate();
  if (Window* window = keyWindow(); window && gesture_ != Gesture::None) {
    window->touchCancelled(kFinger);
    window->touchCancelled(kSecondFinger);
  }
  SDL_StopTextInput();
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void ScreenWindow::start() {
  timer_ = RunLoop::main().scheduleTimer(1.0 / kFramesPerSecond, true, [this](Timer&) { step(); });
}

void ScreenWindow::step() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event);
  present(false);
}

Point ScreenWindow::toPoints(int x, int y) const { return {x / scale_, y / scale_}; }

void ScreenWindow::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      if (onClose) onClose();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE && onClose) onClose();
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) present(true);
      followWindowState(event.window.event);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) {
        pressed(toPoints(event.button.x, event.button.y), SDL_GetModState() & KMOD_CTRL,
                std::max<int>(1, event.button.clicks));
      }
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.state & SDL_BUTTON_LMASK) dragged(toPoints(event.motion.x, event.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) {
        Point p = toPoints(event.button.x, event.button.y);
        dragged(p);
        released(p);
      }
      break;
    case SDL_MOUSEWHEEL: {
      double dx = event.wheel.preciseX, dy = event.wheel.preciseY;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
      wheeled(toPoints(event.wheel.mouseX, event.wheel.mouseY), dx, dy);
      break;
    }
    case SDL_TEXTINPUT: typed(event.text.text); break;
    case SDL_KEYDOWN: keyDown(event.key.keysym.sym, event.key.keysym.mod); break;
    case SDL_KEYUP:
      if (auto* input = dynamic_cast<DesktopKeyInput*>(View::firstResponder())) {
        std::string name = keyName(event.key.keysym.sym, event.key.keysym.mod & KMOD_CTRL);
        if (!name.empty()) input->keyUp(name);
      }
      break;
    default: break;
  }
}

void ScreenWindow::typed(const std::string& text) {
  if (Modal modal = topModal(); modal.alert) {
    if (TextField* field = modal.alert->textFieldAtIndex(0)) field->insertText(text);
    return;
  }
  View* responder = View::firstResponder();
  if (auto* input = dynamic_cast<DesktopKeyInput*>(responder)) {
    input->typeText(text);
  } else if (auto* keys = dynamic_cast<KeyInput*>(responder)) {
    keys->insertText(text);
  }
}

void ScreenWindow::keyDown(int key, int modifiers) {
  bool control = modifiers & KMOD_CTRL;
  View* responder = View::firstResponder();
  auto* input = dynamic_cast<DesktopKeyInput*>(responder);
  // The desktop's clipboard: Ctrl+V pastes as if typed, Ctrl+C copies the selection.
  if (control && key == SDLK_v) {
    if (char* text = SDL_GetClipboardText()) {
      if (*text) typed(text);
      SDL_free(text);
    }
    return;
  }
  if (control && key == SDLK_c) {
    if (std::string selected = input ? input->selectedText() : std::string(); !selected.empty()) {
      SDL_SetClipboardText(selected.c_str());
    }
    return;
  }
  std::string name = keyName(key, control);
  if (Modal modal = topModal(); modal.alert) {
    alertKey(*modal.alert, name);
    return;
  }
  if (input) {
    if (!name.empty()) input->keyDown(name, {control, static_cast<bool>(modifiers & KMOD_SHIFT)});
  } else if (auto* keys = dynamic_cast<KeyInput*>(responder)) {
    if (name == "Backspace") keys->deleteBackward();
    if (name == "Enter") keys->insertText("\n");
  }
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

void ScreenWindow::pressed(Point p, bool pinch, int clicks) {
  if (gesture_ != Gesture::None) return;
  pressPoint_ = p;
  if (Modal modal = topModal()) {
    gesture_ = Gesture::ModalButton;
    modalButton_ = modal.buttonAt(p, Screen::main().bounds());
    return;
  }
  Window* window = keyWindow();
  if (!window) return;
  if (pinch) {
    gesture_ = Gesture::Pinch;
    window->touchBegan(kFinger, {p.x - kPinchSpread, p.y});
    window->touchBegan(kSecondFinger, {p.x + kPinchSpread, p.y});
  } else {
    gesture_ = Gesture::Touch;
    window->touchBegan(kFinger, p, clicks);
  }
}

void ScreenWindow::dragged(Point p) {
  Window* window = keyWindow();
  if (!window) return;
  if (gesture_ == Gesture::Touch) window->touchMoved(kFinger, p);
  if (gesture_ == Gesture::Pinch) {
    // Dragging right spreads the fingers, left brings them together.
    double spread = std::max(2.0, kPinchSpread + (p.x - pressPoint_.x));
    window->touchMoved(kFinger, {pressPoint_.x - spread, pressPoint_.y});
    window->touchMoved(kSecondFinger, {pressPoint_.x + spread, pressPoint_.y});
  }
}

void ScreenWindow::released(Point p) {
  Gesture gesture = std::exchange(gesture_, Gesture::None);
  if (gesture == Gesture::ModalButton) {
    // A button is pressed when the click begins and ends on it.
    Modal modal = topModal();
    int at = modal ? modal.buttonAt(p, Screen::main().bounds()) : -1;
    if (at >= 0 && at == modalButton_) modal.answer(at);
    return;
  }
  Window* window = keyWindow();
  if (!window) return;
  if (topModal()) {
    // A panel that came up while the button was held (the tap-and-hold menu) takes the screen:
    // the touch below is called off rather than ended on whatever lies under it.
    window->touchCancelled(kFinger);
    if (gesture == Gesture::Pinch) window->touchCancelled(kSecondFinger);
    return;
  }
  window->touchEnded(kFinger);
  if (gesture == Gesture::Pinch) window->touchEnded(kSecondFinger);
}

void ScreenWindow::wheeled(Point p, double dx, double dy) {
  if (topModal()) return;
  Window* window = keyWindow();
  View* view = window ? window->hitTest(window->convertPointFromView(p, nullptr)) : nullptr;
  ScrollView* scrollView = nullptr;
  for (; view && !scrollView; view = view->superview()) {
    if (auto* wheel = dynamic_cast<DesktopWheelInput*>(view)) {
      // The wheel turned away from the user shows what is above.
      wheel->wheel(view->convertPointFromView(p, nullptr), dx * kWheelStep, -dy * kWheelStep);
      return;
    }
    scrollView = dynamic_cast<ScrollView*>(view);
  }
  if (!scrollView || !scrollView->isScrollEnabled()) return;
  Point o = scrollView->contentOffset();
  // The wheel turned away from the user shows what is above: the offset goes down.
  scrollView->setContentOffset(scrollView->clampedContentOffset({o.x + dx * kWheelStep, o.y - dy * kWheelStep}));
}

void ScreenWindow::present(bool everything) {
  bool drawn = renderer_.update(keyWindow());
  if (!drawn && !everything) return;
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target) return;
  cairo_surface_t* source = renderer_.surface();
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
      cairo_image_surface_get_data(source), renderer_.pixelWidth(), renderer_.pixelHeight(), 32,
      cairo_image_surface_get_stride(source), SDL_PIXELFORMAT_ARGB8888);
  if (!picture) return;
  SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
  std::vector<SDL_Rect> rects;
  if (everything) {
    rects.push_back({0, 0, renderer_.pixelWidth(), renderer_.pixelHeight()});
  } else {
    for (const Rect& r : renderer_.drawnRects()) {
      rects.push_back({static_cast<int>(r.minX()), static_cast<int>(r.minY()), static_cast<int>(r.width()),
                       static_cast<int>(r.height())});
    }
  }
  for (SDL_Rect& r : rects) {
    SDL_Rect to = r;
    SDL_BlitSurface(picture, &r, target, &to);
  }
  SDL_FreeSurface(picture);
  SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

}  // namespace platform
