#pragma once
// Plays sound faster or slower with its pitch kept: FFmpeg's "atempo" filter on interleaved
// 16-bit samples. The filter holds back part of what it is given until more comes or drain().
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/audio/AudioSink.h"

struct AVFilterGraph;
struct AVFilterContext;
struct AVFrame;

namespace platform {

class TempoFilter {
 public:
  // nullptr when FFmpeg cannot build the filter (tempo outside 0.5..100 included, or FFmpeg's
  // filter library missing).
  static std::unique_ptr<TempoFilter> create(double tempo, PcmFormat format);
  ~TempoFilter();
  TempoFilter(const TempoFilter&) = delete;
  TempoFilter& operator=(const TempoFilter&) = delete;

  double tempo() const { return tempo_; }
  void process(std::span<const std::int16_t> interleaved, std::vector<std::int16_t>& out);
  // Everything still held back, at the end of the sound.
  void drain(std::vector<std::int16_t>& out);

 private:
  struct Library;
  TempoFilter(const Library& av, double tempo, PcmFormat format) : av_(av), tempo_(tempo), format_(format) {}
  bool build();
  void collect(std::vector<std::int16_t>& out);

  const Library& av_;
  double tempo_;
  PcmFormat format_;
  AVFilterGraph* graph_ = nullptr;
  AVFilterContext* source_ = nullptr;
  AVFilterContext* sink_ = nullptr;
  AVFrame* frame_ = nullptr;
  std::int64_t nextPts_ = 0;
  bool drained_ = false;
};

}  // namespace platform
