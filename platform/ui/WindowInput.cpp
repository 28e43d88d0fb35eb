#include "platform/ui/WindowInput.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Text.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenCover.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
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
  // Escape: the cancel button; an alert of one button has only that one to answer with.
  int cancelIndex() const {
    if (sheet) return sheet->cancelButtonIndex();
    if (alert->cancelButtonIndex() >= 0) return alert->cancelButtonIndex();
    return alert->numberOfButtons() == 1 ? 0 : -1;
  }
  // Return: an alert's first button other than Cancel, or its only one.
  int defaultIndex() const {
    if (!alert) return -1;
    int other = alert->firstOtherButtonIndex();
    return other >= 0 ? other : alert->cancelButtonIndex();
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

// Whether a pan recognizer of the view under `p` or of one above it would see a drag there.
bool pansUnder(Window& window, Point p) {
  for (View* v = window.hitTest(p); v; v = v->superview()) {
    for (const auto& recognizer : v->gestureRecognizers()) {
      if (recognizer->isEnabled() && dynamic_cast<PanGestureRecognizer*>(recognizer.get())) return true;
    }
  }
  return false;
}

// Two fingers down about `p`, moved by `by` in a few steps, and lifted.
void dragTwoFingers(Window& window, Point p, Point by) {
  constexpr int kSteps = 4;
  constexpr double kSpread = 20;
  window.touchBegan(kFinger, {p.x - kSpread, p.y});
  window.touchBegan(kSecondFinger, {p.x + kSpread, p.y});
  for (int step = 1; step <= kSteps; ++step) {
    Point d{by.x * step / kSteps, by.y * step / kSteps};
    window.touchMoved(kFinger, {p.x - kSpread + d.x, p.y + d.y});
    window.touchMoved(kSecondFinger, {p.x + kSpread + d.x, p.y + d.y});
  }
  window.touchEnded(kFinger);
  window.touchEnded(kSecondFinger);
}

// The topmost thing the window shows above its root screen: a popover or a presented screen
// (the latest on top); else the root screen.
struct Layer {
  std::shared_ptr<PopoverController> popover;
  ViewController* screen = nullptr;
  const View* view = nullptr;  // where it draws
  bool root = false;
  // Whether `view` shows as part of this layer: in its tree, under no hidden view.
  bool shows(const View* view) const {
    for (const View* v = view; v; v = v->superview()) {
      if (v->isHidden()) return false;
      if (v == this->view) return true;
    }
    return false;
  }
};

// `withPopovers` false: the topmost screen, whatever popover lies over it.
Layer topLayer(const Window& window, bool withPopovers = true) {
  auto popovers =
      withPopovers ? PopoverController::visiblePopovers() : std::vector<std::shared_ptr<PopoverController>>{};
  const auto& subviews = window.subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    View* view = it->get();
    if (view->isHidden()) continue;
    if (ViewController* presented = ViewController::presentedIn(*view)) return {nullptr, presented, view, false};
    for (const auto& popover : popovers) {
      if (popover->panel() == view) return {popover, nullptr, view, false};
    }
  }
  // A window without a root screen draws its views itself.
  auto root = window.rootViewController();
  return {nullptr, root.get(), root && root->isViewLoaded() ? root->view().get() : &window, true};
}

// The view that stands for `responder` on the screen: the responder itself, or for one that is
// hidden or placed outside the window on purpose (a view that only captures typing), the nearest
// view around it that shows within the window.
const View& standIn(const Window& window, const View& responder) {
  const View* view = &responder;
  for (; view->superview() && view != &window; view = view->superview()) {
    if (!view->isHidden() && view->convertRectToView(view->bounds(), &window).intersects(window.bounds())) break;
  }
  return *view;
}

// Whether `over` is drawn after `view` (above it) without being `view`, one of its ancestors or
// one of its descendants; both given by their paths from the same root.
bool drawnAbove(const std::vector<const View*>& over, const std::vector<const View*>& view) {
  for (std::size_t i = 1; i < over.size() && i < view.size(); ++i) {
    if (over[i] == view[i]) continue;
    const auto& siblings = over[i - 1]->subviews();
    auto at = [&](const View* v) {
      return std::find_if(siblings.begin(), siblings.end(), [v](const auto& s) { return s.get() == v; });
    };
    return at(over[i]) > at(view[i]);
  }
  return false;
}

