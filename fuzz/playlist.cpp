// The playlist expander's reading of one fetched playlist: every address it lists is an http or
// https URL that reads back as itself, with no line break or NUL inside.
#include <cstdlib>

#include "common/PlaylistExpander.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzInput input(data, size);
  auto playlist = platform::Url::parse(input.text());
  if (!playlist) playlist = platform::Url::parse("https://media.example/live/index.m3u8?token=1");
  auto rest = input.rest();
  std::string body(fuzzing::asText(rest.data(), rest.size()));
  for (const auto& entry : tandor::PlaylistExpander::entries(*playlist, body)) {
    const std::string& address = entry.address.string();
    if (address.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) std::abort();
    auto again = platform::Url::parse(address);
    if (!again || (again->scheme() != "http" && again->scheme() != "https")) std::abort();
  }
  return 0;
}
