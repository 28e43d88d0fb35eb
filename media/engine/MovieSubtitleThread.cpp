// The subtitle thread: parses text subtitle packets into entries and, every half second,
// hands the lines due at the shown picture's time to the display side when they changed.
#include "media/engine/MovieDecoder2.h"
#include "platform/foundation/Clock.h"
#include "platform/media/SubtitleParser.h"
#include "platform/media/SubtitleSweep.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace tandor {

namespace {

constexpr double kSweepSeconds = 0.5;

}  // namespace

void MovieDecoder2::subtitleDecoderThread() {
  platform::SubtitleParser parser(platform::subtitleFormatOf(subtitleCodecId_));
  const AVRational base = formatContext_->streams[subtitleStream_]->time_base;
  std::vector<platform::SubtitleObject> entries;
  bool changed = false;
  bool ending = false;
  bool showing = false;
  auto show = [&](std::vector<std::string> lines) {
    showing = !lines.empty();
    platform::RunLoop::main().performOnMainThread([weak = weak_from_this(), lines = std::move(lines)] {
      auto self = weak.lock();
      if (!self) return;
      if (auto delegate = self->delegate_.lock()) delegate->showSubtitle(lines);
    });
  };
  while (true) {
    // The decoders finish about a second ahead of the display (their queues are that long):
    // after the end, the lines still due are shown and cleared until the last has expired, or
    // until playback stops. Lines still on screen then are cleared: none outlasts playback.
    if (terminated_.isRaised() || (ending && entries.empty() && !changed)) {
      if (showing) show({});
      return;
    }
    if (auto item = subtitlePacketQueue_->tryDequeue()) {
      if (const auto* message = std::get_if<QMMessage>(&*item)) {
        if (message->message == QMMessage::kEnd) {
          ending = true;
          if (!videoQueueStarted_.load() && !audioQueueStarted_.load()) return;
          continue;
        }
        parser.resynchronise();
        entries.clear();
        continue;
      }
      const AVPacket* packet = std::get<0>(*item)->packet();
      std::string_view text(reinterpret_cast<const char*>(packet->data), static_cast<std::size_t>(packet->size));
      while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
      const double start = packet->pts == AV_NOPTS_VALUE ? 0 : static_cast<double>(packet->pts) * av_q2d(base);
      const double end = start + static_cast<double>(packet->duration) * av_q2d(base);
      changed |= parser.processPacket(text, start, end, entries);
      continue;
    }
    if (auto lines = platform::sweepSubtitles(entries, display_clock_, changed)) show(std::move(*lines));
    changed = false;
    terminated_.sleepFor(platform::seconds(kSweepSeconds));
  }
}

}  // namespace tandor
