/*
 * Keeps the view tree and the geometry that drawing and touches rely on. A parent owns its
 * subviews through shared pointers, the last one in front, while a child points back with a raw
 * pointer that has to be kept in step. Changes of shape or place mark the old area dirty, alter
 * the state, then mark the new area; invalidate hands these areas to the window in its
 * coordinates. Conversions climb to the root and come down again. The whole program shares one
 * first responder.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <typeinfo>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {
// Weak, so a destroyed view stops being first responder without any clean-up.
std::weak_ptr<View> currentFirstResponder;
}  // namespace

View::View(Rect frame) : frame_(frame), bounds_(Point{}, frame.size) {}

View::~View() {
  // Others may still hold a child or recognizer; clearing the raw back pointers keeps them from
  // referring to a destroyed view.
  for (auto& child : subviews_) child->superview_ = nullptr;
  for (auto& recognizer : recognizers_) recognizer->view_ = nullptr;
}

void View::setFrame(Rect frame) {
  if (frame == frame_ && frame.size == bounds_.size) {
    layoutSubviews();
    return;
  }
  invalidateTree();
  Size old = bounds_.size;
  frame_ = frame;
  bounds_.size = frame.size;
  resizeSubviews(old);
  layoutSubviews();
  invalidateTree();
}

void View::setBounds(Rect bounds) {
  invalidateTree();
  Size old = bounds_.size;
  bounds_ = bounds;
  // The centre is read before the frame is overwritten, and stays put. A frame (0, 0, 100, 50)
  // given bounds of 60 by 20 becomes (20, 15, 60, 20).
  Point c = center();
  frame_ = Rect(c.x - bounds.width() / 2, c.y - bounds.height() / 2, bounds.width(), bounds.height());
  resizeSubviews(old);
  layoutSubviews();
  invalidateTree();
}

void View::resizeSubviews(Size oldSize) {
  if (!autoresizesSubviews_ || oldSize == bounds_.size) return;
  auto children = subviews_;  // a layout may add or remove views
  for (auto& child : children) child->resizeWithOldSuperviewSize(oldSize, bounds_.size);
}

void View::resizeWithOldSuperviewSize(Size oldSize, Size newSize) {
  if (autoresizingMask_ == AutoresizingNone) return;
  // One axis: the margin before, the size and the margin after, each flexible or not.
  auto axis = [](double before, double size, double after, bool flexBefore, bool flexSize, bool flexAfter,
                 double delta) {
    double parts[3] = {before, size, after};
    bool flexible[3] = {flexBefore, flexSize, flexAfter};
    double total = 0;
    int count = 0;
    for (int i = 0; i < 3; ++i) {
      if (flexible[i]) {
        total += std::max(parts[i], 0.0);
        ++count;
      }
    }
    if (count == 0) return std::pair{before, size};
    for (int i = 0; i < 3; ++i) {
      // Flexible parts share the change in proportion to their size. With parts 10, 60 and 30, the
      // last two flexible and delta 90, they gain 60 and 30 and end as 120 and 60. If the flexible
      // parts add up to 0, the change is split evenly.
      if (flexible[i]) parts[i] += total > 0 ? delta * std::max(parts[i], 0.0) / total : delta / count;
    }
    return std::pair{parts[0], parts[1]};
  };
  unsigned m = autoresizingMask_;
  auto [x, w] = axis(frame_.minX(), frame_.width(), oldSize.width - frame_.maxX(), m & AutoresizingFlexibleLeftMargin,
                     m & AutoresizingFlexibleWidth, m & AutoresizingFlexibleRightMargin, newSize.width - oldSize.width);
  auto [y, h] =
      axis(frame_.minY(), frame_.height(), oldSize.height - frame_.maxY(), m & AutoresizingFlexibleTopMargin,
           m & AutoresizingFlexibleHeight, m & AutoresizingFlexibleBottomMargin, newSize.height - oldSize.height);
  setFrame(Rect(x, y, w, h));
}

void View::setCenter(Point c) {
  invalidateTree();
  frame_.origin = {c.x - frame_.width() / 2, c.y - frame_.height() / 2};
  invalidateTree();
}

void View::setTransform(const AffineTransform& transform) {
  if (transform == transform_) return;
  invalidateTree();
  transform_ = transform;
  invalidateTree();
}

void View::setHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  invalidateTree();
}

void View::setAlpha(double alpha) {
  if (alpha == alpha_) return;
  alpha_ = alpha;
  invalidateTree();
}

void View::setClipsToBounds(bool clips) {
  if (clips == clipsToBounds_) return;
  // Clipping alters the extent: when it is switched on, subviews that stick out must be marked
  // while they still count.
  invalidateTree();
  clipsToBounds_ = clips;
  invalidateTree();
}

void View::layoutIfNeeded() {
  if (needsLayout_) {
    // Cleared first, so a flag set again during layoutSubviews survives for the next pass.
    needsLayout_ = false;
    layoutSubviews();
  }
  auto children = subviews_;  // a layout may add or remove views
  for (auto& child : children) child->layoutIfNeeded();
}

void View::draw(Canvas& canvas) const { canvas.fillRect(bounds_, backgroundColor_); }

// The type must match exactly: a subclass may override draw, so it is never reported as drawing
// nothing.
bool View::drawsNothingOfItsOwn() const { return typeid(*this) == typeid(View) && backgroundColor_.alpha <= 0; }

void View::setNeedsDisplay() { invalidate(drawnArea()); }

std::function<void()> View::itemChangeHandler() {
  // The weak reference lets an item keep this handler without keeping the view alive.
  return [weak = weak_from_this()] {
    if (auto view = weak.lock()) {
      view->setNeedsLayout();
      view->setNeedsDisplay();
    }
  };
}

void View::invalidate(Rect rect) const {
  const View* root = this;
  while (root->superview_) root = root->superview_;
  auto* window = dynamic_cast<const Window*>(root);
  // Without a window at the root there is nothing to redraw, so the request is dropped.
  if (!window) return;
  const_cast<Window*>(window)->addDirtyRect(convertRectToView(rect, nullptr));
}

void View::invalidateTree() const { invalidate(treeExtent()); }

Rect View::treeExtent() const {
  if (clipsToBounds_) return bounds_;
  Rect extent = drawnArea();
  for (const auto& child : subviews_) {
    if (child->hidden_) continue;
    extent = extent.united(child->convertRectToView(child->treeExtent(), this));
  }
  return extent;
}

void View::addSubview(const std::shared_ptr<View>& view) { adopt(view, subviews_.size()); }

void View::insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index) { adopt(view, index); }

void View::insertSubviewBelowSubview(const std::shared_ptr<View>& view, const View* sibling) {
  // A null or foreign sibling puts the view at the back; in insertSubviewAboveSubview it goes to
  // the front instead.
  adopt(view, sibling && sibling->superview_ == this ? indexOf(sibling) : 0);
}

void View::insertSubviewAboveSubview(const std::shared_ptr<View>& view, const View* sibling) {
  adopt(view, sibling && sibling->superview_ == this ? indexOf(sibling) + 1 : subviews_.size());
}

void View::bringSubviewToFront(const View* view) {
  if (view && view->superview_ == this) adopt(subviews_[indexOf(view)], subviews_.size());
}

void View::sendSubviewToBack(const View* view) {
  if (view && view->superview_ == this) adopt(subviews_[indexOf(view)], 0);
}

void View::adopt(const std::shared_ptr<View>& view, std::size_t index) {
  // Adding an ancestor would close a loop in the tree, and the walks up through superview_ would
  // not end.
  if (!view || view.get() == this || isDescendantOfView(view.get())) return;
  auto keep = view;  // the view may be moving from another superview, or within this one
  bool sameParent = keep->superview_ == this;
  if (sameParent) {
    std::size_t old = indexOf(keep.get());
    subviews_.erase(subviews_.begin() + static_cast<std::ptrdiff_t>(old));
    // The erase shifted later views down by one. Moving A above B in [A, B, C] asks for index 2,
    // which becomes 1 and gives [B, A, C].
    if (old < index) --index;
  } else {
    keep->removeFromSuperview();
    keep->superview_ = this;
  }
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->needsLayout_ = true;  // laid out before it is first drawn here
  keep->invalidateTree();
  // A view taken from another superview is told twice: by removeFromSuperview while it has none,
  // and here.
  if (!sameParent) keep->didMoveToSuperview();
}

// Gives subviews_.size() for a view that is not a child, so callers check superview_ before using
// the result as an index.
std::size_t View::indexOf(const View* view) const {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == view; });
  return static_cast<std::size_t>(it - subviews_.begin());
}

void View::removeFromSuperview() {
  View* parent = superview_;
  if (!parent) return;
  // The parent may hold the last reference; without this one the erase could destroy the view
  // before didMoveToSuperview runs.
  auto keep = shared_from_this();
  // Must come before the link is cut, because invalidate finds the window by climbing superview_.
  invalidateTree();
  auto& siblings = parent->subviews_;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [&](const auto& v) { return v.get() == this; }),
                 siblings.end());
  superview_ = nullptr;
  didMoveToSuperview();
}

bool View::isDescendantOfView(const View* view) const {
  for (const View* v = this; v; v = v->superview_) {
    if (v == view) return true;
  }
  return false;
}

Window* View::window() const {
  for (const View* v = this; v; v = v->superview_) {
    if (auto* w = dynamic_cast<const Window*>(v)) return const_cast<Window*>(w);
  }
  return nullptr;
}

View* View::viewWithTag(int tag) {
  if (tag_ == tag) return this;
  for (auto& child : subviews_) {
    if (View* found = child->viewWithTag(tag)) return found;
  }
  return nullptr;
}

View* View::hitTest(Point p) {
  if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01 || !pointInside(p)) return nullptr;
  // Goes from front to back, so the topmost view wins. A point outside this view has already been
  // turned away and never reaches a subview.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    if (View* hit = (*it)->hitTest((*it)->fromSuperview(p))) return hit;
  }
  return this;
}

Point View::toSuperview(Point p) const {
  // Bounds centre -> transform about the centre -> the frame's centre in the superview.
  Point offset{p.x - bounds_.midX(), p.y - bounds_.midY()};
  // With bounds centre (50, 25), frame centre (200, 100) and a scale of 2, point (60, 25) has
  // offset (10, 0), which becomes (20, 0) and lands at (220, 100).
  Point moved = transform_.apply(offset);
  Point c = center();
  return {c.x + moved.x, c.y + moved.y};
}

Point View::fromSuperview(Point p) const {
  Point c = center();
  Point back = transform_.invert().apply(Point{p.x - c.x, p.y - c.y});
  return {back.x + bounds_.midX(), back.y + bounds_.midY()};
}

Point View::convertPointToView(Point p, const View* other) const {
  const View* v = this;
  for (; v && v != other && v->superview_; v = v->superview_) p = v->toSuperview(p);
  if (v == other || !other) return p;
  // `other` is not an ancestor: go up to the common root, then down into `other`.
  return other->convertPointFromView(p, nullptr);
}

Point View::convertPointFromView(Point p, const View* other) const {
  if (other) p = other->convertPointToView(p, nullptr);
  std::vector<const View*> chain;
  // The root is left out, since p is already in its coordinates. The chain is built upwards and
  // applied backwards, from the outermost view down to this one.
  for (const View* v = this; v->superview_; v = v->superview_) chain.push_back(v);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->fromSuperview(p);
  return p;
}

Rect View::convertRectToView(Rect r, const View* other) const {
  // A rotated rectangle needs all four corners; the result is the upright box around them. A 10 by
  // 10 square turned by 45 degrees gives about 14.1 by 14.1.
  Point corners[] = {{r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.minX(), r.maxY()}, {r.maxX(), r.maxY()}};
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    Point q = convertPointToView(corners[i], other);
    minX = i ? std::min(minX, q.x) : q.x;
    minY = i ? std::min(minY, q.y) : q.y;
    maxX = i ? std::max(maxX, q.x) : q.x;
    maxY = i ? std::max(maxY, q.y) : q.y;
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  if (!recognizer) return;
  // A recognizer belongs to one view at a time; adding it again to the same view moves it to the
  // end.
  if (View* old = recognizer->view()) old->removeGestureRecognizer(recognizer.get());
  recognizer->view_ = this;
  recognizers_.push_back(recognizer);
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
  auto it =
      std::find_if(recognizers_.begin(), recognizers_.end(), [&](const auto& r) { return r.get() == recognizer; });
  if (it == recognizers_.end()) return;
  (*it)->view_ = nullptr;
  recognizers_.erase(it);
}

View* View::firstResponder() { return currentFirstResponder.lock().get(); }

bool View::isFirstResponder() const { return firstResponder() == this; }

bool View::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  // The old responder resigns first, so its keyboard is hidden before the new one is shown; if it
  // refuses, it stays first responder.
  if (View* current = firstResponder(); current && !current->resignFirstResponder()) return false;
  currentFirstResponder = weak_from_this();
  if (auto* keys = dynamic_cast<KeyInput*>(this)) {
    Keyboard::shared().show(inputAccessoryView(), keys->showsKeyboardBesideHardwareKeyboard());
  }
  return true;
}

bool View::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  currentFirstResponder.reset();
  if (dynamic_cast<KeyInput*>(this)) Keyboard::shared().hide();
  return true;
}

void View::animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion) {
  // The changes apply at once, with no steps in between; only the completion waits for the
  // duration, a negative one counting as 0.
  if (changes) changes();
  if (!completion) return;
  RunLoop::main().performAfterDelay(std::max(duration, 0.0),
                                    [completion = std::move(completion)] { completion(true); });
}

}  // namespace platform
