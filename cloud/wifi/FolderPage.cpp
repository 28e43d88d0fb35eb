/*
 * Reads a folder into a sorted list of entries and renders that list as an HTML page. listFolder()
 * does the file system work and decides what is visible; folderPage() builds the text from the
 * entries alone, calling pageDate() for each row.
 */
#include "cloud/wifi/FolderPage.h"

#include <algorithm>
#include <chrono>

#include "common/CommonUtils.h"
#include "files/providers/FileListProvider.h"
#include "files/providers/FolderConfinement.h"
#include "platform/foundation/Text.h"
#include "platform/net/PercentEncoding.h"

namespace tandor::wifi {

namespace fs = std::filesystem;

std::vector<FolderEntry> listFolder(const fs::path& root, const fs::path& folder) {
  std::vector<FolderEntry> entries;
  std::error_code ec;
  // The error_code forms keep a failure from throwing: a folder that cannot be opened gives an
  // empty list, and an error midway ends the loop with the entries read so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (FileListProvider::isHiddenFileName(name)) continue;
    std::error_code linkError;
    // The link itself is tested here, while is_directory() and file_size() below follow it, so a
    // link that stays inside the root is listed with the type and size of its target.
    if (it->is_symlink(linkError) && !staysInsideFolder(root, it->path())) continue;
    FolderEntry entry;
    entry.name = name;
    std::error_code ignored;
    entry.isFolder = it->is_directory(ignored);
    if (!entry.isFolder) entry.size = it->file_size(ignored);
    auto written = it->last_write_time(ignored);
    // Each of these calls sets the shared error_code anew, so this test concerns the modification
    // time alone. When it cannot be read, modified stays 0 and the page shows the epoch.
    if (!ignored) {
      auto system = std::chrono::file_clock::to_sys(written);
      entry.modified = std::chrono::system_clock::to_time_t(system);
    }
    entries.push_back(std::move(entry));
  }
  // Directory iteration has no defined order. The comparison goes byte by byte, so "Z.txt" comes
  // before "a.txt".
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return entries;
}

std::string pageDate(std::time_t time) {
  // A fixed table keeps the month names English whatever the locale; tm_mon counts from 0 and so
  // indexes it directly.
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  localtime_r(&time, &local);
  // tm_year counts from 1900: month 0, day 5, year 124, 9 hours and 7 minutes give "Jan 05, 2024
  // 09:07".
  return platform::text::format("%s %02d, %04d %02d:%02d", months[local.tm_mon], local.tm_mday, local.tm_year + 1900,
                                local.tm_hour, local.tm_min);
}

std::string folderPage(const std::vector<FolderEntry>& entries) {
  // Style sheet, script and folder image have addresses from the root, so they resolve from a page
  // at any depth, whereas the entry links are relative to the folder shown.
  std::string page =
      "<html><head>"
      "<title>Files</title>"
      "<style>html {background-color:#eeeeee} body { background-color:#FFFFFF; "
      "font-family:Tahoma,Arial,Helvetica,sans-serif; font-size:16x; margin:10px; border:3px groove #006600; "
      "padding:15px; } </style><link rel=\"stylesheet\" type=\"text/css\" media=\"all\" href=\"/styles.css\" />"
      "</head><body>"
      "<b>You can start to download and upload between your device and your desktop</b>"
      "<p>"
      "<div style=\"display:none;\" id=\"xhrupload\"><form id=\"upload\" action=\"\" method=\"POST\" "
      "enctype=\"multipart/form-data\"><fieldset><legend>File Upload</legend><input type=\"hidden\" "
      "id=\"MAX_FILE_SIZE\" name=\"MAX_FILE_SIZE\" value=\"10000000000\" /><div>"
      "<label for=\"fileselect\">Files to upload:</label><input type=\"file\" id=\"fileselect\" "
      "name=\"fileselect[]\" multiple=\"multiple\" /><div id=\"filedrag\">Drag and drop files to upload "
      "here</div></div><div id=\"submitbutton\"><button type=\"submit\">Upload Files</button></div></fieldset>"
      "</form></div>"
      "<div style=\"display:block;\" id=\"normalupload\"><form action=\"\" method=\"post\" "
      "enctype=\"multipart/form-data\" name=\"form1\" id=\"form1\">"
      "<label>Choose a file to uplaod "
      "<input type=\"file\" name=\"file\" id=\"file\" />"
      "</label>"
      "<label>"
      "<input type=\"submit\" name=\"button\" id=\"button\" value=\"Submit\" />"
      "</label>"
      "</form></div>"
      "<div id=\"progress\"></div><div id=\"messages\"></div><script src=\"/filedrag.js\"></script>"
      "<table width=\"90%\"><tr><td width=\"100\">&nbsp;</td><td width=\"60%\"><b>Filename</b></td><td "
      "width=\"20%\"><b>Size</b></td><td width=\"20%\"><b>Last Updated</b></td>"
      "<tr><td width=\"\"><img class=\"folder\" src=\"/apfl.gif\"></td><td><a href=\"..\">..</a></td><td>&nbsp;"
      "</td><td>&nbsp;</td>\n";
  // Two passes over the same sorted list put folders before files and keep the name order within
  // both groups.
  for (const auto& entry : entries) {
    if (!entry.isFolder) continue;
    // The slash at the end of the link makes the browser resolve the next page's relative links
    // inside that folder instead of beside it.
    page += "<tr><td><img class=\"folder\" src=\"/apfl.gif\"></td><td><a href=\"" +
            platform::percentEncodeQueryComponent(entry.name) + "/\">" + platform::text::escapeHTML(entry.name) +
            "/</a></td><td>Folder</td><td>" + pageDate(entry.modified) + "</td></tr>\n";
  }
  for (const auto& entry : entries) {
    if (entry.isFolder) continue;
    page += "<tr><td>&nbsp;</td><td><a href=\"" + platform::percentEncodeQueryComponent(entry.name) + "\">" +
            platform::text::escapeHTML(entry.name) + "</a></td><td>" +
            CommonUtils::formattedSize(static_cast<float>(entry.size)) + "</td><td>" + pageDate(entry.modified) +
            "</td></tr>\n";
  }
  page += "</table></p>";
  page += "</body></html>";
  return page;
}

}  // namespace tandor::wifi
