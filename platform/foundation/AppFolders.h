#pragma once
// The application's folders under one home folder (Documents/, Library/, Library/Caches/, tmp/),
// and the read-only resources folder of the build.
#include <filesystem>
#include <string>

namespace platform {

class AppFolders {
 public:
  // Sets the home folder, creates its folders, removes what unfinished atomic writes left in its
  // caches and temporary folder and what uploads cut short left in Downloads (never a file of
  // the user's),
  // and reloads the process-wide stores that live under it (user defaults, cookies). The program
  // calls it once at start; tests per fixture.
  static void setHome(const std::filesystem::path& home);
  static std::filesystem::path home();
  static std::filesystem::path documents();
  // A file of the application's by name, in the documents folder.
  static std::filesystem::path dataFilePath(const std::string& name);
  static std::filesystem::path library();
  static std::filesystem::path caches();
  static std::filesystem::path preferences();
  static std::filesystem::path temporary();

  static std::filesystem::path resources();
  static void setResources(const std::filesystem::path& folder);
  // A resource file by name and type ("yuvrgb_vertex_shader", "glsl"); empty path if missing.
  static std::filesystem::path resourcePath(const std::string& name, const std::string& type);
};

}  // namespace platform
