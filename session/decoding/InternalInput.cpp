/*
 * Opens a demuxer over a registered stream, with libavformat pulling the bytes through a callback.
 * open() gives the I/O context and the interrupt check the address of the InternalInput object, so
 * that object must stay in place and outlive both. Each read looks the stream up again by its
 * handle, so a stream that is gone ends the input.
 */
#include "session/decoding/InternalInput.h"

#include <cerrno>
#include <cstdlib>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include "session/decoding/InternalStreamRegistry.h"
#include "session/decoding/MediaLibrary.h"

namespace tandor {

namespace {
constexpr std::string_view kPrefix = "internal:";
constexpr int kIoBufferSize = 32768;
}  // namespace

long InternalInput::handleFromUrl(std::string_view url) {
  if (url.starts_with(kPrefix)) url.remove_prefix(kPrefix.size());
  return std::atol(std::string(url).c_str());
}

int InternalInput::readPacket(void* opaque, std::uint8_t* buffer, int size) {
  auto* input = static_cast<InternalInput*>(opaque);
  if (input->handle_ == 0 || size <= 0) return AVERROR_EOF;
  // The shared pointer keeps the stream alive for the whole read, even if its owner lets go of it
  // meanwhile.
  auto stream = InternalStreamRegistry::find(input->handle_);
  if (!stream) return AVERROR_EOF;
  std::int32_t count = stream->readMaxLength(buffer, static_cast<std::uint32_t>(size));
  if (count == kStreamNothingMore) return AVERROR_EOF;
  if (count < 0) return AVERROR(EIO);
  return count > size ? size : count;
}

int InternalInput::interruptRequested(void* opaque) {
  auto* input = static_cast<InternalInput*>(opaque);
  return input->interrupted_ && input->interrupted_() ? 1 : 0;
}

std::unique_ptr<InternalInput> InternalInput::open(const std::string& url, InterruptCheck interrupted) {
  MediaLibrary::setup();
  std::unique_ptr<InternalInput> input(new InternalInput);
  input->handle_ = handleFromUrl(url);
  input->interrupted_ = std::move(interrupted);

  // From av_malloc, because the library may free this buffer and put another in its place; until
  // the context exists it is freed here.
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  if (!buffer) return nullptr;
  input->io_ = avio_alloc_context(buffer, kIoBufferSize, 0, input.get(), &InternalInput::readPacket, nullptr, nullptr);
  if (!input->io_) {
    av_free(buffer);
    return nullptr;
  }
  input->io_->seekable = 0;

  AVFormatContext* format = avformat_alloc_context();
  if (!format) return nullptr;
  format->pb = input->io_;
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  format->interrupt_callback = {&InternalInput::interruptRequested, input.get()};
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kDemuxers, 0);
  av_dict_set(&options, "protocol_whitelist", kProtocols, 0);
  // On failure the library frees the context (but not our I/O context, freed by ~InternalInput).
  int opened = avformat_open_input(&format, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) return nullptr;
  input->format_ = format;
  return input;
}

InternalInput::~InternalInput() {
  // The demuxer goes first, as it still points at the I/O context. The buffer is freed through
  // io_, since it may no longer be the one that open() allocated.
  if (format_) avformat_close_input(&format_);
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
}

}  // namespace tandor
