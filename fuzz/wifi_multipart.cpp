// The Wi-Fi server's multipart upload parser. The input gives the Content-Type, where the body is
// cut, and the body. Read whole and read in pieces, the body stores the same files with the same
// bytes; every stored file lies directly in the upload folder, and nothing else is left there.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "cloud/wifi/MultipartUploadParser.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/OwnFolder.h"

namespace fs = std::filesystem;
using tandor::wifi::MultipartUploadParser;

namespace {

const fs::path& scratch() {
  static const fuzzing::OwnFolder folder("multipart");
  return folder.path();
}

// The folder's files and their bytes; aborts on anything that is not a plain file.
std::map<std::string, std::string> contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) std::abort();
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

struct Upload {
  std::vector<std::string> stored;
  bool complete = false;
  std::map<std::string, std::string> files;
};

template <typename Feed>
Upload upload(const std::string& boundary, const fs::path& folder, Feed feed) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  Upload result;
  {
    MultipartUploadParser parser(boundary, folder);
    feed(parser);
    result.stored = parser.storedFiles();
    result.complete = parser.isComplete();
  }
  result.files = contents(folder);
  std::set<std::string> names(result.stored.begin(), result.stored.end());
  if (names.size() != result.files.size()) std::abort();
  for (const auto& name : names) {
    if (!result.files.contains(name) || fs::path(name).filename() != name) std::abort();
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzInput input(data, size);
  std::string contentType = input.text();
  std::string disposition = input.text();
  auto cuts = input.bytes(8);
  auto rest = input.rest();
  std::string_view body = fuzzing::asText(rest.data(), rest.size());

  (void)MultipartUploadParser::fileNameFromDisposition(disposition);
  auto boundary = MultipartUploadParser::boundaryFromContentType(contentType);
  if (!boundary) boundary = "XyZ";

  auto whole = upload(*boundary, scratch() / "whole", [&](MultipartUploadParser& p) { p.feed(body); });
  auto pieces = upload(*boundary, scratch() / "pieces", [&](MultipartUploadParser& p) {
    std::size_t at = 0, cut = 0;
    while (at < body.size()) {
      std::size_t length = cuts.empty() ? 1 : cuts[cut++ % cuts.size()] + 1;
      p.feed(body.substr(at, length));
      at += std::min(length, body.size() - at);
    }
  });
  if (whole.stored != pieces.stored || whole.complete != pieces.complete || whole.files != pieces.files) {
    std::abort();
  }
  return 0;
}
