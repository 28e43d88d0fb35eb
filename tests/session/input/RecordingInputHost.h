#pragma once
// A session view stand-in for the input handlers: a write buffer that records what is written
// out, decoded by the rendering server's own decoder, plus the commands, pings and calls made.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "session/input/SessionInputHost.h"
#include "tests/peers/ClientStreamDecoder.h"

namespace testsupport {

class RecordingInputHost : public tandor::SessionInputHost {
 public:
  RecordingInputHost() { decoder_.feed("GET \n\n"); }

  void writeBytes(const platform::Data& bytes) override {
    pushBytes(bytes);
    writeData();
  }
  void pushBytes(const platform::Data& bytes) override { pending_.append(bytes.begin(), bytes.end()); }
  void writeData() override {
    if (pending_.empty()) return;
    written += pending_;
    decoder_.feed(pending_);
    pending_.clear();
    ++writes;
  }
  void sendCommand(const std::string& command) override { commands.push_back(command); }
  void handlePingTimer() override { ++pings; }
  void hasInteraction() override { ++interactions; }
  double frameRate() const override { return fps; }
  void resetInterationTimer() override { ++inactivityResets; }
  bool countDownRunning() const override { return countingDown; }
  double scaleFactor() const override { return scale; }
  platform::View* getGLView() override { return streamView.get(); }
  void fixScrollIfNeeded() override { ++scrollFixes; }
  bool keyboardIsFirstResponder() const override { return keyboardUp; }
  void keyboardBecomeFirstResponder() override { keyboardUp = true; }
  void keyboardResignFirstResponder() override { keyboardUp = false; }
  platform::Rect keyboardBounds() const override { return keyboardArea; }

  // The decoded messages written out so far; the decoder's error must stay empty.
  const std::vector<peers::ReceivedMessage>& messages() const { return decoder_.messages(); }
  const std::string& decodeError() const { return decoder_.error(); }
  // Bytes appended but not yet written out.
  const std::string& pending() const { return pending_; }

  std::string written;
  int writes = 0;
  std::vector<std::string> commands;
  int pings = 0;
  int interactions = 0;
  double fps = 0;
  int inactivityResets = 0;
  bool countingDown = false;
  double scale = 2.0;
  std::shared_ptr<platform::View> streamView;
  int scrollFixes = 0;
  bool keyboardUp = false;
  platform::Rect keyboardArea;

 private:
  peers::ClientStreamDecoder decoder_;
  std::string pending_;
};

// A key or pointer message as the server decodes it.
inline peers::ReceivedMessage message(std::uint8_t type, std::vector<std::uint32_t> fields) {
  return {type, std::move(fields), {}};
}
inline peers::ReceivedMessage key(bool down, std::uint32_t keysym) { return message(4, {down ? 1u : 0u, keysym}); }
inline peers::ReceivedMessage actionKey(bool down, std::uint32_t code) { return message(18, {down ? 1u : 0u, code}); }
inline peers::ReceivedMessage pointer(std::uint32_t mask, std::uint32_t x, std::uint32_t y) {
  return message(5, {mask, x, y});
}

}  // namespace testsupport
