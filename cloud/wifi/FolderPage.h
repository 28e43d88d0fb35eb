#pragma once
// The HTML page that the Wi-Fi transfer server answers for a folder: a greeting, the two upload
// forms (the drag-and-drop one, shown by its script, and the plain one), and a table of the
// folder's visible entries (folders first, then files, each in name order) with size and date.
// Names are percent-encoded in links and HTML-escaped in text.
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tandor::wifi {

struct FolderEntry {
  std::string name;
  bool isFolder = false;
  std::uint64_t size = 0;
  std::time_t modified = 0;
};

// The visible entries of `folder` (hidden names, the browser's own files and links leading out
// of `root` left out); none when it cannot be read.
std::vector<FolderEntry> listFolder(const std::filesystem::path& root, const std::filesystem::path& folder);
std::string folderPage(const std::vector<FolderEntry>& entries);

// "MMM dd, yyyy HH:mm" in local time, English month names.
std::string pageDate(std::time_t time);

}  // namespace tandor::wifi
