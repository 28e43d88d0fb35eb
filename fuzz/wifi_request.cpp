// The Wi-Fi server's handling of one request, as the server hands it over: method, target and
// headers, then the body in two pieces. Whatever the request, an answered file lies under the
// document root (never in a hidden folder) or among the page's resources, and uploads land only
// directly in the Downloads folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cloud/wifi/WiFiHTTPConnection.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/OwnFolder.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/RunLoop.h"

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A document root with a file, a sub-folder, a hidden folder and the upload folder.
const fs::path& documentRoot() {
  static const fuzzing::OwnFolder root("wifi");
  static const bool filled = [] {
    writeFile(root.path() / "a.txt", "a");
    writeFile(root.path() / "sub" / "b c.txt", "b");
    writeFile(root.path() / ".remotesources" / "secret", "s");
    fs::create_directories(root.path() / "Downloads");
    return true;
  }();
  (void)filled;
  return root.path();
}

bool isInside(const fs::path& path, const fs::path& folder) {
  auto relative = fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(folder));
  return !relative.empty() && *relative.begin() != "..";
}

void checkAnswer(const std::optional<platform::HttpServerResponse>& response) {
  if (!response || response->file.empty()) return;
  if (isInside(response->file, platform::AppFolders::resources())) return;
  if (!isInside(response->file, documentRoot())) std::abort();
  for (const auto& part :
       fs::weakly_canonical(response->file).lexically_relative(fs::weakly_canonical(documentRoot()))) {
    if (part.string().starts_with(".")) std::abort();
  }
}

void checkUploadsAndClear() {
  const fs::path downloads = documentRoot() / "Downloads";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(downloads, ec)) {
    if (!entry.is_regular_file()) std::abort();
  }
  for (const auto& entry : fs::directory_iterator(documentRoot(), ec)) {
    auto name = entry.path().filename().string();
    if (name != "a.txt" && name != "sub" && name != ".remotesources" && name != "Downloads") std::abort();
  }
  fs::remove_all(downloads, ec);
  fs::create_directories(downloads, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzInput input(data, size);
  static const char* const kMethods[] = {"GET", "HEAD", "POST", "PUT"};
  std::uint8_t choice = input.byte();
  platform::HttpServerRequest request;
  request.method = choice < 4 ? kMethods[choice] : input.text();
  request.target = input.text();
  for (int headers = input.byte() % 4; headers > 0; --headers) {
    std::string name = input.text();
    request.headers.emplace_back(name, input.text());
  }
  auto body = input.rest();
  std::string_view first = fuzzing::asText(body.data(), body.size() / 2);
  std::string_view second = fuzzing::asText(body.data() + first.size(), body.size() - first.size());

  tandor::WiFiHTTPConnection connection;
  connection.setDocumentRoot(documentRoot());
  connection.beginRequest(request);
  if (connection.supportsMethodAtPath(request.method, request.target) &&
      connection.expectsRequestBodyFromMethodAtPath(request.method, request.target)) {
    connection.prepareForBodyWithSize(body.size());
    for (auto piece : {first, second}) {
      connection.processBodyData(piece);
      connection.addReceivedBodyBytes(piece.size());
    }
  }
  checkAnswer(connection.httpResponseForMethodURI(request.method, request.target));
  platform::RunLoop::main().poll();  // the notifications the connection posted
  checkUploadsAndClear();
  return 0;
}
