#pragma once
// The REST client of the Dropbox Core API 1 for the shared session's linked account: account
// information, folder metadata, deletes, new folders, moves, file downloads and uploads with
// progress, and streamable media addresses. Each request is signed with the account's access
// token and its secret; each answer goes to the delegate on the main run loop. Without a linked
// account a request fails at once.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/AuthorizedRequest.h"
#include "platform/cloud/DropboxSession.h"

namespace platform {

// An entry of the account: a file or folder, with a folder's contents when they were asked for.
struct DropboxMetadata {
  std::string path;
  bool isDirectory = false;
  std::vector<DropboxMetadata> contents;
  // The last component of the path.
  std::string filename() const;
};

// The metadata's JSON ("path", "is_dir", "contents"); nullopt when it is not one.
std::optional<DropboxMetadata> parseDropboxMetadata(std::string_view json);

// The error of a request made while no account is linked.
inline constexpr const char* kDropboxNotLinkedDescription = "The Dropbox account is not linked.";

struct DropboxError {
  long status = 0;  // the answer's status, 0 when none came
  std::string path;
  std::string description;  // the service's own error text when it gave one
  const std::string& localizedDescription() const { return description; }
};

class DropboxRestClientDelegate {
 public:
  virtual ~DropboxRestClientDelegate() = default;
  virtual void restClientLoadedAccountInfo(const std::string& /*userId*/) {}
  virtual void restClientLoadAccountInfoFailedWithError(const DropboxError&) {}
  virtual void restClientLoadedMetadata(const DropboxMetadata&) {}
  virtual void restClientLoadMetadataFailedWithError(const DropboxError&) {}
  virtual void restClientDeletedPath(const std::string&) {}
  virtual void restClientDeletePathFailedWithError(const DropboxError&) {}
  virtual void restClientCreatedFolder(const DropboxMetadata&) {}
  virtual void restClientCreateFolderFailedWithError(const DropboxError&) {}
  virtual void restClientMovedPath(const std::string& /*from*/, const std::string& /*to*/) {}
  virtual void restClientMovePathFailedWithError(const DropboxError&) {}
  virtual void restClientLoadedFile(const std::string& /*destPath*/) {}
  virtual void restClientLoadProgressForFile(double /*progress*/, const std::string& /*destPath*/) {}
  virtual void restClientLoadFileFailedWithError(const DropboxError&) {}
  virtual void restClientUploadedFile(const std::string& /*destPath*/, const std::string& /*srcPath*/) {}
  virtual void restClientUploadProgressForFile(double /*progress*/, const std::string& /*destPath*/,
                                               const std::string& /*srcPath*/) {}
  virtual void restClientUploadFileFailedWithError(const DropboxError&) {}
  virtual void restClientLoadedStreamableURL(const std::string& /*url*/, const std::string& /*path*/) {}
  virtual void restClientLoadStreamableURLFailedWithError(const DropboxError&) {}
};

class DropboxRestClient : public std::enable_shared_from_this<DropboxRestClient> {
 public:
  // The delegate is not owned: its owner clears it before it goes.
  static std::shared_ptr<DropboxRestClient> initWithSession(DropboxSession& session);
  void setDelegate(DropboxRestClientDelegate* delegate) { delegate_ = delegate; }

  void loadAccountInfo();
  void loadMetadata(const std::string& path);
  void deletePath(const std::string& path);
  void createFolder(const std::string& path);
  void moveFrom(const std::string& fromPath, const std::string& toPath);
  // The file's bytes into `intoPath`; a failed download leaves no file there.
  void loadFile(const std::string& path, const std::string& intoPath);
  // Uploads the local file as `filename` into the folder `toPath`. Without a parent revision an
  // existing name is not replaced: the service picks another name.
  void uploadFile(const std::string& filename, const std::string& toPath, const std::optional<std::string>& parentRev,
                  const std::string& fromPath);
  void loadStreamableURL(const std::string& path);

  // "/1/<what>/dropbox/<path>" with repeated slashes joined and each component escaped.
  static std::string accountAddress(const std::string& what, const std::string& path);

 private:
  explicit DropboxRestClient(DropboxSession& session) : session_(session) {}
  // Sends the request signed for the linked account; `failed` gets the error of a refusal.
  void send(HttpRequest request, const std::string& path, std::function<void(const CloudReply&)> succeeded,
            std::function<void(const DropboxError&)> failed, AuthorizedRequestOptions options = {});
  void sendForm(const std::string& what, const std::vector<std::pair<std::string, std::string>>& fields,
                const std::string& path, std::function<void(const CloudReply&)> succeeded,
                std::function<void(const DropboxError&)> failed);

  // A failure goes to the delegate's answer `call` while a delegate is set.
  using FailureCall = void (DropboxRestClientDelegate::*)(const DropboxError&);
  std::function<void(const DropboxError&)> failureTo(FailureCall call);

  DropboxSession& session_;
  DropboxRestClientDelegate* delegate_ = nullptr;
};

}  // namespace platform
