#pragma once
// The "internal" input: a demuxer that reads "internal:<handle>" through the registered
// stream's readMaxLength, by a custom read-only, non-seekable I/O context. Only the demuxers
// of plain video streams (kDemuxers) may read it, which never open other addresses, and no
// protocol but "internal" is allowed to them; an optional interrupt check ends any wait of the
// library at once.
#include <functional>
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

  // The demuxers that format detection may choose: the raw H.264 and MPEG-TS streams that
  // rendering servers send.
  static constexpr const char* kDemuxers = "h264,mpegts";
  // The one protocol that the demuxer may open.
  static constexpr const char* kProtocols = "internal";

  // Answers true once the library is to give up whatever it waits for (called on the reading
  // thread, often).
  using InterruptCheck = std::function<bool()>;

  // Opens the demuxer on `url` with format detection among kDemuxers; nullptr when none of
  // them recognises the stream.
  static std::unique_ptr<InternalInput> open(const std::string& url, InterruptCheck interrupted = {});

  AVFormatContext* formatContext() const { return format_; }

 private:
  InternalInput() = default;
  static int readPacket(void* opaque, std::uint8_t* buffer, int size);
  static int interruptRequested(void* opaque);

  long handle_ = 0;
  InterruptCheck interrupted_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
};

}  // namespace tandor
