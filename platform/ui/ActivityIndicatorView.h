#pragma once
// The spinning activity indicator: animating or not, hidden while stopped if asked. It is
// drawn as a still ring of spokes.
#include "platform/ui/View.h"

namespace platform {

class ActivityIndicatorView : public View {
 public:
  explicit ActivityIndicatorView(Rect frame = Rect(0, 0, 20, 20)) : View(frame) { setHidden(true); }

  void startAnimating() {
    animating_ = true;
    setHidden(false);
  }
  void stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
  }
  bool isAnimating() const { return animating_; }
  void setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    if (hides && !animating_) setHidden(true);
  }

  void draw(Canvas& canvas) const override;

 private:
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
};

// Twelve spokes round the centre of `rect`, fading in turn.
void drawActivitySpokes(Canvas& canvas, Rect rect, Color color);

}  // namespace platform
