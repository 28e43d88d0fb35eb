#pragma once
// One entry of the bookmark tree: a bookmark (address and title) or a folder (title only), with
// the path of the folder that holds it ("/" at the top, "//News" inside the top-level folder
// News) and the folder it is to move to at the next refresh.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/KeyedArchive.h"

namespace tandor {

class BookmarkData : public platform::Archivable {
 public:
  static constexpr const char* archiveClassName = "BookmarkData";

  BookmarkData() = default;
  BookmarkData(std::optional<std::string> url, std::string title, bool folder, std::string folderpath)
      : folder_(folder), url_(std::move(url)), title_(std::move(title)), folderpath_(std::move(folderpath)) {}

  static std::shared_ptr<BookmarkData> initWithCoder(platform::KeyedUnarchiver& coder);
  std::string archiveClass() const override { return archiveClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  std::shared_ptr<BookmarkData> copy() const { return std::make_shared<BookmarkData>(*this); }

  bool folder() const { return folder_; }
  const std::optional<std::string>& url() const { return url_; }
  const std::string& title() const { return title_; }
  void setTitle(const std::string& title) { title_ = title; }
  const std::string& folderpath() const { return folderpath_; }
  void setFolderpath(const std::string& path) { folderpath_ = path; }
  const std::optional<std::string>& movedfolderpath() const { return movedfolderpath_; }
  void setMovedfolderpath(std::optional<std::string> path) { movedfolderpath_ = std::move(path); }

  // The path of the folder this entry is, when it is one: "%@/%@" of its folder path and title.
  std::string ownPath() const { return folderpath_ + "/" + title_; }

 private:
  bool folder_ = false;
  std::optional<std::string> url_;
  std::string title_;
  std::string folderpath_;
  std::optional<std::string> movedfolderpath_;
};

}  // namespace tandor
