#pragma once
// The "internal" input: a demuxer that reads "internal:<handle>" through the registered
// stream's readMaxLength, by a custom read-only, non-seekable I/O context.
#include <memory>
#include <string>
#include <string_view>

struct AVFormatContext;
struct AVIOContext;

namespace tandor {

class InternalInput {
 public:
  ~InternalInput();
  InternalInput(const InternalInput&) = delete;
  InternalInput& operator=(const InternalInput&) = delete;

  // The handle named by `url`: the text after "internal:" (or the whole text without that
  // prefix) read as a decimal integer with atol's rules; 0 when there are no digits.
  static long handleFromUrl(std::string_view url);

  // Opens the demuxer on `url` with automatic format detection; nullptr when the library
  // recognises no format in the stream.
  static std::unique_ptr<InternalInput> open(const std::string& url);

  AVFormatContext* formatContext() const { return format_; }

 private:
  InternalInput() = default;
  static int readPacket(void* opaque, std::uint8_t* buffer, int size);

  long handle_ = 0;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
};

}  // namespace tandor
