/*
 * Sends interleaved samples through an FFmpeg graph of abuffer, atempo, aformat and abuffersink.
 * create() checks the arguments, fetches the shared table of library functions and builds the
 * graph. process() pushes one frame and collects what is ready; drain() marks the end of the
 * stream and collects the rest. Once `drained_` is set, by drain() or by a refused frame, later
 * samples pass through unchanged.
 */
#include "platform/audio/TempoFilter.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavfilter/version_major.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include "platform/foundation/Log.h"

namespace platform {

// FFmpeg's filter library is opened the first time a tempo changes, not linked: with what it
// needs in turn it is about thirty libraries, whose loading would hold up every start of the
// program (and a quit sent meanwhile) for a feature seldom used. Opened once, kept open.
struct TempoFilter::Library {
  // Calls into libavfilter have to go through these pointers, since a direct call would need the
  // library linked. The libavutil functions (av_frame_alloc and the like) are called directly.
  decltype(&avfilter_graph_alloc) graphAlloc = nullptr;
  decltype(&avfilter_graph_free) graphFree = nullptr;
  decltype(&avfilter_graph_create_filter) graphCreateFilter = nullptr;
  decltype(&avfilter_graph_parse_ptr) graphParse = nullptr;
  decltype(&avfilter_graph_config) graphConfig = nullptr;
  decltype(&avfilter_get_by_name) getByName = nullptr;
  decltype(&avfilter_inout_alloc) inoutAlloc = nullptr;
  decltype(&avfilter_inout_free) inoutFree = nullptr;
  decltype(&av_buffersrc_add_frame) sourceAddFrame = nullptr;
  decltype(&av_buffersink_get_frame) sinkGetFrame = nullptr;

  // The library, or nullptr (logged once) when it cannot be opened.
  static const Library* shared() {
    // Initialised once, even when several threads arrive together. A null result is kept as well,
    // so a failed load is not tried again.
    static const Library* library = load();
    return library;
  }

 private:
  static const Library* load() {
    // The major version is that of the headers compiled against, because FFmpeg may change its
    // binary interface between major versions.
    const std::string name = "libavfilter.so." + std::to_string(LIBAVFILTER_VERSION_MAJOR);
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      logWarning("sound: no tempo change, " + name + " cannot be opened: " + dlerror());
      return nullptr;
    }
    auto* library = new Library;  // lives as long as the process, as the library it points into
    bool found = bind(handle, "avfilter_graph_alloc", library->graphAlloc) &&
                 bind(handle, "avfilter_graph_free", library->graphFree) &&
                 bind(handle, "avfilter_graph_create_filter", library->graphCreateFilter) &&
                 bind(handle, "avfilter_graph_parse_ptr", library->graphParse) &&
                 bind(handle, "avfilter_graph_config", library->graphConfig) &&
                 bind(handle, "avfilter_get_by_name", library->getByName) &&
                 bind(handle, "avfilter_inout_alloc", library->inoutAlloc) &&
                 bind(handle, "avfilter_inout_free", library->inoutFree) &&
                 bind(handle, "av_buffersrc_add_frame", library->sourceAddFrame) &&
                 bind(handle, "av_buffersink_get_frame", library->sinkGetFrame);
    if (!found) {
      logWarning("sound: no tempo change, " + name + " lacks the filter graph calls");
      delete library;
      return nullptr;
    }
    return library;
  }

  // The cast's type is deduced from the field being filled, so pointer and declared signature
  // cannot drift apart. The first missing symbol ends the && chain in load().
  template <typename Function>
  static bool bind(void* handle, const char* symbol, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, symbol));
    return function != nullptr;
  }
};

std::unique_ptr<TempoFilter> TempoFilter::create(double tempo, PcmFormat format) {
  // Written as a negated range so that a NaN tempo is refused too: every comparison with NaN is
  // false. Bad arguments are turned away before the library is loaded.
  if (!(tempo >= 0.5 && tempo <= 100) || format.sampleRate < 1 || format.channels < 1 || format.channels > 8) {
    return nullptr;
  }
  const Library* library = Library::shared();
  if (!library) return nullptr;
  std::unique_ptr<TempoFilter> filter(new TempoFilter(*library, tempo, format));
  // A half-built filter is cleaned up by the destructor, as `filter` already owns it.
  if (!filter->build()) return nullptr;
  return filter;
}

