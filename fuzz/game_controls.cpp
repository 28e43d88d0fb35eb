// The game-controls file.
#include "fuzz/FuzzInput.h"
#include "session/input/GameControlsFile.h"

// Parses the input as text and asks each resulting control for "x"; no result is checked, so only
// a crash, hang or sanitizer report exposes a failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto controls = tandor::GameControlsFile::parse(fuzzing::asText(data, size))) {
    for (const auto& c : *controls) (void)c.number("x");
  }
  return 0;
}
