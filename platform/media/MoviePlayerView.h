#pragma once
// The movie player's view: the last picture shown, scaled into the view to fit or to fill
// (keeping its aspect) or stretched. Main thread only.
#include "platform/ui/ContentMode.h"
#include "platform/ui/RGBAImage.h"
#include "platform/ui/View.h"

namespace platform {

class MoviePlayerView : public View {
 public:
  using View::View;

  const RGBAImage& picture() const { return picture_; }
  void showPicture(RGBAImage picture) {
    picture_ = std::move(picture);
    setNeedsDisplay();
  }
  void draw(Canvas& canvas) const override;

 private:
  RGBAImage picture_;
};

}  // namespace platform
