#include "platform/media/DecoderPictureBuffers.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace platform {

namespace {

// Each plane starts on this boundary, the widest the library's vector code asks for, and has
// after its end what the library's own allocator leaves there: 16 bytes the decoder's vector
// code may read past a line, and a line's alignment less one.
constexpr std::size_t kPlaneAlignment = 64;
constexpr std::size_t kPlanePadding = 16 + kPlaneAlignment - 1;

// Blocks this large start on a huge page's boundary and ask the kernel for huge pages: the first
// touch of a fresh 4K picture then takes a few faults instead of thousands.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::atomic<std::size_t> idleInProcess{0};

std::uint8_t* allocateFreshBlock(std::size_t bytes) {
  if (bytes < kHugePage) return static_cast<std::uint8_t*>(std::aligned_alloc(kPlaneAlignment, bytes));
  void* block = nullptr;
  if (posix_memalign(&block, kHugePage, bytes) != 0) return nullptr;
  // Advice only: a kernel without huge pages leaves the block as it is.
  madvise(block, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
  return static_cast<std::uint8_t*>(block);
}

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

std::uint8_t* allocateBlock(std::size_t bytes) {
#if defined(__SANITIZE_THREAD__)
  // A block is made on one of the library's decoding threads and handed on to ours through the
  // library's own locks, which the race checker does not look into. The library's own allocator
  // is not looked into either, so its blocks start out with no writer; ours are made the same way,
  // or every picture's first reader would show as racing with the thread that made its block.
  __tsan_ignore_thread_begin();
  std::uint8_t* block = allocateFreshBlock(bytes);
  __tsan_ignore_thread_end();
  return block;
#else
  return allocateFreshBlock(bytes);
#endif
}

}  // namespace

// Where a picture's planes lie in its block.
struct DecoderPictureBuffers::Layout {
  int format = AV_PIX_FMT_NONE;
  std::array<int, 4> linesize{};
  std::array<std::size_t, 4> offset{};
  std::size_t bytes = 0;
  bool operator==(const Layout&) const = default;
};

namespace {

using Layout = DecoderPictureBuffers::Layout;

std::size_t roundedUp(std::size_t bytes) { return (bytes + kPlaneAlignment - 1) / kPlaneAlignment * kPlaneAlignment; }

// The layout the library's allocator would give `frame` for `context`; nullopt for a format or
// size it does not lay out.
std::optional<Layout> layoutOf(AVCodecContext& context, const AVFrame& frame) {
  const auto format = static_cast<AVPixelFormat>(frame.format);
  const AVPixFmtDescriptor* pixels = av_pix_fmt_desc_get(format);
  if (pixels == nullptr || (pixels->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL)) != 0) return std::nullopt;
  if (context.hw_frames_ctx != nullptr || context.codec == nullptr ||
      (context.codec->capabilities & AV_CODEC_CAP_DR1) == 0) {
    return std::nullopt;
  }
  int width = frame.width, height = frame.height;
  if (width <= 0 || height <= 0 || av_image_check_size2(width, height, context.max_pixels, format, 0, &context) < 0) {
    return std::nullopt;
  }
  int lineAlignment[AV_NUM_DATA_POINTERS] = {};
  avcodec_align_dimensions2(&context, &width, &height, lineAlignment);
  // The lines of the aligned width, widened until every plane's line meets its alignment: all
  // planes together, as some decoders rely on the ratio between the planes' lines.
  int linesize[4] = {};
  for (bool aligned = false; !aligned; width += width & ~(width - 1)) {
    if (av_image_fill_linesizes(linesize, format, width) < 0) return std::nullopt;
    aligned = true;
    for (int plane = 0; plane < 4; ++plane)
      aligned = aligned && linesize[plane] % std::max(1, lineAlignment[plane]) == 0;
  }
  const ptrdiff_t lines[4] = {linesize[0], linesize[1], linesize[2], linesize[3]};
  std::size_t sizes[4] = {};
  if (av_image_fill_plane_sizes(sizes, format, height, lines) < 0) return std::nullopt;
  Layout layout;
  layout.format = format;
  for (int plane = 0; plane < 4; ++plane) {
    layout.linesize[plane] = linesize[plane];
    if (sizes[plane] == 0) continue;
    layout.offset[plane] = layout.bytes;
    layout.bytes += roundedUp(sizes[plane] + kPlanePadding);
  }
  if (layout.bytes == 0) return std::nullopt;
  return layout;
}

}  // namespace

struct DecoderPictureBuffers::Shared {
  explicit Shared(std::size_t idleBound) : idleBound(idleBound) {}
  ~Shared() { close(); }

