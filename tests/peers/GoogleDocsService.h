#pragma once
// A loopback fake of the Google Documents List feeds (3.0) and their OAuth2 pages: entries in
// memory served as Atom feeds (a page size makes it follow next links), deletes, new folders and
// renames through edit and post links, exports that record the format asked for, uploads into
// the root, and the sign-in page that sends the browser on to the redirect address with a code.
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TestHttpServer.h"

namespace peers {

class GoogleDocsService {
 public:
  struct Entry {
    std::string resourceId;  // "document:1", "folder:2", ...
    std::string title;
    std::string kind;    // the kind category's label; empty for none
    std::string parent;  // "/" or a folder's resource id
    std::string content;
    bool hasContent = true;
    bool chunked = false;  // served without a Content-Length
    std::string documentClass;
  };

  GoogleDocsService();
  std::string base() const { return server_.url(""); }

  // Adds an entry; its resource id is kind ":" a number (the kind "none" for an entry without one).
  std::string add(Entry entry);
  std::optional<Entry> entry(const std::string& resourceId) const;
  std::vector<std::string> titlesIn(const std::string& parent) const;
  void grantTokens(const std::string& access, const std::string& refresh);
  void setPageSize(std::size_t size);
  // Renames to this title are refused.
  void refuseRenamesTo(const std::string& title);
  // The export formats asked for, in order ("" for the parameter without a value).
  std::vector<std::string> exportFormats() const;
  // The Slug and Content-Type of each upload.
  std::vector<std::pair<std::string, std::string>> uploads() const;
  std::vector<std::string> requestLines() const;

 private:
  testsupport::TestHttpResponse answer(const testsupport::TestHttpRequest& request);
  testsupport::TestHttpResponse feed(const std::string& folder, std::size_t start);
  std::string entryXml(const Entry& entry) const;
  std::string issueTokens();

  mutable std::mutex lock_;
  std::vector<Entry> entries_;
  int next_ = 1;
  std::size_t pageSize_ = 1000;
  std::set<std::string> accessTokens_, refreshTokens_, codes_;
  std::string refusedTitle_;
  std::vector<std::string> exportFormats_;
  std::vector<std::pair<std::string, std::string>> uploads_;
  testsupport::TestHttpServer server_;
};

}  // namespace peers
