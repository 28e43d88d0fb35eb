#pragma once
// The text-input protocol: key input plus positions, ranges, marked (composing) text and caret
// movement, through which the platform's text system edits a view's text. Positions and ranges
// are objects of the adopting view's own kinds; the protocol only passes them around.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/KeyInput.h"

namespace platform {

class TextPosition {
 public:
  virtual ~TextPosition() = default;
};

class TextRange {
 public:
  virtual ~TextRange() = default;
  virtual std::shared_ptr<TextPosition> start() const = 0;
  virtual std::shared_ptr<TextPosition> end() const = 0;
  virtual bool isEmpty() const = 0;
};

// A location and a length in UTF-16 code units; location kNotFound means "none".
struct TextSpan {
  static constexpr unsigned kNotFound = 0x7FFFFFFF;
  unsigned location = 0, length = 0;
  bool operator==(const TextSpan&) const = default;
};

// The platform's text-layout directions.
enum class TextLayoutDirection { Right = 2, Left = 3, Up = 4, Down = 5 };
enum class TextStorageDirection { Forward = 0, Backward = 1 };

class TextInput : public KeyInput {
 public:
  using Position = std::shared_ptr<TextPosition>;
  using Range = std::shared_ptr<TextRange>;

  virtual std::string textInRange(const Range& range) const = 0;
  virtual void replaceRangeWithText(const Range& range, const std::string& text) = 0;

  virtual Range selectedTextRange() const = 0;
  virtual void setSelectedTextRange(const Range& range) = 0;
  virtual Range markedTextRange() const = 0;
  virtual void setMarkedTextSelectedRange(const std::optional<std::string>& markedText, TextSpan selectedRange) = 0;
  virtual void unmarkText() = 0;

  virtual Position beginningOfDocument() const = 0;
  virtual Position endOfDocument() const = 0;
  virtual Range textRangeFromPositionToPosition(const Position& from, const Position& to) const = 0;
  virtual Position positionFromPositionOffset(const Position& position, int offset) const = 0;
  virtual Position positionFromPositionInDirectionOffset(const Position& position, TextLayoutDirection direction,
                                                         int offset) = 0;
  // -1, 0 or 1.
  virtual int comparePositionToPosition(const Position& position, const Position& other) const = 0;
  virtual int offsetFromPositionToPosition(const Position& from, const Position& to) const = 0;
  virtual Position positionWithinRangeFarthestInDirection(const Range& range, TextLayoutDirection direction) const = 0;
  virtual Range characterRangeByExtendingPositionInDirection(const Position& position,
                                                             TextLayoutDirection direction) const = 0;

  virtual Rect firstRectForRange(const Range& range) const = 0;
  virtual Rect caretRectForPosition(const Position& position) const = 0;
  virtual Position closestPositionToPoint(Point point) const = 0;
};

}  // namespace platform