  // A block for `wanted`, idle or fresh; nullptr when memory ran out.
  std::uint8_t* take(const Layout& wanted) {
    std::vector<std::uint8_t*> stale;
    std::uint8_t* block = nullptr;
    {
      std::lock_guard lock(mutex);
      if (!(wanted == layout)) {
        stale = dropIdle();
        layout = wanted;
      }
      if (!idle.empty()) {
        block = idle.back();
        idle.pop_back();
        forgetIdle(layout.bytes);
      } else {
        ++counts.allocated;
      }
      ++counts.taken;
      counts.mostOut = std::max(counts.mostOut, ++out);
    }
    for (auto* gone : stale) std::free(gone);
    if (block != nullptr) return block;
    block = allocateBlock(wanted.bytes);
    if (block == nullptr) {
      std::lock_guard lock(mutex);
      --counts.allocated, --counts.taken, --out;
    }
    return block;
  }

  void giveBack(const Layout& of, std::uint8_t* block) {
    bool kept = false;
    {
      std::lock_guard lock(mutex);
      --out;
      kept = !closed && of == layout && counts.idleBytes + of.bytes <= idleBound;
      if (kept) {
        idle.push_back(block);
        counts.idleBytes += of.bytes;
        idleInProcess += of.bytes;
      }
    }
    if (!kept) std::free(block);
  }

  void close() {
    std::vector<std::uint8_t*> stale;
    {
      std::lock_guard lock(mutex);
      closed = true;
      stale = dropIdle();
    }
    for (auto* gone : stale) std::free(gone);
  }

  // With the mutex held: the idle blocks, no longer counted, for the caller to free.
  std::vector<std::uint8_t*> dropIdle() {
    for (std::size_t i = 0; i < idle.size(); ++i) forgetIdle(layout.bytes);
    return std::exchange(idle, {});
  }
  void forgetIdle(std::size_t bytes) {
    counts.idleBytes -= bytes;
    idleInProcess -= bytes;
  }

  const std::size_t idleBound;
  mutable std::mutex mutex;
  bool closed = false;
  Layout layout;  // that of the idle blocks
  std::vector<std::uint8_t*> idle;
  std::size_t out = 0;
  Counts counts;
};

namespace {

// A buffer out: it holds the shared state until it comes back. The library hands a buffer from
// the decoding thread that made it to whichever thread lets the last picture go, through its own
// locks; `made` orders the two in our own code too, so that the race checker, which does not
// look inside the library, sees the record written before it is read.
struct Lent {
  Lent(std::shared_ptr<DecoderPictureBuffers::Shared> shared, const Layout& layout)
      : shared(std::move(shared)), layout(layout) {
    made.store(true, std::memory_order_release);
  }
  std::shared_ptr<DecoderPictureBuffers::Shared> shared;
  Layout layout;
  std::atomic<bool> made{false};
};

void cameBack(void* opaque, std::uint8_t* data) {
  const std::unique_ptr<Lent> lent(static_cast<Lent*>(opaque));
  [[maybe_unused]] const bool made = lent->made.load(std::memory_order_acquire);
  lent->shared->giveBack(lent->layout, data);
}

int getBuffer(AVCodecContext* context, AVFrame* frame, int flags) {
  const auto& shared = *static_cast<const std::shared_ptr<DecoderPictureBuffers::Shared>*>(context->opaque);
  const std::optional<Layout> layout = layoutOf(*context, *frame);
  if (!layout) return avcodec_default_get_buffer2(context, frame, flags);
  auto lent = std::make_unique<Lent>(shared, *layout);
  std::uint8_t* block = shared->take(*layout);
  if (block == nullptr) return AVERROR(ENOMEM);
  frame->buf[0] = av_buffer_create(block, static_cast<std::size_t>(layout->bytes), cameBack, lent.get(), 0);
  if (frame->buf[0] == nullptr) {
    shared->giveBack(*layout, block);
    return AVERROR(ENOMEM);
  }
  lent.release();
  for (int plane = 0; plane < 4; ++plane) {
    frame->linesize[plane] = layout->linesize[plane];
    frame->data[plane] = layout->linesize[plane] > 0 ? block + layout->offset[plane] : nullptr;
  }
  frame->extended_data = frame->data;
  return 0;
}

}  // namespace

DecoderPictureBuffers::DecoderPictureBuffers(std::size_t idleBytes) : shared_(std::make_shared<Shared>(idleBytes)) {}

DecoderPictureBuffers::~DecoderPictureBuffers() { shared_->close(); }

void DecoderPictureBuffers::attachTo(AVCodecContext* context) {
  context->opaque = &shared_;
  context->get_buffer2 = getBuffer;
#if FF_API_THREAD_SAFE_CALLBACKS
  // The library versions that still ask: its decoding threads may call in at once.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  context->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
}

DecoderPictureBuffers::Counts DecoderPictureBuffers::counts() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->counts;
}

std::size_t DecoderPictureBuffers::idleBytesInProcess() { return idleInProcess.load(); }

}  // namespace platform
