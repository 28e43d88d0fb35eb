// The browser screen's work after every page and every tab change, against its floor: saving
// the tabs and handing the history to its writer (20 tabs of 25 entries, 150 history entries)
// against writing the same bytes to the same files, and the layout pass with 30 tabs against
// setting the same frames. And the saving of a long history (60,000 entries, as an earlier
// version could leave one) against writing its bytes.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>

#include "browser/BrowserViewController.h"
#include "browser/control/BrowserControllers.h"
#include "browser/tabs/TabFolderView.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Device.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "tests/support/TempHome.h"

namespace {

using tandor::BrowserObject;
using tandor::BrowserViewController;

testsupport::TempHome& home() {
  static testsupport::TempHome folder;
  return folder;
}

// Tabs whose current page is blank, so that no page is fetched; the first one is shown.
void writeTabs(int count, int entries) {
  platform::Array tabs;
  for (int t = 0; t < count; ++t) {
    BrowserObject tab("about:blank", "tab");
    std::vector<std::string> urls, titles;
    for (int e = 0; e < entries; ++e) {
      urls.push_back("http://site" + std::to_string(t) + ".example/page/" + std::to_string(e) + "?from=bench");
      titles.push_back("Page " + std::to_string(e) + " of site " + std::to_string(t));
    }
    urls.back() = "about:blank";
    tab.setBrowserUrlHistory(urls);
    tab.setBrowserTitleHistory(titles);
    tab.setCurrentHistoryIndex(entries - 1);
    tab.setIsActiveView(t == 0);
    tabs.push_back(platform::KeyedArchiver::archive(tab));
  }
  platform::KeyedArchiver::archiveRootObjectToFile(platform::Value(platform::Dictionary{{"webviews", tabs}}),
                                                   platform::AppFolders::documents() / "webviews.plist");
}

struct Screen {
  explicit Screen(int tabs, int entries, int historyEntries) {
    home();
    platform::Device::setIdiom(platform::UserInterfaceIdiom::Phone);
    platform::UserDefaults::standard().setString("QuilmHomePage", "about:blank");
    writeTabs(tabs, entries);
    browser = std::make_shared<BrowserViewController>(controllers);
    window = std::make_shared<platform::Window>();
    window->addSubview(browser->view());
    for (int i = 0; i < historyEntries; ++i) {
      std::string url = "http://history.example/" + std::to_string(i);
      model.history()[url] = std::make_shared<tandor::WebLocationObject>(url, "Visited " + std::to_string(i), i);
    }
  }
  ~Screen() {
    browser.reset();
    platform::RunLoop::main().poll();
  }
  tandor::BrowserModel model;
  tandor::BrowserControllers controllers{model};
  std::shared_ptr<BrowserViewController> browser;
  std::shared_ptr<platform::Window> window;
};

void BM_Browser_ArchiveTabsAndHistory(benchmark::State& state) {
  Screen screen(20, 25, 150);
  for (auto _ : state) {
    screen.browser->archiveWebViews();
    screen.browser->archiveHistory();
  }
}
BENCHMARK(BM_Browser_ArchiveTabsAndHistory)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor: the same bytes written to the same two files, as atomically (synced, renamed).
void BM_Floor_WriteSameBytes(benchmark::State& state) {
  Screen screen(20, 25, 150);
  screen.browser->archiveWebViews();
  screen.browser->archiveHistory();
  screen.model.finishSavingHistory();
  std::vector<std::pair<std::filesystem::path, std::string>> files;
  for (const char* name : {"webviews.plist", "history.plist"}) {
    auto path = BrowserViewController::dataFilePath(name);
    std::ifstream in(path, std::ios::binary);
    files.emplace_back(path, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  for (auto _ : state) {
    for (const auto& [path, bytes] : files) platform::writeFileAtomically(path, bytes);
  }
}
BENCHMARK(BM_Floor_WriteSameBytes)->Unit(benchmark::kMicrosecond)->UseRealTime();

platform::Value longHistory() {
  platform::Dictionary history;
  for (int i = 0; i < 60000; ++i) {
    std::string url = "http://history.example/page/" + std::to_string(i) + "?from=bench";
    history[url] =
        platform::KeyedArchiver::archive(tandor::WebLocationObject(url, "Visited " + std::to_string(i), i % 50));
  }
  return platform::Value(platform::Dictionary{{"history", std::move(history)}});
}

void BM_Plist_SaveLongHistory(benchmark::State& state) {
  home();
  const auto root = longHistory();
  for (auto _ : state) {
    platform::KeyedArchiver::archiveRootObjectToFile(root, BrowserViewController::dataFilePath("history.plist"));
  }
}
BENCHMARK(BM_Plist_SaveLongHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same bytes written to the same file, as atomically.
void BM_Floor_WriteLongHistoryBytes(benchmark::State& state) {
  home();
  const auto bytes = platform::KeyedArchiver::archivedDataWithRootObject(longHistory());
  for (auto _ : state) platform::writeFileAtomically(BrowserViewController::dataFilePath("history.plist"), bytes);
}
BENCHMARK(BM_Floor_WriteLongHistoryBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Browser_RedrawViews30Tabs(benchmark::State& state) {
  Screen screen(30, 1, 0);
  for (auto _ : state) screen.browser->redrawViews(tandor::kViewModeTabs);
}
BENCHMARK(BM_Browser_RedrawViews30Tabs)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor: the shown tab's view, the strip and its scroll view set to the same frames.
void BM_Floor_SetSameFrames(benchmark::State& state) {
  Screen screen(30, 1, 0);
  auto& browser = *screen.browser;
  auto content = browser.activeBrowserObject()->browser();
  auto* strip = browser.tabFolder();
  auto* scroll = browser.tabScrollView();
  platform::Rect slot = content->frame(), stripFrame = strip->frame(), scrollFrame = scroll->frame();
  auto& view = *browser.view();
  for (auto _ : state) {
    content->removeFromSuperview();
    content->setFrame(slot);
    view.addSubview(content);
    strip->setFrame(stripFrame);
    scroll->setFrame(scrollFrame);
    strip->setNeedsDisplay();
  }
}
BENCHMARK(BM_Floor_SetSameFrames)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
