#include "cloud/wifi/WiFiHTTPConnection.h"

#include "cloud/wifi/FolderPage.h"
#include "common/CommonUtils.h"
#include "common/IListProvider.h"
#include "files/FileManager.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"

namespace tandor {

namespace fs = std::filesystem;
using platform::localized;

namespace {

// The page's resources, served from the application's resources whatever the documents hold.
std::optional<fs::path> pageResource(std::string_view path) {
  path = path.substr(0, path.find_first_of("?#"));
  if (path == "/apfl.gif") return platform::AppFolders::resourcePath("folder", "gif");
  for (const char* name : {"styles.css", "filedrag.js", "progress.png"}) {
    if (path == std::string("/") + name) return platform::AppFolders::resourcePath(name, "");
  }
  return std::nullopt;
}

std::string withName(const std::string& localizedText, const std::string& name) {
  std::string text = localizedText;
  if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, name);
  return text;
}

}  // namespace

bool WiFiHTTPConnection::supportsMethodAtPath(const std::string& method, const std::string& path) {
  return method == "POST" || HttpConnection::supportsMethodAtPath(method, path);
}

bool WiFiHTTPConnection::expectsRequestBodyFromMethodAtPath(const std::string& method, const std::string& path) {
  return method == "POST" || HttpConnection::expectsRequestBodyFromMethodAtPath(method, path);
}

void WiFiHTTPConnection::prepareForBodyWithSize(std::uint64_t) {
  rawUpload_.reset();
  multipart_.reset();
  rawName_ = request().header(kRawUploadNameHeader);
  if (rawName_) {
    // A raw upload replaces a file of that name once it is complete.
    rawUpload_ = wifi::UploadFile::create(uploadFolder(), *rawName_);
    return;
  }
  auto boundary = wifi::MultipartUploadParser::boundaryFromContentType(request().header("Content-Type").value_or(""));
  if (boundary) multipart_.emplace(*boundary, uploadFolder());
}

void WiFiHTTPConnection::processBodyData(std::string_view data) {
  if (rawName_) {
    postOnMain(kShowActivityViewNotification, localized("Files are being uploaded to this device..."));
    if (rawUpload_) rawUpload_->write(data);
  } else if (multipart_) {
    multipart_->feed(data);
  }
}

void WiFiHTTPConnection::finishUpload() {
  std::string closeMessage = localized("%@ was uploaded to Downloads folder via WiFi Transfer...");
  if (rawName_) {
    if (rawUpload_) rawUpload_->complete();
    postOnMain(kShowActivityViewCloseNotification, withName(closeMessage, *rawName_));
  } else {
    std::vector<std::string> stored = multipart_ ? multipart_->storedFiles() : std::vector<std::string>{};
    for (std::size_t i = 0; i < stored.size(); ++i) postOnMain(kNewFileUploadedNotification, std::nullopt);
    clearRequestContentLength();
    std::string names;
    for (const auto& name : stored) names += (names.empty() ? "" : ", ") + name;
    postOnMain(kShowActivityViewCloseNotification, withName(closeMessage, names));
  }
  rawUpload_.reset();
  rawName_.reset();
  multipart_.reset();
  postOnMain(ListProviderUpdateNotification, std::nullopt);
}

std::optional<platform::HttpServerResponse> WiFiHTTPConnection::httpResponseForMethodURI(const std::string&,
                                                                                         const std::string& path) {
  if (auto resource = pageResource(path)) {
    if (resource->empty()) return std::nullopt;
    return platform::HttpServerResponse::forFile(*resource);
  }
  if (requestContentLength() != 0) finishUpload();
  std::vector<std::string> parts;
  auto target = platform::pathUnderRoot(documentRoot(), path, &parts);
  if (!target) return std::nullopt;
  for (const auto& part : parts) {
    if (CommonUtils::isFileHidden(part)) return std::nullopt;  // ".remotesources" holds passwords
  }
  std::error_code ec;
  if (fs::is_directory(*target, ec)) {
    return platform::HttpServerResponse::forData(createBrowseableIndex(*target), "text/html; charset=utf-8");
  }
  if (!fs::is_regular_file(*target, ec)) return std::nullopt;
  return platform::HttpServerResponse::forFile(*target);
}

std::string WiFiHTTPConnection::createBrowseableIndex(const fs::path& folder) {
  return wifi::folderPage(wifi::listFolder(folder));
}

void WiFiHTTPConnection::postOnMain(const std::string& name, std::optional<std::string> message) {
  const void* sender = this;
  platform::RunLoop::main().performOnMainThread([name, message, sender] {
    platform::Dictionary info;
    if (message) info[kMessageKey] = platform::Value(*message);
    bool fromConnection = name != kNewFileUploadedNotification;
    platform::NotificationCenter::defaultCenter().post(name, fromConnection ? sender : nullptr, std::move(info));
  });
}

}  // namespace tandor
