#include "platform/foundation/AppFolders.h"

#include <unistd.h>

#include <mutex>

#include "platform/foundation/Files.h"
#include "platform/foundation/HomeObservers.h"

namespace platform {
namespace {
std::mutex foldersMutex;
std::filesystem::path homeFolder;
std::filesystem::path resourcesFolder = TANDOR_RESOURCES_DIR;

std::filesystem::path defaultHome() {
  return std::filesystem::temp_directory_path() / ("tandor-home-" + std::to_string(::getpid()));
}
}  // namespace

void AppFolders::setHome(const std::filesystem::path& home) {
  {
    std::lock_guard lock(foldersMutex);
    homeFolder = home;
  }
  // The home and its folders are the person's alone.
  for (const auto& folder : {documents(), caches(), preferences(), temporary()}) createPrivateFolders(folder);
  // Only the folders that hold nothing but the program's own files are swept here; each saved
  // file elsewhere (in Documents, beside the user's files) sweeps its own leftovers when read.
  for (const auto& folder : {caches(), temporary()}) removeLeftoverTemporaryFiles(folder);
  // A Wi-Fi upload is written into Downloads under ".upload-PID-N" until it is complete; one cut
  // short by the end of its process stays there, hidden, unless it is removed here.
  removeLeftoversOfEndedProcesses(documents() / "Downloads", ".upload-");
  detail::notifyHomeChanged();
}

std::filesystem::path AppFolders::home() {
  std::lock_guard lock(foldersMutex);
  if (homeFolder.empty()) homeFolder = defaultHome();
  return homeFolder;
}

std::filesystem::path AppFolders::documents() { return home() / "Documents"; }
std::filesystem::path AppFolders::dataFilePath(const std::string& name) { return documents() / name; }
std::filesystem::path AppFolders::library() { return home() / "Library"; }
std::filesystem::path AppFolders::caches() { return library() / "Caches"; }
std::filesystem::path AppFolders::preferences() { return library() / "Preferences"; }
std::filesystem::path AppFolders::temporary() { return home() / "tmp"; }

std::filesystem::path AppFolders::resources() {
  std::lock_guard lock(foldersMutex);
  return resourcesFolder;
}

void AppFolders::setResources(const std::filesystem::path& folder) {
  std::lock_guard lock(foldersMutex);
  resourcesFolder = folder;
}

std::filesystem::path AppFolders::resourcePath(const std::string& name, const std::string& type) {
  auto path = resources() / (type.empty() ? name : name + "." + type);
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) ? path : std::filesystem::path();
}

}  // namespace platform
