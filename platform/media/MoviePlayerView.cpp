/*
 * Draws the current picture and runs one subtitle label, made at the first lines that are not
 * empty and then reused; the lines are kept so that a new layout can place them again.
 */
#include "platform/media/MoviePlayerView.h"

#include "platform/media/SubtitleLabel.h"
#include "platform/ui/Canvas.h"

namespace platform {

void MoviePlayerView::draw(Canvas& canvas) const {
  View::draw(canvas);
  if (picture_.isEmpty()) return;
  Size size{static_cast<double>(picture_.width), static_cast<double>(picture_.height)};
  canvas.drawScreenImage(picture_, contentRect(contentMode(), size, bounds()));
}

void MoviePlayerView::showSubtitle(const std::vector<std::string>& lines) {
  // Clearing before the first subtitle makes no label; once there is one, empty lines go on to
  // replace the old.
  if (lines.empty() && !subtitleLabel_) return;
  if (!subtitleLabel_) {
    subtitleLabel_ = makeSubtitleLabel(bounds().width());
    addSubview(subtitleLabel_);
  }
  subtitleLines_ = lines;
  showSubtitleLines(*subtitleLabel_, subtitleLines_, bounds().size);
}

void MoviePlayerView::layoutSubviews() {
  // A view resized (turned, or moved to another screen) keeps the subtitle at its foot.
  if (subtitleLabel_) showSubtitleLines(*subtitleLabel_, subtitleLines_, bounds().size);
}

}  // namespace platform
