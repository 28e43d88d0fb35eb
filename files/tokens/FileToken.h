#pragma once
// A handle on a file, local or in a cloud account, that answers the same questions whatever
// its source: a name to show, a serialized form, the address to fetch it from and an id.
#include <string>

namespace tandor {

class FileToken {
 public:
  virtual ~FileToken() = default;
  virtual std::string getDescriptiveName() = 0;
  virtual std::string getSerializedToken() = 0;
  virtual std::string getURL() = 0;
  virtual std::string getFileId() = 0;
  virtual bool canEdit() = 0;
  virtual bool isLocal() = 0;
};

}  // namespace tandor
