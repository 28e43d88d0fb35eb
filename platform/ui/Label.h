#pragma once
// A view that shows a text: font, colour, alignment, line breaks and the number of lines
// (0: as many as the text needs), centred vertically in its bounds, over an optional shadow (the
// same text in the shadow colour, moved by the shadow offset).
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace platform {

class Label : public View {
 public:
  explicit Label(Rect frame = {}) : View(frame) { setUserInteractionEnabled(false); }

  const std::string& text() const { return text_; }
  void setText(const std::string& text) { changeShown(text_, text); }
  Color textColor() const { return textColor_; }
  void setTextColor(Color color) { changeShown(textColor_, color); }
  void setTextAlignment(TextAlignment alignment) { changeShown(alignment_, alignment); }
  Font font() const { return font_; }
  void setFont(Font font) { changeShown(font_, font); }
  double fontSize() const { return font_.size; }
  void setFontSize(double size) { setFont({size, font_.bold}); }
  int numberOfLines() const { return lines_; }
  void setNumberOfLines(int lines) { changeShown(lines_, lines); }
  void setLineBreakMode(LineBreakMode mode) { changeShown(lineBreak_, mode); }
  // Clear (the default): no shadow.
  Color shadowColor() const { return shadowColor_; }
  void setShadowColor(Color color) { changeShown(shadowColor_, color); }
  void setShadowOffset(Size offset) { changeShown(shadowOffset_, offset); }

  void draw(Canvas& canvas) const override;
  // A text taller than the label shows above and below it; the shadow beside it.
  Rect drawnArea() const override;

 private:
  std::string text_;
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Left;
  Font font_;
  int lines_ = 1;
  LineBreakMode lineBreak_ = LineBreakMode::TruncatingTail;
  Color shadowColor_ = Color::clear();
  Size shadowOffset_{0, -1};
};

}  // namespace platform