// Whether the person sees `responder` in `window`: it is in the topmost screen (what a popover
// is opened over counts as seen), no view around it is hidden, and nothing opaque drawn above it
// (another screen placed over it) hides its middle.
bool seenInWindow(const Window& window, const View& responder) {
  if (responder.window() != &window) return false;
  const View& subject = standIn(window, responder);
  Layer layer = topLayer(window, false);
  if (!layer.shows(&subject)) return false;
  const Rect place = subject.convertRectToView(subject.bounds(), &window);
  const double x0 = std::max(place.minX(), 0.0), y0 = std::max(place.minY(), 0.0);
  const double x1 = std::min(place.maxX(), window.bounds().width()),
               y1 = std::min(place.maxY(), window.bounds().height());
  if (x1 <= x0 || y1 <= y0) return false;
  // What is drawn at the middle of what shows of it: a screen placed over it (of any number of
  // views) hides that, a panel at its edge does not.
  const Rect middle(std::floor((x0 + x1) / 2), std::floor((y0 + y1) / 2), 1, 1);
  ScreenCover cover = findScreenCover(window, {middle}, 1.0);
  std::vector<const View*> path;
  for (const View* v = &subject; v; v = v->superview()) path.insert(path.begin(), v);
  return !drawnAbove(cover.path, path);
}

std::string latin1ToUtf8(std::string_view bytes) {
  std::u16string characters;
  for (unsigned char byte : bytes) characters.push_back(byte);
  return text::utf16ToUtf8(characters);
}

// Whether a control of this title leaves its screen.
bool leavingTitle(const std::string& title) {
  for (const char* leaving : {"Cancel", "Close", "Done"}) {
    if (title == leaving || title == localized(leaving)) return true;
  }
  return false;
}

// A bar button that leaves its screen.
bool leavesScreen(const BarButtonItem& item) {
  switch (item.systemItem()) {
    case BarButtonSystemItem::Done:
    case BarButtonSystemItem::Cancel: return true;
    default: break;
  }
  return leavingTitle(item.title());
}

bool pressLeaving(const std::shared_ptr<BarButtonItem>& item) {
  return item && item->isEnabled() && leavesScreen(*item) && item->press();
}

// Presses the first way out that `view`'s tree shows, the views on top first: a button, or a
// bar's item, titled Cancel, Close or Done, or a navigation bar's back button; else a view that
// is itself its screen's way out.
bool pressShownWayOut(View& view) {
  if (view.isHidden() || view.alpha() < 0.01 || !view.isUserInteractionEnabled()) return false;
  if (auto* button = dynamic_cast<Button*>(&view)) {
    if (!button->isEnabled() || !leavingTitle(button->titleForState(ControlStateNormal))) return false;
    button->sendActionsForControlEvents(ControlEventTouchUpInside);
    return true;
  }
  if (auto* bar = dynamic_cast<NavigationBar*>(&view); bar && bar->topItem()) {
    NavigationItem& top = *bar->topItem();
    if (pressLeaving(top.leftBarButtonItem()) || pressLeaving(top.rightBarButtonItem()) || bar->pressBack())
      return true;
  }
  if (auto* bar = dynamic_cast<Toolbar*>(&view)) {
    for (const auto& item : bar->items()) {
      if (pressLeaving(item)) return true;
    }
  }
  auto subviews = view.subviews();  // a press may change them
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if (pressShownWayOut(**it)) return true;
  }
  if (auto* wayOut = dynamic_cast<DesktopWayOut*>(&view)) {
    wayOut->leaveScreen();
    return true;
  }
  return false;
}

// Leaves `controller`'s screen (within a navigation controller, its top one) by the way out it
// offers: its Cancel, Close or Done bar button, the way back to the screen under it, or one that
// its views draw.
void leave(ViewController& controller) {
  ViewController* screen = &controller;
  auto* navigation = dynamic_cast<NavigationController*>(screen);
  if (navigation && navigation->topViewController()) screen = navigation->topViewController();
  NavigationItem& item = screen->navigationItem();
  if (pressLeaving(item.leftBarButtonItem()) || pressLeaving(item.rightBarButtonItem())) return;
  if (navigation && navigation->viewControllers().size() > 1) {
    navigation->popViewController(true);
    return;
  }
  if (controller.isViewLoaded()) pressShownWayOut(*controller.view());
}
}  // namespace

WindowInput::WindowInput(Window* window) : window_(window) {}

WindowInput::~WindowInput() {
  if (touched_ && gesture_ != Gesture::None && gesture_ != Gesture::ModalButton) {
    touched_->touchCancelled(kFinger);
    touched_->touchCancelled(kSecondFinger);
  }
}

Window* WindowInput::window() const { return window_ ? window_ : Application::shared().keyWindow(); }

bool WindowInput::dismissPopoverOutside(Point p) {
  Window* window = this->window();
  // A popover under a presented screen is not touched: what lies over it takes the press.
  auto popover = window ? topLayer(*window).popover : nullptr;
  if (!popover || popover->panel()->frame().contains(p)) return false;
  popover->userTapOutside();
  return true;
}

