#pragma once
// Find in page: the find bar's field, its two step buttons and its count; the matches of the
// field's text highlighted in the active tab's page, the current match stepped forward and
// back. A tab that streams a session has no page to search: the screen shows an alert instead.
#include <memory>
#include <string>

#include "browser/tabs/TabsModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace tandor {

// Where the find bar shows: the view work that find in page leaves to the screen's views.
class FindBarView {
 public:
  virtual ~FindBarView() = default;
  // Lays the find bar out over the page.
  virtual void showFindBar() = 0;
  // Takes the find bar away; the pages get their room back.
  virtual void hideFindBar() = 0;
  // Closes the bookmark list if it shows.
  virtual void dismissBookmarkList() = 0;
};

class FindInPageController {
 public:
  // `tabs` and `view` outlive it.
  FindInPageController(TabsModel& tabs, FindBarView& view);
  ~FindInPageController();
  FindInPageController(const FindInPageController&) = delete;
  FindInPageController& operator=(const FindInPageController&) = delete;

  // Puts the field, the buttons and the count in `bar`; the field reports to `fieldDelegate`.
  void buildSearchBar(platform::View& bar, platform::TextFieldDelegate& fieldDelegate);

  // Opens the find bar and searches the field's text in the active tab.
  void searchText();
  // Highlights every match of `text` in `webView` and answers their number.
  int highlightAllOccurencesOfStringWebViewer(const std::string& text, BrowserProtocol* webView);
  void searchTextForward();
  void searchTextBackward();
  void setSearchTextButton();
  void removeAllHighlights(BrowserProtocol& webView);
  // Return in the find field: a new search, whose count puts the index on the last match.
  // Answers whether `field` is the find field.
  bool searchFieldReturned(platform::TextField& field);
  // Closes the find bar: its field stops editing and the bar goes.
  void close();

  bool isOpen() const { return open_; }
  int searchTextIndex() const { return searchTextIndex_; }
  int searchTextCount() const { return searchTextCount_; }
  const std::shared_ptr<platform::TextField>& searchTextField() const { return searchTextField_; }
  const std::shared_ptr<platform::Button>& searchForwardButton() const { return searchForwardButton_; }
  const std::shared_ptr<platform::Button>& searchBackButton() const { return searchBackButton_; }
  const std::shared_ptr<platform::Label>& searchcount() const { return searchcount_; }

 private:
  // Whether the active tab streams a session; if so the alert titled `title` says so.
  bool refusedForSession(const std::string& title);

  TabsModel& tabs_;
  FindBarView& view_;
  bool open_ = false;
  int searchTextIndex_ = -1;
  int searchTextCount_ = 0;
  std::shared_ptr<platform::TextField> searchTextField_;
  std::shared_ptr<platform::Button> searchForwardButton_, searchBackButton_;
  std::shared_ptr<platform::Label> searchcount_;
};

}  // namespace tandor
