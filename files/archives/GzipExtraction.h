#pragma once
// Inflates a gzip file (or a zlib stream) into one file with zlib, in chunks. Every member of a
// gzip of several members is inflated, one after another.
#include <filesystem>

#include "files/archives/ExtractedFile.h"

namespace tandor::archives {

// True when the whole input inflated cleanly. Input that is not compressed data, a cut stream
// or bytes after the last member that do not begin another member answer false; the target
// is then left as it was (nothing is created in its place).
// A file whose trailer declares more bytes than the target's disk has free is refused before
// anything is written, and a full disk ends the inflation (nothing left in the target's place);
// both answer false with `problem` (when given) set to NoSpace. A stop request of the worker
// thread (the program quits) ends it between chunks, nothing left, with `problem` set to Stopped.
bool gunzipFile(const std::filesystem::path& source, const std::filesystem::path& target,
                ExtractionProblem* problem = nullptr);

}  // namespace tandor::archives
