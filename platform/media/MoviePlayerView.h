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
  // Shows `picture`; answers the one shown before, for its owner to reuse or free.
  RGBAImage showPicture(RGBAImage picture) {
    std::swap(picture_, picture);
    setNeedsDisplay();
    return picture;
  }
  void draw(Canvas& canvas) const override;

 private:
  RGBAImage picture_;
};

}  // namespace platform
