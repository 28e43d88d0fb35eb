#pragma once
// An alert drawn once into pixels of its own and put on the screen from them at each frame
// while it shows the same thing, at the same place and scale: a session's pictures under an
// alert cost one composition of its box per picture, not the laying out and drawing of its
// text. The pixels lie where the alert's box lies on the screen's pixel grid, so that putting
// them there moves them by whole pixels and gives what drawing the alert there gives. Main
// thread only.
#include <memory>

#include "platform/ui/AlertView.h"
#include "platform/ui/Geometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class DrawnAlert {
 public:
  // `alert` showing `content` on `screen` (points) at `scale` pixels per point.
  DrawnAlert(const std::shared_ptr<const AlertView>& alert, AlertView::Content content, Rect screen, double scale);
  ~DrawnAlert();
  DrawnAlert(const DrawnAlert&) = delete;
  DrawnAlert& operator=(const DrawnAlert&) = delete;

  // Whether these pixels are what `alert` shows with `content` on `screen` at `scale`.
  bool shows(const AlertView& alert, const AlertView::Content& content, Rect screen, double scale) const;
  // Puts the pixels on `context`'s target where the alert goes, within its clip.
  void composeOnto(cairo_t* context) const;

 private:
  std::weak_ptr<const AlertView> alert_;
  AlertView::Content content_;
  Rect screen_;
  double scale_;
  // Where the pixels go on the screen, in its pixels.
  int x_ = 0;
  int y_ = 0;
  cairo_surface_t* surface_ = nullptr;
};

}  // namespace platform
