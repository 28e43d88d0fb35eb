#pragma once
// A view of the screen model: a rectangle in its superview's coordinates with its own subviews
// in z-order (last on top). Each kind of view draws itself (draw) on a canvas in its bounds'
// coordinates; a change that shows marks the view dirty, so the window redraws only that.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/AffineTransform.h"
#include "platform/ui/Color.h"
#include "platform/ui/ContentMode.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ScreenImage.h"
#include "platform/ui/Touch.h"

namespace platform {

class Canvas;
class GestureRecognizer;
class Window;

// The platform's autoresizing bits: which margins and sizes follow the superview's size.
enum AutoresizingMask : unsigned {
  AutoresizingNone = 0,
  AutoresizingFlexibleLeftMargin = 1,
  AutoresizingFlexibleWidth = 2,
  AutoresizingFlexibleRightMargin = 4,
  AutoresizingFlexibleTopMargin = 8,
  AutoresizingFlexibleHeight = 16,
  AutoresizingFlexibleBottomMargin = 32,
};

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
  // Applied about the centre; the frame keeps the untransformed rectangle.
  AffineTransform transform() const { return transform_; }
  void setTransform(const AffineTransform& transform);

  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  Color backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(Color color) { changeShown(backgroundColor_, color); }
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips);
  ViewContentMode contentMode() const { return contentMode_; }
  void setContentMode(ViewContentMode mode) { changeShown(contentMode_, mode); }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
  // When this view's size changes, subviews with a mask move and stretch with it: the change is
  // shared among an axis's flexible parts in proportion to their sizes.
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  void setAutoresizesSubviews(bool autoresizes) { autoresizesSubviews_ = autoresizes; }

  void addSubview(const std::shared_ptr<View>& view);
  void insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index);
  void insertSubviewBelowSubview(const std::shared_ptr<View>& view, const View* sibling);
  void insertSubviewAboveSubview(const std::shared_ptr<View>& view, const View* sibling);
  void bringSubviewToFront(const View* view);
  void sendSubviewToBack(const View* view);
  void removeFromSuperview();
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  View* superview() const { return superview_; }
  bool isDescendantOfView(const View* view) const;
  // The window this view is in, or nullptr.
  Window* window() const;
  // The first view with `tag` in this view's tree (itself included), or nullptr.
  View* viewWithTag(int tag);

  // Called after the frame or bounds change, so a view can place its subviews.
  virtual void layoutSubviews() {}
  // Asks for layoutSubviews at the next layoutIfNeeded, which runs it in this view's tree
  // wherever it was asked for (the window does so before it draws).
  void setNeedsLayout() { needsLayout_ = true; }
  void layoutIfNeeded();

  // Draws the view's own content below its subviews, in its bounds' coordinates: here, the
  // background colour. Drawing reads the view and changes nothing.
  virtual void draw(Canvas& canvas) const;
  // The view's content changed: its window redraws the area its drawing covers.
  void setNeedsDisplay();
  // The area draw() may cover, in the view's coordinates: its bounds, unless a kind of view
  // draws beyond them.
  virtual Rect drawnArea() const { return bounds_; }
  // The area draw() covers with opaque pixels, in the view's coordinates (empty: none): its
  // bounds when its background colour is opaque. The screen neither clears nor draws what such
  // an area hides.
  virtual Rect opaqueArea() const { return backgroundColor_.alpha >= 1 ? bounds_ : Rect{}; }
  // An opaque picture that draw() puts in `rect` (the view's coordinates) as it is, with
  // nothing of the view's own over it: where the picture fills that rectangle pixel for pixel,
  // the screen may show those pixels straight from it instead of copying them. None here.
  struct PlainPicture {
    std::shared_ptr<const ScreenImage> picture;
    Rect rect;
  };
  virtual std::optional<PlainPicture> plainPicture() const { return std::nullopt; }
  // Whether draw() leaves every pixel as it was: a plain view with a clear background.
  bool drawsNothingOfItsOwn() const;

  // Hit testing, in this view's coordinates: the deepest visible, interactive view under `p`
  // (last subview first), or nullptr.
  virtual View* hitTest(Point p);
  virtual bool pointInside(Point p) const { return bounds_.contains(p); }
  // Point conversion between this view and `other` (nullptr: the root of this view's tree).
  Point convertPointToView(Point p, const View* other) const;
  Point convertPointFromView(Point p, const View* other) const;
  Rect convertRectToView(Rect r, const View* other) const;

  // Touches delivered by the window to the view that was hit.
  virtual void touchesBegan(const std::vector<Touch*>&, const Event&) {}
  virtual void touchesMoved(const std::vector<Touch*>&, const Event&) {}
  virtual void touchesEnded(const std::vector<Touch*>&, const Event&) {}
  virtual void touchesCancelled(const std::vector<Touch*>&, const Event&) {}

  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const GestureRecognizer* recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

  // Responder: one first responder in the process; a view that takes key input (KeyInput)
  // raises the keyboard when it becomes first responder.
  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;
  static View* firstResponder();
  // Shown above the keyboard while this view is first responder.
  virtual std::shared_ptr<View> inputAccessoryView() const { return nullptr; }

  // Animations: `changes` apply at once; `completion` (finished = true) runs after `duration`
  // seconds on the main run loop's clock, so completions come in time order.
  static void animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion = {});

 protected:
  virtual void didMoveToSuperview() {}
  // A handler for the items this view shows (bar items): when one changes, the view is laid
  // out and drawn again, for as long as it lives.
  std::function<void()> itemChangeHandler();
  // Sets a property that shows, marking the view dirty when the value changes.
  template <class T>
  void changeShown(T& property, const T& value) {
    if (property == value) return;
    property = value;
    setNeedsDisplay();
  }

 private:
  // Tells the window that `rect` (this view's coordinates) must be redrawn.
  void invalidate(Rect rect) const;
  // This view and its subviews need redrawing where they show (before a change that moves or
  // hides them, and after it).
  void invalidateTree() const;
  // The area this view and its subviews may cover, in this view's coordinates.
  Rect treeExtent() const;
  void adopt(const std::shared_ptr<View>& view, std::size_t index);
  std::size_t indexOf(const View* view) const;
  void resizeSubviews(Size oldSize);
  void resizeWithOldSuperviewSize(Size oldSize, Size newSize);
  // Maps a point from this view's coordinates to its superview's, and back.
  Point toSuperview(Point p) const;
  Point fromSuperview(Point p) const;

  Rect frame_;
  Rect bounds_;
  AffineTransform transform_;
  bool hidden_ = false;
  double alpha_ = 1.0;
  int tag_ = 0;
  Color backgroundColor_;
  bool clipsToBounds_ = false;
  bool userInteractionEnabled_ = true;
  bool multipleTouchEnabled_ = false;
  unsigned autoresizingMask_ = AutoresizingNone;
  bool autoresizesSubviews_ = true;
  ViewContentMode contentMode_ = ViewContentMode::ScaleToFill;
  bool needsLayout_ = false;
  View* superview_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
};

}  // namespace platform
