// The session's video path for a 1024x768 H.264 stream drawn into a full-screen session view
// (a 2048x1536 render buffer: the view supersamples), beside its two floors measured in the same
// run: the library's own decoding of the same stream through the same input, and a minimal GL
// pass (the three planes uploaded and sampled, no arithmetic) at the same render size.
//
// - BM_DecodeUploadDraw: decoding on a worker thread into pooled pictures, drawing on the view's
//   render thread, as the session does; "vs_floor" compares it with the slower floor.
// - BM_OnePictureDrawn: one picture handed to the view and drawn; "vs_minimal_gl", and how long
//   the handing thread (the main run loop in a session) was held.
// Each figure is the median of its passes.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include "bench/BenchFigures.h"
#include "platform/gl/GLContext.h"
#include "platform/ui/Device.h"
#include "session/decoding/BlockQueueReader.h"
#include "session/decoding/InternalStreamRegistry.h"
#include "session/decoding/PictureCopier.h"
#include "session/decoding/ThreadSafeQueue.h"
#include "session/decoding/VideoInput.h"
#include "session/decoding/YUVRGBGLView.h"
#include "tests/session/fixture/VideoFixture.h"

namespace {

using namespace tandor;
using benchfigures::Clock;
using benchfigures::median;
using benchfigures::secondsSince;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kFrames = 50;
// The session view: the screen's size in points, twice that in pixels.
const platform::Rect kScreen{0, 0, kWidth, kHeight};
constexpr int kRenderWidth = 2 * kWidth;
constexpr int kRenderHeight = 2 * kHeight;

// A moving diagonal pattern, so that every picture differs from the one before.
const std::vector<std::uint8_t>& stream() {
  static const std::vector<std::uint8_t> bytes =
      videofixture::encode(kWidth, kHeight, 25, kFrames, videofixture::Container::H264, [](AVFrame& frame, int index) {
        for (int plane = 0; plane < 3; ++plane) {
          const int shift = plane == 0 ? 0 : 1;
          for (int y = 0; y < kHeight >> shift; ++y) {
            std::uint8_t* row = frame.data[plane] + y * frame.linesize[plane];
            for (int x = 0; x < kWidth >> shift; ++x) row[x] = static_cast<std::uint8_t>(x + y * (plane + 1) + 6 * index);
          }
        }
      });
  return bytes;
}

class BlockStream : public BlockQueueReader {
 public:
  explicit BlockStream(const std::vector<std::uint8_t>& bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += 65535) {
      enqueue(std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + 65535)));
    }
    enqueue({});
  }
};

// Runs `onFrame` for every picture of the stream read through the "internal" input.
template <class OnFrame>
int decodeStream(OnFrame onFrame) {
  auto source = std::make_shared<BlockStream>(stream());
  InternalStreamRegistration registration(source);
  auto video = VideoInput::open(registration.url(), {.maxAnalyzeDuration = 1'000'000,
                                                     .threadCount = platform::Device::processorCount()});
  if (!video) return 0;
  int frames = 0;
  auto receive = [&] {
    while (avcodec_receive_frame(video->codec(), video->frame()) == 0) {
      onFrame(*video->frame());
      av_frame_unref(video->frame());
      ++frames;
    }
  };
  for (PacketData packet; video->readPacket(packet); av_packet_unref(packet.packet())) {
    if (video->isVideo(packet) && avcodec_send_packet(video->codec(), packet.packet()) >= 0) receive();
  }
  avcodec_send_packet(video->codec(), nullptr);
  receive();
  return frames;
}

// Every picture of the stream, decoded once, for the benchmarks that draw only.
const std::vector<std::shared_ptr<PictureData>>& decodedPictures() {
  static const auto pictures = [] {
    std::vector<std::shared_ptr<PictureData>> all;
    PictureCopier copier;
    decodeStream([&](const AVFrame& frame) {
      auto picture = std::make_shared<PictureData>(
          frame.width, frame.height, PictureCopier::displayFormatFor(static_cast<AVPixelFormat>(frame.format)));
      copier.copy(frame, *picture);
      all.push_back(std::move(picture));
    });
    return all;
  }();
  return pictures;
}

