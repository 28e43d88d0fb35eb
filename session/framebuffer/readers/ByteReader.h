#pragma once
// The base of the framebuffer stream readers: a push-driven parser built as a chain of small
// readers. The top of the chain (RFBReaderChain, and so the connection) offers each run of
// stream bytes to its one current reader; a reader consumes what it needs, keeps its partial
// state between runs, reports a finished value to its parent through a callback and lets the
// parent make the next reader current. Parents own their sub-readers.
//
// A report may make another reader current, or this one again (with its reset), so a reader
// touches none of its own state after reporting.
#include <cstddef>
#include <cstdint>

namespace tandor {

class RFBReaderChain;

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  // Consumes 0..length bytes (length is never 0) and answers the count.
  virtual std::size_t readBytes(const std::uint8_t* bytes, std::size_t length);
  // Called each time the reader becomes current: back to its first step.
  virtual void resetReader() {}

  // Ask the top of the chain to make `reader` current, with or without its reset.
  virtual void setReader(ByteReader* reader);
  virtual void setReaderWithoutReset(ByteReader* reader);

  ByteReader* target() const { return target_; }
  // The top of the chain, where every reader finds the connection.
  RFBReaderChain& topTarget() const { return *top_; }

 protected:
  explicit ByteReader(ByteReader& target);
  // Only for the top of the chain itself.
  explicit ByteReader(RFBReaderChain* top);

 private:
  ByteReader* target_ = nullptr;
  RFBReaderChain* top_ = nullptr;
};

}  // namespace tandor
