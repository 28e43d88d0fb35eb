#include "platform/ui/View.h"

#include <algorithm>

namespace platform {

View::View(Rect frame) : frame_(frame), bounds_(Point{}, frame.size) {}

View::~View() {
  for (auto& child : subviews_) child->superview_ = nullptr;
}

void View::setFrame(Rect frame) {
  frame_ = frame;
  bounds_.size = frame.size;
  layoutSubviews();
}

void View::setBounds(Rect bounds) {
  bounds_ = bounds;
  Point c = center();
  frame_ = Rect(c.x - bounds.width() / 2, c.y - bounds.height() / 2, bounds.width(), bounds.height());
  layoutSubviews();
}

void View::setCenter(Point c) {
  frame_.origin = {c.x - frame_.width() / 2, c.y - frame_.height() / 2};
}

void View::addSubview(const std::shared_ptr<View>& view) {
  if (!view || view.get() == this) return;
  auto keep = view;  // the view may be moving from another superview, or within this one
  keep->removeFromSuperview();
  keep->superview_ = this;
  subviews_.push_back(keep);
  keep->didMoveToSuperview();
}

void View::removeFromSuperview() {
  View* parent = superview_;
  if (!parent) return;
  auto keep = shared_from_this();
  auto& siblings = parent->subviews_;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [&](const auto& v) { return v.get() == this; }),
                 siblings.end());
  superview_ = nullptr;
  didMoveToSuperview();
}

View* View::viewWithTag(int tag) {
  if (tag_ == tag) return this;
  for (auto& child : subviews_) {
    if (View* found = child->viewWithTag(tag)) return found;
  }
  return nullptr;
}

}  // namespace platform
