#pragma once
// The window tests' way into the file manager's Documents list: files made for it with the media
// library's command-line encoder, the list reached from the browser by the download button and the
// Documents tab, and a file's row clicked where the list draws it.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/window/WindowFixture.h"

namespace windowtests {

// Places in the window (768 x 1024 points): the browser's download button, the file manager's
// tab items (Browser first, Documents fifth) and its rows of 100 points below the status and
// title bars.
inline constexpr int kDownloadButtonX = 603, kDownloadButtonY = 1001;
inline constexpr int kTabY = 1000, kBrowserTabX = 64, kDocumentsTabX = 320;
inline constexpr int kFirstRowCentreY = 20 + 44 + 50, kRowHeight = 100;

inline bool near(Pixel p, Pixel colour, int tolerance = 24) {
  return std::abs(p.red - colour.red) <= tolerance && std::abs(p.green - colour.green) <= tolerance &&
         std::abs(p.blue - colour.blue) <= tolerance;
}

// Whether `colour` covers at least `least` pixels: a player's picture, not a row's thumbnail.
inline bool shows(const WindowPicture& picture, Pixel colour, long least) {
  return centreWhere(
             picture, [colour](Pixel p) { return near(p, colour); }, least)
      .has_value();
}

// The media library's command-line encoder writes `output`.
inline bool encode(const std::string& arguments, const std::filesystem::path& output) {
  std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " '" + output.string() + "'";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(output);
}

class DocumentsWindowTest : public WindowTest {
 protected:
  std::filesystem::path documents() const { return home.path() / "app" / "Documents"; }

  // The centre line of the row titled `name`: the list shows "Network", then the folders, then
  // the files, each in the folder's listing order, without hidden and bookkeeping names.
  std::optional<int> rowY(const std::string& name) const {
    std::vector<std::string> rows = {"Network"}, files;
    for (const auto& entry : std::filesystem::directory_iterator(documents())) {
      std::string entryName = entry.path().filename().string();
      if (entryName.starts_with(".")) continue;
      if (entry.is_directory()) {
        rows.push_back(entryName);
      } else if (!entryName.ends_with(".plist") && !entryName.ends_with(".qmpreview.jpg") &&
                 !entryName.ends_with(".previewfailed")) {
        files.push_back(entryName);
      }
    }
    rows.insert(rows.end(), files.begin(), files.end());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i] == name) return kFirstRowCentreY + kRowHeight * static_cast<int>(i);
    }
    return std::nullopt;
  }

  // From the browser's page (`page` its colour), the download button, then the Documents tab.
  void showDocumentsFrom(Pixel page) {
    display.click(kDownloadButtonX, kDownloadButtonY);
    // The file manager's list covers the browser's page.
    ASSERT_TRUE(eventually([&] { return !centreOf(display.picture(), page); }, kStepSeconds)) << output();
    display.click(kDocumentsTabX, kTabY);
    ASSERT_TRUE(waitForList());
  }

  // The list shows: its white rows cover most of the window.
  bool waitForList() {
    return eventually([&] { return shows(display.picture(), Pixel{255, 255, 255}, 200000); }, kStepSeconds);
  }

  void openRow(const std::string& name) {
    auto y = rowY(name);
    ASSERT_TRUE(y) << name;
    display.click(400, *y);
  }
};

}  // namespace windowtests
