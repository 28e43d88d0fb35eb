/*
 * Creates the subtitle label and updates it: makeSubtitleLabel() derives the font from the width
 * once, while showSubtitleLines() sets the text, frame and visibility at each call.
 */
#include "platform/media/SubtitleLabel.h"

#include "platform/foundation/Text.h"

namespace platform {

namespace {

// Sizes of the subtitle text are given for a 768-point-wide area.
constexpr double kReferenceWidth = 768;
constexpr double kFontSize = 20;
constexpr double kBandMargin = 60;
constexpr int kMostLines = 10;

}  // namespace

std::shared_ptr<Label> makeSubtitleLabel(double width) {
  auto label = std::make_shared<Label>();
  label->setBackgroundColor(Color::clear());
  label->setTextColor(Color::white());
  label->setShadowColor(Color::black());
  label->setFont(Font::systemFontOfSize(width / kReferenceWidth * kFontSize));
  label->setTextAlignment(TextAlignment::Center);
  label->setNumberOfLines(kMostLines);
  label->setHidden(true);
  return label;
}

void showSubtitleLines(Label& label, const std::vector<std::string>& lines, Size area) {
  if (lines.empty()) {
    label.setHidden(true);
    label.setText("");
    return;
  }
  const int count = static_cast<int>(lines.size());
  // The band grows with the line count and the area's width: two lines in an area 1536 points wide
  // give 2 * (20 * 2 + 60) = 200 points, measured up from the area's foot.
  const double height = area.width / kReferenceWidth * (kFontSize * count + kBandMargin);
  label.setNumberOfLines(count + 1);
  label.setText(text::join(lines, "\n"));
  label.setFrame(Rect(0, area.height - height, area.width, height));
  label.setHidden(false);
}

}  // namespace platform
