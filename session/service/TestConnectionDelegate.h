#pragma once
// How the network test reports to the settings screen: progress as a fraction from 0 to 1, and
// once at the end the result with its reason ("Completed", or what failed).
#include <string>

namespace tandor {

class NetworkTest;

class TestConnectionDelegate {
 public:
  virtual ~TestConnectionDelegate() = default;
  virtual void testProgressPercentage(NetworkTest& test, double fraction) = 0;
  virtual void testCompletedResultReason(NetworkTest& test, bool result, const std::string& reason) = 0;
};

}  // namespace tandor
