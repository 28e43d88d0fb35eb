#pragma once
// A saved server: its title, kind, address, folder and sign-in, kept in the network sources'
// archive. The password is stored as clear text.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/KeyedArchive.h"

namespace tandor {

class RemoteSource : public platform::Archivable {
 public:
  static constexpr const char* archiveClassName = "RemoteSource";

  std::string description;
  std::int32_t sourceType = 0;
  std::string server;
  std::string path;
  std::string loginName;
  std::string password;

  std::string archiveClass() const override { return archiveClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  // Missing keys decode as empty texts and type 0.
  static std::shared_ptr<RemoteSource> initWithCoder(platform::KeyedUnarchiver& coder);
};

}  // namespace tandor
