// Download names from addresses and content types (without the network), and the file-name helpers: a safe name
// never leaves the folder it is saved in.
#include <cstdlib>

#include "common/DownloadFilename.h"
#include "common/FileNames.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzInput input(data, size);
  std::string contentType = input.text();
  auto rest = input.rest();
  std::string_view text = fuzzing::asText(rest.data(), rest.size());
  using namespace tandor;
  auto check = [](const std::optional<std::string>& name) {
    if (name && (name->empty() || name->find('/') != std::string::npos || *name == "." || *name == "..")) std::abort();
  };
  check(downloads::safeFileName(text));
  // The name-finding steps of a download without its HEAD request.
  if (auto name = downloads::nameFromAddress(text)) {
    if (auto completed = downloads::completeWithContentType(*name, contentType)) {
      check(downloads::safeFileName(*completed));
    }
  }
  (void)filenames::extension(text);
  (void)filenames::isHidden(text);
  (void)filenames::previewName(text);
  return 0;
}
