#pragma once
// One tab of the browser: its content view (a local web view or a session view), its own list
// of visited addresses with their titles and a position in it, its window name and its loading
// state. The record decides how a newly reported address enters the history: within 2.0 s of
// the last change it replaces the current entry, later it is appended (at most 25 entries) or
// inserted after the current entry (the forward entries are dropped). The tab tells its observer
// (the tabs model holding it) of each change to what the screen shows of it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/KeyedArchive.h"
#include "platform/ui/View.h"
#include "session/BrowserProtocol.h"
#include "session/SessionTab.h"

namespace tandor {

inline constexpr const char* kLoadingTitle = "Loading...";
inline constexpr const char* kBlankPage = "about:blank";
inline constexpr std::size_t kMaxTabHistory = 25;
// Reports closer together than this replace the current entry.
inline constexpr double kHistoryMergeSeconds = 2.0;

class BrowserObject;

// Hears each change of a tab's history position, the address or title there, the number of
// its entries, its loading state or its content view, once the operation making it is done.
class BrowserObjectObserver {
 public:
  virtual ~BrowserObjectObserver() = default;
  virtual void browserObjectChanged(BrowserObject& tab) = 0;
};

class BrowserObject : public SessionTab, public platform::Archivable {
 public:
  static constexpr const char* archiveClassName = "BrowserObject";

  BrowserObject() = default;
  BrowserObject(const std::string& url, const std::string& title);
  ~BrowserObject() override;
  BrowserObject(const BrowserObject&) = delete;
  BrowserObject& operator=(const BrowserObject&) = delete;

  static std::shared_ptr<BrowserObject> initWithUrlAndTitle(const std::string& url, const std::string& title) {
    return std::make_shared<BrowserObject>(url, title);
  }
  // A tab from the tabs file, checked: histories cut to the entries that both hold as text,
  // the position kept within them; nullptr for a tab without any entry.
  static std::shared_ptr<BrowserObject> initWithCoder(platform::KeyedUnarchiver& coder);
  std::string archiveClass() const override { return archiveClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  // A new tab with copies of both histories, at position 0, all else empty.
  std::shared_ptr<BrowserObject> copy() const;

  // The address and title at the position, or "" when the position is outside the history.
  std::string weburl() const override;
  std::string webtitle() const;
  bool canGoBack() const { return currentPosition_ > 0; }
  bool canGoForward() const { return currentPosition_ < static_cast<int>(urls_.size()) - 1; }
  // A tab whose content view shows no local page shows a session.
  bool isFlashMode() const;

  void updateLocationWithUrlAndTitle(const std::string& url, const std::optional<std::string>& title);
  void updateLocationWithUrlOldCopyAndTitle(const std::string& url, const std::optional<std::string>& title);
  void replaceExistingLocationTitle();
  void replaceLocationWithUrl(const std::string& url);
  void clearHistory(const std::string& url);
  // Each moves the position when it can, loads the current address in the content view and
  // answers it.
  std::string goBack();
  std::string goForward();
  // nullopt (and nothing loaded) for an index outside the history.
  std::optional<std::string> gotoIndex(int index);

  // The content view and its browser operations (nullptr when it has none).
  const std::shared_ptr<platform::View>& browser() const { return browser_; }
  void setBrowser(std::shared_ptr<platform::View> browser);
  BrowserProtocol* content() const { return dynamic_cast<BrowserProtocol*>(browser_.get()); }

  int isLoading() const { return isLoading_; }
  void setIsLoading(int loading);
  bool isActiveView() const { return isActiveView_; }
  void setIsActiveView(bool shown) { isActiveView_ = shown; }
  int currentHistoryIndex() const { return currentPosition_; }
  void setCurrentHistoryIndex(int index);
  const std::vector<std::string>& browserUrlHistory() const { return urls_; }
  void setBrowserUrlHistory(std::vector<std::string> urls);
  const std::vector<std::string>& browserTitleHistory() const { return titles_; }
  void setBrowserTitleHistory(std::vector<std::string> titles);
  const std::optional<std::string>& target() const { return target_; }
  void setTarget(std::optional<std::string> target) { target_ = std::move(target); }
  const std::string& lastlinkclicked() const { return lastlinkclicked_; }
  void setLastlinkclicked(const std::string& link) { lastlinkclicked_ = link; }
  const std::string& activeWeburl() const { return activeWeburl_; }
  void setActiveWeburl(const std::string& url) { activeWeburl_ = url; }
  const std::string& activeWebtitle() const { return activeWebtitle_; }
  void setActiveWebtitle(const std::string& title) { activeWebtitle_ = title; }
  const std::optional<std::string>& lastLocation() const { return lastLocation_; }
  void setLastLocation(std::optional<std::string> location) { lastLocation_ = std::move(location); }
  double lastupdatetime() const { return lastupdatetime_; }

  // The one observer told of the tab's changes; not owned, it detaches itself before it dies.
  BrowserObjectObserver* observer() const { return observer_; }
  void setObserver(BrowserObjectObserver* observer) { observer_ = observer; }

 private:
  class ChangeNote;
  // What the observer is told about when it changes.
  struct Observed {
    int position;
    std::size_t entries;
    std::string url;
    std::string title;
    int loading;
    const platform::View* browser;
    bool operator==(const Observed&) const = default;
  };
  Observed observed() const;

  // Collapses the current entry into its predecessor when both name the same address.
  bool removeDuplicate();
  bool positionInside() const { return currentPosition_ >= 0 && currentPosition_ < static_cast<int>(urls_.size()); }
  void restamp();
  void eraseEntry(std::size_t index);
  void loadCurrent();

  int currentPosition_ = 0;
  std::vector<std::string> urls_;
  std::vector<std::string> titles_;
  bool isActiveView_ = false;
  double lastupdatetime_ = 0;
  std::shared_ptr<platform::View> browser_;
  int isLoading_ = 0;
  std::optional<std::string> target_;
  std::string lastlinkclicked_;
  std::string activeWeburl_;
  std::string activeWebtitle_;
  std::optional<std::string> lastLocation_;
  BrowserObjectObserver* observer_ = nullptr;
};

}  // namespace tandor
