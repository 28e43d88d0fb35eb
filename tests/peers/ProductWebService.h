#pragma once
// The product's web service on a loopback address: answers "/AppsProfile" with the reply the
// test chooses (status, body, or a withheld or cut answer), "/demo" with a small demo page, any
// other path with 404, and records every request it got.
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/TestHttpServer.h"

namespace peers {

class ProductWebService {
 public:
  explicit ProductWebService(const std::string& address = "127.0.0.1", unsigned short port = 0);

  // The answer to every later "/AppsProfile" request; by default 200 with "{}".
  void setProfileReply(testsupport::TestHttpResponse reply);
  void setProfileReply(const std::string& json, int status = 200);

  // The demo page's address.
  std::string demoPageURL() const { return "http://" + hostAndPort() + kDemoPagePath; }
  static constexpr const char* kDemoPagePath = "/demo";

  // "<address>:<port>", the value of the program's --service setting.
  std::string hostAndPort() const { return server_.hostAndPort(); }
  std::vector<testsupport::TestHttpRequest> requests() const { return server_.requests(); }

 private:
  testsupport::TestHttpResponse answer(const testsupport::TestHttpRequest& request);

  mutable std::mutex mutex_;
  testsupport::TestHttpResponse reply_;
  testsupport::TestHttpServer server_;  // last: it answers from the members above
};

}  // namespace peers
