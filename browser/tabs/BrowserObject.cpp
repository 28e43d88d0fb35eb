/*
 * Keeps a tab's history as two parallel lists, addresses and titles, with a current position, and
 * turns page reports into added, replaced or merged entries. Stepping through the history moves
 * the position first and then has the web view load the address found there. The public operations
 * that change the history run under a ChangeNote, whose destructor tells the observer, early
 * returns included. The helpers eraseEntry and removeDuplicate open none and rely on their
 * caller's.
 */
#include "browser/tabs/BrowserObject.h"

#include <algorithm>

#include "platform/foundation/Clock.h"

namespace tandor {

namespace {

constexpr const char* kUrlKey = "url";
constexpr const char* kTitleKey = "title";
constexpr const char* kActiveViewKey = "activeview";
constexpr const char* kPositionKey = "web_position";

// The leading entries of an archived array that are texts.
std::vector<std::string> leadingStrings(const platform::Value& value) {
  std::vector<std::string> out;
  for (const auto& entry : value.array()) {
    // Stops at the first entry that is no text instead of skipping it, since skipping would pair
    // later addresses with the wrong titles.
    if (!entry.isString()) break;
    out.push_back(entry.string());
  }
  return out;
}

platform::Array toArray(const std::vector<std::string>& texts) { return {texts.begin(), texts.end()}; }

}  // namespace

// Notes what the observer sees of the tab as an operation starts, and tells the observer at its
// end when that differs, so that an operation tells at most once, after it is complete.
class BrowserObject::ChangeNote {
 public:
  explicit ChangeNote(BrowserObject& tab) : tab_(tab), before_(tab.observed()) {}
  ~ChangeNote() {
    if (tab_.observer_ && tab_.observed() != before_) tab_.observer_->browserObjectChanged(tab_);
  }
  ChangeNote(const ChangeNote&) = delete;
  ChangeNote& operator=(const ChangeNote&) = delete;

 private:
  BrowserObject& tab_;
  const Observed before_;
};

BrowserObject::BrowserObject(const std::string& url, const std::string& title) : urls_{url}, titles_{title} {}

BrowserObject::~BrowserObject() {
  if (auto* view = content()) view->stopLoading();
}

std::shared_ptr<BrowserObject> BrowserObject::initWithCoder(platform::KeyedUnarchiver& coder) {
  auto urls = leadingStrings(coder.decodeValue(kUrlKey));
  auto titles = leadingStrings(coder.decodeValue(kTitleKey));
  // Only complete pairs are kept, and without one there is no tab. Three addresses, two titles and
  // position 5 give two entries and position 1.
  std::size_t count = std::min(urls.size(), titles.size());
  if (count == 0) return nullptr;
  urls.resize(count);
  titles.resize(count);
  auto tab = std::make_shared<BrowserObject>();
  auto position = coder.decodeInteger(kPositionKey);
  tab->currentPosition_ = static_cast<int>(std::clamp<std::int64_t>(position, 0, static_cast<std::int64_t>(count) - 1));
  tab->urls_ = std::move(urls);
  tab->titles_ = std::move(titles);
  tab->isActiveView_ = coder.decodeBool(kActiveViewKey);
  return tab;
}

void BrowserObject::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeValue(kUrlKey, toArray(urls_));
  coder.encodeValue(kTitleKey, toArray(titles_));
  coder.encodeValue(kActiveViewKey, isActiveView_);
  coder.encodeValue(kPositionKey, currentPosition_);
}

// Takes over only the two histories; the position, the active flag and the views keep a new tab's
// defaults.
std::shared_ptr<BrowserObject> BrowserObject::copy() const {
  auto tab = std::make_shared<BrowserObject>();
  tab->urls_ = urls_;
  tab->titles_ = titles_;
  return tab;
}

std::string BrowserObject::weburl() const { return positionInside() ? urls_[currentPosition_] : std::string(); }

// Checked against the titles' own length because the two history setters replace one list at a
// time, so the lengths can differ in between.
std::string BrowserObject::webtitle() const {
  return currentPosition_ >= 0 && currentPosition_ < static_cast<int>(titles_.size()) ? titles_[currentPosition_]
                                                                                      : std::string();
}

// Needs a browser view; a web view that shows a local page turns the mode off, while having no web
// view doesn't.
bool BrowserObject::isFlashMode() const {
  if (!browser_) return false;
  auto* view = content();
  return !view || !view->showsLocalPage();
}

