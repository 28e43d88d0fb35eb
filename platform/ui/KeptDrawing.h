#pragma once
// A view's drawing kept in pixels of its own and put on the canvas from them while the view
// shows the same thing at the same place on the canvas's pixel grid: a control or an alert over a
// session's changing picture then costs one composition per picture, not the laying out and
// drawing of its text. The pixels are drawn as the canvas would draw them there, moved by whole pixels,
// so that putting them down gives what drawing there gives. Main thread only.
#include <functional>
#include <string>

#include "platform/ui/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class Canvas;

class KeptDrawing {
 public:
  KeptDrawing() = default;
  ~KeptDrawing();
  KeptDrawing(const KeptDrawing&) = delete;
  KeptDrawing& operator=(const KeptDrawing&) = delete;

  // Puts what `draw` draws within `area` (the canvas's current coordinates, with `margin` points
  // around it for smoothed edges) on `canvas`: from the kept pixels when `shown` and the area's
  // place and scale on the canvas's pixels are those they were drawn for, else drawn into new
  // pixels first. A canvas that turns or shears its drawing is drawn on directly.
  void put(Canvas& canvas, Rect area, double margin, const std::string& shown,
           const std::function<void(Canvas&)>& draw);

 private:
  // What the pixels were drawn for: the shown state, the area, and its scale and place within a
  // pixel on the canvas.
  struct Placement {
    std::string shown;
    Rect area;
    double scaleX = 0, scaleY = 0;
    double offsetX = 0, offsetY = 0;
    bool operator==(const Placement&) const = default;
  };
  Placement placement_;
  cairo_surface_t* surface_ = nullptr;
};

}  // namespace platform