// The least GL work that shows a YUV picture: the three planes uploaded into textures of the
// picture's size and sampled once each into the colour channels, at the view's render size.
class MinimalGLPass {
 public:
  MinimalGLPass() : context_(platform::GLContext::create()) {
    if (!context_ || !context_->makeCurrent()) return;
    glGenRenderbuffers(1, &renderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kRenderWidth, kRenderHeight);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
    program_ = glCreateProgram();
    attach(GL_VERTEX_SHADER,
           "attribute vec2 p; varying vec2 c;"
           "void main() { gl_Position = vec4(p, 0.0, 1.0); c = vec2(p.x + 1.0, 1.0 - p.y) * 0.5; }");
    attach(GL_FRAGMENT_SHADER,
           "precision mediump float; varying vec2 c; uniform sampler2D t0; uniform sampler2D t1; uniform sampler2D t2;"
           "void main() { gl_FragColor = vec4(texture2D(t0, c).r, texture2D(t1, c).r, texture2D(t2, c).r, 1.0); }");
    glBindAttribLocation(program_, 0, "p");
    glLinkProgram(program_);
    glUseProgram(program_);
    for (int plane = 0; plane < 3; ++plane) {
      glUniform1i(glGetUniformLocation(program_, ("t" + std::to_string(plane)).c_str()), plane);
    }
    static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenBuffers(1, &vertices_);
    glBindBuffer(GL_ARRAY_BUFFER, vertices_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glViewport(0, 0, kRenderWidth, kRenderHeight);
    ready_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  bool ready() const { return ready_; }

  void draw(const PictureData& picture) {
    for (int plane = 0; plane < 3; ++plane) {
      const int shift = plane == 0 ? 0 : 1;
      glActiveTexture(GL_TEXTURE0 + plane);
      if (!textures_[plane]) {
        glGenTextures(1, &textures_[plane]);
        glBindTexture(GL_TEXTURE_2D, textures_[plane]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, picture.linesize()[plane], picture.height() >> shift, 0,
                     GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
      }
      glBindTexture(GL_TEXTURE_2D, textures_[plane]);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.linesize()[plane], picture.height() >> shift, GL_LUMINANCE,
                      GL_UNSIGNED_BYTE, picture.plane(plane));
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glFinish();
  }

 private:
  void attach(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    glAttachShader(program_, shader);
    glDeleteShader(shader);
  }

  std::unique_ptr<platform::GLContext> context_;
  GLuint renderbuffer_ = 0, framebuffer_ = 0, program_ = 0, vertices_ = 0;
  GLuint textures_[3] = {0, 0, 0};
  bool ready_ = false;
};

// ---- floors ----

void BM_LibraryDecode(benchmark::State& state) {
  stream();
  std::vector<double> perFrame;
  for (auto _ : state) {
    const auto start = Clock::now();
    const int frames = decodeStream([](const AVFrame& frame) { benchmark::DoNotOptimize(frame.data[0]); });
    perFrame.push_back(secondsSince(start) / std::max(frames, 1));
  }
  const double seconds = median(perFrame);
  benchfigures::floors()["library"] = seconds;
  state.counters["fps"] = 1 / seconds;
}
BENCHMARK(BM_LibraryDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_MinimalGLPass(benchmark::State& state) {
  const auto& pictures = decodedPictures();
  MinimalGLPass pass;
  if (!pass.ready() || pictures.empty()) {
    state.SkipWithError("no OpenGL ES 2.0 context");
    return;
  }
  std::vector<double> perPicture;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (const auto& picture : pictures) pass.draw(*picture);
    perPicture.push_back(secondsSince(start) / pictures.size());
  }
  const double seconds = median(perPicture);
  benchfigures::floors()["minimal_gl"] = seconds;
  state.counters["fps"] = 1 / seconds;
}
BENCHMARK(BM_MinimalGLPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// ---- the session's path ----

void BM_DecodeUploadDraw(benchmark::State& state) {
  auto view = YUVRGBGLView::createViewWithBounds(kScreen, kWidth, kHeight, true, true, 1);
  if (view->fail()) {
    state.SkipWithError("no OpenGL ES 2.0 context");
    return;
  }
  std::vector<double> perFrame;
  for (auto _ : state) {
    // As the session decoder: a small pool of pictures, decoding on a worker thread, each picture
    // lent to the view and back in the pool once drawn.
    auto freeQueue = std::make_shared<ThreadSafeQueue<std::shared_ptr<PictureData>>>();
    ThreadSafeQueue<std::shared_ptr<PictureData>> displayQueue;
    for (int i = 0; i < 8; ++i) freeQueue->enqueue(std::make_shared<PictureData>(kWidth, kHeight, AV_PIX_FMT_YUV420P));
    const long presentedBefore = view->presentedCount();
    const auto start = Clock::now();
    std::thread decoder([&] {
      PictureCopier copier;
      decodeStream([&](const AVFrame& frame) {
        auto picture = freeQueue->dequeue();
        if (!picture) return;
        copier.copy(frame, **picture);
        displayQueue.enqueue(std::move(*picture));
      });
      displayQueue.close();
    });
    int frames = 0;
    while (auto picture = displayQueue.dequeue()) {
      PictureData* shown = picture->get();
      view->renderPicture(std::shared_ptr<const PictureData>(
                              shown, [freeQueue, owned = std::move(*picture)](const PictureData*) mutable {
                                freeQueue->enqueue(std::move(owned));
                              }),
                          kWidth, kHeight);
      ++frames;
    }
    decoder.join();
    view->lastPictureRGBA();  // waits until every picture handed over has been drawn
    if (view->presentedCount() - presentedBefore != frames) state.SkipWithError("pictures were not drawn");
    perFrame.push_back(secondsSince(start) / std::max(frames, 1));
  }
  const double seconds = median(perFrame);
  state.counters["fps"] = 1 / seconds;
  benchfigures::compareWithFloor(state, "library", seconds);
  benchfigures::compareWithFloor(state, "minimal_gl", seconds);
  auto& floors = benchfigures::floors();
  if (floors.count("library") && floors.count("minimal_gl")) {
    state.counters["vs_floor"] = std::max(floors["library"], floors["minimal_gl"]) / seconds;
  }
}
BENCHMARK(BM_DecodeUploadDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_OnePictureDrawn(benchmark::State& state) {
  const auto& pictures = decodedPictures();
  auto view = YUVRGBGLView::createViewWithBounds(kScreen, kWidth, kHeight, true, true, 1);
  if (view->fail() || pictures.empty()) {
    state.SkipWithError("no OpenGL ES 2.0 context");
    return;
  }
  std::vector<double> perPicture;
  std::vector<double> handOvers;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (const auto& picture : pictures) {
      const auto handOver = Clock::now();
      view->renderPicture(picture, kWidth, kHeight);
      handOvers.push_back(secondsSince(handOver));
    }
    view->lastPictureRGBA();  // waits for the drawing; reads back once per pass
    perPicture.push_back(secondsSince(start) / pictures.size());
  }
  const double seconds = median(perPicture);
  state.counters["ms_per_picture"] = seconds * 1000;
  // The longest is at the mercy of the scheduler on a loaded machine; the median is the figure.
  state.counters["main_thread_median_ms"] = median(handOvers) * 1000;
  state.counters["main_thread_longest_ms"] = *std::max_element(handOvers.begin(), handOvers.end()) * 1000;
  benchfigures::compareWithFloor(state, "minimal_gl", seconds);
}
BENCHMARK(BM_OnePictureDrawn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
