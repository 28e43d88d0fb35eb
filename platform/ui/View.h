#pragma once
// A view of the headless screen model: a rectangle in its superview's coordinates with its own
// subviews in z-order (last on top). No pixels: state that tests read and drive.
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform {

class View : public std::enable_shared_from_this<View> {
 public:
  explicit View(Rect frame = {});
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  Rect frame() const { return frame_; }
  virtual void setFrame(Rect frame);
  // The view's own coordinate space: origin (0,0) unless scrolled, the frame's size.
  Rect bounds() const { return bounds_; }
  void setBounds(Rect bounds);
  Point center() const { return {frame_.midX(), frame_.midY()}; }
  void setCenter(Point center);

  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  double alpha() const { return alpha_; }
  void setAlpha(double alpha) { alpha_ = alpha; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  void addSubview(const std::shared_ptr<View>& view);
  void removeFromSuperview();
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  View* superview() const { return superview_; }
  // The first view with `tag` in this view's tree (itself included), or nullptr.
  View* viewWithTag(int tag);

  // Called after the frame or bounds change, so a view can place its subviews.
  virtual void layoutSubviews() {}

 protected:
  virtual void didMoveToSuperview() {}

 private:
  Rect frame_;
  Rect bounds_;
  bool hidden_ = false;
  double alpha_ = 1.0;
  int tag_ = 0;
  View* superview_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
};

}  // namespace platform
