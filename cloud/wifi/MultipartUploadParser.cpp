/*
 * Splits a multipart body into parts and streams the named files among them to disk. feed()
 * appends a piece to pending_ and runs a state machine over it: find a delimiter, finish its line,
 * read the headers, pass the body on, and start again after the next delimiter. startPart() opens
 * an UploadFile where the headers name one, and endPart() completes it and files it under stored
 * or failed.
 */
#include "cloud/wifi/MultipartUploadParser.h"

#include "platform/foundation/Text.h"

namespace tandor::wifi {

namespace text = platform::text;

std::optional<std::string> MultipartUploadParser::boundaryFromContentType(std::string_view contentType) {
  if (!text::startsWith(text::toLower(std::string(contentType)), "multipart/form-data")) return std::nullopt;
  auto lower = text::toLower(std::string(contentType));
  auto at = lower.find("boundary=");
  if (at == std::string::npos) return std::nullopt;
  // The search runs on a lower-cased copy, but the value is cut from the original, since a
  // boundary is case-sensitive. 9 is the length of "boundary=".
  std::string_view value = contentType.substr(at + 9);
  if (!value.empty() && value.front() == '"') {
    value.remove_prefix(1);
    value = value.substr(0, value.find('"'));
  } else {
    value = value.substr(0, value.find_first_of("; \t"));
  }
  if (value.empty() || value.size() > 200) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> MultipartUploadParser::fileNameFromDisposition(std::string_view line) {
  auto lower = text::toLower(std::string(line));
  auto at = lower.rfind("; filename=");
  if (at == std::string::npos) return std::nullopt;
  // 11 is the length of "; filename=". The line `Content-Disposition: form-data; name="file";
  // filename="a.txt"` gives a.txt.
  std::string_view value = line.substr(at + 11);
  auto open = value.find('"');
  if (open == std::string_view::npos) return std::nullopt;
  auto close = value.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(value.substr(open + 1, close - open - 1));
}

// The delimiter includes the line break before it, but the first one may open the body with none.
// Starting pending_ with CR LF lets that one match too.
MultipartUploadParser::MultipartUploadParser(const std::string& boundary, std::filesystem::path folder)
    : delimiter_("\r\n--" + boundary), folder_(std::move(folder)), pending_("\r\n") {}

void MultipartUploadParser::feed(std::string_view piece) {
  pending_.append(piece);
  // A state either consumes bytes and moves on, or returns to wait for more, so one piece may hold
  // several whole parts.
  while (true) {
    switch (state_) {
      case State::Delimiter: {
        // The preamble: everything up to the first delimiter is dropped.
        auto at = pending_.find(delimiter_);
        if (at == std::string::npos) {
          // One byte less than a delimiter is kept, as its start may be at the end of this piece.
          // With boundary "X" the delimiter has 5 bytes, so the last 4 stay.
          if (pending_.size() >= delimiter_.size()) pending_.erase(0, pending_.size() - delimiter_.size() + 1);
          return;
        }
        pending_.erase(0, at + delimiter_.size());
        state_ = State::AfterDelimiter;
        break;
      }
      case State::AfterDelimiter: {
        // Two bytes are needed to tell the closing "--" from a delimiter that another part
        // follows.
        if (pending_.size() < 2) return;
        if (pending_.compare(0, 2, "--") == 0) {
          state_ = State::Done;
          pending_.clear();
          return;
        }
        auto lineEnd = pending_.find("\r\n");
        if (lineEnd == std::string::npos) {
          if (pending_.size() > kMaxHeaderBytes) state_ = State::Broken;
          return;
        }
        pending_.erase(0, lineEnd + 2);
        state_ = State::Headers;
        break;
      }
      case State::Headers: {
        auto end = pending_.find("\r\n\r\n");
        if (end == std::string::npos) {
          if (pending_.size() > kMaxHeaderBytes) state_ = State::Broken;
          return;
        }
        // startPart() gets a view into pending_, so the header bytes may be erased only after it
        // returns.
        startPart(std::string_view(pending_).substr(0, end));
        pending_.erase(0, end + 4);
        state_ = State::Body;
        break;
      }
      case State::Body: {
        auto at = pending_.find(delimiter_);
        if (at == std::string::npos) {
          // Keep what could be the start of a delimiter cut by the piece's end.
          std::size_t keep = std::min(pending_.size(), delimiter_.size() - 1);
          if (file_) file_->write(std::string_view(pending_).substr(0, pending_.size() - keep));
          pending_.erase(0, pending_.size() - keep);
          return;
        }
        // The delimiter's own CR LF is not part of the file, so the file ends exactly where the
        // match begins.
        if (file_) file_->write(std::string_view(pending_).substr(0, at));
        pending_.erase(0, at + delimiter_.size());
        endPart();
        state_ = State::AfterDelimiter;
        break;
      }
      case State::Done:
      case State::Broken: pending_.clear(); return;
    }
  }
}

void MultipartUploadParser::startPart(std::string_view headers) {
  // For a part without a file name, or with a refused one, file_ stays empty and the Body state
  // drops the bytes.
  file_.reset();
  std::size_t start = 0;
  while (start < headers.size()) {
    auto end = headers.find("\r\n", start);
    if (end == std::string_view::npos) end = headers.size();
    auto line = headers.substr(start, end - start);
    if (text::startsWith(text::toLower(std::string(line)), "content-disposition:")) {
      auto name = fileNameFromDisposition(line);
      if (name && !name->empty()) {
        UploadFailure failure;
        file_ = UploadFile::create(folder_, *name, failure);
        if (!file_) failed_.push_back({*name, failure});
      }
    }
    start = end + 2;
  }
}

void MultipartUploadParser::endPart() {
  // complete() has to run before name() is read, because it may have stored the file under a free
  // variant.
  if (file_ && file_->complete())
    stored_.push_back(file_->name());
  else if (file_)
    failed_.push_back({file_->name(), file_->failure()});
  file_.reset();
}

std::vector<MultipartUploadParser::FailedFile> MultipartUploadParser::failedFiles() const {
  // The unfinished file is added to a copy, so asking in the middle of an upload does not record a
  // failure for a part that may still complete.
  auto failed = failed_;
  // The file being written: its own failure (a full disk) once it has one.
  if (file_)
    failed.push_back({file_->name(),
                      file_->failed() ? file_->failure() : UploadFailure{400, "the upload ended before the file did"}});
  return failed;
}

}  // namespace tandor::wifi
