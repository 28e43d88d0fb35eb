/*
 * Turns finger input into touches for gesture recognizers and views, gathers the areas to redraw,
 * and puts the root controller's view on screen. touchBegan settles a touch's view and recognizers
 * for its whole life, and later calls find the touch by finger in liveTouches_. emit updates the
 * touch and builds an event of the live touches, sendEvent sorts them by phase, and deliverPhase
 * calls the recognizers and then the views. Dirty areas pile up separately until takeDirtyRects
 * collects them.
 */
#include "platform/ui/Window.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenChanges.h"
#include "platform/ui/ViewController.h"

namespace platform {

Window::Window() : Window(Screen::main().bounds()) {}

// Starts hidden; makeKeyAndVisible shows it.
Window::Window(Rect frame) : View(frame), screen_(&Screen::main()) { setHidden(true); }

// The loop over the live touches ends because emit erases a cancelled touch before delivering it.
Window::~Window() {
  while (!liveTouches_.empty()) touchCancelled(liveTouches_.begin()->first);
  if (Application::shared().keyWindow() == this) Application::shared().setKeyWindow(nullptr);
  // The root controller goes while the window is whole: what it releases (a popover's view on
  // this window) marks its area dirty here, and the members are destroyed in reverse order.
  rootViewController_.reset();
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  if (rootViewController_ == controller) return;
  if (rootViewController_ && rootViewController_->isViewLoaded()) {
    rootViewController_->view()->removeFromSuperview();
  }
  rootViewController_ = std::move(controller);
  if (!rootViewController_) return;
  auto view = rootViewController_->view();
  view->setFrame(bounds());
  // Will-appear runs with the view sized but not yet in the window, did-appear once it has been
  // added.
  rootViewController_->beginAppearanceTransition(true);
  addSubview(view);
  rootViewController_->endAppearanceTransition();
}

void Window::makeKeyAndVisible() {
  setHidden(false);
  Application::shared().setKeyWindow(this);
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow() == this; }

void Window::addDirtyRect(Rect rect) {
  if (rect.isEmpty()) return;
  screenChanges::changed();
  // Many small areas become one: past a few, their common bounding box is cheaper to redraw.
  constexpr std::size_t kMostRects = 16;
  // With 16 areas held, a 17th merges them all, itself included, into one box, so the list drops
  // to a single entry and grows again from there.
  if (dirtyRects_.size() >= kMostRects) {
    Rect all = rect;
    for (const Rect& r : dirtyRects_) all = all.united(r);
    dirtyRects_ = {all};
    return;
  }
  dirtyRects_.push_back(rect);
}

// Hands over the list and empties it in one step, so areas added later wait for the next call.
std::vector<Rect> Window::takeDirtyRects() { return std::exchange(dirtyRects_, {}); }

// The key window tries the keyboard's accessory view before its own tree, so the accessory wins
// over a view at the same point.
View* Window::hitTest(Point p) {
  if (isKeyWindow()) {
    if (View* accessory = Keyboard::shared().accessoryAt(p)) return accessory;
  }
  return View::hitTest(p);
}

void Window::touchBegan(int finger, Point location, int tapCount, bool pointer) {
  if (liveTouches_.count(finger)) return;  // that finger is already down
  double now = toSeconds(Clock::now().time_since_epoch());
  auto touch = std::make_shared<Touch>(finger, this, location, tapCount, now, pointer);
  if (View* hit = hitTest(location)) {
    // Held weakly, so a touch does not keep its view alive; deliverPhase skips a view that has
    // gone.
    touch->view_ = hit->weak_from_this();
    // Walks from the hit view up through its superviews, so recognizers on an ancestor get the
    // touch too, the deepest view's coming first.
    for (View* v = hit; v; v = v->superview()) {
      for (const auto& recognizer : v->gestureRecognizers()) {
        if (!recognizer->isEnabled()) continue;
        auto* delegate = recognizer->delegate();
        if (delegate && !delegate->gestureRecognizerShouldReceiveTouch(*recognizer, *touch)) continue;
        touch->recognizers_.push_back(recognizer);
      }
    }
  }
  // Stored before emit, which looks the finger up here. A touch that hit no view is stored as well
  // and appears in later events.
  liveTouches_[finger] = touch;
  emit(finger, TouchPhase::Began, location);
}

// A finger that is not down is ignored by emit.
void Window::touchMoved(int finger, Point location) { emit(finger, TouchPhase::Moved, location); }

void Window::touchEnded(int finger) {
  if (auto it = liveTouches_.find(finger); it != liveTouches_.end()) {
    emit(finger, TouchPhase::Ended, it->second->location_);
  }
}

void Window::touchCancelled(int finger) {
  if (auto it = liveTouches_.find(finger); it != liveTouches_.end()) {
    emit(finger, TouchPhase::Cancelled, it->second->location_);
  }
}

void Window::emit(int finger, TouchPhase phase, Point location) {
  auto it = liveTouches_.find(finger);
  if (it == liveTouches_.end()) return;
  auto touch = it->second;
  Event event;
  event.timestamp = toSeconds(Clock::now().time_since_epoch());
  for (auto& [id, t] : liveTouches_) {
    // The other fingers become stationary, so this event delivers the finger that changed and
    // merely lists the rest.
    if (t != touch) t->phase_ = TouchPhase::Stationary;
    event.allTouches.push_back(t);
  }
  touch->phase_ = phase;
  touch->timestamp_ = event.timestamp;
  if (phase == TouchPhase::Moved) {
    // For a move from (10, 10) to (14, 10), the previous location becomes (10, 10), so it must be
    // saved before the new one is written.
    touch->previousLocation_ = touch->location_;
    touch->location_ = location;
  }
  // Erased before delivery, so a handler that calls back into the window finds the finger already
  // up. The event's own pointers keep the touch alive meanwhile.
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) liveTouches_.erase(finger);
  sendEvent(event);
}

