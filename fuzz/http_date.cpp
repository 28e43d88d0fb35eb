// HTTP dates as a server sends them in Date, Expires and Last-Modified: any text gives a date
// or none, and a date given is a real time. The first byte picks the "now" that two-digit years
// are read against.
#include <cmath>
#include <cstdlib>

#include "browser/cache/HttpDate.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzInput input(data, size);
  // From 1970 into the 22nd century, in steps of about two years.
  const platform::Date now{static_cast<double>(input.byte()) * 6.5e7};
  const auto text = fuzzing::asText(input.rest().data(), input.rest().size());
  if (auto date = tandor::parseHttpDate(text, now); date && !std::isfinite(date->secondsSince1970)) std::abort();
  return 0;
}
