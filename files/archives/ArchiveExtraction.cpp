/*
 * Turns an archive's title into a job, and a job into the title and text of an alert. A RAR or zip
 * job passes through makeDestinationFolder before its worker, because the worker reads the two
 * flags set there. Those two workers share one order: extract, see whether part of the archive was
 * written, take back an empty folder, then choose the error text. The gzip worker writes a single
 * file and needs no folder handling.
 */
#include "files/archives/ArchiveExtraction.h"

#include <filesystem>

#include "files/archives/GzipExtraction.h"
#include "files/archives/Unrar.h"
#include "files/archives/ZipExtraction.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DiskSpace.h"
#include "platform/foundation/Text.h"

namespace tandor::archives {

using platform::localized;

namespace {

// Whether anything but folders lies below `folder`.
bool holdsAnyFile(const std::filesystem::path& folder) {
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // The status is the link's own, so a symbolic link counts as a file, even one that points to a
    // folder.
    if (it->symlink_status(ec).type() != std::filesystem::file_type::directory) return true;
  }
  // A folder that could not be read through counts as holding a file, so that
  // removeEmptyDestination does not delete what it could not look into.
  return static_cast<bool>(ec);
}

// A failed extraction takes back the folder it made when it wrote no file into it: a refused
// archive, or one whose every entry was left out, leaves nothing behind.
void removeEmptyDestination(const ExtractionJob& job) {
  // A folder that was there before the job is kept even when empty.
  if (!job.madeDestination || holdsAnyFile(job.destpath)) return;
  std::error_code ec;
  std::filesystem::remove_all(job.destpath, ec);
}

// The text with its "%@" filled in.
std::string fill(const std::string& text, const std::string& value) {
  return platform::text::replaceAll(text, "%@", value);
}

// Some entries were refused or damaged, the rest written: that is what happened, not a failure
// of the whole.
bool partlyExtracted(const ExtractionJob& job, std::size_t leftOut) {
  return leftOut > 0 && holdsAnyFile(job.destpath);
}

// What follows the message of an extraction that left `count` entries out.
std::string leftOutText(std::size_t count) {
  if (count == 1) return ", but 1 entry was left out.";
  return ", but " + std::to_string(count) + " entries were left out.";
}

}  // namespace

std::optional<ArchiveKind> archiveKindForExtension(const std::optional<std::string>& extension) {
  // An absent extension equals none of these texts and ends at nullopt.
  if (extension == "rar") return ArchiveKind::Rar;
  if (extension == "zip") return ArchiveKind::Zip;
  if (extension == "gz") return ArchiveKind::Gzip;
  return std::nullopt;
}

std::string destinationName(const std::string& title, const std::string& extension) {
  return platform::text::replaceAll(title, "." + extension, "");
}

namespace {
constexpr const char* kNoSpaceMessage =
    "There is not enough free space on the device to extract this file. Nothing more was written.";
}  // namespace

ExtractionJob makeExtractionJob(ArchiveKind kind, const std::string& folder, const std::string& title) {
  // Indexed by the value of ArchiveKind, so the order here must follow its enumerators: Gzip is 2
  // and picks "gz".
  static const char* extensions[] = {"rar", "zip", "gz"};
  std::string name = destinationName(title, extensions[static_cast<int>(kind)]);
  // With folder "/d" and title "b.zip" the source is "/d/b.zip", the destination "/d/b" and the
  // name "b". Both flags start false.
  return {kind, folder + "/" + title, folder + "/" + name, name};
}

void makeDestinationFolder(ExtractionJob& job) {
  std::error_code ec;
  // The call answers false for a folder that already exists as well as for a failure, but only a
  // failure sets `ec`. An existing folder therefore leaves both flags false.
  job.madeDestination = std::filesystem::create_directory(job.destpath, ec);
  job.noSpaceForDestination = ec && platform::isOutOfSpaceError(ec.value());
}