// Of the history, only the position, the number of addresses and the current entry are compared,
// so a change to another entry's text alone isn't told.
BrowserObject::Observed BrowserObject::observed() const {
  return {currentPosition_, urls_.size(), weburl(), webtitle(), isLoading_, browser_.get()};
}

void BrowserObject::setBrowser(std::shared_ptr<platform::View> browser) {
  ChangeNote note(*this);
  browser_ = std::move(browser);
}

void BrowserObject::setIsLoading(int loading) {
  ChangeNote note(*this);
  isLoading_ = loading;
}

void BrowserObject::setCurrentHistoryIndex(int index) {
  ChangeNote note(*this);
  // The index is stored unchecked, which is why readers of the lists test the position first.
  currentPosition_ = index;
}

void BrowserObject::setBrowserUrlHistory(std::vector<std::string> urls) {
  ChangeNote note(*this);
  urls_ = std::move(urls);
}

void BrowserObject::setBrowserTitleHistory(std::vector<std::string> titles) {
  ChangeNote note(*this);
  titles_ = std::move(titles);
}

void BrowserObject::restamp() { lastupdatetime_ = platform::Clock::wallSeconds(); }

// Each list is checked on its own, as their lengths may differ. The position isn't adjusted; that
// is left to the caller.
void BrowserObject::eraseEntry(std::size_t index) {
  if (index < titles_.size()) titles_.erase(titles_.begin() + static_cast<long>(index));
  if (index < urls_.size()) urls_.erase(urls_.begin() + static_cast<long>(index));
}

void BrowserObject::updateLocationWithUrlAndTitle(const std::string& url, const std::optional<std::string>& title) {
  ChangeNote note(*this);
  double now = platform::Clock::wallSeconds();
  // Seconds since 1970 as a double are exact to about a microsecond: a report 2.0 s after the
  // last change must count as within the window even when the readings round apart.
  constexpr double kReadingResolution = 1e-6;
  if (!title || title->empty() || now - lastupdatetime_ <= kHistoryMergeSeconds + kReadingResolution) {
    // Within the window (or without a title) the current entry is replaced, blank pages too.
    if (!title || !positionInside() || title->empty()) return;
    // An identical report doesn't restamp, so repeated reports can't keep the merge window open.
    if (url == urls_[currentPosition_] && *title == titles_[currentPosition_]) return;
    urls_[currentPosition_] = url;
    titles_[currentPosition_] = *title;
    restamp();
    return;
  }
  // Tested after the merge branch, so a blank page can replace the current entry but never adds
  // one.
  if (url == kBlankPage) return;
  if (!urls_.empty() && currentPosition_ + 1 != static_cast<int>(urls_.size())) {
    // Back in the history: the new entry follows the current one and the forward entries go.
    if (!positionInside() || url == urls_[currentPosition_]) return;
    // This may move the position back by one, so the insertion point is worked out afterwards.
    // With a, a, b at position 1, a report of c first gives a, b at position 0, then a, c at
    // position 1.
    removeDuplicate();
    auto at = static_cast<long>(currentPosition_) + 1;
    urls_.insert(urls_.begin() + at, url);
    titles_.insert(titles_.begin() + at, *title);
    urls_.resize(static_cast<std::size_t>(at) + 1);
    titles_.resize(static_cast<std::size_t>(at) + 1);
    restamp();
    currentPosition_ = static_cast<int>(at);
    return;
  }
  // A repeated report of the newest address only refreshes its title and leaves the time stamp
  // alone.
  if (positionInside() && url == urls_[currentPosition_]) {
    currentPosition_ = static_cast<int>(urls_.size()) - 1;
    titles_[currentPosition_] = *title;
    return;
  }
  removeDuplicate();
  urls_.push_back(url);
  titles_.push_back(*title);
  // Over the limit the oldest entry goes; the position is set only afterwards, from the final
  // length.
  if (titles_.size() > kMaxTabHistory) eraseEntry(0);
  restamp();
  currentPosition_ = static_cast<int>(urls_.size()) - 1;
  titles_[currentPosition_] = *title;
}

