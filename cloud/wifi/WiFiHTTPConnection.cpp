/*
 * Serves the documents folder as web pages and files, and stores what is posted to it. For an
 * upload, prepareForBodyWithSize() chooses between a raw file and a multipart form,
 * processBodyData() passes the pieces to the chosen writer, and bodyRefusal() can end the transfer
 * early. finishUpload() gathers the results, clears the upload state, notifies the application and
 * builds an error page if a file failed. Other requests, and posts that succeeded, are answered
 * with a resource, a file or a folder page.
 */
#include "cloud/wifi/WiFiHTTPConnection.h"

#include <algorithm>

#include "cloud/wifi/FolderPage.h"
#include "common/CommonUtils.h"
#include "common/IListProvider.h"
#include "common/SharedNotifications.h"
#include "files/providers/FileListProvider.h"
#include "files/providers/FolderConfinement.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DiskSpace.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"

namespace tandor {

namespace fs = std::filesystem;
using platform::localized;

namespace {

// The page's resources, served from the application's resources whatever the documents hold.
std::optional<fs::path> pageResource(std::string_view path) {
  // Query and fragment do not take part in the match, so "/apfl.gif?v=1" still finds the image.
  path = path.substr(0, path.find_first_of("?#"));
  if (path == "/apfl.gif") return platform::AppFolders::resourcePath("folder", "gif");
  for (const char* name : {"styles.css", "filedrag.js", "progress.png"}) {
    if (path == std::string("/") + name) return platform::AppFolders::resourcePath(name, "");
  }
  return std::nullopt;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

std::string withName(const std::string& localizedText, const std::string& name) {
  std::string text = localizedText;
  // A single replacement is made, so a file name that itself contains "%@" is inserted unchanged.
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

void WiFiHTTPConnection::prepareForBodyWithSize(std::uint64_t size) {
  // The upload state is held in members, so anything left from an earlier request would be counted
  // with this one. Resetting an unfinished upload also deletes its temporary file.
  rawUpload_.reset();
  multipart_.reset();
  bodyRefused_.reset();
  // The presence of this header selects the raw mode, even if the Content-Type announces a form.
  rawName_ = request().header(kRawUploadNameHeader);
  // The body holds the file (and, in a form, a little more): one announced larger than the free
  // space cannot be stored, and is not read.
  if (!platform::fitsOnDisk(uploadFolder(), size, 1)) {
    // No writer is created after this, so processBodyData() finds nothing to store to, and
    // finishUpload() reports this reason.
    bodyRefused_ = wifi::UploadFailure{507, "there is not enough free space on the device"};
    return;
  }
  if (rawName_) {
    // A raw upload is stored under its name, or the next free variant of it, once complete.
    rawUpload_ = wifi::UploadFile::create(uploadFolder(), *rawName_, rawRefusal_);
    return;
  }
  auto boundary = wifi::MultipartUploadParser::boundaryFromContentType(request().header("Content-Type").value_or(""));
  // Without a boundary neither writer exists; the body is ignored and finishUpload() answers with
  // status 400.
  if (boundary) multipart_.emplace(*boundary, uploadFolder());
}

void WiFiHTTPConnection::processBodyData(std::string_view data) {
  if (rawName_) {
    postOnMain(kShowActivityViewNotification, localized("Files are being uploaded to this device..."));
    // A raw upload whose name was refused has no file; its bytes are dropped, and the refusal is
    // reported at the end.
    if (rawUpload_) rawUpload_->write(data);
  } else if (multipart_) {
    multipart_->feed(data);
  }
}

std::optional<platform::HttpServerResponse> WiFiHTTPConnection::bodyRefusal() {
  // In a form only a full disk stops the transfer, because after a refused name the other files
  // can still be stored. The part being written is listed with status 400 until a write of it
  // fails, so it does not stop anything by itself.
  const auto full = [](const auto& file) { return file.failure.status == 507; };
  const auto failed = multipart_ ? multipart_->failedFiles() : std::vector<wifi::MultipartUploadParser::FailedFile>{};
  bool stop = bodyRefused_ || (rawUpload_ && rawUpload_->failed()) || std::any_of(failed.begin(), failed.end(), full);
  if (!stop) return std::nullopt;
  // Whenever stop is true, finishUpload() finds at least one failure, so this returns an error
  // page and not nullopt.
  return finishUpload();
}

std::optional<platform::HttpServerResponse> WiFiHTTPConnection::finishUpload() {
  std::vector<std::string> stored;  // as stored: a taken name gives way to its next free variant
  std::vector<wifi::MultipartUploadParser::FailedFile> failed;
  // Remembered here because multipart_ is reset before the notifications are chosen.
  bool multipart = multipart_.has_value();
  // This has to be tested first: rawName_ may be set as well, but no file was opened and
  // rawRefusal_ was not filled for this request.
  if (bodyRefused_) {
    failed.push_back({rawName_.value_or(""), *bodyRefused_});
  } else if (rawName_) {
    // complete() moves the file into place, and only then does name() tell the variant it was
    // stored under.
    if (rawUpload_ && rawUpload_->complete())
      stored.push_back(rawUpload_->name());
    else if (rawUpload_)
      failed.push_back({*rawName_, rawUpload_->failure()});
    else
      failed.push_back({*rawName_, rawRefusal_});
  } else if (multipart_) {
    stored = multipart_->storedFiles();
    failed = multipart_->failedFiles();
    if (stored.empty() && failed.empty()) failed.push_back({"", {400, "no file was sent"}});
  } else {
    failed.push_back(
        {"", {400, std::string("the body is neither a multipart form nor a file named by ") + kRawUploadNameHeader}});
  }
  // The results have been copied out by now. Dropping the writers removes the temporary file of an
  // upload that was cut off.
  rawUpload_.reset();
  rawName_.reset();
  multipart_.reset();
  bodyRefused_.reset();
  clearRequestContentLength();

  if (multipart) {
    // One notification goes out for each stored file of a form; a raw upload sends none of this
    // kind.
    for (std::size_t i = 0; i < stored.size(); ++i) postOnMain(kNewFileUploadedNotification, std::nullopt);
  }
  if (failed.empty()) {
    postOnMain(kShowActivityViewCloseNotification,
               withName(localized("%@ was uploaded to Downloads folder via WiFi Transfer..."), joined(stored)));
  } else {
    std::vector<std::string> names;
    for (const auto& file : failed) names.push_back(file.name);
    postOnMain(kShowActivityViewCloseNotification,
               withName(localized("%@ could not be uploaded via WiFi Transfer."), joined(names)));
  }
  // Sent after failures too, since a form with one failed file may have stored others.
  postOnMain(ListProviderUpdateNotification, std::nullopt);
  if (failed.empty()) return std::nullopt;

  // The sender learns which files failed and why; the status is the first failure's.
  std::string page = "<html><head><title>Upload failed</title></head><body><b>The upload failed.</b><ul>";
  for (const auto& file : failed) {
    page += "<li>" + platform::text::escapeHTML(file.name.empty() ? "(no file)" : file.name) + ": " +
            platform::text::escapeHTML(file.failure.reason) + "</li>";
  }
  for (const auto& name : stored) page += "<li>" + platform::text::escapeHTML(name) + ": uploaded</li>";
  page += "</ul><a href=\"\">Back</a></body></html>";
  auto answer = platform::HttpServerResponse::forData(std::move(page), "text/html; charset=utf-8");
  answer.status = failed.front().failure.status;
  return answer;
}

std::optional<platform::HttpServerResponse> WiFiHTTPConnection::httpResponseForMethodURI(const std::string& method,
                                                                                         const std::string& path) {
  if (method == "POST") {
    // After a successful upload the request goes on like any other, so posting to a folder's
    // address answers with its page, read anew.
    if (auto failure = finishUpload()) return failure;
  }
  if (auto resource = pageResource(path)) {
    if (resource->empty()) return std::nullopt;
    return platform::HttpServerResponse::forFile(*resource);
  }
  std::vector<std::string> parts;
  auto target = platform::pathUnderRoot(documentRoot(), path, &parts);
  if (!target) return std::nullopt;
  // Hidden names (".remotesources" holds passwords) and the browser's own files are not served,
  // nor is anything a link leads to outside the documents folder.
  for (const auto& part : parts) {
    // Every part of the path is checked, not just the last, so a file with a plain name inside a
    // hidden folder is withheld too.
    if (FileListProvider::isHiddenFileName(part)) return std::nullopt;
  }
  auto type = fileTypeInsideFolder(documentRoot(), *target);
  if (!type) return std::nullopt;
  if (*type == fs::file_type::directory) {
    // The page's links are relative to the folder: its address has to end with "/".
    std::string_view address = std::string_view(path).substr(0, path.find_first_of("?#"));
    // A query is dropped on the way: "/docs?x=1" is redirected to "/docs/".
    if (!address.ends_with('/')) return platform::HttpServerResponse::redirect(std::string(address) + "/");
    return platform::HttpServerResponse::forData(createBrowseableIndex(*target), "text/html; charset=utf-8");
  }
  // Devices, sockets and pipes end here; opening a pipe, for instance, could block until somebody
  // writes to it.
  if (*type != fs::file_type::regular) return std::nullopt;
  return platform::HttpServerResponse::forFile(*target);
}

std::string WiFiHTTPConnection::createBrowseableIndex(const fs::path& folder) {
  // Listing judges links against the same root as serving does, so the page does not offer entries
  // that a request would then be denied for leaving the folder.
  return wifi::folderPage(wifi::listFolder(documentRoot(), folder));
}

void WiFiHTTPConnection::postOnMain(const std::string& name, std::optional<std::string> message) {
  const void* sender = this;
  // The block captures copies of the name and message, because it may run after this call has
  // returned. The sender is just a pointer used as an identity: nothing here reads through it, so
  // the connection need not be alive by then.
  platform::RunLoop::main().performOnMainThread([name, message, sender] {
    platform::Dictionary info;
    if (message) info[kMessageKey] = platform::Value(*message);
    // A new-file notification is posted without a sender; the others name this connection.
    bool fromConnection = name != kNewFileUploadedNotification;
    platform::NotificationCenter::defaultCenter().post(name, fromConnection ? sender : nullptr, std::move(info));
  });
}

}  // namespace tandor