std::string noticeText(const ExtractionJob& job) {
  switch (job.kind) {
    case ArchiveKind::Rar: return fill(localized("Unrar file to folder\r%@"), job.name);
    case ArchiveKind::Zip: return fill(localized("Unzipping file to folder\r%@"), job.name);
    case ArchiveKind::Gzip: return fill(localized("Unzipping file to %@"), job.name);
  }
  return {};
}

ExtractionResult unrarBackground(const ExtractionJob& job) {
  // Set beforehand because the extraction is skipped when the folder found no room; the checks
  // below then still give the message about space.
  ExtractionProblem problem = job.noSpaceForDestination ? ExtractionProblem::NoSpace : ExtractionProblem::None;
  std::size_t leftOut = 0;
  std::string extracted = fill("The RAR file have been extracted to folder %@", job.name);
  if (!job.noSpaceForDestination && Unrar::unRARDestPath(job.srcpath, job.destpath, &problem, &leftOut)) {
    return {"Unrar Message", extracted};
  }
  // Asked before the error texts: once some files are written and the rest counted as left out,
  // the user is told of both under the ordinary title.
  if (partlyExtracted(job, leftOut)) return {"Unrar Message", extracted + leftOutText(leftOut)};
  removeEmptyDestination(job);
  // A known cause goes before the hint about multipart files, which is only a guess from the path.
  if (problem == ExtractionProblem::NoSpace) return {"RAR Error", kNoSpaceMessage};
  if (job.srcpath.find("part") != std::string::npos) {
    return {"RAR Error",
            "Unable to unrar. You may need all RAR multipart files to be in same directory to unrar successfully."};
  }
  return {"RAR Error", "Unable to extract from this RAR file."};
}

ExtractionResult unzipBackground(const ExtractionJob& job) {
  ExtractionProblem problem = job.noSpaceForDestination ? ExtractionProblem::NoSpace : ExtractionProblem::None;
  std::size_t leftOut = 0;
  // Has no full stop, since leftOutText may continue it: "...extracted to folder b, but 3 entries
  // were left out."
  std::string extracted = fill("The zip file have been extracted to folder %@", job.name);
  if (!job.noSpaceForDestination && unzipArchive(job.srcpath, job.destpath, &problem, &leftOut)) {
    return {"Unzip Message", extracted};
  }
  if (partlyExtracted(job, leftOut)) return {"Unzip Message", extracted + leftOutText(leftOut)};
  // Comes after the check for a partial result, so a folder with extracted files has already been
  // answered for.
  removeEmptyDestination(job);
  if (problem == ExtractionProblem::NoSpace) return {"Unzip Error", kNoSpaceMessage};
  if (problem == ExtractionProblem::Encrypted) {
    return {"Unzip Error", "This zip file is protected by a password. Protected archives cannot be extracted."};
  }
  return {"Unzip Error", "Error extraction from this zip file."};
}

ExtractionResult gunzipBackground(const ExtractionJob& job) {
  // Needs no starting value, because gunzipFile sets it to None before anything else.
  ExtractionProblem problem;
  if (gunzipFile(job.srcpath, job.destpath, &problem)) {
    return {"gunzip Message", fill("The gz file have been extracted to %@", job.name)};
  }
  // Nothing has to be removed here: gunzipFile leaves nothing in the target's place when it fails.
  if (problem == ExtractionProblem::NoSpace) return {"gunzip Error", kNoSpaceMessage};
  return {"gunzip Error", "Error extraction from this gz file."};
}

ExtractionResult extractInBackground(const ExtractionJob& job) {
  switch (job.kind) {
    case ArchiveKind::Rar: return unrarBackground(job);
    case ArchiveKind::Zip: return unzipBackground(job);
    case ArchiveKind::Gzip: return gunzipBackground(job);
  }
  // Reached only by a kind outside the enumerators; the result's texts are then empty.
  return {};
}

}  // namespace tandor::archives
