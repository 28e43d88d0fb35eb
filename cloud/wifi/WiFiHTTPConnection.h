#pragma once
// The Wi-Fi transfer server's connection: it answers a folder of the documents folder with its
// page, the page's resources from the application's resources, and a file with the file; it
// stores uploads in the Downloads folder, raw ("X_filename" header, the body is the file) or as
// a multipart form, answering an upload that stored nothing or not everything with an HTTP error
// and a page saying why; and it tells the interface what happens through notifications that
// reach their observers on the main thread. Hidden names, the browser's own files and whatever a
// link leads to outside the documents folder answer 404; a folder's address without its final
// "/" is redirected to it.
#include <optional>
#include <string>

#include "cloud/wifi/MultipartUploadParser.h"
#include "cloud/wifi/UploadFile.h"
#include "platform/net/HttpConnection.h"

namespace tandor {

inline constexpr const char* kNewFileUploadedNotification = "NewFileUploaded";
// The header naming a raw upload's file.
inline constexpr const char* kRawUploadNameHeader = "X_filename";

class WiFiHTTPConnection : public platform::HttpConnection {
 public:
  bool supportsMethodAtPath(const std::string& method, const std::string& path) override;
  bool expectsRequestBodyFromMethodAtPath(const std::string& method, const std::string& path) override;
  // Each request body starts with a fresh upload state, so a POST needs no page before it.
  void prepareForBodyWithSize(std::uint64_t size) override;
  void processBodyData(std::string_view data) override;
  // An upload announced larger than the free space is refused before its body (507), and one
  // whose file can no longer be written (a full disk) at its first failed write, with the page
  // saying why.
  std::optional<platform::HttpServerResponse> bodyRefusal() override;
  std::optional<platform::HttpServerResponse> httpResponseForMethodURI(const std::string& method,
                                                                       const std::string& path) override;
  // The page of a folder (a path under the document root, escapes decoded).
  std::string createBrowseableIndex(const std::filesystem::path& folder);

  // Where uploads go: the documents folder's "Downloads".
  std::filesystem::path uploadFolder() const { return documentRoot() / "Downloads"; }

 private:
  // After an upload's body: the notifications, and the error answer when a file was not stored.
  std::optional<platform::HttpServerResponse> finishUpload();
  void postOnMain(const std::string& name, std::optional<std::string> message);

  std::optional<wifi::UploadFile> rawUpload_;
  std::optional<std::string> rawName_;
  wifi::UploadFailure rawRefusal_;
  // Set when the body cannot be stored at all (it does not fit): nothing of it is read.
  std::optional<wifi::UploadFailure> bodyRefused_;
  std::optional<wifi::MultipartUploadParser> multipart_;
};

}  // namespace tandor
