// The connectivity test's answers: the service's profile reply, read for its "r" and "h"
// fields, and a port's echo, compared with the pattern sent.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "session/service/NetworkTest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tandor::NetworkTest;
  (void)NetworkTest::readProfileReply(fuzzing::asText(data, size));
  const platform::Data echo(data, data + size);
  (void)NetworkTest::matchesPattern(echo, size);
  (void)NetworkTest::matchesPattern(echo, NetworkTest::kPatternLength);
  return 0;
}
