// Set-Cookie values: what is accepted is a cookie that the cookie file can keep.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "platform/net/SetCookie.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzInput input(data, size);
  auto requestUrl = platform::Url::parse("https://www." + input.text() + ".example/dir/page");
  if (!requestUrl) requestUrl = platform::Url::parse("https://www.example.com/dir/page");
  auto rest = input.rest();
  auto cookie = platform::parseSetCookie(fuzzing::asText(rest.data(), rest.size()), *requestUrl);
  if (cookie && !cookie->isStorable()) std::abort();
  if (cookie) (void)platform::cookieHeaderValue({*cookie});
  return 0;
}
