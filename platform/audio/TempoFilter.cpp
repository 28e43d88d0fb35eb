#include "platform/audio/TempoFilter.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace platform {

std::unique_ptr<TempoFilter> TempoFilter::create(double tempo, PcmFormat format) {
  if (!(tempo >= 0.5 && tempo <= 100) || format.sampleRate < 1 || format.channels < 1 || format.channels > 8) {
    return nullptr;
  }
  std::unique_ptr<TempoFilter> filter(new TempoFilter(tempo, format));
  if (!filter->build()) return nullptr;
  return filter;
}

bool TempoFilter::build() {
  graph_ = avfilter_graph_alloc();
  frame_ = av_frame_alloc();
  if (!graph_ || !frame_) return false;
  AVChannelLayout layout;
  av_channel_layout_default(&layout, format_.channels);
  char layoutName[64];
  av_channel_layout_describe(&layout, layoutName, sizeof layoutName);

  char sourceArguments[256];
  std::snprintf(sourceArguments, sizeof sourceArguments, "time_base=1/%d:sample_rate=%d:sample_fmt=s16:channel_layout=%s",
                format_.sampleRate, format_.sampleRate, layoutName);
  if (avfilter_graph_create_filter(&source_, avfilter_get_by_name("abuffer"), "in", sourceArguments, nullptr, graph_) <
          0 ||
      avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph_) < 0) {
    return false;
  }
  char chain[256];
  std::snprintf(chain, sizeof chain, "atempo=tempo=%.6f,aformat=sample_fmts=s16:sample_rates=%d:channel_layouts=%s",
                tempo_, format_.sampleRate, layoutName);
  AVFilterInOut* outputs = avfilter_inout_alloc();
  AVFilterInOut* inputs = avfilter_inout_alloc();
  bool built = false;
  if (outputs && inputs) {
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    built = avfilter_graph_parse_ptr(graph_, chain, &inputs, &outputs, nullptr) >= 0 &&
            avfilter_graph_config(graph_, nullptr) >= 0;
  }
  avfilter_inout_free(&inputs);
  avfilter_inout_free(&outputs);
  return built;
}

TempoFilter::~TempoFilter() {
  avfilter_graph_free(&graph_);
  av_frame_free(&frame_);
}

void TempoFilter::process(std::span<const std::int16_t> interleaved, std::vector<std::int16_t>& out) {
  if (interleaved.empty()) return;
  AVFrame* input = drained_ ? nullptr : av_frame_alloc();
  if (!input) {
    // No filter to pass it through: the sound goes on at its own tempo rather than not at all.
    out.insert(out.end(), interleaved.begin(), interleaved.end());
    return;
  }
  input->format = AV_SAMPLE_FMT_S16;
  input->sample_rate = format_.sampleRate;
  av_channel_layout_default(&input->ch_layout, format_.channels);
  input->nb_samples = static_cast<int>(interleaved.size() / static_cast<std::size_t>(format_.channels));
  input->pts = nextPts_;
  if (av_frame_get_buffer(input, 0) == 0) {
    std::memcpy(input->data[0], interleaved.data(), interleaved.size_bytes());
    nextPts_ += input->nb_samples;
    if (av_buffersrc_add_frame(source_, input) < 0) {
      drained_ = true;
      out.insert(out.end(), interleaved.begin(), interleaved.end());
    }
  }
  av_frame_free(&input);
  collect(out);
}

void TempoFilter::drain(std::vector<std::int16_t>& out) {
  if (drained_) return;
  drained_ = true;
  if (av_buffersrc_add_frame(source_, nullptr) >= 0) collect(out);
}

void TempoFilter::collect(std::vector<std::int16_t>& out) {
  while (av_buffersink_get_frame(sink_, frame_) >= 0) {
    auto samples = reinterpret_cast<const std::int16_t*>(frame_->data[0]);
    out.insert(out.end(), samples, samples + static_cast<std::ptrdiff_t>(frame_->nb_samples) * format_.channels);
    av_frame_unref(frame_);
  }
}

}  // namespace platform
