// The answers of a cloud service's sign-in: the JSON reply of the token address, and the
// redirect address that carries the authorization code. A reply that reads always has an access
// token; a code that is found is never empty.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "platform/cloud/OAuth2Session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzzing::asText(data, size);
  if (auto tokens = platform::parseOAuth2TokenReply(text); tokens && tokens->accessToken.empty()) std::abort();
  if (auto code = platform::OAuth2Session::codeFromRedirect(std::string(text)); code && code->empty()) std::abort();
  return 0;
}
