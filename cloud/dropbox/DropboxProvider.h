#pragma once
// The list of one folder of the user's Dropbox account, through the client's shared session and
// a REST client of its own: listing (folders first), delete (not the root's Export and Original
// folders), new folder, rename, download into a local folder, upload (a new document made from
// the application's template is handed to the editor), sign-out, and a streamable address of a
// file announced for the player. It works only while the session is linked; an unlinked account
// starts the link flow. Rows carry no index: every operation finds its entry by the row's title.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/shared/CloudAccountProvider.h"
#include "platform/cloud/DropboxRestClient.h"

namespace tandor {

class DropboxProvider : public CloudAccountProvider,
                        public platform::DropboxRestClientDelegate,
                        public std::enable_shared_from_this<DropboxProvider> {
 public:
  // The build's application key and secret, given to the shared session.
  static constexpr const char* kAppKey = "q7tz4mw9xk2hb5n";
  static constexpr const char* kAppSecret = "c3vj8rn1ye6dp0s";

  // `path`: "/" for the account's root, else the folder's path as its parent listing gave it.
  static std::shared_ptr<DropboxProvider> init(const std::string& path);
  ~DropboxProvider() override;

  std::vector<std::shared_ptr<ListItem>> getItems() override;
  void refresh() override;
  void deleteItemAtIndex(int index) override;
  void createFolder(const std::string& name) override;
  void renameItemAtIndex(const std::string& name, int index) override;
  void copyItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination, int) override;
  void moveItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination, int) override;
  void uploadItemAtIndex(const std::string& path) override;
  void uploadFolder(const std::shared_ptr<IListProvider>& folder) override;
  void logoutRemoteProvider(const std::optional<std::string>& account) override;

  // Asks for a streamable address of the file at the account path; "startPlayStream" follows.
  void getStreamableURL(const std::string& path);
  // Uploads the source file into this folder under the new name's last component.
  void createFileWithName(const std::string& sourcePath, const std::string& newName);
  void loadAccountInfo();

  // Downloads into local folders still running, for every provider.
  static int pendingDownloads();

  const std::string& currentPath() const { return currentPath_; }
  const std::optional<std::string>& currentUserID() const { return currentUserID_; }
  const std::string& currentStreamableURL() const { return currentStreamableURL_; }
  bool refreshed() const { return refreshed_; }

  void restClientLoadedAccountInfo(const std::string& userId) override;
  void restClientLoadAccountInfoFailedWithError(const platform::DropboxError& error) override;
  void restClientLoadedMetadata(const platform::DropboxMetadata& metadata) override;
  void restClientLoadMetadataFailedWithError(const platform::DropboxError& error) override;
  void restClientDeletedPath(const std::string& path) override;
  void restClientDeletePathFailedWithError(const platform::DropboxError& error) override;
  void restClientCreatedFolder(const platform::DropboxMetadata& folder) override;
  void restClientCreateFolderFailedWithError(const platform::DropboxError& error) override;
  void restClientMovedPath(const std::string& from, const std::string& to) override;
  void restClientMovePathFailedWithError(const platform::DropboxError& error) override;
  void restClientLoadedFile(const std::string& destPath) override;
  void restClientLoadProgressForFile(double progress, const std::string& destPath) override;
  void restClientLoadFileFailedWithError(const platform::DropboxError& error) override;
  void restClientUploadedFile(const std::string& destPath, const std::string& srcPath) override;
  void restClientUploadProgressForFile(double progress, const std::string& destPath,
                                       const std::string& srcPath) override;
  void restClientUploadFileFailedWithError(const platform::DropboxError& error) override;
  void restClientLoadedStreamableURL(const std::string& url, const std::string& path) override;
  void restClientLoadStreamableURLFailedWithError(const platform::DropboxError& error) override;

 private:
  explicit DropboxProvider(std::string path) : currentPath_(std::move(path)) {}
  // Made on first use while the session is linked; nullptr otherwise.
  platform::DropboxRestClient* restClient();
  // The REST client for an operation the user asked for; without one (the account was never
  // linked here) the notice goes and an alert says why nothing happens.
  platform::DropboxRestClient* clientOrAlert();
  void loadMetadata();
  std::shared_ptr<ListItem> rowAt(int index) const;
  std::string entryPath(const std::string& title) const { return currentPath_ + "/" + title; }
  // The download of the row into a local folder, with the texts of a copy or of a move.
  void download(int index, const std::shared_ptr<IListProvider>& destination, const std::string& existsText,
                const std::string& activityText, bool activityNamesFolder);
  // The access token and secret of the current account (the linked one while its id is not
  // known yet), empty when there is none.
  std::pair<std::string, std::string> currentCredentials() const;
  void alert(const std::string& message);

  std::string currentPath_;
  std::optional<std::vector<std::shared_ptr<ListItem>>> fileList_;
  std::string currentStreamableURL_;
  std::optional<std::string> currentUserID_;
  bool refreshed_ = false;
  // Requests on their way: getItems asks for no other meanwhile.
  bool listingRequested_ = false;
  bool accountInfoRequested_ = false;
  std::shared_ptr<platform::DropboxRestClient> restClient_;
};

}  // namespace tandor
