/*
 * Turns input calls into a list of strings that a test can compare, in call order, with what it
 * expects. The overrides all append to one shared log, those with arguments by way of one
 * formatting helper. Nothing here empties the log, so a test that wants only new entries must
 * clear it.
 */
#pragma once
// An input target that writes each call down as one short line ("mouse 10 20 1", "down 97").
#include <string>
#include <vector>

#include "session/framebuffer/input/RFBInputTarget.h"

namespace tandor {

class RecordingInputTarget : public RFBInputTarget {
 public:
  void mouseAtButtons(platform::Point p, std::uint32_t mask) override { log.push_back(text("mouse", p.x, p.y, mask)); }
  void sendKeyPressed(std::uint16_t c, bool pressed) override { log.push_back(text(pressed ? "down" : "up", c)); }
  void sendModifierPressed(std::uint32_t m, bool pressed) override {
    log.push_back(text(pressed ? "mod-down" : "mod-up", m));
  }
  void sendPing() override { log.push_back("ping"); }
  void sendTabKey() override { log.push_back("tab"); }
  void sendEscapeKey() override { log.push_back("esc"); }
  void sendDeleteKeyCode() override { log.push_back("delete"); }
  void sendBackspaceKeyCode() override { log.push_back("backspace"); }
  void sendArrowKeyCode(std::uint32_t d) override { log.push_back(text("arrow", d)); }

  template <class... Args>
  static std::string text(const char* name, Args... values) {
    // Values are cut to whole numbers, so a coordinate of 341.33 is logged as 341.
    std::string s = name;
    ((s += " " + std::to_string(static_cast<long long>(values))), ...);
    return s;
  }
  std::vector<std::string> log;
};

}  // namespace tandor
