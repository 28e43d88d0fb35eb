#pragma once
// The file manager's downloads: a list of running, paused and suspended transfers into the
// Downloads folder, each continued from its temporary file when it starts again, multi-part
// downloads (the segments of one video) fetched one part after another and joined, and the
// Downloads tab's rows: one per download with its progress and buttons, above the folder's files.
// The list is kept in the keyed archive ".downloads" of the documents folder, and a multi-part
// download's part addresses in a part list file of their own, written once. Main thread only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/downloads/DownloadListItem.h"
#include "files/downloads/DownloadObject.h"
#include "files/providers/FileListProvider.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/net/HttpTypes.h"

namespace tandor {

// Posted (object: the manager) whenever the list or a download's state changes.
inline constexpr const char* kUpdateDownloadNotification = "updateDownload";

class DownloadManager : public FileListProvider, public platform::Archivable {
 public:
  static constexpr const char* archiveClassName = "DownloadManager";
  // The process-wide limit turned on for downloads over a cellular connection.
  static constexpr std::int64_t kCellularBytesPerSecond = 17476;
  // A finished single download above this size counts as a significant event for the rating prompt.
  static constexpr std::uint64_t kSignificantDownloadSize = 5242880;
  static constexpr int kInformationAlertTag = 99999;
  // What a download that finds no room on its disk says.
  static constexpr const char* kNoSpaceForDownload =
      "There is not enough free space on the device to download this file.";
  // The row's layout.
  static constexpr double kButtonSize = 35, kButtonY = 43, kAccessoryWidth = 90, kAccessoryHeight = 100;

  // The Downloads folder ("Documents/<localised Downloads>") and the list file.
  static std::filesystem::path downloadsFolder();
  static std::filesystem::path listFilePath();
  // The part list of the multi-part download named `name`, and the file its parts join into.
  static std::filesystem::path partListPath(const std::string& name);
  static std::filesystem::path partialFilePath(const std::string& name);