void Window::sendEvent(const Event& event) {
  // Stationary is left out, so resting fingers cause no calls.
  for (TouchPhase phase : {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended, TouchPhase::Cancelled}) {
    std::vector<Touch*> touches;
    for (const auto& t : event.allTouches) {
      if (t->phase() == phase) touches.push_back(t.get());
    }
    if (!touches.empty()) deliverPhase(phase, touches, event);
  }
}

void Window::deliverPhase(TouchPhase phase, const std::vector<Touch*>& touches, const Event& event) {
  // Recognizers first, each with its own touches of this phase.
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
  for (Touch* t : touches) {
    for (auto& r : t->recognizers_) {
      // Two touches may share a recognizer; it is listed once and gets both in a single deliver
      // call. The list's shared pointers keep recognizers alive while handlers run.
      if (std::find(recognizers.begin(), recognizers.end(), r) == recognizers.end()) recognizers.push_back(r);
    }
  }
  for (auto& r : recognizers) {
    std::vector<Touch*> mine;
    for (Touch* t : touches) {
      if (std::find(t->recognizers_.begin(), t->recognizers_.end(), r) != t->recognizers_.end()) mine.push_back(t);
    }
    r->deliver(phase, mine, event);
  }
  // Then the touched view, unless a recognizer has taken the gesture from it.
  for (Touch* t : touches) {
    // The locked pointer keeps the view alive during its handler, even if the handler removes it
    // from the tree.
    auto view = t->view_.lock();
    if (!view || t->viewCancelled_) continue;
    std::vector<Touch*> one{t};
    bool taken =
        std::any_of(t->recognizers_.begin(), t->recognizers_.end(), [](const auto& r) { return r->hasRecognized(); });
    // Began is let through, so the view hears of the touch before any cancel. If a recognizer
    // succeeds during Ended, the view gets touchesCancelled in place of touchesEnded, and
    // viewCancelled_ stops further calls for that touch.
    if (taken && phase != TouchPhase::Began) {
      t->viewCancelled_ = true;
      view->touchesCancelled(one, event);
      continue;
    }
    switch (phase) {
      case TouchPhase::Began: view->touchesBegan(one, event); break;
      case TouchPhase::Moved: view->touchesMoved(one, event); break;
      case TouchPhase::Ended: view->touchesEnded(one, event); break;
      case TouchPhase::Cancelled: view->touchesCancelled(one, event); break;
      case TouchPhase::Stationary: break;
    }
  }
}

}  // namespace platform
