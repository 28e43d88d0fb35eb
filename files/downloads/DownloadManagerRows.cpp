// The Downloads tab's rows: one per download with its progress and buttons, above the folder's files.
#include <cmath>

#include "files/downloads/DownloadManager.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"

namespace tandor {

using platform::Rect;

namespace {
// The subviews a download row adds to its cell carry this tag, so a cell decorated again
// first loses the previous ones.
constexpr int kRowViewTag = 7315;

std::shared_ptr<platform::Label> rowLabel(Rect frame, const std::string& text, double size) {
  auto label = std::make_shared<platform::Label>(frame);
  label->setText(text);
  label->setFontSize(size);
  label->setTag(kRowViewTag);
  return label;
}
}  // namespace

// Units step at powers of 1024, and each bound belongs to the larger unit: 1023 gives "1023
// bytes", 1024 gives "1.0 kB" and 1572864 gives "1.50 MB". From 1073741824 up the division is done
// on integers before the cast, so 2684354560 shows as "2.0 GB".
std::string DownloadManager::formatBytesSize(std::uint64_t bytes) {
  if (bytes < 1024) return platform::text::format("%d bytes", static_cast<int>(bytes));
  if (bytes < 1048576)
    return platform::text::format("%.1f kB", static_cast<double>(static_cast<float>(bytes) / 1024.0f));
  if (bytes < 1073741824) {
    return platform::text::format("%.2f MB", static_cast<double>(static_cast<float>(bytes) / 1048576.0f));
  }
  return platform::text::format("%.1f GB", static_cast<double>(bytes / 1073741824));
}

std::string DownloadManager::progressText(const DownloadObject& entry, platform::TimePoint now) {
  // The length is 0 until a size is known, so progress stays 0 then instead of dividing by zero.
  // The cast makes the division a floating one; on integers it would give 0 until the last byte.
  double progress = entry.contentLength ? static_cast<double>(entry.bytesReceived) / entry.contentLength : 0;
  std::string received = formatBytesSize(entry.bytesReceived);
  std::string total = formatBytesSize(entry.contentLength);
  // For a multi-part download the bytes and the percentage are those of the current part, which is
  // also counted among the parts left: 512 of 2048 bytes at index 2 of 5 reads "512 bytes/2.0 kB -
  // 25 % received. 3 parts left. ".
  if (entry.fileMultipleUrl) {
    return platform::text::format("%s/%s - %.0f %% received. %d parts left. ", received.c_str(), total.c_str(),
                                  progress * 100, static_cast<int>(entry.partsLeft()));
  }
  // The speed is an average since the start time, not a momentary rate: 1000 bytes after 3 seconds
  // give 333, shown as "333 bytes/s". It stays 0 without a start time or a length, or when no time
  // has passed.
  std::uint64_t speed = 0;
  if (entry.timeStarted && entry.contentLength) {
    double seconds = std::chrono::duration<double>(now - *entry.timeStarted).count();
    if (seconds > 0) speed = static_cast<std::uint64_t>(std::floor(entry.bytesReceived / seconds));
  }
  return platform::text::format("%s/%s - %.0f %% received. (%s/s)", received.c_str(), total.c_str(), progress * 100,
                                formatBytesSize(speed).c_str());
}

std::vector<std::shared_ptr<ListItem>> DownloadManager::getItems() {
  auto items = FileListProvider::getItems();
  auto self = shared_from_this();
  // New downloads are appended to the list, and inserting each at the front turns the order round:
  // A then B gives the rows B, A, then the folder's items.
  for (const auto& entry : downloads_) {
    auto row = std::make_shared<DownloadListItem>();
    row->setDescription(entry->fileName);
    // The row shares the entry rather than copying its figures, so decorating it again shows the
    // current progress.
    row->downloadObject = entry;
    row->setParentListProvider(self);
    items.insert(items.begin(), row);
  }
  return items;
}

void DownloadManager::decorateItemCellItem(platform::TableViewCell& cell, ListItem& item) {
  auto* row = dynamic_cast<DownloadListItem*>(&item);
  if (!row || !row->downloadObject) {
    FileListProvider::decorateItemCellItem(cell, item);
    return;
  }
  const DownloadObject& entry = *row->downloadObject;
  while (platform::View* old = cell.viewWithTag(kRowViewTag)) old->removeFromSuperview();
  // The row draws its own labels, so the cell's built-in one is blanked; a name left there by a
  // folder row would show through.
  cell.textLabel()->setText("");
  double width = cell.bounds().width();
  cell.addSubview(rowLabel(Rect(10, 5, width, 20), row->description(), 17));
  cell.addSubview(rowLabel(Rect(10, 25, width, 20), entry.fileUrl, 13));
  auto bar = std::make_shared<platform::ProgressView>(Rect(10, 65, 200, 20));
  bar->setProgress(
      entry.contentLength ? static_cast<float>(static_cast<double>(entry.bytesReceived) / entry.contentLength) : 0);
  bar->setTag(kRowViewTag);
  cell.addSubview(bar);
  cell.addSubview(rowLabel(Rect(10, 80, 320, 20), progressText(entry, platform::Clock::now()), 13));

  auto accessory = std::make_shared<platform::View>(Rect(0, 0, kAccessoryWidth, kAccessoryHeight));
  // The buttons hold the manager weakly: a cell that outlives it neither keeps it alive nor calls
  // into it, and a tap then does nothing.
  std::weak_ptr<DownloadManager> weak = std::static_pointer_cast<DownloadManager>(shared_from_this());
  auto button = [&](double x, const char* image, void (DownloadManager::*action)(UIDownloadManagerButton&)) {
    auto b = std::make_shared<UIDownloadManagerButton>(platform::ButtonType::Custom,
                                                       Rect(x, kButtonY, kButtonSize, kButtonSize));
    b->setImage(platform::Image::named(image));
    // The handlers are shared by the rows, so the button itself carries the download it acts on.
    b->downloadObject = row->downloadObject;
    b->addTarget(platform::ControlEventTouchUpInside, [weak, action](platform::Control& sender) {
      if (auto self = weak.lock()) ((*self).*action)(static_cast<UIDownloadManagerButton&>(sender));
    });
    accessory->addSubview(b);
  };
  // Paused, failed and suspended downloads alike offer resume. Pause and resume share the place at
  // x 0, since just one of them is added; delete starts at 40, leaving 5 points after a button 35
  // wide.
  if (entry.status != DownloadObject::kRunning) {
    button(0, "video_play_24.png", &DownloadManager::resumeDownloadEvent);
  } else {
    button(0, "video_pause_24.png", &DownloadManager::pauseDownloadEvent);
  }
  button(40, "delete_24.png", &DownloadManager::cancelDownloadEvent);
  cell.setAccessoryView(accessory);
}

}  // namespace tandor