// Uses no time window: an entry is overwritten when the address is the same or its title is still
// the loading placeholder, otherwise a new one is added. The active address is noted even when the
// title is missing or empty.
void BrowserObject::updateLocationWithUrlOldCopyAndTitle(const std::string& url,
                                                         const std::optional<std::string>& title) {
  ChangeNote note(*this);
  if (url == kBlankPage) return;
  activeWeburl_ = url;
  if (title && *title != kLoadingTitle) activeWebtitle_ = *title;
  if (title && title->empty()) return;
  if (positionInside() && (urls_[currentPosition_] == url || titles_[currentPosition_] == kLoadingTitle)) {
    urls_[currentPosition_] = url;
    titles_[currentPosition_] = title.value_or("");
    // Only from the third entry on is a repeat of the previous address folded away: a, b and a
    // placeholder at position 2, reported as b, become a, b at position 1.
    if (currentPosition_ >= 2 && urls_[currentPosition_] == urls_[currentPosition_ - 1]) {
      eraseEntry(static_cast<std::size_t>(currentPosition_));
      --currentPosition_;
    }
    return;
  }
  if (positionInside()) {
    urls_.resize(static_cast<std::size_t>(currentPosition_) + 1);
    titles_.resize(std::min(titles_.size(), urls_.size()));
  }
  if (!title || title->empty() || (positionInside() && url == urls_[currentPosition_])) return;
  urls_.push_back(url);
  titles_.push_back(*title);
  if (urls_.size() > kMaxTabHistory) {
    // Dropping the oldest entry shifts the rest down by one, so the unchanged position already
    // points at the new last entry.
    eraseEntry(0);
  } else {
    currentPosition_ = static_cast<int>(urls_.size()) - 1;
  }
}

void BrowserObject::replaceExistingLocationTitle() {
  ChangeNote note(*this);
  // A page that never reported a title shows its address instead. This comes before the comparison
  // below, which needs the titles to be equal too.
  if (positionInside() && titles_[currentPosition_] == kLoadingTitle)
    titles_[currentPosition_] = urls_[currentPosition_];
  if (urls_.size() < 2 || currentPosition_ < 2 || !positionInside()) return;
  if (urls_[currentPosition_] == urls_[currentPosition_ - 1] &&
      titles_[currentPosition_] == titles_[currentPosition_ - 1]) {
    eraseEntry(static_cast<std::size_t>(currentPosition_));
    --currentPosition_;
  }
}

void BrowserObject::replaceLocationWithUrl(const std::string& url) {
  ChangeNote note(*this);
  if (!positionInside()) return;
  urls_[currentPosition_] = url;
  // The placeholder lets the next updateLocationWithUrlOldCopyAndTitle call overwrite this entry
  // even if the address differs.
  titles_[currentPosition_] = kLoadingTitle;
}

// Compares addresses only, so the later entry goes even if its title differs, and the position
// moves to the earlier one.
bool BrowserObject::removeDuplicate() {
  if (currentPosition_ < 1 || !positionInside()) return false;
  if (urls_[currentPosition_] != urls_[currentPosition_ - 1]) return false;
  eraseEntry(static_cast<std::size_t>(currentPosition_));
  currentPosition_ = std::max(currentPosition_ - 1, 0);
  currentPosition_ = std::min(currentPosition_, static_cast<int>(urls_.size()) - 1);
  return true;
}

// The history isn't left empty: one entry with the placeholder title remains, so the position
// stays valid.
void BrowserObject::clearHistory(const std::string& url) {
  ChangeNote note(*this);
  urls_ = {url};
  titles_ = {kLoadingTitle};
  currentPosition_ = 0;
}

void BrowserObject::loadCurrent() {
  // Without a web view only the position changes; the callers still return the address.
  if (auto* view = content()) view->loadHistoryAddress(weburl());
}

// At the first entry the position stays, but the current address is loaded again all the same.
std::string BrowserObject::goBack() {
  // The step is told before the page loads: the toolbar follows the click, not the load.
  if (canGoBack()) setCurrentHistoryIndex(currentPosition_ - 1);
  loadCurrent();
  return weburl();
}

std::string BrowserObject::goForward() {
  // Only the tab's own address is loaded: a forward step of the web view as well would be a
  // second navigation, which the tab would record as a new visit.
  if (canGoForward()) setCurrentHistoryIndex(currentPosition_ + 1);
  loadCurrent();
  return weburl();
}

std::optional<std::string> BrowserObject::gotoIndex(int index) {
  // Unlike goBack and goForward at their ends, an index out of range loads nothing.
  if (index < 0 || index >= static_cast<int>(urls_.size())) return std::nullopt;
  setCurrentHistoryIndex(index);
  loadCurrent();
  return weburl();
}

}  // namespace tandor
