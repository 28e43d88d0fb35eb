#pragma once
// The top of a framebuffer reader chain that records what the readers call: the display size,
// each update's bounding rectangle and end, and the session's end with its reason.
#include <string>
#include <vector>

#include "session/framebuffer/readers/RFBReaderChain.h"

namespace peers {

class RecordingReaderChain : public tandor::RFBReaderChain {
 public:
  RecordingReaderChain() { startReaders(); }

  bool isTerminating() const override { return !reasons.empty(); }
  void terminateConnection(const std::string& reason) override { reasons.push_back(reason); }
  void setDisplaySizeAndPixelFormat(int width, int height, const tandor::PixelFormat& format) override {
    displaySizes.push_back({0, 0, width, height});
    pixelFormat = format;
  }
  void drawRectFromBuffer(const tandor::RFBRectangle& rect) override { drawnRects.push_back(rect); }
  void flushDrawing() override { ++updatesCompleted; }
  void offer(const std::vector<std::uint8_t>& bytes) { offerBytes(bytes.data(), bytes.size()); }

  std::vector<std::string> reasons;
  std::vector<tandor::RFBRectangle> displaySizes;
  tandor::PixelFormat pixelFormat;
  std::vector<tandor::RFBRectangle> drawnRects;
  int updatesCompleted = 0;
};

}  // namespace peers
