#pragma once
// The client of the Google Documents List feeds (version 3.0): Atom feeds of a folder read with
// pugixml (entries with their titles, resource ids, kind categories, content addresses and edit
// links; the feed's post and next links), deletes, new folders, renames, exports into a file,
// uploads and stream downloads, each authorized by the caller's OAuth2 session. Answers arrive on
// the main run loop.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cloud/AuthorizedRequest.h"
#include "platform/cloud/OAuth2Session.h"

namespace platform {

struct GoogleDocsEntry {
  std::string title;
  std::string resourceId;          // kind ":" id
  std::vector<std::string> kinds;  // labels of the kind categories, in order
  std::string contentSource;       // empty when the entry has none
  std::string editLink;
  std::string documentClass;  // the "document class" property, when set
  bool isFolder() const { return !kinds.empty() && kinds.front() == "folder"; }
};

struct GoogleDocsFeed {
  std::vector<GoogleDocsEntry> entries;
  std::string postLink;
  std::string nextLink;
};

// One page of a feed; nullopt when the text is not an Atom feed.
std::optional<GoogleDocsFeed> parseGoogleDocsFeed(std::string_view xml);
std::optional<GoogleDocsEntry> parseGoogleDocsEntry(std::string_view xml);

class GoogleDocsClient : public std::enable_shared_from_this<GoogleDocsClient> {
 public:
  struct Hosts {
    std::string docs = "https://docs.google.com";
    std::string accounts = "https://accounts.google.com";
  };
  static void setHosts(Hosts hosts);
  static Hosts hosts();
  static constexpr const char* kRedirectURI = "https://www.tandor.org/google/signed-in";
  static constexpr const char* kScope =
      "https://docs.google.com/feeds/ https://docs.googleusercontent.com/ https://spreadsheets.google.com/feeds/";

  // A session for the client's credentials on the current hosts.
  static std::shared_ptr<OAuth2Session> makeSession(const std::string& clientId, const std::string& clientSecret);

  explicit GoogleDocsClient(std::shared_ptr<OAuth2Session> session) : session_(std::move(session)) {}
  const std::shared_ptr<OAuth2Session>& session() const { return session_; }
  // Called after the session's tokens were refreshed (to store them).
  std::function<void()> onTokensRefreshed;

  using FeedCompletion = std::function<void(const std::optional<GoogleDocsFeed>&, const CloudReply&)>;
  using EntryCompletion = std::function<void(const std::optional<GoogleDocsEntry>&, const CloudReply&)>;
  // The folder's entries ("/" for the account's root), every page, up to 1000 a page, folders too.
  void fetchFolder(const std::string& folderKey, FeedCompletion done);
  void deleteEntry(const GoogleDocsEntry& entry, CloudCompletion done);
  void createFolder(const std::string& postLink, const std::string& name, EntryCompletion done);
  void renameEntry(const GoogleDocsEntry& entry, const std::string& title, EntryCompletion done);
  // The content address with "exportFormat" (no value when `format` is empty).
  static std::string exportURL(const std::string& contentSource, const std::string& format);
  // The content at `url` into the file `path` (see AuthorizedRequestOptions::downloadPath).
  std::shared_ptr<CloudTask> download(const std::string& url, const std::string& path, CloudCompletion done);
  // Into the account's root, unconverted.
  void upload(const std::string& localPath, const std::string& title, const std::string& mimeType, EntryCompletion done,
              std::function<void(long long sent, long long total)> onProgress);

 private:
  std::shared_ptr<CloudTask> send(HttpRequest request, CloudCompletion done, AuthorizedRequestOptions options = {});
  // A listing's pages so far: the feed's origin, the page addresses fetched and their entries.
  struct FeedWalk {
    std::string origin;
    std::set<std::string> seen;
    GoogleDocsFeed collected;
  };
  void fetchPage(const std::string& url, std::shared_ptr<FeedWalk> walk, FeedCompletion done);

  std::shared_ptr<OAuth2Session> session_;
};

}  // namespace platform
