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
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) pressed(toPoints(event.button.x, event.button.y), SDL_GetModState() & KMOD_CTRL);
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
    case SDL_TEXTINPUT:
      if (auto* input = dynamic_cast<KeyInput*>(View::firstResponder())) input->insertText(event.text.text);
      break;
    case SDL_KEYDOWN: {
      auto* input = dynamic_cast<KeyInput*>(View::firstResponder());
      if (!input) break;
      SDL_Keycode key = event.key.keysym.sym;
      if (key == SDLK_BACKSPACE) input->deleteBackward();
      if (key == SDLK_RETURN || key == SDLK_KP_ENTER) input->insertText("\n");
      break;
    }
    default: break;
  }
}

void ScreenWindow::pressed(Point p, bool pinch) {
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
    window->touchBegan(kFinger, p);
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
  window->touchEnded(kFinger);
  if (gesture == Gesture::Pinch) window->touchEnded(kSecondFinger);
}

void ScreenWindow::wheeled(Point p, double dx, double dy) {
  if (topModal()) return;
  Window* window = keyWindow();
  View* view = window ? window->hitTest(window->convertPointFromView(p, nullptr)) : nullptr;
  ScrollView* scrollView = nullptr;
  for (; view && !scrollView; view = view->superview()) scrollView = dynamic_cast<ScrollView*>(view);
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
