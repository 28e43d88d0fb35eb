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

// What find in page asks of the browser screen.
class FindInPageHost {
 public:
  virtual ~FindInPageHost() = default;
  // Lays the find bar out over the screen.
  virtual void showFindBar() = 0;
  virtual void closeSearchBox() = 0;
  virtual void displayNewWebPageButtonPressed(bool show) = 0;
};

class FindInPageController {
 public:
  // `tabs` and `host` outlive it.
  FindInPageController(TabsModel& tabs, FindInPageHost& host);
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
  // The find bar went away.
  void closed();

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
  FindInPageHost& host_;
  bool open_ = false;
  int searchTextIndex_ = -1;
  int searchTextCount_ = 0;
  std::shared_ptr<platform::TextField> searchTextField_;
  std::shared_ptr<platform::Button> searchForwardButton_, searchBackButton_;
  std::shared_ptr<platform::Label> searchcount_;
};

}  // namespace tandor
