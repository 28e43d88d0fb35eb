/*
 * Gives the platform's text system opaque handles that it can hold and pass back to the keyboard
 * view. Both types are fixed once built, so moving a caret means making a new object. A range has
 * a single row, which the positions made by start() and end() inherit.
 */
#pragma once
// The keyboard view's text positions and ranges: an index into its dummy text and a row that
// vertical caret movement changes.
#include <cstdint>
#include <memory>

#include "platform/ui/TextInput.h"

namespace tandor {

class QMTextPosition : public platform::TextPosition {
 public:
  QMTextPosition(std::uint32_t index, std::int32_t row) : index_(index), row_(row) {}
  static std::shared_ptr<QMTextPosition> positionWithIndexAndRow(std::uint32_t index, std::int32_t row) {
    return std::make_shared<QMTextPosition>(index, row);
  }

  std::uint32_t index() const { return index_; }
  std::int32_t row() const { return row_; }

 private:
  std::uint32_t index_;
  std::int32_t row_;
};

class QMTextRange : public platform::TextRange {
 public:
  QMTextRange(std::int32_t index, std::int32_t len, std::int32_t row) : index_(index), len_(len), row_(row) {}
  static std::shared_ptr<QMTextRange> indexedRangeWithRangeAndRow(platform::TextSpan range, std::int32_t row) {
    return std::make_shared<QMTextRange>(static_cast<std::int32_t>(range.location),
                                         static_cast<std::int32_t>(range.length), row);
  }

  std::shared_ptr<platform::TextPosition> start() const override {
    return QMTextPosition::positionWithIndexAndRow(static_cast<std::uint32_t>(index_), row_);
  }
  // The end is exclusive: index 3 with length 4 ends at position 7 on the same row.
  std::shared_ptr<platform::TextPosition> end() const override {
    return QMTextPosition::positionWithIndexAndRow(static_cast<std::uint32_t>(index_ + len_), row_);
  }
  bool isEmpty() const override { return len_ == 0; }

  std::int32_t index() const { return index_; }
  std::int32_t len() const { return len_; }
  std::int32_t row() const { return row_; }
  std::int32_t location() const { return index_; }
  std::int32_t length() const { return len_; }
  // Converts without clamping, so a negative index or length turns into a very large unsigned
  // number. Spans taken from here need cutting to the text before they index it, as
  // QMKeyboard::replaceSpan does.
  platform::TextSpan range() const { return {static_cast<unsigned>(index_), static_cast<unsigned>(len_)}; }

 private:
  std::int32_t index_;
  std::int32_t len_;
  std::int32_t row_;
};

}  // namespace tandor
