#pragma once
// A loopback fake of the Box Content API 2.0 and its OAuth2 pages: folders and files in memory,
// bearer tokens that it hands out for a code or a refresh token (and can expire on demand), the
// sign-in page that sends the browser on to the redirect address with a code, and uploads that
// collide with an existing name answered with 409.
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TestHttpServer.h"

namespace peers {

class BoxService {
 public:
  struct Item {
    std::string type;  // "file", "folder", "web_link"
    std::string name;
    std::string parent;
    std::string content;
  };

  BoxService();
  // "http://127.0.0.1:<port>", to give the client as its hosts.
  std::string base() const { return server_.url(""); }

  // Adds an item and answers its id; the root folder is "0".
  std::string add(const std::string& type, const std::string& name, const std::string& parent,
                  const std::string& content = {});
  std::optional<Item> item(const std::string& id) const;
  std::vector<std::string> childrenOf(const std::string& parent) const;

  // A refresh token that the token address accepts, with its access token.
  void grantTokens(const std::string& access, const std::string& refresh);
  // Every access token handed out so far stops working (refresh tokens still work).
  void expireAccessTokens();
  // The next listings answer 500.
  void failListings(bool fail);
  // Files' contents are cut after this many bytes of their body (the connection closed), or whole.
  void cutContents(std::optional<std::size_t> afterBytes);
  // The last refresh token the token address handed out.
  std::string lastIssuedRefreshToken() const;
  // Requests received, as "METHOD target".
  std::vector<std::string> requestLines() const;

 private:
  testsupport::TestHttpResponse answer(const testsupport::TestHttpRequest& request);
  testsupport::TestHttpResponse token(const testsupport::TestHttpRequest& request);
  testsupport::TestHttpResponse api(const testsupport::TestHttpRequest& request);
  testsupport::TestHttpResponse upload(const testsupport::TestHttpRequest& request);
  // The most entries one listing page holds.
  static constexpr std::size_t kMaxPage = 1000;
  std::string listing(const std::string& folder, std::size_t offset, std::size_t limit) const;
  void removeTree(const std::string& id);
  bool nameTaken(const std::string& parent, const std::string& name) const;
  std::string issueTokens();

  mutable std::mutex lock_;
  std::map<std::string, Item> items_;
  int nextId_ = 100;
  std::set<std::string> accessTokens_;
  std::set<std::string> refreshTokens_;
  std::set<std::string> codes_;
  std::string lastRefresh_;
  bool failListings_ = false;
  std::optional<std::size_t> cutContents_;
  testsupport::TestHttpServer server_;
};

}  // namespace peers
