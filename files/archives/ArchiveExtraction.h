#pragma once
// Extracting a tapped archive beside itself: which archives qualify, where they go, the busy
// notice's text, and the worker entry points that extract and answer the result's alert texts.
#include <optional>
#include <string>

namespace tandor::archives {

enum class ArchiveKind { Rar, Zip, Gzip };

// "rar", "zip" and "gz", compared exactly (an extension in capitals does not qualify).
std::optional<ArchiveKind> archiveKindForExtension(const std::optional<std::string>& extension);

// The destination's name: the title with every "." followed by the extension removed
// ("a.rar.rar" gives "a", "x.tar.gz" gives "x.tar").
std::string destinationName(const std::string& title, const std::string& extension);

struct ExtractionJob {
  ArchiveKind kind;
  std::string srcpath;   // the archive
  std::string destpath;  // RAR and zip: the destination folder; gzip: the destination file
  std::string name;      // the destination's name, shown in the result
  // RAR and zip: the destination folder was made for this job, so that an extraction that fails
  // without writing a file (refused, or every entry left out) removes it again.
  bool madeDestination = false;
  // The destination folder could not be made because the disk is full.
  bool noSpaceForDestination = false;
};

// The job for the archive `title` in `folder`; the destination is its sibling.
ExtractionJob makeExtractionJob(ArchiveKind kind, const std::string& folder, const std::string& title);
// Makes the destination folder of a RAR or zip job (an existing one is kept) and records whether
// it was made.
void makeDestinationFolder(ExtractionJob& job);

// The busy notice shown while the job runs.
std::string noticeText(const ExtractionJob& job);

struct ExtractionResult {
  std::string title;
  std::string message;
};

// The workers: each extracts its kind of archive and answers the result's texts. They touch
// nothing but the files, so they run on threads of their own.
ExtractionResult unrarBackground(const ExtractionJob& job);
ExtractionResult unzipBackground(const ExtractionJob& job);
ExtractionResult gunzipBackground(const ExtractionJob& job);
// The worker of the job's kind.
ExtractionResult extractInBackground(const ExtractionJob& job);

}  // namespace tandor::archives