View* WindowInput::keyResponder() const {
  View* responder = View::firstResponder();
  Window* window = this->window();
  if (!responder || !window) return responder;
  // A screen over the responder (a sheet, the downloads, another tab) takes the keys: a
  // responder that the person does not see hears none.
  return seenInWindow(*window, *responder) ? responder : nullptr;
}

void WindowInput::dropUnseenKeyboard() {
  View* responder = View::firstResponder();
  if (!Keyboard::shared().isVisible() || !dynamic_cast<KeyInput*>(responder)) return;
  if (!keyResponder()) responder->resignFirstResponder();
}

void WindowInput::press(Point p, MouseButton button, KeyModifiers modifiers, int clicks) {
  // A click while a right click's hold still runs lifts that finger first: what the hold opened
  // (the Back history, a menu) takes the click at once.
  if (gesture_ == Gesture::Hold) endHold();
  if (gesture_ != Gesture::None) return;
  pressPoint_ = p;
  if (Modal modal = topModal()) {
    gesture_ = Gesture::ModalButton;
    modalButton_ = modal.buttonAt(p, Screen::main().bounds());
    return;
  }
  if (dismissPopoverOutside(p)) return;
  Window* window = this->window();
  if (!window) return;
  touched_ = window;
  if (button == MouseButton::Right) {
    gesture_ = Gesture::Hold;
    window->touchBegan(kFinger, p);
    holdTimer_.start(kHoldSeconds, false, [this] { endHold(); });
  } else if (modifiers.control) {
    gesture_ = Gesture::Pinch;
    window->touchBegan(kFinger, {p.x - kPinchSpread, p.y});
    window->touchBegan(kSecondFinger, {p.x + kPinchSpread, p.y});
  } else {
    gesture_ = Gesture::Touch;
    window->touchBegan(kFinger, p, std::max(1, clicks), true);
  }
}

void WindowInput::drag(Point p) {
  if (!touched_) return;
  if (gesture_ == Gesture::Touch) touched_->touchMoved(kFinger, p);
  if (gesture_ == Gesture::Pinch) {
    // Dragging right spreads the fingers, left brings them together.
    double spread = std::max(2.0, kPinchSpread + (p.x - pressPoint_.x));
    touched_->touchMoved(kFinger, {pressPoint_.x - spread, pressPoint_.y});
    touched_->touchMoved(kSecondFinger, {pressPoint_.x + spread, pressPoint_.y});
  }
}

