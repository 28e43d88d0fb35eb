// The file manager's side of a download: the browser's request becomes a file name (a segment
// playlist becomes the list of its segments, an audio or video address is first resolved in a
// hidden web view), the user confirms the name, and the download manager fetches the file.
#include "common/CommonUtils.h"
#include "common/DownloadFilename.h"
#include "filemanager/FileManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Text.h"

namespace tandor {

using platform::localized;

namespace {

// The load is media that a plug-in would take over.
constexpr int kWebErrorPlugInWillHandleLoad = 204;
constexpr const char* kUnknownDownloadName = "download.unknown";
constexpr const char* kEmptyPage = "<html><head></head><body></body></html>";

// A segment playlist: the server called it one, or its address names one.
bool isSegmentPlaylist(const std::optional<std::string>& name, std::string_view address) {
  if (name && name->find("mpegurl") != std::string::npos) return true;
  auto path = address.substr(0, address.find_first_of("?#"));
  return platform::text::toLower(std::string(path)).ends_with(".m3u8");
}

}  // namespace

void FileManager::startDownload(const platform::Value& object, const std::optional<std::string>& serverName,
                                std::shared_ptr<platform::HeldAnswer> answer) {
  std::optional<std::string> name;
  bool multipleFiles = false;
  downloadAnswer_.reset();
  if (object.isString()) {
    downloadUrl_ = object.string();
    name = serverName ? serverName : CommonUtils::downloadFilename(*downloadUrl_);
    if (isSegmentPlaylist(name, *downloadUrl_)) {
      expandPlaylist(*downloadUrl_);
      return;
    }
    downloadAnswer_ = std::move(answer);
  } else if (object.isArray()) {
    std::vector<std::string> segments;
    for (const auto& segment : object.array()) {
      if (segment.isString()) segments.push_back(segment.string());
    }
    downloadMultipleUrl_ = segments;
    name = segments.empty() ? std::optional<std::string>(kUnknownDownloadName)
                            : CommonUtils::downloadFilename(segments.front());
    multipleFiles = true;
  } else {
    return;
  }
  promptForDownloadName(name.value_or(""), multipleFiles);
}

void FileManager::expandPlaylist(const std::string& address) {
  // The playlist and those it names are fetched one by one, each waiting for its answer: on a
  // thread of their own, so that a server slow to answer, or naming many playlists, never holds
  // the window. The segments come back to the main thread.
  std::weak_ptr<FileManager> weak = std::static_pointer_cast<FileManager>(shared_from_this());
  playlistFetches_.start([weak, address] {
    auto segments = CommonUtils::m3u8FileParser(address);
    platform::RunLoop::main().performOnMainThread([weak, segments = std::move(segments)] {
      if (auto self = weak.lock()) self->postStartDownload(segments);
    });
  });
}

void FileManager::postStartDownload(const std::optional<std::vector<std::string>>& segments) {
  platform::Dictionary info;
  if (segments) {
    platform::Array list;
    for (const auto& segment : *segments) list.emplace_back(segment);
    info[kDownloadObjectKey] = platform::Value(std::move(list));
  }
  platform::NotificationCenter::defaultCenter().post(kStartDownloadNotification, this, std::move(info));
}

void FileManager::promptForDownloadName(const std::string& name, bool multipleFiles) {
  std::weak_ptr<FileManager> weak = std::static_pointer_cast<FileManager>(shared_from_this());
  // The answer belongs to the request it was asked for, even when a newer one came meanwhile.
  auto address = downloadUrl_;
  auto segments = downloadMultipleUrl_;
  // The engine's answer waits with the prompt; a prompt that goes unanswered gives it up.
  auto held = std::exchange(downloadAnswer_, nullptr);
  auto prompt = std::make_shared<TextPrompt>(
      localized("TextPrompt"), localized("Save Download as ..."), name,
      [weak, address, segments, multipleFiles, held](const std::optional<std::string>& answer) {
        auto self = weak.lock();
        if (!self) return;
        if (multipleFiles) {
          self->downloadMultipleUrl_ = segments;
          self->newDownloadResultforMultipleFiles(answer);
        } else {
          self->downloadUrl_ = address;
          self->downloadAnswer_ = held;
          self->newDownloadResult(answer);
        }
      });
  presentPrompt(prompt);
}

void FileManager::newDownloadResult(const std::optional<std::string>& name) {
  auto address = std::exchange(downloadUrl_, std::nullopt);
  auto held = std::exchange(downloadAnswer_, nullptr);
  auto safeName = name ? downloads::safeFileName(*name) : std::nullopt;
  if (!address || !safeName) return;
  downloadListProvider_->downloadFileFileName(*address, *safeName, std::move(held));
  updateDownloadBadge();
}

void FileManager::newDownloadResultforMultipleFiles(const std::optional<std::string>& name) {
  auto segments = std::exchange(downloadMultipleUrl_, std::nullopt);
  auto safeName = name ? downloads::safeFileName(*name) : std::nullopt;
  if (!segments || !safeName) return;
  downloadListProvider_->downloadFilesFileName(*segments, *safeName);
  updateDownloadBadge();
}

void FileManager::startDownloadAudioVideo(const std::string& address) {
  downloadUrl_ = address;
  if (webview_) {
    webview_->setDelegate(nullptr);
    webview_->stopLoading();
  }
  webview_ = std::make_shared<platform::WebView>(platform::Rect(0, 0, 1, 1));
  webview_->setDelegate(this);
  platform::URLRequest request;
  request.url = address;
  webview_->loadRequest(request);
}

void FileManager::webViewDidFinishLoad(platform::WebView& webView) {
  if (&webView != webview_.get()) return;
  std::string finalAddress = webView.request().url;
  if (finalAddress.find(".m3u") != std::string::npos) {
    postStartDownload(CommonUtils::m3u8FileParser(finalAddress));
    return;
  }
  promptForDownloadName(CommonUtils::downloadFilename(finalAddress).value_or(""), false);
}

void FileManager::webViewDidFailLoadWithError(platform::WebView& webView, const platform::WebError& error) {
  if (&webView != webview_.get()) return;
  if (error.code == platform::kWebErrorFrameLoadInterrupted) {
    downloadUrl_ = error.failingURL;
  } else if (error.code == kWebErrorPlugInWillHandleLoad) {
    downloadUrl_ = webView.request().url;
  } else {
    return;
  }
  auto name = CommonUtils::downloadFilename(*downloadUrl_);
  if (name && !isSegmentPlaylist(name, *downloadUrl_)) {
    promptForDownloadName(*name, false);
    // The empty page only ends the media load: its own finish is no address to save, so the
    // view reports nothing more.
    webView.setDelegate(nullptr);
    webView.loadHTMLString(kEmptyPage, "");
    return;
  }
  postStartDownload(CommonUtils::m3u8FileParser(*downloadUrl_));
}

}  // namespace tandor
