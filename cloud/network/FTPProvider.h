#pragma once
// The list of one saved server. Nothing reaches the server yet: every capability is off, there
// are no rows, nothing opens and the stream is empty; the operations do nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/IListProvider.h"
#include "session/decoding/QMStreamProtocol.h"

namespace tandor {

class FTPProvider : public IListProvider, public QMStreamProtocol {
 public:
  // The server's address and sign-in are not kept.
  FTPProvider(const std::string& /*serverName*/, const std::string& /*path*/, const std::string& /*userName*/,
              const std::string& /*password*/) {}

  void refresh() override {}
  std::vector<std::shared_ptr<ListItem>> getItems() override { return {}; }
  void deleteItemAtIndex(int) override {}
  void createFolder(const std::string&) override {}
  void renameItemAtIndex(const std::string&, int) override {}
  void moveItemAtIndexToAtIndex(int, const std::shared_ptr<IListProvider>&, int) override {}
  void copyItemAtIndexToAtIndex(int, const std::shared_ptr<IListProvider>&, int) override {}
  void uploadItemAtIndex(const std::string&) override {}
  void logoutRemoteProvider(const std::optional<std::string>&) override {}
  bool openFile(ListItem&) override { return false; }
  std::int32_t readMaxLength(std::uint8_t*, std::uint32_t) override { return kStreamNothingMore; }
};

}  // namespace tandor