  // What the start does with the temporary files of the Downloads folder: removes those that no
  // download continues (the list was read, or there is none), or keeps them all (a list is there
  // but could not be read).
  enum class Temporaries { RemoveUnnamed, Keep };
  static std::shared_ptr<DownloadManager> init(Temporaries temporaries = Temporaries::RemoveUnnamed);
  // The manager of the saved list at listFilePath(), its downloads resumed; without a readable
  // list, an empty one (see Temporaries).
  static std::shared_ptr<DownloadManager> loadSavedList();
  static std::shared_ptr<DownloadManager> initWithCoder(platform::KeyedUnarchiver& coder);
  // The manager saved at `path`, its downloads resumed; nullptr when there is no readable file.
  static std::shared_ptr<DownloadManager> loadDownloadManagerFromFile(const std::filesystem::path& path);
  bool save(const std::filesystem::path& path) const;
  std::string archiveClass() const override { return archiveClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;

  const std::vector<std::shared_ptr<DownloadObject>>& downloads() const { return downloads_; }

  // A new download of `address` into the Downloads folder under `name`, or under a free variant
  // of it (see freeFileName); a name the list would hide is refused by alert. With `answer` (a page's download, held by
  // the web engine) the download takes that answer over instead of asking the server; a resume asks by address.
  void downloadFileFileName(const std::string& address, const std::string& name,
                            std::shared_ptr<platform::HeldAnswer> answer = nullptr);
  // A new multi-part download: the parts' addresses in order, joined under `name` or a free variant.
  void downloadFilesFileName(const std::vector<std::string>& parts, const std::string& name);
  // Starts (or starts again) the entry's transfer; NO for a data-image address, which is
  // written at once and needs no entry.
  bool startDownload(const std::shared_ptr<DownloadObject>& entry);
  static std::string getTempDownloadFileNameFileName(const std::string& folder, const std::string& name);

  // The application enters the background / returns.
  void suspend();
  void resume();
  // The row's buttons.
  void pauseDownloadEvent(UIDownloadManagerButton& sender);
  void resumeDownloadEvent(UIDownloadManagerButton& sender);
  void cancelDownloadEvent(UIDownloadManagerButton& sender);

  // The transfers' reports, on the main thread.
  std::shared_ptr<DownloadObject> findDownloadObject(const std::shared_ptr<platform::HttpTask>& request) const;
  void requestIncrementDownloadSizeBy(const std::shared_ptr<platform::HttpTask>& request, std::uint64_t bytes);
  void requestDidReceiveBytes(const std::shared_ptr<platform::HttpTask>& request, std::uint64_t bytes);
  // The transfer began its temporary file from byte 0 with this validator: a resume continues it.
  void requestStartedFile(const std::shared_ptr<platform::HttpTask>& request, const std::string& validator);
  void requestFinished(const std::shared_ptr<platform::HttpTask>& request);
  // The transfer is complete in its temporary file, but its name was taken meanwhile: a single
  // download takes a free variant of it.
  void requestDestinationTaken(const std::shared_ptr<platform::HttpTask>& request);
  void requestFailed(const std::shared_ptr<platform::HttpTask>& request, const platform::HttpError& error);

  // Nothing in this list can be edited.
  bool canEdit() override { return false; }
  bool canDelete() override { return false; }
  bool canMove() override { return false; }
  bool canCopy() override { return false; }
  bool canRename() override { return false; }
  bool canCreateFolders() override { return false; }
  // One row per download, newest first, above the folder's rows.
  std::vector<std::shared_ptr<ListItem>> getItems() override;
  void decorateItemCellItem(platform::TableViewCell& cell, ListItem& item) override;

  // "%d bytes", "%.1f kB", "%.2f MB" or "%.1f GB" (whole gigabytes).
  static std::string formatBytesSize(std::uint64_t bytes);
  // The row's status line.
  static std::string progressText(const DownloadObject& entry, platform::TimePoint now);

 private:
  DownloadManager();
  // `name`, or its first variant ("NAME-2.ext"...) that no file or link in the Downloads folder,
  // no partial multi-part file and no download in the list uses: two downloads never share a file.
  std::string freeFileName(const std::string& name) const;
  // Moves the finished file `from` to D/<name>, or to a free variant of it when something took
  // that name meanwhile (nothing is ever replaced); the name it got, nullopt when it cannot move.
  std::optional<std::string> placeFinishedFile(const std::filesystem::path& from, const std::string& name);
  // A multi-part download's transfer: its parts from the current one on, joined as they come. A
  // part that fails (a full disk too) stops the download there, the joined parts as they were,
  // so that a resume fetches it again.
  void startPartsTransfer(const std::shared_ptr<DownloadObject>& entry);
  void partJoined(const std::shared_ptr<platform::HttpTask>& request, std::size_t index, std::uint64_t joinedBytes);
  // The current part is left out: the next one starts, or, after the last, the download ends.
  void nextPart(const std::shared_ptr<DownloadObject>& entry);
  // Every part is in: the joined file takes the download's name (or a free variant of it).
  void finishMultiPart(const std::shared_ptr<DownloadObject>& entry);
  // Saved multi-part downloads read their part lists (one whose list is gone or cannot be read is
  // dropped, an unreadable list kept on disk) and continue from their saved part, the joined file
  // cut back to the parts before it.
  void continueSavedMultiPartDownloads();
  // Removes the part lists that no download in the list names, but for those that could not be read.
  void removeUnnamedPartLists() const;
  // Writes the multi-part download's part list unless it is there; false (the download failed
  // with an alert saying why) when it cannot be written.
  bool writeMissingPartList(const std::shared_ptr<DownloadObject>& entry);
  // Refuses, by alert, a name that the list would hide.
  bool acceptsFileName(const std::string& name);
  // A single download's file is in place: it leaves the list.
  void finishEntry(const std::shared_ptr<DownloadObject>& entry);
  void removeEntry(const std::shared_ptr<DownloadObject>& entry);
  // The transfer of the entry's current address (a download's start, or its next part).
  void startTransfer(const std::shared_ptr<DownloadObject>& entry);
  // Removes every temporary file of the Downloads folder that no download in the list continues:
  // one whose download was lost (its list could not be saved on a full disk, say) is hidden and
  // would fill the disk for good.
  void removeUnnamedTemporaries() const;
  void stopRequest(DownloadObject& entry);
  void postUpdate();
  void saveList();
  // A multi-part download's progress is saved at most a few times a second.
  void saveListSoon();
  void showAlert(const std::string& title, const std::string& message);

  std::vector<std::shared_ptr<DownloadObject>> downloads_;
  // Part lists on disk that could not be read: never removed.
  std::vector<std::filesystem::path> unreadablePartLists_;
  platform::TimerHandle saveTimer_;
};

}  // namespace tandor
