#pragma once
// A view that shows a text.
#include <string>

#include "platform/ui/View.h"

namespace platform {

enum class TextAlignment { Left, Center, Right };

class Label : public View {
 public:
  explicit Label(Rect frame = {}) : View(frame) { setUserInteractionEnabled(false); }

  const std::string& text() const { return text_; }
  void setText(const std::string& text) { text_ = text; }
  Color textColor() const { return textColor_; }
  void setTextColor(Color color) { textColor_ = color; }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
  double fontSize() const { return fontSize_; }
  void setFontSize(double size) { fontSize_ = size; }
  int numberOfLines() const { return lines_; }
  void setNumberOfLines(int lines) { lines_ = lines; }

 private:
  std::string text_;
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Left;
  double fontSize_ = 17;
  int lines_ = 1;
};

}  // namespace platform
