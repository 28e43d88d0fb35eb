#pragma once
// The movie player's view: the last picture shown, scaled into the view to fit or to fill
// (keeping its aspect) or stretched, and the movie's subtitle lines over the foot of the view.
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ContentMode.h"
#include "platform/ui/Label.h"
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
  // Shows the lines over the foot of the view; none takes the subtitle away.
  void showSubtitle(const std::vector<std::string>& lines);
  // The lines shown, apart by "\n"; empty when none are.
  std::string subtitle() const { return subtitleLabel_ && !subtitleLabel_->isHidden() ? subtitleLabel_->text() : ""; }
  void draw(Canvas& canvas) const override;
  void layoutSubviews() override;

 private:
  RGBAImage picture_;
  std::shared_ptr<Label> subtitleLabel_;  // made with the first subtitle, for the view's width then
  std::vector<std::string> subtitleLines_;
};

}  // namespace platform
