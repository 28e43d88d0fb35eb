#pragma once
// A loopback fake of the Dropbox Core API 1 and its connect page: files and folders in memory by
// path, the connect page that sends the browser on to the application's callback address with a
// new access token and secret, requests accepted only when signed with a token it handed out,
// uploads that take another name when theirs is taken, and media links it can refuse on demand.
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TestHttpServer.h"

namespace peers {

class DropboxService {
 public:
  static constexpr const char* kUserId = "4242";

  DropboxService();
  // "http://127.0.0.1:<port>", to give the client as its hosts.
  std::string base() const { return server_.url(""); }

  void addFolder(const std::string& path);
  void addFile(const std::string& path, const std::string& content);
  bool exists(const std::string& path) const;
  std::optional<std::string> content(const std::string& path) const;
  // The names directly inside a folder.
  std::vector<std::string> childrenOf(const std::string& folder) const;

  // The callback address that the connect page at `connectURL` sends the browser to, with a new
  // token and secret that the service accepts from then on.
  std::string linkCallback(const std::string& connectURL);
  // The next media links answer 404.
  void failMediaLinks(bool fail);
  // Requests received, as "METHOD target".
  std::vector<std::string> requestLines() const;

 private:
  struct Entry {
    bool folder = false;
    std::string content;
  };
  testsupport::TestHttpResponse answer(const testsupport::TestHttpRequest& request);
  testsupport::TestHttpResponse api(const testsupport::TestHttpRequest& request, const std::string& path);
  testsupport::TestHttpResponse fileOperation(const std::string& operation, const std::string& form);
  std::string metadataJSON(const std::string& path, bool withContents) const;
  bool signedRequest(const testsupport::TestHttpRequest& request) const;
  std::string freeName(const std::string& path) const;

  mutable std::mutex lock_;
  std::map<std::string, Entry> entries_;        // by path; the root "/" is always there
  std::map<std::string, std::string> secrets_;  // access token -> token secret
  int nextToken_ = 1;
  bool failMedia_ = false;
  testsupport::TestHttpServer server_;
};

}  // namespace peers
