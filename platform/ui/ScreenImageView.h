#pragma once
// A view that shows the last picture handed to it, held in the screen's layout, placed in its
// bounds by its content mode. A picture that changes often is converted once, when it arrives;
// redrawing it is then a copy (or a scaled copy). Main thread only.
#include <memory>

#include "platform/ui/ScreenImage.h"
#include "platform/ui/View.h"

namespace platform {

class ScreenImageView : public View {
 public:
  using View::View;

  const std::shared_ptr<const ScreenImage>& picture() const { return picture_; }
  void showPicture(std::shared_ptr<const ScreenImage> picture) {
    picture_ = std::move(picture);
    setNeedsDisplay();
  }
  void draw(Canvas& canvas) const override;
  // An opaque picture covers the rectangle its content mode gives it.
  Rect opaqueArea() const override;
  std::optional<PlainPicture> plainPicture() const override;

 private:
  std::shared_ptr<const ScreenImage> picture_;
};

}  // namespace platform
