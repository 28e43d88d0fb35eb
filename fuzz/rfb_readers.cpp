// The framebuffer stream's readers from the server-init message on (Tight, copy-rectangle,
// cursors, the fixed messages), drawing into a small frame buffer.
#include "fuzz/FuzzInput.h"
#include "session/framebuffer/readers/RFBReaderChain.h"
#include "session/framebuffer/readers/TrueColorFrameBuffer.h"

namespace {
struct Chain : tandor::RFBReaderChain {
  bool terminating = false;
  bool isTerminating() const override { return terminating; }
  void terminateConnection(const std::string&) override { terminating = true; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzInput input(data, size);
  std::size_t piece = input.byte() + 1;
  tandor::TrueColorFrameBuffer frameBuffer(64, 64);
  Chain chain;
  chain.setFrameBuffer(&frameBuffer);
  chain.startReaders();
  while (!input.empty() && !chain.terminating) {
    auto bytes = input.bytes(piece);
    chain.offerBytes(bytes.data(), bytes.size());
  }
  return 0;
}