void WindowInput::release(Point p, MouseButton button) {
  // A hold ends when its time is up, whenever the button comes up.
  if (gesture_ == Gesture::Hold || (button == MouseButton::Right && gesture_ == Gesture::None)) return;
  drag(p);
  Gesture gesture = std::exchange(gesture_, Gesture::None);
  Window* window = std::exchange(touched_, nullptr);
  if (gesture == Gesture::ModalButton) {
    // A button is pressed when the click begins and ends on it.
    Modal modal = topModal();
    int at = modal ? modal.buttonAt(p, Screen::main().bounds()) : -1;
    if (at >= 0 && at == modalButton_) modal.answer(at);
    return;
  }
  if (!window || gesture == Gesture::None) return;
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

void WindowInput::endHold() {
  // Also when a click ends the hold early: the hold's time then no longer ends anything.
  holdTimer_.stop();
  Window* window = std::exchange(touched_, nullptr);
  gesture_ = Gesture::None;
  if (!window) return;
  // What the hold opened (a menu, an alert) takes the screen: the finger is called off.
  if (topModal()) {
    window->touchCancelled(kFinger);
  } else {
    window->touchEnded(kFinger);
  }
}

void WindowInput::click(Point p, MouseButton button) {
  press(p, button);
  release(p, button);
}

void WindowInput::wheel(Point p, double dx, double dy) {
  if (topModal()) return;
  Window* window = this->window();
  View* view = window ? window->hitTest(p) : nullptr;
  ScrollView* scrollView = nullptr;
  for (; view && !scrollView; view = view->superview()) {
    if (auto* wheel = dynamic_cast<DesktopWheelInput*>(view)) {
      // The wheel turned away from the user shows what is above.
      wheel->wheel(view->convertPointFromView(p, window), dx * kWheelStep, -dy * kWheelStep);
      return;
    }
    scrollView = dynamic_cast<ScrollView*>(view);
  }
  if (!scrollView) {
    // A view that scrolls by a pan of its own (a remote session) takes the wheel as a
    // two-finger drag.
    if (window && gesture_ == Gesture::None && pansUnder(*window, p))
      dragTwoFingers(*window, p, {-dx * kWheelStep, dy * kWheelStep});
    return;
  }
  if (!scrollView->isScrollEnabled()) return;
  Point o = scrollView->contentOffset();
  // The wheel turned away from the user shows what is above: the offset goes down.
  scrollView->setContentOffset(scrollView->clampedContentOffset({o.x + dx * kWheelStep, o.y - dy * kWheelStep}));
}

void WindowInput::hover(Point p) {
  if (topModal() || gesture_ != Gesture::None) return;
  Window* window = this->window();
  for (View* view = window ? window->hitTest(p) : nullptr; view; view = view->superview()) {
    if (auto* follower = dynamic_cast<DesktopPointerInput*>(view)) {
      follower->pointerMoved(view->convertPointFromView(p, window));
      return;
    }
  }
}

void WindowInput::keyDown(const std::string& key, KeyModifiers modifiers) {
  if (Modal modal = topModal()) {
    // A menu that a right click's hold opened, answered while the hold still runs, would leave
    // the finger down over what was held, and the hold's end would tap it: the finger is called
    // off first, as a click does.
    if (gesture_ == Gesture::Hold) endHold();
    if (key == "Escape") modal.answer(modal.cancelIndex());
    if (key == "Enter" && modal.alert && modal.defaultIndex() >= 0) modal.answer(modal.defaultIndex());
    if (key == "Escape" || key == "Enter") return;
    // An alert takes every key, as it takes every click: Backspace edits its text field.
    if (modal.alert) {
      if (TextField* field = modal.alert->textFieldAtIndex(0); field && key == "Backspace") field->deleteBackward();
      return;
    }
  }
  if (key == "Escape") {
    escape();
    return;
  }
  View* responder = keyResponder();
  if (auto* input = dynamic_cast<DesktopKeyInput*>(responder)) {
    input->keyDown(key, modifiers);
  } else if (auto* keys = dynamic_cast<KeyInput*>(responder)) {
    if (key == "Backspace") keys->deleteBackward();
    if (key == "Enter") keys->insertText("\n");
  }
}

void WindowInput::escape() {
  Window* window = this->window();
  if (!window) return;
  Layer layer = topLayer(*window);
  // The responder of what the user looks at calls its edit off first (a field gets its text
  // back); on a screen with a way out the same Escape then leaves it.
  View* responder = View::firstResponder();
  auto* input = dynamic_cast<DesktopKeyInput*>(responder);
  bool seen = layer.popover ? layer.shows(responder) : responder && responder == keyResponder();
  bool taken = input && seen && input->keyDown("Escape", {});
  if (layer.popover) {
    layer.popover->userTapOutside();
    return;
  }
  // The root screen's responder keeps the key (a page, the address being edited).
  if (layer.screen && !(taken && layer.root)) leave(*layer.screen);
}

void WindowInput::keyUp(const std::string& key) {
  if (auto* input = dynamic_cast<DesktopKeyInput*>(keyResponder())) input->keyUp(key);
}

void WindowInput::type(const std::string& typed) {
  // Text is UTF-8 from here on: what a window system hands over without an input method may be
  // Latin-1 (one byte a character), read as such where it is not valid UTF-8.
  const std::string utf8 = text::isValidUtf8(typed) ? typed : latin1ToUtf8(typed);
  // Typing goes to the text field of an alert on top (a page's prompt).
  if (Modal modal = topModal(); modal.alert) {
    if (TextField* field = modal.alert->textFieldAtIndex(0)) field->insertText(utf8);
    return;
  }
  View* responder = keyResponder();
  if (auto* input = dynamic_cast<DesktopKeyInput*>(responder)) {
    input->typeText(utf8);
  } else if (auto* keys = dynamic_cast<KeyInput*>(responder)) {
    keys->insertText(utf8);
  }
}

std::string WindowInput::selectedText() {
  auto* input = dynamic_cast<DesktopKeyInput*>(keyResponder());
  return input ? input->selectedText() : std::string();
}

void WindowInput::resize(Size size) {
  Screen::main().setSize(size);
  Window* window = this->window();
  if (!window) return;
  window->setFrame(Rect(Point{}, size));
  auto root = window->rootViewController();
  if (!root) return;
  root->view()->setFrame(window->bounds());
  // Wider than tall is the landscape of a turned device.
  bool landscape = size.width > size.height;
  bool wasLandscape = Device::orientation() == DeviceOrientation::LandscapeLeft ||
                      Device::orientation() == DeviceOrientation::LandscapeRight;
  if (landscape != wasLandscape) {
    Device::setOrientation(landscape ? DeviceOrientation::LandscapeLeft : DeviceOrientation::Portrait);
  }
  root->layOutForScreenBounds(landscape ? InterfaceOrientation::LandscapeRight : InterfaceOrientation::Portrait);
  window->setNeedsLayout();
  window->setNeedsDisplay();
}

}  // namespace platform
