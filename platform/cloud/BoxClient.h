#pragma once
// The client of the Box Content API 2.0: folder listings, deletes, new folders, renames, file
// downloads and uploads, all with the one shared OAuth2 session of the process. The session's
// changes are announced as notifications whose object is the session: authenticated after a
// code grant, tokens refreshed, and the two failures after which a new sign-in is needed.
// Answers arrive on the main run loop.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/AuthorizedRequest.h"
#include "platform/cloud/OAuth2Session.h"

namespace platform {

inline constexpr const char* kBoxSessionAuthenticatedNotification = "BoxSessionAuthenticated";
inline constexpr const char* kBoxSessionTokensRefreshedNotification = "BoxSessionTokensRefreshed";
inline constexpr const char* kBoxSessionAuthenticationErrorNotification = "BoxSessionAuthenticationError";
inline constexpr const char* kBoxSessionRefreshErrorNotification = "BoxSessionRefreshError";

// One entry of a folder listing: "file", "folder" or another kind ("web_link").
struct BoxItem {
  std::string type;
  std::string id;
  std::string name;
  bool isFolder() const { return type == "folder"; }
  bool isFile() const { return type == "file"; }
};

struct BoxCollection {
  std::vector<BoxItem> entries;
  // How many entries the folder holds in all ("total_count"); a listing comes in pages.
  std::size_t totalCount = 0;
  // Entries in the page as sent, the unusable ones (no type or id) included.
  std::size_t pageSize = 0;
};

// The listing's JSON ("entries" of type, id and name); nullopt when it is not one.
std::optional<BoxCollection> parseBoxCollection(std::string_view json);

class BoxClient {
 public:
  struct Hosts {
    std::string api = "https://api.box.com";
    std::string upload = "https://upload.box.com";
    std::string account = "https://account.box.com";
  };
  // Where the client sends its requests: a program option and tests choose a local service.
  static void setHosts(Hosts hosts);
  static Hosts hosts();
  // The redirect address that ends a sign-in; the sign-in screen catches it before it loads.
  static constexpr const char* kRedirectURI = "https://www.tandor.org/box/signed-in";

  static BoxClient& shared();

  // The shared session; its client id and secret are set by the account before first use.
  const std::shared_ptr<OAuth2Session>& session() const { return session_; }
  void setClientCredentials(const std::string& clientId, const std::string& clientSecret);

  using ListingCompletion = std::function<void(const std::optional<BoxCollection>&, const CloudReply&)>;
  // Every entry of the folder: the pages of 1000 are fetched one after the other, 200 at most.
  void folderItems(const std::string& folderId, ListingCompletion done);
  void deleteFile(const std::string& fileId, CloudCompletion done);
  void deleteFolder(const std::string& folderId, bool recursive, CloudCompletion done);
  void createFolder(const std::string& name, const std::string& parentId, CloudCompletion done);
  void renameFile(const std::string& fileId, const std::string& name, CloudCompletion done);
  void renameFolder(const std::string& folderId, const std::string& name, CloudCompletion done);
  // The file's bytes into `path`; a failed download leaves no file there.
  void downloadFile(const std::string& fileId, const std::string& path, CloudCompletion done);
  // A failure's reply status 409 means a file of that name is already in the folder.
  void uploadFile(const std::string& localPath, const std::string& name, const std::string& parentId,
                  CloudCompletion done);

  // Exchanges the code of the sign-in page's redirect; posts "authenticated" on success.
  void performAuthorizationCodeGrant(const std::string& redirectURL, OAuth2Session::Completion done);

 private:
  BoxClient();
  void folderItemsFrom(const std::string& folderId, BoxCollection gathered, ListingCompletion done,
                       std::size_t pagesFetched = 0);
  std::shared_ptr<CloudTask> send(HttpRequest request, CloudCompletion done, AuthorizedRequestOptions options = {});
  void configureSession();

  std::shared_ptr<OAuth2Session> session_;
};

}  // namespace platform
