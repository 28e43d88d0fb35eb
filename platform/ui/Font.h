#pragma once
// A font of the system's one typeface: a size in points and a weight.
namespace platform {

struct Font {
  double size = 17;
  bool bold = false;

  static Font systemFontOfSize(double size) { return {size, false}; }
  static Font boldSystemFontOfSize(double size) { return {size, true}; }
  bool operator==(const Font&) const = default;
};

// How a text that does not fit its lines is broken and shortened.
enum class LineBreakMode { WordWrap, CharacterWrap, Clip, TruncatingHead, TruncatingTail, TruncatingMiddle };

enum class TextAlignment { Left, Center, Right };

}  // namespace platform