bool TempoFilter::build() {
  graph_ = av_.graphAlloc();
  frame_ = av_frame_alloc();
  if (!graph_ || !frame_) return false;
  AVChannelLayout layout;
  av_channel_layout_default(&layout, format_.channels);
  char layoutName[64];
  av_channel_layout_describe(&layout, layoutName, sizeof layoutName);

  char sourceArguments[256];
  // With a time base of 1/rate, one timestamp unit is one sample frame; process() relies on this
  // when it advances `nextPts_` by nb_samples.
  std::snprintf(sourceArguments, sizeof sourceArguments,
                "time_base=1/%d:sample_rate=%d:sample_fmt=s16:channel_layout=%s", format_.sampleRate,
                format_.sampleRate, layoutName);
  if (av_.graphCreateFilter(&source_, av_.getByName("abuffer"), "in", sourceArguments, nullptr, graph_) < 0 ||
      av_.graphCreateFilter(&sink_, av_.getByName("abuffersink"), "out", nullptr, nullptr, graph_) < 0) {
    return false;
  }
  char chain[256];
  // aformat pins the result to packed 16-bit at the input's rate and layout, because collect()
  // reads the first plane as interleaved samples.
  std::snprintf(chain, sizeof chain, "atempo=tempo=%.6f,aformat=sample_fmts=s16:sample_rates=%d:channel_layouts=%s",
                tempo_, format_.sampleRate, layoutName);
  AVFilterInOut* outputs = av_.inoutAlloc();
  AVFilterInOut* inputs = av_.inoutAlloc();
  bool built = false;
  if (outputs && inputs) {
    // The names are seen from the chain: `outputs` is the source's open end, which feeds the
    // chain, and `inputs` is the sink's, which takes its result. They are duplicated because
    // avfilter_inout_free() frees them.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    built = av_.graphParse(graph_, chain, &inputs, &outputs, nullptr) >= 0 && av_.graphConfig(graph_, nullptr) >= 0;
  }
  // Parsing updates both lists to what is left unconnected, so they are freed whether it worked or
  // not.
  av_.inoutFree(&inputs);
  av_.inoutFree(&outputs);
  return built;
}

TempoFilter::~TempoFilter() {
  // Frees the filters in the graph too, so `source_` and `sink_` need no release of their own.
  av_.graphFree(&graph_);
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
  // Counted per channel: 1764 stereo samples are 882. The input has to hold whole frames, since
  // the copy below takes its full byte size.
  input->nb_samples = static_cast<int>(interleaved.size() / static_cast<std::size_t>(format_.channels));
  input->pts = nextPts_;
  if (av_frame_get_buffer(input, 0) == 0) {
    std::memcpy(input->data[0], interleaved.data(), interleaved.size_bytes());
    nextPts_ += input->nb_samples;
    // After a refusal this piece and all later ones go out at their own tempo.
    if (av_.sourceAddFrame(source_, input) < 0) {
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
  // A null frame tells the source that the stream has ended, which makes atempo release what it
  // holds back.
  if (av_.sourceAddFrame(source_, nullptr) >= 0) collect(out);
}

void TempoFilter::collect(std::vector<std::int16_t>& out) {
  // A negative answer means that more input is needed, that the stream has ended or that an error
  // occurred; each ends the loop. One call may therefore add nothing, or several frames.
  while (av_.sinkGetFrame(sink_, frame_) >= 0) {
    auto samples = reinterpret_cast<const std::int16_t*>(frame_->data[0]);
    out.insert(out.end(), samples, samples + static_cast<std::ptrdiff_t>(frame_->nb_samples) * format_.channels);
    // The same frame receives every result, so its buffer is released before the next one.
    av_frame_unref(frame_);
  }
}

}  // namespace platform
