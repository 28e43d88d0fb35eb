#pragma once
// What the browser screen asks of any tab view, local web view or remote session alike.
#include <string>

namespace tandor {

class BrowserProtocol {
 public:
  virtual ~BrowserProtocol() = default;
  // `url`: the request's absolute address.
  virtual void loadRequest(const std::string& url) = 0;
  virtual void loadHTMLStringBaseURL(const std::string& html, const std::string& baseURL) = 0;
  virtual void reload() = 0;
  // A step of the tab's history to `url`; a view that keeps a history of its own may go there
  // through it.
  virtual void loadHistoryAddress(const std::string& url) { loadRequest(url); }
  // Reload asked for the tab, whose address is `url`.
  virtual void reloadAddress(const std::string& url) { loadRequest(url); }
  virtual void stopLoading() = 0;
  virtual void goBack() = 0;
  virtual void goForward() = 0;
  virtual bool isLoading() const = 0;
  virtual std::string stringByEvaluatingJavaScriptFromString(const std::string& script) = 0;
  // Whether the view shows a page of the local web engine (else a remote session's picture).
  virtual bool showsLocalPage() const { return false; }
};

}  // namespace tandor
